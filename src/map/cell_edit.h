#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "level/swap_table.h"
#include "map/cell_mask.h"
#include "map/map_grid.h"
#include "map/map_tools.h"

namespace karvell {

// An edit worked out before it is made: the cells of a rectangle of the map
// that it writes, and what it writes there. Working it out only reads the
// grid, which must stay as it is until the edit is taken; apply() makes it.
// It costs the cells written, not its rectangle: a line across the whole map
// writes a thousand cells of a million.
class CellEdit {
public:
    CellEdit() = default;
    // An edit of the cells of `bounds`, clipped to the map, that writes none yet.
    CellEdit(const MapGrid& grid, Rect bounds);

    Rect bounds() const { return bounds_; }
    bool covers(int x, int y) const {
        return x >= bounds_.left && x < bounds_.right && y >= bounds_.top && y < bounds_.bottom;
    }
    const MapGrid& grid() const { return *grid_; }
    MapGrid::Cell before(int x, int y) const { return grid_->cell(x, y); }
    MapGrid::Cell after(int x, int y) const {
        const std::size_t i = index(x, y);
        return written_[i] ? after_[i] : grid_->cell(x, y);
    }
    // Sets a cell of the bounds; one outside them is left out.
    void set(int x, int y, MapGrid::Cell cell) {
        if (!covers(x, y)) return;
        const std::size_t i = index(x, y);
        after_[i] = cell;
        writes_ += written_[i] ^ 1;
        written_[i] = 1;
    }
    // Paints a code Save writes as it is. A cell that Save writes with that
    // code already keeps what it held (a loaded cell stays loaded), as the
    // wall brush keeps it.
    void paint(int x, int y, std::uint8_t code, const SwapTable& table);

    // How many cells it writes (some may get what they hold already).
    std::size_t writes() const { return writes_; }
    // Every cell of the bounds as the edit leaves them, column by column,
    // from `before`, the same cells as they are (readCells of the bounds).
    std::vector<MapGrid::Cell> cellsAfter(std::vector<MapGrid::Cell> before) const {
        forEachWritten([&](std::size_t i, int, int) { before[i] = after_[i]; });
        return before;
    }
    // The cells whose code or painted mark it changes, column by column.
    std::vector<CellChange> changes() const;
    std::size_t changed() const;
    // visit(x, y, before, after) for each of them, column by column.
    template <class Visit>
    void forEachChange(Visit visit) const {
        forEachWritten([&](std::size_t i, int x, int y) {
            const MapGrid::Cell before = grid_->cell(x, y);
            if (!(before == after_[i])) visit(x, y, before, after_[i]);
        });
    }
    void apply(MapGrid& grid) const;

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(x - bounds_.left) * static_cast<std::size_t>(bounds_.height()) +
               static_cast<std::size_t>(y - bounds_.top);
    }
    // visit(i, x, y) for each cell written, column by column.
    template <class Visit>
    void forEachWritten(Visit visit) const {
        const int height = bounds_.height();
        const std::uint8_t* w = written_.data();
        for (int x = bounds_.left; x < bounds_.right; ++x, w += height) {
            const std::size_t column = static_cast<std::size_t>(x - bounds_.left) * static_cast<std::size_t>(height);
            for (int y = 0; y < height;) {
                // Eight cells not written at a time: most of a line's bounds.
                if (y + 8 <= height) {
                    std::uint64_t word;
                    std::memcpy(&word, w + y, sizeof word);
                    if (word == 0) {
                        y += 8;
                        continue;
                    }
                }
                if (w[y]) visit(column + static_cast<std::size_t>(y), x, bounds_.top + y);
                ++y;
            }
        }
    }

    const MapGrid* grid_ = nullptr;
    Rect bounds_;
    std::unique_ptr<MapGrid::Cell[]> after_;  // what each written cell gets; the others unset
    std::vector<std::uint8_t> written_;       // 1 for a cell written, column by column
    std::size_t writes_ = 0;
};

// The cell's code as Save writes it (a loaded one through the table).
inline std::uint8_t savedCodeOf(MapGrid::Cell cell, const SwapTable& table) {
    return cell.painted ? cell.code : table[cell.code];
}

// Every cell of the mask inside the map painted with `code` (0 empties them).
CellEdit paintCells(const MapGrid& grid, const SwapTable& table, const CellMask& cells, std::uint8_t code);

}  // namespace karvell
