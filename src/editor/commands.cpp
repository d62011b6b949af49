#include "editor/commands.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace karvell {

namespace {

MenuItem item(std::string_view id, bool primary = false) { return {MenuItem::Kind::Command, id, {}, {}, {}, primary}; }
MenuItem separator() { return {MenuItem::Kind::Separator, {}, {}, {}, {}, false}; }
MenuItem slot(std::string_view name) { return {MenuItem::Kind::Slot, name, {}, {}, {}, false}; }
MenuItem submenu(std::string_view caption, std::string_view name, std::vector<MenuItem> items) {
    return {MenuItem::Kind::Submenu, {}, caption, name, std::move(items), false};
}

std::vector<Command> makeCommands() {
    using S = CommandScope;
    using K = StandardKey;
    // id, scope, window name, menu caption, button caption, keys, standard key, toggle, on the page, tip
    return {
        {"map.save", S::Editor, "Save1", "&Save", "Save", {"Ctrl+S"}, K::Save, false, true, {}},
        {"map.saveAs", S::Editor, "SaveAs1", "Save &As...", {}, {"Ctrl+Shift+S"}, K::None, false, false, {}},
        {"map.undo", S::Editor, "Undo1", "Undo", {}, {"Ctrl+Z"}, K::Undo, false, true, {}},
        {"map.redo", S::Editor, "Redo1", "Redo", {}, {"Ctrl+Y", "Ctrl+Shift+Z"}, K::None, false, true, {}},
        {"map.cut", S::Editor, "Cut1", "Cu&t", "Cut", {"Ctrl+X"}, K::Cut, false, true, {}},
        {"map.copy", S::Editor, "Copy1", "&Copy", "Copy", {"Ctrl+C"}, K::Copy, false, true, {}},
        {"map.paste", S::Editor, "Paste1", "&Paste", "Paste", {"Ctrl+V"}, K::Paste, false, true, {}},
        {"map.delete", S::Editor, "Delete1", "&Delete", "Delete", {"Del"}, K::Delete, false, true, {}},
        {"map.selectAll", S::Editor, "SelectAll1", "Select &All", {}, {"Ctrl+A"}, K::SelectAll, false, true, {}},
        // Ctrl+= as well: on most keyboards "+" needs Shift.
        {"map.zoomIn", S::Editor, "ZoomIn1", "Zoom &In", {}, {"Ctrl++", "Ctrl+="}, K::None, false, false, {}},
        {"map.zoomOut", S::Editor, "ZoomOut1", "Zoom &Out", {}, {"Ctrl+-"}, K::None, false, false, {}},
        {"map.actualSize", S::Editor, "ActualSize1", "&Actual Size", {}, {"Ctrl+0"}, K::None, false, false, {}},
        {"map.wholeMap", S::Editor, "WholeMap1", "&Whole Map", {}, {}, K::None, false, false, {}},
        {"map.grid", S::Editor, "Grid1", "&Grid", "Grid", {}, K::None, true, true, {}},
        {"map.properties", S::Editor, "MapProperties1", "&Properties...", {}, {}, K::None, false, false, {}},
        {"region.new", S::Editor, "NewRegion1", "&New Region...", "New...", {}, K::None, false, true, {}},
        {"region.rename", S::Editor, "RenameRegion1", "Rena&me Region...", "Rename...", {}, K::None, false, true, {}},
        {"region.delete", S::Editor, "DeleteRegion1", "&Delete Region", "Delete", {}, K::None, false, true, {}},
        {"region.properties", S::Editor, "RegionProperties1", "Region P&roperties...", "Properties...", {}, K::None,
         false, true, {}},
        {"region.addSelection", S::Editor, "AddSelectionToRegion1", "&Add selection to region", {}, {}, K::None,
         false, false, {}},
        {"region.removeSelection", S::Editor, "RemoveSelectionFromRegion1", "R&emove selection from region", {}, {},
         K::None, false, false, {}},
        {"walls.allTiles", S::Editor, "WallsAllTiles1", "&All tiles", {}, {}, K::None, false, false, {}},
        {"walls.anySet", S::Editor, "WallsAnySet1", "Tiles of any &set", {}, {}, K::None, false, false, {}},
        {"walls.chosenSet", S::Editor, "WallsChosenSet1", "Tiles of the &chosen set (redraw)", {}, {}, K::None,
         false, false, {}},
        // One a wall-tile set: "%1" stands for the set's number.
        {"walls.clear", S::Editor, {}, "Clear", {}, {}, K::None, false, true, "Empty set %1"},

        {"undo", S::Main, "Undo1", "Undo", {}, {"Ctrl+Z"}, K::Undo, false, true, {}},
        {"redo", S::Main, "Redo1", "Redo", {}, {"Ctrl+Y", "Ctrl+Shift+Z"}, K::None, false, true, {}},
        {"mirrorTopBottom", S::Main, "MUpDown", "&Horizontally", "Mirror top to bottom", {}, K::None, true, true, {}},
        {"mirrorLeftRight", S::Main, "MLeftRight", "&Vertically", "Mirror left to right", {}, K::None, true, true, {}},
        {"rotateLeft", S::Main, "MLeft", "&Left", "Rotate left", {}, K::None, true, true, {}},
        {"rotateRight", S::Main, "MRight", "&Right", "Rotate right", {}, K::None, true, true, {}},
        {"remapTurned", S::Main, "RemapTurnedTiles1", "Remap &turned tiles", "Remap turned tiles", {}, K::None, true,
         true, "After the table, each code goes to the tile of the same kind whose picture is its own turned the same way"},
        {"editMap", S::Main, "EditSourceMap1", "&Edit Map", "Edit Map", {}, K::None, false, true,
         "Opens the source level's map in the editor, as the table and the target tileset will save it"},
        {"reset", S::Main, "Reset1", "&Reset", "Reset", {}, K::None, false, true, {}},
        {"swap", S::Main, "Swaptiles1", "&Swap tiles!", {}, {"Ctrl+Return", "Ctrl+Enter"}, K::None, false, true, {}},
        {"match", S::Main, "Matchtilesbypicture1", "&Match tiles by picture", {}, {}, K::None, false, true, {}},
        {"loadTable", S::Main, "Loadtable1", "&Load table...", {}, {}, K::None, false, true, {}},
        // The page's Save table downloads at once: nothing more is asked.
        {"saveTable", S::Main, "Savetable1", "Sa&ve table...", "Save table", {}, K::None, false, true, {}},
    };
}

}  // namespace

const std::vector<Command>& commands() {
    static const std::vector<Command> all = makeCommands();
    return all;
}

const Command* findCommand(std::string_view id) {
    const std::vector<Command>& all = commands();
    const auto found = std::find_if(all.begin(), all.end(), [&](const Command& c) { return c.id == id; });
    return found == all.end() ? nullptr : &*found;
}

const Command& command(std::string_view id) {
    if (const Command* found = findCommand(id)) return *found;
    throw std::logic_error("no command " + std::string(id));
}

const std::vector<Menu>& editorMenus() {
    static const std::vector<Menu> menus = {
        {"&File", "FileMenu", {item("map.save"), item("map.saveAs"), separator(), slot("messages")}},
        {"&Edit",
         "EditMenu",
         {item("map.undo"), item("map.redo"), separator(), slot("tools"), separator(), item("map.cut"),
          item("map.copy"), item("map.paste"), item("map.delete"), item("map.selectAll")}},
        {"&View",
         "ViewMenu",
         {item("map.zoomIn"), item("map.zoomOut"), item("map.actualSize"), item("map.wholeMap"), separator(),
          item("map.grid"), slot("panels")}},
        {"&Map",
         "MapMenu",
         {item("map.properties"), separator(), item("region.new"), item("region.rename"), item("region.delete"),
          item("region.properties"), separator(), item("region.addSelection"), item("region.removeSelection"),
          separator(),
          submenu("&Walls of the selection", "WallsOfTheSelection1",
                  {item("walls.allTiles"), item("walls.anySet"), item("walls.chosenSet")})}},
    };
    return menus;
}

const std::vector<Menu>& mainMenus() {
    static const std::vector<Menu> menus = {
        {"&Edit", "EditMenu1", {item("undo"), item("redo")}},
        {"&Map",
         "Map1",
         {submenu("&Mirror", "Mirror1", {item("mirrorTopBottom"), item("mirrorLeftRight")}),
          submenu("&Rotate   ", "Rotate901", {item("rotateLeft"), item("rotateRight")}), item("remapTurned"),
          item("editMap")}},
        {"&Swap",
         "Swap1",
         {item("reset"), item("swap"), separator(), slot("table window"), item("match"), item("loadTable"),
          item("saveTable")}},
    };
    return menus;
}

namespace {

const std::map<std::string_view, std::vector<MenuItem>>& bars() {
    static const std::map<std::string_view, std::vector<MenuItem>> all = {
        {"map",
         {item("map.undo"), item("map.redo"), item("map.copy"), item("map.cut"), item("map.paste"), item("map.delete"),
          slot("zoom"), item("map.grid"), item("map.save", true), slot("close")}},
        {"regions", {item("region.new"), item("region.rename"), item("region.delete"), item("region.properties")}},
        {"table",
         {item("undo"), item("redo"), item("match"), item("reset"), item("loadTable"), item("saveTable")}},
        {"swap", {item("swap", true), item("editMap"), slot("hint")}},
        {"turns", {item("rotateRight"), item("rotateLeft"), item("mirrorTopBottom"), item("mirrorLeftRight")}},
        {"remap", {item("remapTurned"), slot("orientation")}},
    };
    return all;
}

}  // namespace

const std::vector<MenuItem>& bar(std::string_view name) {
    static const std::vector<MenuItem> none;
    const auto found = bars().find(name);
    return found == bars().end() ? none : found->second;
}

std::vector<std::string_view> barNames() {
    std::vector<std::string_view> names;
    for (const auto& [name, items] : bars()) names.push_back(name);
    return names;
}

}  // namespace karvell
