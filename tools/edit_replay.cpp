// Replays a list of editor commands (tests/web/edit-session.json,
// tests/web/wall-session.json, tests/web/region-session.json) on a level
// through the native Session and ToolController (its tools by their ids), as the desktop editor drives
// them, and writes what the editor's Save writes. The page's tests replay the
// same list through the WebAssembly core and through pointer and key events
// on the page, and compare their downloads with this file. A step names a
// command of the editor's table by its id ("map.undo", "region.new" with a
// "name", "map.paste" at x, y, "walls.clear" of a "set"), or what the pointer,
// the palette and the panels do ("press", "code", "tool", "chooseRegion", ...).
//
//   karvell-edit-replay SOURCE.lvl COMMANDS.json OUT.lvl
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "editor/command_runs.h"
#include "editor/commands.h"
#include "editor/region_form.h"
#include "editor/region_list.h"
#include "editor/save_flow.h"
#include "editor/tool_controller.h"
#include "level/region_chunk.h"
#include "session/session.h"

namespace {

using karvell::CellPoint;
using karvell::HeldButtons;
using karvell::PointerButton;

// The key of the region of that name, as a click on its row chooses it.
std::uint32_t regionNamed(const karvell::Session& session, const std::string& name) {
    const auto place = session.map().regions().list().named(name);
    if (!place) throw std::runtime_error("no region named " + name);
    return session.map().regions().list()[*place].key;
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
        karvell::RegionList regions(session.map());
        karvell::EditorCommands editor(session, tools, regions);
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
                mustDo(session.map().walls().setSlots(c.at("set").get<int>(), {{c.at("slot").get<int>(), c.at("code").get<std::uint8_t>()}}, session.translation().table()));
            } else if (what == "chooseRegion") {
                regions.choose(regionNamed(session, c.at("name")));
                tools.setRegion(regions.chosen());
            } else if (what == "region.properties") {
                // The form with the named flags' boxes clicked and, if given, an auto-warp to (x, y) here.
                const auto place = regions.chosenPlace();
                if (!place) throw std::runtime_error("no region is chosen");
                const karvell::RegionForm form(session.map().regions().list(), *place);
                karvell::RegionFields fields = form.fields();
                for (const std::string& chunk : c.value("flags", std::vector<std::string>{}))
                    for (std::size_t i = 0; i < std::size(karvell::kRegionFlags); ++i)
                        if (chunk == karvell::flagChunk(karvell::kRegionFlags[i])) fields.flags[i] = !fields.flags[i];
                if (c.contains("autoWarp")) {
                    fields.autoWarp = true;
                    fields.warpX = c["autoWarp"].at(0).get<int>();
                    fields.warpY = c["autoWarp"].at(1).get<int>();
                    fields.arena.clear();
                }
                mustDo(form.apply(session.map(), fields));
            } else if (what == "map.save") {
                // Save as the editor's Save runs it; a question the list does not expect ends the replay.
                karvell::SaveFlow flow = karvell::SaveFlow::save(session);
                if (flow.need() != karvell::SaveFlow::Need::Nothing)
                    throw std::runtime_error("Save asked: " + flow.question().text);
                if (!flow.saved()) throw std::runtime_error(flow.report() ? flow.report()->text : "not saved");
            } else if (karvell::EditorCommands::runsHere(what)) {
                karvell::CommandInput input;
                input.cell = at;
                input.text = c.value("name", "");
                input.set = c.value("set", 0);
                const std::optional<karvell::Report> report = editor.run(what, input);
                // The panels' commands must work; the clipboard's may say there was nothing to do.
                if (report && what.rfind("region.", 0) == 0) mustDo(*report);
            } else {
                throw std::runtime_error("no such command: " + what);
            }
            // As the Regions panel follows every change of the regions.
            if (regions.regionsChanged()) tools.setRegion(regions.chosen());
        }
    } catch (const std::exception& e) {
        std::cerr << "karvell-edit-replay: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
