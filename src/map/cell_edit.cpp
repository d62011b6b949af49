#include "map/cell_edit.h"

#include <cstring>

namespace karvell {

CellEdit::CellEdit(const MapGrid& grid, Rect bounds) : bounds_(clipToMap(bounds)) {
    if (bounds_.width() <= 0) {
        bounds_ = {};
        return;
    }
    before_ = readCells(grid, bounds_);
    after_ = before_;
}

void CellEdit::paint(int x, int y, std::uint8_t code, const SwapTable& table) {
    if (!covers(x, y)) return;
    const std::size_t i = index(x, y);
    after_[i] = savedCodeOf(before_[i], table) == code ? before_[i] : MapGrid::paintedCell(code);
}

std::size_t CellEdit::changed() const {
    static_assert(sizeof(MapGrid::Cell) == 2);
    std::size_t n = 0;
    // Compared as two bytes at a time: a loop the compiler vectorises.
    const auto* a = reinterpret_cast<const std::uint8_t*>(before_.data());
    const auto* b = reinterpret_cast<const std::uint8_t*>(after_.data());
    for (std::size_t i = 0; i < before_.size(); ++i) {
        std::uint16_t p, q;
        std::memcpy(&p, a + 2 * i, 2);
        std::memcpy(&q, b + 2 * i, 2);
        n += p != q;
    }
    return n;
}

void CellEdit::apply(MapGrid& grid) const {
    if (bounds_.width() > 0) writeCells(grid, bounds_, after_);
}

CellEdit paintCells(const MapGrid& grid, const SwapTable& table, const CellMask& cells, std::uint8_t code) {
    const CellMask inMap = cells.clippedTo(wholeMap());
    CellEdit edit(grid, inMap.bounds());
    inMap.forEachCell([&](int x, int y) { edit.paint(x, y, code, table); });
    return edit;
}

}  // namespace karvell
