#pragma once

#include <cstdint>
#include <vector>

#include "map/map_grid.h"
#include "level/swap_table.h"
#include "tileset/image.h"

namespace karvell {

// A map cell, for instance the one under the pointer; it may lie outside the map.
struct CellPoint {
    int x = 0, y = 0;
    friend bool operator==(const CellPoint&, const CellPoint&) = default;
};

// A rectangle of saved codes lifted off the map (what Copy keeps). Code 0 is
// an empty cell: a paste leaves the map under it as it is.
struct CellBlock {
    int width = 0, height = 0;
    std::vector<std::uint8_t> codes;  // row by row
    bool empty() const { return width <= 0 || height <= 0; }
    std::uint8_t at(int x, int y) const { return codes[static_cast<std::size_t>(y) * width + x]; }
    friend bool operator==(const CellBlock&, const CellBlock&) = default;
};

// One cell an edit changed.
struct CellChange {
    std::uint16_t x = 0, y = 0;
    MapGrid::Cell before, after;
    friend bool operator==(const CellChange&, const CellChange&) = default;
};

// The rectangle clipped to the map (0-1023 on both axes); empty if outside.
Rect clipToMap(Rect r);
// The smallest rectangle holding both; an empty one adds nothing.
Rect unite(const Rect& a, const Rect& b);

// The raw cells (codes and painted marks) of a rectangle inside the map,
// column by column as the grid stores them, and back.
std::vector<MapGrid::Cell> readCells(const MapGrid& grid, const Rect& r);
void writeCells(MapGrid& grid, const Rect& r, const std::vector<MapGrid::Cell>& cells);
// Every cell of a rectangle inside the map set to one cell.
void setCells(MapGrid& grid, const Rect& r, MapGrid::Cell cell);
// A block's non-empty codes painted with its top-left cell at (left, top);
// its empty cells, and what falls outside the map, leave the map as it is.
void putBlock(MapGrid& grid, const CellBlock& block, int left, int top);

// The saved codes of the cells in `r` (clipped to the map).
CellBlock copyBlock(const MapGrid& grid, const SwapTable& table, Rect r);

// The cells a bucket fill at (x, y) reaches: the 4-connected area of cells
// whose saved code equals that cell's, as a mask over `bounds` (column by
// column, as the grid stores its cells; 1 for a reached cell). `bounds` is
// the area's bounding box; the count is how many cells it holds (0 when
// (x, y) is outside the map).
struct FillArea {
    Rect bounds;
    std::vector<std::uint8_t> mask;
    std::size_t count = 0;
    bool has(int x, int y) const {
        return x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom &&
               mask[static_cast<std::size_t>(x - bounds.left) * bounds.height() + (y - bounds.top)] != 0;
    }
};
FillArea fillArea(const MapGrid& grid, const SwapTable& table, int x, int y);

// A stretch of one column, rows top to bottom - 1, whose cells all held the
// same raw cell (code and painted mark) before a fill painted them.
struct FilledRun {
    std::uint16_t x = 0, top = 0, bottom = 0;
    MapGrid::Cell before;
    friend bool operator==(const FilledRun&, const FilledRun&) = default;
};

// What a bucket fill painted: every cell it changed lies in exactly one run,
// so the runs undo it exactly and, painted with the fill's cell, redo it.
struct FloodFill {
    Rect bounds;
    std::size_t count = 0;  // cells painted
    std::vector<FilledRun> runs;
};

// Paints the 4-connected area of cells whose saved code equals that of
// (x, y) with `code` (painted; 0 empties the cells), in the grid itself.
// Changes nothing, and gives no runs, when (x, y) is outside the map or its
// saved code already is `code`.
FloodFill floodFill(MapGrid& grid, const SwapTable& table, int x, int y, std::uint8_t code);

// Sets every cell of a run to one cell (a fill's redo, or its undo with run.before).
void paintRun(MapGrid& grid, const FilledRun& run, MapGrid::Cell cell);

}  // namespace karvell
