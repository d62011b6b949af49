/*
 * Collects the cells an edit will write, lists what they change, and writes them to a grid. The
 * constructor fixes the rectangle, paint fills it, and only apply modifies a grid.
 */
#include "map/cell_edit.h"

#include <cstring>

namespace karvell {

CellEdit::CellEdit(const MapGrid& grid, Rect bounds) : grid_(&grid), bounds_(clipToMap(bounds)) {
    if (bounds_.width() <= 0) {
        bounds_ = {};
        return;
    }
    const std::size_t area = static_cast<std::size_t>(bounds_.width()) * static_cast<std::size_t>(bounds_.height());
    // Left uninitialised to spare the cost of filling a large rectangle. An element may be read
    // only where written_ holds 1.
    after_ = std::make_unique_for_overwrite<MapGrid::Cell[]>(area);
    written_.assign(area, 0);
}

void CellEdit::paint(int x, int y, std::uint8_t code, const SwapTable& table) {
    if (!covers(x, y)) return;
    // With table[5] at 9, a loaded 5 already saves as 9, so painting 9 keeps the loaded 5, while
    // painting 5 stores a painted 5.
    const MapGrid::Cell before = grid_->cell(x, y);
    set(x, y, savedCodeOf(before, table) == code ? before : MapGrid::paintedCell(code));
}

std::vector<CellChange> CellEdit::changes() const {
    std::vector<CellChange> changes;
    forEachChange([&](int x, int y, MapGrid::Cell before, MapGrid::Cell after) {
        changes.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), before, after});
    });
    return changes;
}

std::size_t CellEdit::changed() const {
    std::size_t n = 0;
    forEachChange([&n](int, int, MapGrid::Cell, MapGrid::Cell) { ++n; });
    return n;
}

void CellEdit::apply(MapGrid& grid) const {
    forEachWritten([&](std::size_t i, int x, int y) { grid.setCell(x, y, after_[i]); });
}

CellEdit paintCells(const MapGrid& grid, const SwapTable& table, const CellMask& cells, std::uint8_t code) {
    CellMask clipped;
    const CellMask& inMap = withinMap(cells, clipped);
    CellEdit edit(grid, inMap.bounds());
    inMap.forEachCell([&](int x, int y) { edit.paint(x, y, code, table); });
    return edit;
}

}  // namespace karvell
