#include "editor/command_runs.h"

#include <initializer_list>

#include "editor/region_list.h"
#include "editor/tool_controller.h"
#include "session/session.h"

namespace karvell {

namespace {

constexpr const char* kChooseARegion = "Choose a region in the Regions list first";

bool any(std::string_view id, std::initializer_list<std::string_view> ids) {
    for (const std::string_view one : ids)
        if (id == one) return true;
    return false;
}

}  // namespace

std::optional<std::size_t> EditorCommands::chosenRegion() const { return regions_.chosenPlace(); }

CommandState EditorCommands::state(std::string_view id) const {
    CommandState state;
    if (id == "map.undo" || id == "map.redo") {
        const HistoryCaptions captions = session_.map().captions();
        const bool undo = id == "map.undo";
        state.enabled = undo ? captions.canUndo : captions.canRedo;
        state.caption = undo ? captions.undo : captions.redo;
    } else if (id == "map.paste") {
        if (tools_.clipboard().empty()) state.missing = "Nothing to paste: copy cells first";
    } else if (any(id, {"region.rename", "region.delete", "region.properties"})) {
        if (!chosenRegion()) state.missing = kChooseARegion;
    }
    return state;
}

bool EditorCommands::runsHere(std::string_view id) {
    return any(id, {"map.undo", "map.redo", "map.cut", "map.copy", "map.paste", "map.delete", "map.selectAll",
                    "region.new", "region.rename", "region.delete", "region.addSelection", "region.removeSelection",
                    "walls.allTiles", "walls.anySet", "walls.chosenSet", "walls.clear"});
}

std::optional<Report> EditorCommands::run(std::string_view id, const CommandInput& input) {
    MapDocument& map = session_.map();
    if (id == "map.undo") return map.undo();
    if (id == "map.redo") return map.redo();
    if (id == "map.cut") return tools_.cut();
    if (id == "map.copy") return tools_.copy();
    if (id == "map.paste") return tools_.startPaste(input.cell);
    if (id == "map.delete") return tools_.deleteSelection();
    if (id == "map.selectAll") {
        tools_.selectAll();
        return std::nullopt;
    }
    if (id == "region.new") {
        Report report = map.regions().add(input.text);
        // A new region is the one the region tool paints next.
        if (report.ok) {
            regions_.choose(map.regions().list()[map.regions().list().size() - 1].key);
            tools_.setRegion(regions_.chosen());
        }
        return report;
    }
    if (id == "region.rename" || id == "region.delete") {
        const std::optional<std::size_t> place = chosenRegion();
        if (!place) return Report{false, kChooseARegion};
        if (id == "region.delete") return map.regions().remove(*place);
        if (input.text == map.regions().list()[*place].properties.name) return std::nullopt;
        return map.regions().rename(*place, input.text);
    }
    if (id == "region.addSelection") return tools_.addSelectionToRegion();
    if (id == "region.removeSelection") return tools_.removeSelectionFromRegion();
    if (id == "walls.allTiles") return tools_.convertSelection(WallConvert::AllTiles);
    if (id == "walls.anySet") return tools_.convertSelection(WallConvert::AnySet);
    if (id == "walls.chosenSet") return tools_.convertSelection(WallConvert::ChosenSet);
    if (id == "walls.clear") return map.walls().clear(input.set);
    return std::nullopt;
}

MainCommands::MainCommands(Session& session)
    : session_(session), captions_([&session] { return session.translation().captions(); }) {}

CommandState MainCommands::state(std::string_view id) const {
    CommandState state;
    const TranslationDocument& translation = session_.translation();
    const OrientationFlags flags = translation.orientationFlags();
    if (id == "undo" || id == "redo") {
        const HistoryCaptions captions = captions_();
        const bool undo = id == "undo";
        state.enabled = undo ? captions.canUndo : captions.canRedo;
        state.caption = undo ? captions.undo : captions.redo;
    } else if (id == "swap" || id == "editMap") {
        if (session_.sourcePath().empty()) state.missing = "Choose a source level first";
    } else if (id == "mirrorTopBottom") {
        state.checked = flags.mirrorTopBottom;
    } else if (id == "mirrorLeftRight") {
        state.checked = flags.mirrorLeftRight;
    } else if (id == "rotateLeft") {
        state.checked = flags.rotateLeft;
    } else if (id == "rotateRight") {
        state.checked = flags.rotateRight;
    } else if (id == "remapTurned") {
        state.checked = translation.remapTurnedTiles();
    }
    return state;
}

bool MainCommands::runsHere(std::string_view id) {
    return any(id, {"undo", "redo", "reset", "match", "swap", "mirrorTopBottom", "mirrorLeftRight", "rotateLeft",
                    "rotateRight", "remapTurned"});
}

std::optional<Report> MainCommands::run(std::string_view id) {
    TranslationDocument& translation = session_.translation();
    if (id == "undo") return translation.undo();
    if (id == "redo") return translation.redo();
    if (id == "reset") return translation.resetTable();
    if (id == "match") return translation.matchTiles();
    if (id == "swap") return session_.swap();
    if (id == "mirrorTopBottom")
        session_.translation().toggleMirrorTopBottom();
    else if (id == "mirrorLeftRight")
        session_.translation().toggleMirrorLeftRight();
    else if (id == "rotateLeft")
        session_.translation().toggleRotateLeft();
    else if (id == "rotateRight")
        session_.translation().toggleRotateRight();
    else if (id == "remapTurned")
        session_.translation().toggleRemapTurnedTiles();
    else
        return std::nullopt;
    return Report{true, orientationLabel(translation.orientationFlags(), translation.remapTurnedTiles())};
}

}  // namespace karvell
