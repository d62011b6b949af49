#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "level/metadata.h"
#include "map/map_grid.h"
#include "map/map_tools.h"
#include "session/packed_grid.h"
#include "tileset/image.h"

namespace karvell {

// One cell a stroke changed.
struct CellChange {
    std::uint16_t x = 0, y = 0;
    MapGrid::Cell before, after;
    friend bool operator==(const CellChange&, const CellChange&) = default;
};

// What an undo or a redo did to the grid, for the views to redraw.
struct HistoryChange {
    std::string name;          // the step: "Paint", "Erase", "Edit Map" or a tool's
    bool wholeGrid = false;    // a reload: every cell may have changed
    Rect cells;                // otherwise the changed cells' bounds
    std::size_t cellCount = 0;  // cells a stroke changed
};

// The editor's undo and redo steps. A stroke (press to release) is one step
// holding the cells it changed; an "Edit Map" reload is one step holding the
// grid before and after, packed. Adding a step drops the steps that could
// have been redone; past the limits the oldest steps go first.
class UndoHistory {
public:
    struct Limits {
        std::size_t maxBytes = std::size_t{64} << 20;
        std::size_t maxSteps = 1000;
    };

    UndoHistory() : UndoHistory(Limits{}) {}
    explicit UndoHistory(Limits limits) : limits_(limits) {}

    void beginStroke();
    bool inStroke() const { return stroke_.has_value(); }
    // A cell changed; outside a stroke the change is a step of its own.
    void recordCell(int x, int y, MapGrid::Cell before, MapGrid::Cell after);
    // Closes the stroke: each cell keeps its first "before" and last "after",
    // cells that ended as they began are left out, and a stroke that changed
    // nothing adds no step. True when it added one.
    bool endStroke();
    // A tool's edit of a rectangle (a fill, a paste, a move): the rectangle's
    // cells before and after, column by column, as one step under the tool's name
    // ("Fill of 12,345 cells"). An edit that changed nothing adds no step.
    bool recordBlock(std::string name, Rect bounds, std::vector<MapGrid::Cell> before,
                     std::vector<MapGrid::Cell> after);
    // A bucket fill, as one step under its name: the runs it painted with
    // `after`, each with the cell it held before. A fill that painted nothing
    // adds no step.
    bool recordFill(std::string name, Rect bounds, std::vector<FilledRun> runs, MapGrid::Cell after);
    // The cells of a rectangle column by column, and back, as block steps hold them.
    static std::vector<MapGrid::Cell> cellsOf(const MapGrid& grid, const Rect& r);
    static void writeCells(MapGrid& grid, const Rect& r, const std::vector<MapGrid::Cell>& cells);
    // A reload also replaces the metadata read with the grid; undo brings it back too.
    void recordReload(PackedGrid before, PackedGrid after, LevelMetadata metadataBefore,
                      LevelMetadata metadataAfter);

    bool canUndo() const { return next_ > 0; }
    bool canRedo() const { return next_ < steps_.size(); }
    // The name of the step the next undo or redo would take back or bring back.
    std::string undoName() const;
    std::string redoName() const;

    // Takes the last done step back, or brings the last undone one back; no
    // value when there is none. An open stroke must be ended first.
    std::optional<HistoryChange> undo(MapGrid& grid, LevelMetadata& metadata);
    std::optional<HistoryChange> redo(MapGrid& grid, LevelMetadata& metadata);

    std::size_t undoSteps() const { return next_; }

    // The grid as it stands is the one last loaded or saved. Undoing or
    // redoing back to this point makes the history clean again; a step that
    // drops it (a new step after undoing past it, or the limit) makes it
    // unreachable.
    void markClean();
    bool isClean() const;
    // What the steps hold, counted as the limit counts it.
    std::size_t bytes() const { return bytes_; }

private:
    struct Step {
        std::vector<CellChange> cells;  // a stroke, in cell order
        Rect bounds;
        std::optional<PackedGrid> before, after;  // a reload
        std::vector<MapGrid::Cell> blockBefore, blockAfter;  // a tool's rectangle, column by column
        std::vector<FilledRun> runs;  // a fill: far smaller than its rectangle twice over
        MapGrid::Cell runsAfter;
        std::string label;  // a tool's own name for the step
        LevelMetadata metadataBefore, metadataAfter;
        std::size_t bytes = 0;
        std::string name() const;
    };

    void push(Step step);
    static HistoryChange changeOf(const Step& step);

    Limits limits_;
    std::deque<Step> steps_;
    std::size_t next_ = 0;  // steps before it can be undone, from it on redone
    // Steps dropped off the front, so that dropped_ + next_ counts every step
    // taken since the start; the clean point is such a count.
    std::size_t dropped_ = 0;
    std::optional<std::size_t> clean_ = 0;
    std::size_t bytes_ = 0;
    std::optional<std::vector<CellChange>> stroke_;
};

}  // namespace karvell
