/*
 * Folds the cell changes of a wall edit into one step and writes them to the map's grid.
 * WallStep::of sorts and merges the changes, then works out the summary and the bounds; undo and
 * redo write back one side of the merged cells.
 */
#include "session/wall_steps.h"

#include <algorithm>
#include <utility>

#include "common/text.h"

namespace karvell {

namespace {

// Orders by x, then y, so the changes of one cell end up side by side for the merge.
bool cellOrder(const CellChange& a, const CellChange& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; }

}  // namespace

std::unique_ptr<WallStep> WallStep::of(std::string caption, std::vector<CellChange> changes, const char* join) {
    // Stable: a cell's changes stay in the order they happened. The walls of
    // a selection come in cell order already.
    if (!std::is_sorted(changes.begin(), changes.end(), cellOrder))
        std::stable_sort(changes.begin(), changes.end(), cellOrder);
    auto step = std::unique_ptr<WallStep>(new WallStep);
    step->caption_ = std::move(caption);
    for (std::size_t i = 0; i < changes.size();) {
        std::size_t j = i + 1;
        while (j < changes.size() && changes[j].x == changes[i].x && changes[j].y == changes[i].y) ++j;
        CellChange cell = changes[i];
        // Changes 0 to 3 and 3 to 5 become 0 to 5.
        cell.after = changes[j - 1].after;
        if (cell.before != cell.after) step->cells_.push_back(cell);
        i = j;
    }
    // The caller gets null and has no step to add.
    if (step->cells_.empty()) return nullptr;
    step->cells_.shrink_to_fit();
    step->summary_ = step->caption_ + join + countOf(step->cells_.size(), "cell", "cells");
    Rect& b = step->bounds_;
    // Starts inside out; right and bottom end one past the last cell.
    b = {MapGrid::kMapSize, MapGrid::kMapSize, 0, 0};
    for (const CellChange& c : step->cells_) {
        b.left = std::min<int>(b.left, c.x);
        b.top = std::min<int>(b.top, c.y);
        b.right = std::max<int>(b.right, c.x + 1);
        b.bottom = std::max<int>(b.bottom, c.y + 1);
    }
    return step;
}

void WallStep::undo(MapContent& map) const {
    for (const CellChange& c : cells_) map.grid.setCell(c.x, c.y, c.before);
}

void WallStep::redo(MapContent& map) const {
    for (const CellChange& c : cells_) map.grid.setCell(c.x, c.y, c.after);
}

}  // namespace karvell
