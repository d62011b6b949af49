#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "level/swap_table.h"
#include "map/cell_mask.h"
#include "map/map_grid.h"
#include "map/map_tools.h"

namespace karvell {

// An edit worked out before it is made: the cells of a rectangle of the map
// as they are and as the edit leaves them, column by column as the grid
// stores them. Working it out only reads the grid; apply() makes it, and the
// cells before undo it.
class CellEdit {
public:
    CellEdit() = default;
    // The cells of `bounds`, clipped to the map, as they are now.
    CellEdit(const MapGrid& grid, Rect bounds);

    Rect bounds() const { return bounds_; }
    bool covers(int x, int y) const {
        return x >= bounds_.left && x < bounds_.right && y >= bounds_.top && y < bounds_.bottom;
    }
    MapGrid::Cell before(int x, int y) const { return before_[index(x, y)]; }
    MapGrid::Cell after(int x, int y) const { return after_[index(x, y)]; }
    // Sets a cell of the bounds; one outside them is left out.
    void set(int x, int y, MapGrid::Cell cell) {
        if (covers(x, y)) after_[index(x, y)] = cell;
    }
    // Paints a code Save writes as it is. A cell that Save writes with that
    // code already keeps what it held (a loaded cell stays loaded), as the
    // wall brush keeps it.
    void paint(int x, int y, std::uint8_t code, const SwapTable& table);

    const std::vector<MapGrid::Cell>& before() const { return before_; }
    const std::vector<MapGrid::Cell>& after() const { return after_; }
    // The cells whose code or painted mark the edit changes.
    std::size_t changed() const;
    void apply(MapGrid& grid) const;

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(x - bounds_.left) * static_cast<std::size_t>(bounds_.height()) +
               static_cast<std::size_t>(y - bounds_.top);
    }

    Rect bounds_;
    std::vector<MapGrid::Cell> before_, after_;
};

// The cell's code as Save writes it (a loaded one through the table).
inline std::uint8_t savedCodeOf(MapGrid::Cell cell, const SwapTable& table) {
    return cell.painted ? cell.code : table[cell.code];
}

// Every cell of the mask inside the map painted with `code` (0 empties them).
CellEdit paintCells(const MapGrid& grid, const SwapTable& table, const CellMask& cells, std::uint8_t code);

}  // namespace karvell
