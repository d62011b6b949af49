// The JavaScript face of WebSession (class KarvellSession). Bytes come in as
// Uint8Arrays and go out as fresh Uint8Arrays the caller owns, but for the
// pixels of render, renderMap and renderRegions: a view of the core's own
// drawing buffer, good until the next of them (copy what you keep; the
// worker hands them on in a buffer of its own). Reports are {ok, text};
// everything else is plain numbers, booleans, strings and plain objects.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <variant>

#include "common/text.h"
#include "editor/commands.h"
#include "editor/pointer_line.h"
#include "editor/table_rows.h"
#include "editor/tool_controller.h"
#include "editor/zoom.h"
#include "level/metadata.h"
#include "level/region_chunk.h"
#include "level/tile_kind.h"
#include "lvz/lvz_turn.h"
#include "map/map_render.h"
#include "map/wall_sets.h"
#include "session/report.h"
#include "tileset/tile_grid.h"
#include "web/web_session.h"

namespace {

using emscripten::val;
using karvell::Report;
using karvell::web::FileOutcome;
using karvell::web::Picture;
using karvell::web::Preview;
using karvell::web::WebSession;

val bytesOf(const std::vector<std::uint8_t>& bytes) {
    // A copy: a view into the module's memory would move when it grows.
    val view(emscripten::typed_memory_view(bytes.size(), bytes.data()));
    // Building a Uint8Array from another typed array copies its elements, so the result has its
    // own buffer and `bytes` may be a temporary.
    return val::global("Uint8Array").new_(view);
}

val textsOf(const std::vector<std::string>& texts) {
    val out = val::array();
    for (const std::string& text : texts) out.call<void>("push", text);
    return out;
}

// {ok, text}, with `warnings` (each also said in the text) and `details`
// (the list behind a short part of it) when it has any.
val reportOf(const Report& report, const WebSession& web) {
    val out = val::object();
    out.set("ok", report.ok);
    out.set("text", report.text);
    // Both lists are left out rather than sent empty, so a page must test that the key exists
    // before reading it.
    if (!report.warnings.empty()) {
        std::vector<std::string> warnings;
        for (const karvell::Warning& warning : report.warnings) warnings.push_back(web.shown(warning.text));
        out.set("warnings", textsOf(warnings));
    }
    if (!report.details.empty()) out.set("details", textsOf(report.details));
    return out;
}

// On failure bytes is null instead of an empty array, which a page could mistake for a file of
// zero length; name is set either way.
val fileOf(const FileOutcome& outcome, const WebSession& web) {
    val out = reportOf(outcome.report, web);
    out.set("name", outcome.name);
    out.set("bytes", outcome.report.ok ? bytesOf(outcome.bytes) : val::null());
    return out;
}

val pictureOf(const Picture& picture) {
    val out = val::object();
    out.set("width", picture.width);
    out.set("height", picture.height);
    out.set("rgba", bytesOf(picture.rgba));
    return out;
}

val pictureOf(const karvell::web::PictureView& picture) {
    val out = val::object();
    out.set("x", picture.x);
    out.set("y", picture.y);
    out.set("width", picture.width);
    out.set("height", picture.height);
    out.set("rgba", val(emscripten::typed_memory_view(picture.size(), picture.rgba)));
    return out;
}

std::string hexColour(std::uint32_t rgb) {
    std::string text = "#";
    for (int shift = 20; shift >= 0; shift -= 4) text += "0123456789abcdef"[rgb >> shift & 0xF];
    return text;
}

// "#rrggbb" as 0xRRGGBB; nothing for any other text.
std::optional<std::uint32_t> colourOf(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::uint32_t rgb = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        const char* digit = std::strchr("0123456789abcdef", c);
        if (c == '\0' || !digit) return std::nullopt;
        rgb = rgb << 4 | static_cast<std::uint32_t>(digit - "0123456789abcdef");
    }
    return rgb;
}

// A failure that is no report (a bad preview area) comes back as one.
template <class Body>
val reported(const WebSession& web, Body body) {
    // The body must return a val, and only exceptions derived from std::exception are caught. A
    // picture has no `ok` key, so for pictures its presence tells a failure from a result.
    try {
        return body();
    } catch (const std::exception& e) {
        return reportOf({false, web.shown(karvell::statusSentence(e.what()))}, web);
    }
}

Preview previewOf(const std::string& which) {
    return which == "result" ? Preview::Result : Preview::Source;
}

class KarvellSession {
public:
    val openSource(const std::string& name, const std::string& bytes) {
        return reportOf(web_.openSource(name, bytes), web_);
    }
    val refusedSize(const std::string& name, double size, const std::string& which) {
        return reportOf(WebSession::refuseLargeFile(name, size, which != "target"), web_);
    }
    val openTarget(const std::string& name, const std::string& bytes) {
        return reportOf(web_.openTarget(name, bytes), web_);
    }
    val forgetTarget() { return reportOf(web_.forgetTarget(), web_); }

    val state() const {
        const karvell::Session& s = web_.session();
        val out = val::object();
        out.set("sourceName", web_.sourceName());
        out.set("targetName", web_.targetName());
        out.set("hasTarget", web_.hasTarget());
        const karvell::OrientationFlags flags = s.translation().orientationFlags();
        out.set("rotateRight", flags.rotateRight);
        out.set("rotateLeft", flags.rotateLeft);
        out.set("mirrorTopBottom", flags.mirrorTopBottom);
        out.set("mirrorLeftRight", flags.mirrorLeftRight);
        out.set("remapTurnedTiles", s.translation().remapTurnedTiles());
        out.set("orientation", karvell::orientationLabel(flags, s.translation().remapTurnedTiles()));
        out.set("sourceLevel", web_.hasSourceLevel());
        out.set("sourcePreview", web_.hasPreview(Preview::Source));
        out.set("resultPreview", web_.hasPreview(Preview::Result));
        out.set("canUndo", web_.canUndo());
        out.set("canRedo", web_.canRedo());
        out.set("undoCaption", web_.undoCaption());
        out.set("redoCaption", web_.redoCaption());
        out.set("commands", commandStates());
        return out;
    }

    val table() const {
        val out = val::array();
        for (int code = 0; code < 256; ++code)
            out.call<void>("push", static_cast<int>(web_.session().translation().table()[static_cast<std::uint8_t>(code)]));
        return out;
    }
    // How many records of each code the source level holds; null without one.
    val counts() const {
        const auto& usage = web_.session().translation().sourceUsage();
        if (!usage) return val::null();
        val out = val::array();
        for (const std::uint64_t n : *usage) out.call<void>("push", static_cast<double>(n));
        return out;
    }
    // The table window's rows, code 0-255: the target, the row's state as
    // the page's class ("", "changed", "dropped", "nopicture", "otherkind"),
    // the count in the source level ("" without one), both kinds and the tooltip.
    val tableRows() const {
        val out = val::array();
        for (int code = 0; code < 256; ++code) {
            const karvell::TableRow row = karvell::tableRow(web_.session().translation(), code);
            val r = val::object();
            r.set("target", row.target);
            r.set("state", stateClass(row.state));
            r.set("count", row.count);
            r.set("kind", row.kind);
            r.set("targetKind", row.targetKind);
            r.set("tip", row.tip);
            out.call<void>("push", r);
        }
        return out;
    }
    bool setTableEntry(int source, int target) { return web_.setTableEntry(source, target); }
    val storeEntry(int source, int target) { return reportOf(web_.storeEntry(source, target), web_); }
    val enterTarget(int code, const std::string& text) { return reportOf(web_.enterTarget(code, text), web_); }
    val undo() { return reportOf(web_.undo(), web_); }
    val redo() { return reportOf(web_.redo(), web_); }
    val resetTable() { return reportOf(web_.resetTable(), web_); }
    val matchTiles() { return reportOf(web_.matchTiles(), web_); }
    val loadTable(const std::string& name, const std::string& bytes) {
        return reportOf(web_.loadTable(name, bytes), web_);
    }
    val saveTable(const std::string& name) { return fileOf(web_.saveTable(name), web_); }

    // Replaces all four flags at once: to change one, the caller has to pass the present values of
    // the other three, as state gives them.
    void setOrientation(bool rotateRight, bool rotateLeft, bool mirrorTopBottom, bool mirrorLeftRight) {
        karvell::OrientationFlags flags;
        flags.rotateRight = rotateRight;
        flags.rotateLeft = rotateLeft;
        flags.mirrorTopBottom = mirrorTopBottom;
        flags.mirrorLeftRight = mirrorLeftRight;
        web_.setOrientation(flags);
    }
    void setRemapTurnedTiles(bool on) { web_.setRemapTurnedTiles(on); }

    val swap() { return fileOf(web_.swap(), web_); }
    val swapAnother(const std::string& name, const std::string& bytes) {
        return fileOf(web_.swapAnother(name, bytes), web_);
    }

    val render(const std::string& which, int x, int y, int width, int height, int cellPixels) {
        return reported(web_, [&] {
            return pictureOf(web_.render(previewOf(which), {x, y, x + width, y + height}, cellPixels));
        });
    }
    val tileset(const std::string& which) const {
        const karvell::Session& s = web_.session();
        return pictureOf(WebSession::tilesetPicture(which == "target" ? s.translation().targetTileset() : s.translation().sourceTileset()));
    }
    // ---- the map editor ----
    val editMap() { return reportOf(web_.editMap(), web_); }
    // What the editor's view shows besides the map: the tool, the undo
    // steps' names, the frames to draw, the hint.
    val editor() const {
        const karvell::Session& s = web_.session();
        const karvell::ToolController& tools = web_.tools();
        val out = val::object();
        out.set("editing", web_.editing());
        out.set("mapName", web_.mapName());
        out.set("changes", static_cast<double>(web_.mapChanges()));
        out.set("tool", tools.tool().info().id);
        out.set("paintCode", static_cast<int>(s.paintCode()));
        const karvell::HistoryCaptions captions = s.map().captions();
        out.set("canUndo", captions.canUndo);
        out.set("canRedo", captions.canRedo);
        out.set("undoCaption", captions.undo);
        out.set("redoCaption", captions.redo);
        out.set("modified", s.mapModified());
        out.set("unsavedEdits", s.map().hasUnsavedEdits());
        out.set("pasteFloating", tools.pasteFloating());
        // What lies over the map follows the pointer while a tool drags.
        out.set("dragging", tools.tool().dragging());
        // A stroke of the tool changes only the cells the pointer passes over.
        out.set("strokes", tools.tool().paintsUnderThePointer());
        out.set("hasClipboard", !tools.clipboard().empty());
        out.set("hint", tools.hint());
        out.set("regionChanges", static_cast<double>(web_.regionChanges()));
        out.set("region", web_.chosenRegion());
        out.set("regionsShown", web_.regionsShown());
        out.set("wallSet", tools.wallSet());
        out.set("wallShape", tools.wallShape() == karvell::WallShape::Box ? "box" : "freehand");
        out.set("commands", commandStates());
        return out;
    }
    // The tools of the core's registry, in its order, for the tool bar and
    // the key map: id, label, key (lower case) and the button's title.
    val tools() const {
        val out = val::array();
        for (const auto& tool : web_.tools().tools()) {
            const karvell::ToolInfo& info = tool->info();
            const char key = static_cast<char>(std::tolower(static_cast<unsigned char>(info.key)));
            std::string title = info.label + " (" + static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
            if (!info.alsoBy.empty()) title += ", or " + info.alsoBy;
            title += ")";
            if (!info.tip.empty()) title += ": " + info.tip;
            val row = val::object();
            row.set("id", info.id);
            row.set("label", info.label);
            row.set("key", std::string(1, key));
            row.set("title", title);
            out.call<void>("push", row);
        }
        return out;
    }
    bool setTool(const std::string& id) { return web_.tools().setTool(id); }
    // The editor's zoom steps, largest first, each {cellPixels, name}, and
    // the one of "Actual size".
    val zoom() const {
        val steps = val::array();
        for (const int p : karvell::kZoomSteps) {
            val step = val::object();
            step.set("cellPixels", p);
            step.set("name", karvell::scaleName(p));
            steps.call<void>("push", step);
        }
        val out = val::object();
        out.set("steps", steps);
        out.set("actualSize", karvell::kActualSize);
        return out;
    }
    // The step after cellPixels (+1 larger cells, -1 smaller); 0 for none.
    int zoomStep(int cellPixels, int direction) const { return karvell::zoomStep(cellPixels, direction); }
    // What lies over the map in the view of cells (x, y, width, height) at
    // cellPixels, in the order to draw it (ToolController::overlay): grid
    // {kind, left, top, right, bottom, colour}, frame {kind, left, top,
    // right, bottom, colour}, outline {kind, colour, runs: [[side, line, from,
    // to]]}, and tiles {kind, left, top, width, height, rgba}: the cells a
    // block covers in the view, drawn as the map is, transparent where the
    // map shows through.
    val overlay(int x, int y, int width, int height, int cellPixels, bool grid) {
        return reported(web_, [&] {
            const karvell::Rect view{x, y, x + width, y + height};
            val out = val::array();
            for (const karvell::DrawOp& op : web_.tools().overlay(view, cellPixels, grid))
                out.call<void>("push", std::visit([&](const auto& o) { return opOf(o, view, cellPixels); }, op));
            return out;
        });
    }
    void setPaintCode(double code) { web_.setPaintCode(static_cast<long long>(code)); }
    // The wall brush's set (0-7) and shape ("freehand" or "box").
    void setWallSet(int set) { web_.tools().setWallSet(set); }
    void setWallShape(const std::string& shape) {
        web_.tools().setWallShape(shape == "box" ? karvell::WallShape::Box : karvell::WallShape::Freehand);
    }
    // The map's eight wall-tile sets as Save writes them, each its 16 codes
    // slot by slot (0 unused), with the slots' names and their places in the
    // 4 x 4 grid map makers know, row by row.
    val wallSets() const {
        const karvell::Session& s = web_.session();
        val sets = val::array();
        for (const karvell::WallSet& set : s.map().walls().sets()) {
            val codes = val::array();
            for (int slot = 0; slot < karvell::kWallSlotCount; ++slot) codes.call<void>("push", set.savedCode(slot, s.translation().table()));
            sets.call<void>("push", codes);
        }
        val names = val::array();
        for (int slot = 0; slot < karvell::kWallSlotCount; ++slot) names.call<void>("push", std::string(karvell::wallSlotName(slot)));
        val layout = val::array();
        for (const auto& row : karvell::kWallLayout)
            for (int slot : row) layout.call<void>("push", slot);
        val out = val::object();
        out.set("sets", sets);
        out.set("slotNames", names);
        out.set("layout", layout);
        return out;
    }
    // A wall-tile set's slot (0-15) given a code saved as it is (0 empties
    // it), and Clear: each one undo step, as the Wall tiles panel's.
    val setWallSlot(int set, int slot, int code) {
        if (code < 0 || code > 255) return reportOf({false, "A wall tile is a code from 0 to 255"}, web_);
        return reportOf(web_.setWallSlot(set, slot, static_cast<std::uint8_t>(code)), web_);
    }
    val clearWallSet(int set) { return reportOf(web_.clearWallSet(set), web_); }

    // ---- regions ----
    // The region list's rows (RegionList), in the order of their chunks:
    // key, name, colour (#rrggbb), tiles (and as shown), what they do in
    // short (or why they are kept as they are), the parts kept, the row's
    // tooltip, shown.
    val regions() const {
        val out = val::array();
        for (const karvell::RegionRow& region : web_.regionList().rows()) {
            val row = val::object();
            row.set("key", region.key);
            row.set("name", region.name);
            row.set("colour", hexColour(region.colour));
            row.set("tiles", static_cast<double>(region.tiles));
            row.set("tilesText", region.tilesText);
            row.set("what", region.what);
            row.set("kept", textsOf(region.kept));
            row.set("tip", region.tip);
            row.set("shown", region.shown);
            out.call<void>("push", row);
        }
        return out;
    }
    void setRegionsShown(bool shown) { web_.setRegionsShown(shown); }
    void setRegionShown(double key, bool shown) { web_.setRegionShown(static_cast<std::uint32_t>(key), shown); }
    void chooseRegion(double key) { web_.chooseRegion(static_cast<std::uint32_t>(key)); }
    std::string newRegionName() const { return web_.newRegionName(); }
    val newRegion(const std::string& name) { return reportOf(web_.newRegion(name), web_); }
    val renameRegion(const std::string& name) { return reportOf(web_.renameRegion(name), web_); }
    val deleteRegion() { return reportOf(web_.deleteRegion(), web_); }
    // The chosen region's properties form (RegionForm): its title, the name,
    // each flag {chunk, caption, effect, on}, the auto-warp (x and y 0 for
    // "where the ship is", arena "" for this one) or null, the colour shown,
    // the parts kept and the sentence on them; null when none is chosen.
    val regionProperties() const {
        const std::optional<karvell::RegionForm> form = web_.regionForm();
        if (!form) return val::null();
        const karvell::RegionFields& fields = form->fields();
        val out = val::object();
        out.set("title", form->title());
        out.set("name", fields.name);
        val flags = val::array();
        for (std::size_t i = 0; i < std::size(karvell::kRegionFlags); ++i) {
            const karvell::RegionFlag flag = karvell::kRegionFlags[i];
            val f = val::object();
            f.set("chunk", std::string(karvell::flagChunk(flag)));
            f.set("caption", std::string(karvell::flagCaption(flag)));
            f.set("effect", std::string(karvell::flagEffect(flag)));
            f.set("on", static_cast<bool>(fields.flags[i]));
            flags.call<void>("push", f);
        }
        out.set("flags", flags);
        if (fields.autoWarp) {
            val warp = val::object();
            warp.set("x", fields.warpX);
            warp.set("y", fields.warpY);
            warp.set("arena", fields.arena);
            out.set("autoWarp", warp);
        } else {
            out.set("autoWarp", val::null());
        }
        out.set("colour", hexColour(form->colour()));
        const karvell::MapRegions& regions = web_.session().map().regions().list();
        out.set("kept", textsOf(regions[form->place()].kept));
        out.set("keptText", form->kept());
        return out;
    }
    // The form's fields back, in the same shape; a colour only when one was chosen.
    val setRegionProperties(val given) {
        karvell::RegionFields fields;
        fields.name = given["name"].as<std::string>();
        const val flags = given["flags"];
        for (std::size_t i = 0; i < std::size(karvell::kRegionFlags); ++i)
            fields.flags[i] = flags[std::string(karvell::flagChunk(karvell::kRegionFlags[i]))].as<bool>();
        const val warp = given["autoWarp"];
        fields.autoWarp = !warp.isNull() && !warp.isUndefined();
        if (fields.autoWarp) {
            fields.warpX = warp["x"].as<int>();
            fields.warpY = warp["y"].as<int>();
            fields.arena = warp["arena"].as<std::string>();
        }
        const val colour = given["colour"];
        if (colour.isString()) fields.colour = colourOf(colour.as<std::string>());
        return reportOf(web_.setRegionProperties(fields), web_);
    }
    val renderRegions(int x, int y, int width, int height, int cellPixels) {
        return reported(web_, [&] { return pictureOf(web_.renderRegions({x, y, x + width, y + height}, cellPixels)); });
    }

    // A button pressed or let go ("left", "middle", "right"), with the
    // buttons held after it; null, or the report the tool gave.
    val press(const std::string& button, bool alt, int x, int y) {
        return outcomeOf(web_.tools().press(buttonOf(button), alt, {x, y}));
    }
    // The same with the keys held: Shift and Ctrl change what the region tool does.
    val pressWithKeys(const std::string& button, bool alt, bool shift, bool ctrl, int x, int y) {
        return outcomeOf(web_.tools().press(buttonOf(button), karvell::KeyModifiers{alt, shift, ctrl}, {x, y}));
    }
    val move(bool left, bool middle, bool right, int x, int y) {
        return outcomeOf(web_.tools().move({left, middle, right}, {x, y}));
    }
    val release(bool left, bool middle, bool right, int x, int y) {
        return outcomeOf(web_.tools().release({left, middle, right}, {x, y}));
    }
    void cancelDrag() { web_.tools().cancelDrag(); }
    val copy() { return reportOf(web_.tools().copy(), web_); }
    val cut() { return reportOf(web_.tools().cut(), web_); }
    val deleteSelection() { return outcomeOf({web_.tools().deleteSelection()}); }
    val startPaste(int x, int y) { return reportOf(web_.tools().startPaste({x, y}), web_); }
    void selectAll() { web_.tools().selectAll(); }
    void escape() { web_.tools().escape(); }
    val mapUndo() { return reportOf(web_.mapUndo(), web_); }
    val mapRedo() { return reportOf(web_.mapRedo(), web_); }
    val saveMap() { return fileOf(web_.saveMap(), web_); }
    std::string emptyMapQuestion() const { return web_.emptyMapQuestion(); }
    // Save ("save") or the question before unsaved edits go ("close"), a step
    // at a time: {question: {text, answers}} to ask, {tileset: true} to
    // choose a tileset file for, or {done: true, goOn, saved} with the report
    // ({ok, text}) and, when a level was written, its name and bytes.
    val startFlow(const std::string& kind) { return flowOf(web_.startFlow(kind)); }
    val answerFlow(int chosen) { return flowOf(web_.answerFlow(chosen)); }
    val flowTileset(const std::string& name, const std::string& bytes) {
        return flowOf(web_.flowTileset(name, bytes));
    }
    // "Discard": the map as it stands counts as unmodified.
    void forgetMapEdits() { web_.forgetMapEdits(); }
    // "x 512, y 498 · code 17, saved as 23 · wall tile · 1x", as the window's.
    std::string pointerLine(int x, int y, int cellPixels) const {
        return karvell::pointerLine(web_.session(), {x, y}, cellPixels);
    }
    val renderMap(int x, int y, int width, int height, int cellPixels) {
        return reported(web_, [&] { return pictureOf(web_.renderMap({x, y, x + width, y + height}, cellPixels)); });
    }
    // Each code's kind in the game, 0-255, for the palette.
    val kinds() const {
        std::vector<std::string> names;
        for (int code = 0; code < 256; ++code) names.push_back(karvell::kindName(static_cast<std::uint8_t>(code)));
        return textsOf(names);
    }

    // ---- the commands ----
    // The commands the page offers, from the table the window's menus are
    // made of: id, scope ("editor", "main"), the menu's caption and a
    // button's (an access key after "&"), the keys (as the window writes
    // them: "Ctrl+Shift+Z"), whether it is a toggle, and a tip.
    val commands() const {
        val out = val::array();
        for (const karvell::Command& c : karvell::commands()) {
            if (!c.onPage) continue;
            val one = val::object();
            one.set("id", std::string(c.id));
            one.set("scope", c.scope == karvell::CommandScope::Editor ? "editor" : "main");
            one.set("caption", std::string(c.caption));
            one.set("button", std::string(c.buttonCaption()));
            one.set("keys", textsOf(c.keys));
            one.set("toggle", c.toggle);
            one.set("tip", std::string(c.tip));
            out.call<void>("push", one);
        }
        return out;
    }
    // The rows of buttons by name, each a list of {kind: "command" or
    // "slot", id, primary}: where the page puts its own controls, a slot.
    val bars() const {
        val out = val::object();
        for (const std::string_view name : karvell::barNames()) {
            val items = val::array();
            for (const karvell::MenuItem& item : karvell::bar(name)) {
                val one = val::object();
                one.set("kind", item.kind == karvell::MenuItem::Kind::Slot ? "slot" : "command");
                one.set("id", std::string(item.id));
                one.set("primary", item.primary);
                items.call<void>("push", one);
            }
            out.set(std::string(name), items);
        }
        return out;
    }
    // What each of the page's commands shows now: {enabled (it can run),
    // missing (what it waits for; "" when nothing), caption ("" for the
    // table's), checked (a toggle the core holds; absent otherwise)}.
    val commandStates() const {
        val out = val::object();
        for (const karvell::Command& c : karvell::commands()) {
            if (!c.onPage) continue;
            const karvell::CommandState state = web_.commandState(c);
            val one = val::object();
            one.set("enabled", state.enabled);
            one.set("missing", state.missing);
            one.set("caption", state.caption);
            if (state.checked) one.set("checked", *state.checked);
            out.set(std::string(c.id), one);
        }
        return out;
    }
    // Runs a command the core runs: a report, or null when it says nothing.
    // `input` may give the cell a paste starts at (x, y), a name (text) or a
    // wall-tile set (set).
    val runCommand(const std::string& id, val input) {
        karvell::CommandInput given;
        if (!input.isNull() && !input.isUndefined()) {
            if (input["x"].isNumber()) given.cell = {input["x"].as<int>(), input["y"].as<int>()};
            if (input["text"].isString()) given.text = input["text"].as<std::string>();
            if (input["set"].isNumber()) given.set = input["set"].as<int>();
        }
        const std::optional<Report> report = web_.runCommand(id, given);
        return report ? reportOf(*report, web_) : val::null();
    }

    val info() const {
        // The session hands over JSON text and JavaScript's own JSON.parse turns it into a value,
        // so the page need not parse it.
        return reported(web_, [&] { return val::global("JSON").call<val>("parse", web_.sourceInfoJson()); });
    }

private:
    static const char* stateClass(karvell::EntryState state) {
        switch (state) {
            case karvell::EntryState::Changed: return "changed";
            case karvell::EntryState::Dropped: return "dropped";
            case karvell::EntryState::NoPicture: return "nopicture";
            case karvell::EntryState::OtherKind: return "otherkind";
            case karvell::EntryState::Plain: break;
        }
        return "";
    }
    static std::string cssColour(const karvell::Rgba& c) {
        return "rgba(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
               std::to_string(c.a / 255.0) + ")";
    }
    static val rectOp(const char* kind, const karvell::Rect& r, const karvell::Rgba& colour) {
        val out = rectOf(r);
        if (out.isNull()) out = val::object();
        out.set("kind", std::string(kind));
        out.set("colour", cssColour(colour));
        return out;
    }
    val opOf(const karvell::GridLines& grid, const karvell::Rect&, int) const {
        return rectOp("grid", grid.cells, grid.colour);
    }
    val opOf(const karvell::CellFrame& frame, const karvell::Rect&, int) const {
        return rectOp("frame", frame.cells, frame.colour);
    }
    val opOf(const karvell::CellOutline& outline, const karvell::Rect&, int) const {
        static const char* const sides[] = {"left", "right", "top", "bottom"};
        val runs = val::array();
        for (const karvell::OutlineRun& run : outline.runs) {
            val r = val::array();
            r.call<void>("push", std::string(sides[static_cast<int>(run.side)]));
            r.call<void>("push", run.line);
            r.call<void>("push", run.from);
            r.call<void>("push", run.to);
            runs.call<void>("push", r);
        }
        val out = val::object();
        out.set("kind", std::string("outline"));
        out.set("colour", cssColour(outline.colour));
        out.set("runs", runs);
        return out;
    }
    val opOf(const karvell::PreviewBlock& tiles, const karvell::Rect& view, int cellPixels) {
        const karvell::web::TilesPicture drawn = web_.renderTiles(tiles, view, cellPixels);
        val out = val::object();
        out.set("kind", std::string("tiles"));
        out.set("left", drawn.cells.left);
        out.set("top", drawn.cells.top);
        out.set("width", drawn.picture.width);
        out.set("height", drawn.picture.height);
        out.set("rgba", bytesOf(drawn.picture.rgba));
        return out;
    }
    static karvell::PointerButton buttonOf(const std::string& name) {
        return name == "right" ? karvell::PointerButton::Right
               : name == "middle" ? karvell::PointerButton::Middle
                                  : karvell::PointerButton::Left;
    }
    static val rectOf(const karvell::Rect& r) {
        if (r.width() <= 0 || r.height() <= 0) return val::null();
        val out = val::object();
        out.set("left", r.left);
        out.set("top", r.top);
        out.set("right", r.right);
        out.set("bottom", r.bottom);
        return out;
    }
    val flowOf(const WebSession::FlowStep& step) const {
        val out = step.report ? reportOf(*step.report, web_) : val::object();
        if (step.question) {
            val question = val::object();
            question.set("text", step.question->text);
            question.set("answers", textsOf(step.question->answers));
            out.set("question", question);
        }
        out.set("tileset", step.tileset);
        out.set("done", step.done);
        if (!step.done) return out;
        out.set("goOn", step.goOn);
        out.set("saved", step.saved.has_value() && step.saved->report.ok);
        if (step.saved && step.saved->report.ok) {
            out.set("name", step.saved->name);
            out.set("bytes", bytesOf(step.saved->bytes));
        }
        return out;
    }
    val outcomeOf(const karvell::ToolOutcome& outcome) const {
        return outcome.report ? reportOf(*outcome.report, web_) : val::null();
    }

    WebSession web_;
};

// One LVZ file turned with its map, byte for byte as karvell-cli swap --lvz
// writes it: {ok, text, name, bytes}, the text naming what the turn warned of.
val turnLvz(const std::string& name, const std::string& bytes, bool right, bool left, bool topBottom, bool leftRight) {
    val out = val::object();
    out.set("name", name);
    try {
        karvell::LvzRead read = karvell::decodeLvz(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        const karvell::LvzTurnReport report = karvell::turnLvzFiles({&read.file}, {right, left, topBottom, leftRight});
        karvell::Warnings warnings = read.warnings;
        warnings.insert(warnings.end(), report.warnings[0].begin(), report.warnings[0].end());
        std::string text = karvell::joinedWarnings(warnings);
        for (const std::string& note : report.notes[0]) text += (text.empty() ? "" : "; ") + note;
        out.set("ok", true);
        out.set("text", text);
        out.set("bytes", bytesOf(karvell::encodeLvz(read.file)));
    } catch (const std::exception& e) {
        out.set("ok", false);
        out.set("text", name + ": " + karvell::statusSentence(e.what()));
        out.set("bytes", val::null());
    }
    return out;
}

}  // namespace

EMSCRIPTEN_BINDINGS(karvell) {
    emscripten::function("turnLvz", &turnLvz);
    emscripten::class_<KarvellSession>("KarvellSession")
        .constructor<>()
        .function("openSource", &KarvellSession::openSource)
        .function("openTarget", &KarvellSession::openTarget)
        .function("refusedSize", &KarvellSession::refusedSize)
        .function("forgetTarget", &KarvellSession::forgetTarget)
        .function("state", &KarvellSession::state)
        .function("table", &KarvellSession::table)
        .function("counts", &KarvellSession::counts)
        .function("setTableEntry", &KarvellSession::setTableEntry)
        .function("storeEntry", &KarvellSession::storeEntry)
        .function("enterTarget", &KarvellSession::enterTarget)
        .function("tableRows", &KarvellSession::tableRows)
        .function("undo", &KarvellSession::undo)
        .function("redo", &KarvellSession::redo)
        .function("resetTable", &KarvellSession::resetTable)
        .function("matchTiles", &KarvellSession::matchTiles)
        .function("loadTable", &KarvellSession::loadTable)
        .function("saveTable", &KarvellSession::saveTable)
        .function("setOrientation", &KarvellSession::setOrientation)
        .function("setRemapTurnedTiles", &KarvellSession::setRemapTurnedTiles)
        .function("swap", &KarvellSession::swap)
        .function("swapAnother", &KarvellSession::swapAnother)
        .function("render", &KarvellSession::render)
        .function("tileset", &KarvellSession::tileset)
        .function("info", &KarvellSession::info)
        .function("editMap", &KarvellSession::editMap)
        .function("editor", &KarvellSession::editor)
        .function("tools", &KarvellSession::tools)
        .function("setTool", &KarvellSession::setTool)
        .function("overlay", &KarvellSession::overlay)
        .function("zoom", &KarvellSession::zoom)
        .function("zoomStep", &KarvellSession::zoomStep)
        .function("setPaintCode", &KarvellSession::setPaintCode)
        .function("setWallSet", &KarvellSession::setWallSet)
        .function("setWallShape", &KarvellSession::setWallShape)
        .function("wallSets", &KarvellSession::wallSets)
        .function("setWallSlot", &KarvellSession::setWallSlot)
        .function("clearWallSet", &KarvellSession::clearWallSet)
        .function("regions", &KarvellSession::regions)
        .function("setRegionsShown", &KarvellSession::setRegionsShown)
        .function("setRegionShown", &KarvellSession::setRegionShown)
        .function("chooseRegion", &KarvellSession::chooseRegion)
        .function("newRegionName", &KarvellSession::newRegionName)
        .function("newRegion", &KarvellSession::newRegion)
        .function("renameRegion", &KarvellSession::renameRegion)
        .function("deleteRegion", &KarvellSession::deleteRegion)
        .function("regionProperties", &KarvellSession::regionProperties)
        .function("setRegionProperties", &KarvellSession::setRegionProperties)
        .function("renderRegions", &KarvellSession::renderRegions)
        .function("press", &KarvellSession::press)
        .function("pressWithKeys", &KarvellSession::pressWithKeys)
        .function("move", &KarvellSession::move)
        .function("release", &KarvellSession::release)
        .function("cancelDrag", &KarvellSession::cancelDrag)
        .function("copy", &KarvellSession::copy)
        .function("cut", &KarvellSession::cut)
        .function("deleteSelection", &KarvellSession::deleteSelection)
        .function("startPaste", &KarvellSession::startPaste)
        .function("selectAll", &KarvellSession::selectAll)
        .function("escape", &KarvellSession::escape)
        .function("mapUndo", &KarvellSession::mapUndo)
        .function("mapRedo", &KarvellSession::mapRedo)
        .function("saveMap", &KarvellSession::saveMap)
        .function("emptyMapQuestion", &KarvellSession::emptyMapQuestion)
        .function("startFlow", &KarvellSession::startFlow)
        .function("answerFlow", &KarvellSession::answerFlow)
        .function("flowTileset", &KarvellSession::flowTileset)
        .function("forgetMapEdits", &KarvellSession::forgetMapEdits)
        .function("pointerLine", &KarvellSession::pointerLine)
        .function("renderMap", &KarvellSession::renderMap)
        .function("kinds", &KarvellSession::kinds)
        .function("commands", &KarvellSession::commands)
        .function("bars", &KarvellSession::bars)
        .function("commandStates", &KarvellSession::commandStates)
        .function("runCommand", &KarvellSession::runCommand);
    emscripten::constant("tileCount", karvell::kTileCount);
}

// The scripted flight of karvell-cli fly, for the page and its tests: the
// same level, settings and keys give the bytes of karvell-cli fly --json.
// `settings` is an array of {name, bytes}: the opened file first, then the
// files it includes, each under the name the include gives ("svs/svs.conf");
// empty for svs. Returns {ok, json, warnings} or {ok: false, text}.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "common/error.h"
#include "common/path_text.h"
#include "flight/flight_script.h"

namespace {

val flyScript(const std::string& level, int ship, double x, double y, double heading, const std::string& keys,
              val settings) {
    namespace fs = std::filesystem;
    const fs::path folder = "/karvell-flight";
    val out = val::object();
    try {
        std::error_code ec;
        fs::remove_all(folder, ec);
        fs::create_directories(folder / "settings");
        const auto write = [](const fs::path& path, const std::string& bytes) {
            fs::create_directories(path.parent_path());
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!file) throw karvell::KarvellError("cannot write " + path.string() + " in the page's memory");
        };
        write(folder / "level.lvl", level);
        karvell::FlightRequest request;
        request.level = folder / "level.lvl";
        const unsigned files = settings.isUndefined() || settings.isNull() ? 0 : settings["length"].as<unsigned>();
        for (unsigned i = 0; i < files; ++i) {
            const std::string name = settings[i]["name"].as<std::string>();
            const fs::path path = folder / "settings" / karvell::pathFromUtf8(name);
            write(path, settings[i]["bytes"].as<std::string>());
            if (i == 0) request.settings = path;
        }
        if (ship < 1 || ship > karvell::kShipTypes) throw karvell::KarvellError("ship " + std::to_string(ship) + " is not 1-8");
        request.start.ship = ship - 1;
        request.start.x = static_cast<std::int64_t>(std::floor(x * 1000 + 0.5));
        request.start.y = static_cast<std::int64_t>(std::floor(y * 1000 + 0.5));
        request.start.heading = karvell::headingFromDegrees(heading);
        request.keys = karvell::parseKeys(keys, "keys");
        const karvell::FlownLevel flown = karvell::flyLevel(request);
        out.set("ok", true);
        out.set("json", karvell::flightJson(flown.record, flown.regionNames));
        std::vector<std::string> warnings;
        const std::string prefix = (folder / "settings").string() + "/";
        for (std::string warning : flown.warnings) {
            for (std::size_t at; (at = warning.find(prefix)) != std::string::npos;) warning.erase(at, prefix.size());
            warnings.push_back(warning);
        }
        out.set("warnings", textsOf(warnings));
    } catch (const std::exception& e) {
        out.set("ok", false);
        out.set("text", karvell::statusSentence(e.what()));
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return out;
}

}  // namespace

EMSCRIPTEN_BINDINGS(karvell_flight) {
    emscripten::function("flyScript", &flyScript);
}
