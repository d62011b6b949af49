/*
 * Turns edits of the map grid into steps and writes them back or forth. Strokes, blocks, fills and
 * reloads each build a step with its own weight and hand it to push, which alone adds to the deque
 * and drops from it. The recorders never see the grid: they keep the cells the caller reports.
 * Undo and redo move next_ by one and write one side of that step, so steps must be played in
 * order for their cells to match the grid.
 */
#include "session/undo_history.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace karvell {

// A tool's label wins, then a reload's fixed name; a stroke is named by what it left behind. One
// cell that ends with a code other than 0 is enough for "Paint".
std::string UndoHistory::Step::name() const {
    if (!label.empty()) return label;
    if (before) return "Edit Map";
    const bool erased = std::all_of(cells.begin(), cells.end(),
                                    [](const CellChange& c) { return c.after.code == 0; });
    return erased ? "Erase" : "Paint";
}

void UndoHistory::beginStroke() {
    // A second call while a stroke is open keeps the changes gathered so far.
    if (!stroke_) stroke_.emplace();
}

void UndoHistory::recordCell(int x, int y, MapGrid::Cell before, MapGrid::Cell after) {
    // The casts wrap beyond 16 bits, so x and y must be grid coordinates.
    const CellChange change{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), before,
                            after};
    if (stroke_) {
        stroke_->push_back(change);
        return;
    }
    // A lone change runs through endStroke as a stroke of one, so a cell set to what it already
    // held adds no step here either.
    stroke_.emplace(1, change);
    endStroke();
}

bool UndoHistory::endStroke() {
    if (!stroke_) return false;
    std::vector<CellChange> changes = std::move(*stroke_);
    // Moving the vector out leaves the optional engaged; the reset closes the stroke even when
    // nothing below becomes a step.
    stroke_.reset();

    // Stable: a cell's changes stay in the order they happened.
    std::stable_sort(changes.begin(), changes.end(), [](const CellChange& a, const CellChange& b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    Step step;
    for (std::size_t i = 0; i < changes.size();) {
        std::size_t j = i + 1;
        while (j < changes.size() && changes[j].x == changes[i].x && changes[j].y == changes[i].y) ++j;
        // The first entry of a group has the oldest "before", the last one the newest "after".
        // Changes 0 to 7 and 7 to 9 of one cell become 0 to 9; 0 to 7 and 7 to 0 leave nothing.
        CellChange cell = changes[i];
        cell.after = changes[j - 1].after;
        if (cell.before != cell.after) step.cells.push_back(cell);
        i = j;
    }
    if (step.cells.empty()) return false;
    // The weight below counts the size, not the capacity, so spare room would go uncounted.
    step.cells.shrink_to_fit();

    Rect& b = step.bounds;
    // Starts inside out so that the first cell sets all four sides. Right and bottom are
    // exclusive: cell (3, 5) alone gives left 3, top 5, right 4, bottom 6.
    b = {MapGrid::kMapSize, MapGrid::kMapSize, 0, 0};
    for (const CellChange& c : step.cells) {
        b.left = std::min<int>(b.left, c.x);
        b.top = std::min<int>(b.top, c.y);
        b.right = std::max<int>(b.right, c.x + 1);
        b.bottom = std::max<int>(b.bottom, c.y + 1);
    }
    step.bytes = sizeof(Step) + step.cells.size() * sizeof(CellChange);
    push(std::move(step));
    return true;
}

namespace {

// What a level's metadata weighs in the history: its chunks' bytes.
std::size_t metadataBytes(const LevelMetadata& metadata) {
    if (!metadata.section) return 0;
    std::size_t bytes = metadata.section->tail.size();
    for (const MetadataChunk& chunk : metadata.section->chunks) bytes += chunk.type.size() + chunk.data.size();
    return bytes;
}

}  // namespace

bool UndoHistory::recordBlock(std::string name, Rect bounds, std::vector<MapGrid::Cell> before,
                              std::vector<MapGrid::Cell> after) {
    if (before == after) return false;
    Step step;
    step.label = std::move(name);
    step.bounds = bounds;
    // Weighed before the moves below empty the vectors. Both must hold one cell for each cell of
    // the bounds, as writeCells reads that many without a check.
    step.bytes = sizeof(Step) + (before.size() + after.size()) * sizeof(MapGrid::Cell);
    step.blockBefore = std::move(before);
    step.blockAfter = std::move(after);
    push(std::move(step));
    return true;
}

bool UndoHistory::recordFill(std::string name, Rect bounds, std::vector<FilledRun> runs,
                             MapGrid::Cell after) {
    if (runs.empty()) return false;
    Step step;
    step.label = std::move(name);
    step.bounds = bounds;
    // A run keeps its own earlier cell, while the new one is the same for the whole fill and is
    // stored once.
    step.bytes = sizeof(Step) + runs.size() * sizeof(FilledRun);
    step.runs = std::move(runs);
    step.runsAfter = after;
    push(std::move(step));
    return true;
}

namespace {

void paintRun(MapGrid& grid, const FilledRun& run, MapGrid::Cell cell) {
    // A run is a stretch of one column, and a column lies in one piece in memory, so one memset
    // covers it. Bottom is exclusive: top 4 and bottom 7 set three cells.
    const std::size_t from = static_cast<std::size_t>(run.x) * MapGrid::kStride + run.top;
    const std::size_t length = run.bottom - run.top;
    std::memset(grid.data() + from, cell.code, length);
    std::memset(grid.paintedData() + from, cell.code != 0 && cell.painted, length);
}

}  // namespace

std::vector<MapGrid::Cell> UndoHistory::cellsOf(const MapGrid& grid, const Rect& r) {
    // The rectangle is not clipped, so it must lie inside the grid.
    std::vector<MapGrid::Cell> cells(static_cast<std::size_t>(r.width()) * r.height());
    const std::uint8_t* codes = grid.data();
    const std::uint8_t* painted = grid.paintedData();
    std::size_t i = 0;
    // Column by column: the grid's own order, read straight through.
    for (int x = r.left; x < r.right; ++x) {
        const std::size_t column = static_cast<std::size_t>(x) * MapGrid::kStride;
        for (int y = r.top; y < r.bottom; ++y, ++i)
            cells[i] = {codes[column + y], painted[column + y] != 0};
    }
    return cells;
}

void UndoHistory::writeCells(MapGrid& grid, const Rect& r, const std::vector<MapGrid::Cell>& cells) {
    std::uint8_t* codes = grid.data();
    std::uint8_t* painted = grid.paintedData();
    std::size_t i = 0;
    for (int x = r.left; x < r.right; ++x) {
        const std::size_t column = static_cast<std::size_t>(x) * MapGrid::kStride;
        for (int y = r.top; y < r.bottom; ++y, ++i) {
            codes[column + y] = cells[i].code;
            // Code 0 is stored as not painted whatever the flag says, the same rule as in
            // paintRun.
            painted[column + y] = cells[i].code != 0 && cells[i].painted;
        }
    }
}

void UndoHistory::recordReload(PackedGrid before, PackedGrid after, LevelMetadata metadataBefore,
                               LevelMetadata metadataAfter) {
    Step step;
    step.bounds = {0, 0, MapGrid::kMapSize, MapGrid::kMapSize};
    // Weighed before the moves. Unlike the other recorders this one compares nothing: a reload
    // that brought the same grid is a step too.
    step.bytes = sizeof(Step) + before.bytes() + after.bytes() + metadataBytes(metadataBefore) +
                 metadataBytes(metadataAfter);
    step.before = std::move(before);
    step.after = std::move(after);
    step.metadataBefore = std::move(metadataBefore);
    step.metadataAfter = std::move(metadataAfter);
    push(std::move(step));
}

// If five steps were done and marked clean, and two then undone, clean_ is 5 and next_ 3: the new
// step makes that state unreachable. A clean_ of 3 would stay.
void UndoHistory::push(Step step) {
    // The steps that could have been redone go; so does a clean point among them.
    if (clean_ && *clean_ > dropped_ + next_) clean_.reset();
    while (steps_.size() > next_) {
        bytes_ -= steps_.back().bytes;
        steps_.pop_back();
    }
    bytes_ += step.bytes;
    steps_.push_back(std::move(step));
    // The newest step always stays, whatever it weighs.
    while (steps_.size() > 1 && (steps_.size() > limits_.maxSteps || bytes_ > limits_.maxBytes)) {
        bytes_ -= steps_.front().bytes;
        steps_.pop_front();
        // Keeps dropped_ + next_ counting from the very first step; without it clean_ would point
        // at the wrong state.
        ++dropped_;
    }
    next_ = steps_.size();
    // A clean point equal to dropped_ survives, as undoing all the kept steps still leads there.
    if (clean_ && *clean_ < dropped_) clean_.reset();
}

void UndoHistory::markClean() { clean_ = dropped_ + next_; }

bool UndoHistory::isClean() const {
    // The changes of an open stroke are not counted in next_ yet, so the count alone could still
    // say clean.
    if (stroke_ && !stroke_->empty()) return false;
    return clean_ && *clean_ == dropped_ + next_;
}

std::string UndoHistory::undoName() const { return canUndo() ? steps_[next_ - 1].name() : ""; }

std::string UndoHistory::redoName() const { return canRedo() ? steps_[next_].name() : ""; }

HistoryChange UndoHistory::changeOf(const Step& step) {
    // Only strokes fill the cells, so the count is 0 for blocks, fills and reloads.
    return {step.name(), step.before.has_value(), step.bounds, step.cells.size()};
}

std::optional<HistoryChange> UndoHistory::undo(MapGrid& grid, LevelMetadata& metadata) {
    if (!canUndo()) return std::nullopt;
    // next_ is one past the last done step, so it moves first; redo reads first and then moves.
    const Step& step = steps_[--next_];
    // The part that is filled tells the kind of step. Redo must test in the same order. Metadata
    // changes for reloads alone.
    if (step.before) {
        step.before->unpackInto(grid);
        metadata = step.metadataBefore;
    } else if (!step.blockBefore.empty()) {
        writeCells(grid, step.bounds, step.blockBefore);
    } else if (!step.runs.empty()) {
        for (const FilledRun& run : step.runs) paintRun(grid, run, run.before);
    } else {
        // endStroke left one entry a cell, so no walk backward is needed.
        for (const CellChange& c : step.cells) grid.setCell(c.x, c.y, c.before);
    }
    return changeOf(step);
}

std::optional<HistoryChange> UndoHistory::redo(MapGrid& grid, LevelMetadata& metadata) {
    if (!canRedo()) return std::nullopt;
    const Step& step = steps_[next_++];
    if (step.after) {
        step.after->unpackInto(grid);
        metadata = step.metadataAfter;
    } else if (!step.blockAfter.empty()) {
        writeCells(grid, step.bounds, step.blockAfter);
    } else if (!step.runs.empty()) {
        for (const FilledRun& run : step.runs) paintRun(grid, run, step.runsAfter);
    } else {
        for (const CellChange& c : step.cells) grid.setCell(c.x, c.y, c.after);
    }
    return changeOf(step);
}

}  // namespace karvell
