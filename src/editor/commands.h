#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace karvell {

// Where a command belongs: the map editor, or the main window (on the page,
// its re-tiling part).
enum class CommandScope { Editor, Main };

// The toolkits' own keys for a few commands, which differ between systems
// (Cmd on a Mac); `keys` names the chord the page takes and both show.
enum class StandardKey { None, Save, Undo, Cut, Copy, Paste, Delete, SelectAll };

// One command both front ends offer: the window makes its menu items and
// shortcuts from these, the page its buttons, boxes and key map.
struct Command {
    std::string_view id;       // "map.undo": the page's, the replay's and the tests' name for it
    CommandScope scope;
    std::string_view name;     // the window's action ("Undo1"); empty when the window has none
    std::string_view caption;  // in a menu, with its access key after "&": "Cu&t"
    std::string_view button;   // on a button, or a box where it stands alone ("New..."); empty: the caption
    std::vector<std::string> keys;  // "Ctrl+Shift+Z", as Qt writes them; the first is the one shown
    StandardKey standard = StandardKey::None;
    bool toggle = false;   // on or off: a checked menu item, a box on the page
    bool onPage = true;    // whether the page offers it yet
    std::string_view tip;  // a line more on what it does, for a tooltip; may be empty

    std::string_view buttonCaption() const { return button.empty() ? caption : button; }
};

// Every command, in the order of the menus.
const std::vector<Command>& commands();
// The command of that id; nothing for an id no command has.
const Command* findCommand(std::string_view id);
// The same, for ids the caller knows (a front end's own list): an unknown one is a fault.
const Command& command(std::string_view id);

// A menu, or a row of buttons: commands in order, separators, submenus, and
// slots where a front end puts items of its own (the window's Messages...,
// the tools of the tool registry).
struct MenuItem {
    enum class Kind { Command, Separator, Submenu, Slot };
    Kind kind = Kind::Command;
    std::string_view id;       // the command's, or the slot's name
    std::string_view caption;  // a submenu's, with its access key
    std::string_view name;     // a submenu's in the window ("Mirror1")
    std::vector<MenuItem> items;  // a submenu's
    bool primary = false;      // a bar's main command (a highlighted button)
};

struct Menu {
    std::string_view caption;
    std::string_view name;
    std::vector<MenuItem> items;
};

// The map editor's menus: File, Edit, View, Map.
const std::vector<Menu>& editorMenus();
// The main window's menus of commands both front ends offer: Edit, Map,
// Swap (File, Tiles and Help hold the window's own).
const std::vector<Menu>& mainMenus();
// The rows of buttons: "map" (the page's editor), "regions" (the Regions
// panel's, in both), "table", "swap", "turns" and "remap" (the page's
// re-tiling part); empty for a name no bar has.
const std::vector<MenuItem>& bar(std::string_view name);
// Every bar's name, for a front end that builds them all.
std::vector<std::string_view> barNames();

}  // namespace karvell
