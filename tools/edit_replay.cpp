// Replays a list of editor commands (tests/web/edit-session.json,
// tests/web/wall-session.json, tests/web/region-session.json) on a level
// through the native Session and ToolController (its tools by their ids), as the desktop editor drives
// them, and writes what the editor's Save writes. The page's tests replay the
// same list through the WebAssembly core and through pointer and key events
// on the page, and compare their downloads with this file.
//
//   karvell-edit-replay SOURCE.lvl COMMANDS.json OUT.lvl
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "level/region_chunk.h"
#include "session/session.h"
#include "editor/tool_controller.h"

namespace {

using karvell::CellPoint;
using karvell::HeldButtons;
using karvell::PointerButton;

// The place of the region of that name, as a click on its row chooses it.
std::size_t regionNamed(const karvell::Session& session, const std::string& name) {
    const auto place = session.map().regions().named(name);
    if (!place) throw std::runtime_error("no region named " + name);
    return *place;
}

// What the Regions panel does with the chosen region.
std::size_t chosenRegion(const karvell::Session& session, const karvell::ToolController& tools) {
    const auto place = session.map().regions().indexOf(tools.region());
    if (!place) throw std::runtime_error("no region is chosen");
    return *place;
}

void mustDo(const karvell::Report& report) {
    if (!report.ok) throw std::runtime_error(report.text);
}

PointerButton buttonOf(const std::string& name) {
    return name == "right" ? PointerButton::Right : name == "middle" ? PointerButton::Middle : PointerButton::Left;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: karvell-edit-replay SOURCE.lvl COMMANDS.json OUT.lvl\n";
        return 2;
    }
    try {
        std::ifstream in(argv[2]);
        const nlohmann::json commands = nlohmann::json::parse(in);
        karvell::Session session;
        karvell::ToolController tools(session);
        // As the page opens a source level with no target of its own.
        if (const karvell::Report r = session.acceptSourceLevel(argv[1]); !r.ok) throw std::runtime_error(r.text);
        session.setTargetPath(argv[3]);
        // The buttons held, as the page's pointer events tell them.
        HeldButtons held;
        for (const nlohmann::json& c : commands) {
            const std::string what = c.at("do");
            const CellPoint at = c.contains("x") ? CellPoint{c["x"].get<int>(), c["y"].get<int>()} : CellPoint{};
            const std::string button = c.value("button", "left");
            if (what == "editMap") {
                if (const karvell::Report r = session.editMap(); !r.ok) throw std::runtime_error(r.text);
                tools.mapReloaded();
            } else if (what == "code") {
                session.setPaintCode(c.at("code").get<int>());
            } else if (what == "tool") {
                if (!tools.setTool(c.at("tool").get<std::string>()))
                    throw std::runtime_error("no such tool: " + c.at("tool").get<std::string>());
            } else if (what == "press") {
                (button == "right" ? held.right : button == "middle" ? held.middle : held.left) = true;
                tools.press(buttonOf(button), karvell::KeyModifiers{c.value("alt", false), c.value("shift", false), c.value("ctrl", false)}, at);
            } else if (what == "move") {
                tools.move(held, at);
            } else if (what == "release") {
                (button == "right" ? held.right : button == "middle" ? held.middle : held.left) = false;
                tools.release(held, at);
            } else if (what == "wallSet") {
                tools.setWallSet(c.at("set").get<int>());
            } else if (what == "wallShape") {
                tools.setWallShape(c.at("shape") == "box" ? karvell::WallShape::Box : karvell::WallShape::Freehand);
            } else if (what == "wallSlot") {
                mustDo(session.map().setWallSlots(c.at("set").get<int>(), {{c.at("slot").get<int>(), c.at("code").get<std::uint8_t>()}}, session.table()));
            } else if (what == "clearWallSet") {
                mustDo(session.map().clearWallSet(c.at("set").get<int>()));
            } else if (what == "newRegion") {
                // The panel chooses a region it made.
                mustDo(session.map().newRegion(c.at("name")));
                tools.setRegion(session.map().regions()[session.map().regions().size() - 1].key);
            } else if (what == "chooseRegion") {
                tools.setRegion(session.map().regions()[regionNamed(session, c.at("name"))].key);
            } else if (what == "renameRegion") {
                mustDo(session.map().renameRegion(chosenRegion(session, tools), c.at("name")));
            } else if (what == "deleteRegion") {
                mustDo(session.map().deleteRegion(chosenRegion(session, tools)));
            } else if (what == "regionProperties") {
                // The dialog with the named flags' boxes clicked and, if given, an auto-warp to (x, y) here.
                const std::size_t place = chosenRegion(session, tools);
                karvell::RegionProperties p = session.map().regions()[place].properties;
                for (const std::string& chunk : c.value("flags", std::vector<std::string>{}))
                    for (const karvell::RegionFlag flag : karvell::kRegionFlags)
                        if (chunk == karvell::flagChunk(flag)) karvell::flagOf(p, flag) = !karvell::flagOf(p, flag);
                if (c.contains("autoWarp")) {
                    karvell::AutoWarp warp;
                    warp.x = c["autoWarp"].at(0).get<std::int16_t>();
                    warp.y = c["autoWarp"].at(1).get<std::int16_t>();
                    p.autoWarp = warp;
                }
                mustDo(session.map().setRegionProperties(place, p));
            } else if (what == "copy") {
                tools.copy();
            } else if (what == "cut") {
                tools.cut();
            } else if (what == "paste") {
                tools.startPaste(at);
            } else if (what == "delete") {
                tools.deleteSelection();
            } else if (what == "undo") {
                session.undo();
            } else if (what == "redo") {
                session.redo();
            } else if (what == "save") {
                if (const karvell::Report r = session.saveMap(); !r.ok) throw std::runtime_error(r.text);
            } else {
                throw std::runtime_error("no such command: " + what);
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "karvell-edit-replay: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
