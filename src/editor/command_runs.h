#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "map/map_tools.h"
#include "session/history.h"
#include "session/report.h"

namespace karvell {

class RegionList;
class Session;
class ToolController;

// What a command's item or button shows now.
struct CommandState {
    // False when running it could do nothing at all (nothing to undo): a menu
    // item and a button are greyed.
    bool enabled = true;
    // What it needs first ("Choose a region in the Regions list first"): a
    // button waits greyed, a menu item runs and says so.
    std::string missing;
    // A toggle's state, where the core holds it.
    std::optional<bool> checked;
    // A caption that follows the state ("Undo Paint"); empty: the table's.
    std::string caption;
    bool ready() const { return enabled && missing.empty(); }
};

// What some commands take from the front end: the cell under the pointer (a
// paste starts there), a name the user typed (New Region..., Rename
// Region...), a wall-tile set (Clear).
struct CommandInput {
    CellPoint cell;
    std::string text;
    int set = 0;
};

// The map editor's commands over one editor: the session, its tools and its
// region list. The core runs most of them alone; the others ask the front end
// for something first (a question, a dialog, a file) or work on its view
// (zoom, grid), and the front end runs them itself.
class EditorCommands {
public:
    EditorCommands(Session& session, ToolController& tools, RegionList& regions)
        : session_(session), tools_(tools), regions_(regions) {}

    CommandState state(std::string_view id) const;
    // Whether run() runs it (with the input the front end gives).
    static bool runsHere(std::string_view id);
    // What it did, to show; nothing when it has nothing to say (Select All,
    // a Delete of nothing, a rename to the name it has).
    std::optional<Report> run(std::string_view id, const CommandInput& input = {});

private:
    std::optional<std::size_t> chosenRegion() const;

    Session& session_;
    ToolController& tools_;
    RegionList& regions_;
};

// The main window's commands both front ends offer. Undo and Redo take back
// the steps of a history the front end names (the window's whole table and
// tilesets history; the page's table steps since its last file).
class MainCommands {
public:
    explicit MainCommands(Session& session);
    MainCommands(Session& session, std::function<HistoryCaptions()> captions)
        : session_(session), captions_(std::move(captions)) {}

    CommandState state(std::string_view id) const;
    // Whether run() runs it: the table's commands, the swap and the toggles;
    // a toggle says what the next swap does to the map's orientation.
    static bool runsHere(std::string_view id);
    std::optional<Report> run(std::string_view id);

private:
    Session& session_;
    std::function<HistoryCaptions()> captions_;
};

}  // namespace karvell
