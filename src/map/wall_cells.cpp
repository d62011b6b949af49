/*
 * Works out a whole wall stroke in one pass over flag arrays laid around it, without writing to
 * the grid. The flags say which cells are walls and which belong to the stroke; they are complete
 * before the first tile is chosen and stay fixed while tiles are drawn, so the drawing order does
 * not matter. The tiles go into the returned edit, and slots without one are tallied beside it.
 */
#include "map/wall_cells.h"

#include <array>
#include <vector>

namespace karvell {

WallCellsEdit paintWallCells(const MapGrid& grid, const SwapTable& table, const WallCodes& codes,
                             const CellMask& cells) {
    WallCellsEdit result;
    CellMask clipped;
    const CellMask& stroke = withinMap(cells, clipped);
    if (stroke.empty()) return result;
    const Rect b = stroke.bounds();
    const Rect touched = clipToMap({b.left - 1, b.top - 1, b.right + 1, b.bottom + 1});
    result.edit = CellEdit(grid, touched);

    // Which cells count as walls, over the cells drawn and their neighbours,
    // with cells outside the map never counting. That is the same before and
    // after: the stroke's cells count, and the set's tiles stay the set's
    // when they are drawn again.
    const Rect g{b.left - 2, b.top - 2, b.right + 2, b.bottom + 2};
    // Flags are stored column by column, so i - 1 and i + 1 are the cells above and below, i - h
    // and i + h those left and right. A stroke of only (10, 20) gives a 5 x 5 box from (8, 18),
    // with that cell at 2 * 5 + 2 = 12. The margin of two lets tiles beside the stroke look up
    // their own neighbours without leaving the arrays.
    const auto h = static_cast<std::size_t>(g.height());
    const auto at = [&](int x, int y) { return static_cast<std::size_t>(x - g.left) * h + static_cast<std::size_t>(y - g.top); };
    std::vector<std::uint8_t> wall(static_cast<std::size_t>(g.width()) * h, 0), inStroke(wall.size(), 0);
    std::array<std::uint8_t, 256> member{};
    // A 0 means a slot without a tile; taking it as a member would make every empty cell a wall.
    for (const std::uint8_t code : codes)
        if (code != 0) member[code] = 1;
    std::array<std::uint8_t, 256> loadedMember{};
    for (int c = 0; c < 256; ++c) loadedMember[static_cast<std::size_t>(c)] = member[table[static_cast<std::uint8_t>(c)]];
    const Rect inMap = clipToMap(g);
    for (int x = inMap.left; x < inMap.right; ++x) {
        const std::size_t column = static_cast<std::size_t>(x) * MapGrid::kStride;
        const std::uint8_t* raw = grid.data() + column;
        const std::uint8_t* painted = grid.paintedData() + column;
        std::uint8_t* out = wall.data() + at(x, g.top);
        for (int y = inMap.top; y < inMap.bottom; ++y)
            out[y - g.top] = painted[y] ? member[raw[y]] : loadedMember[raw[y]];
    }
    stroke.forEachRun([&](int x, int top, int bottom) {
        const std::size_t i = at(x, top);
        for (int n = 0; n < bottom - top; ++n) wall[i + n] = inStroke[i + n] = 1;
    });

    const auto draw = [&](std::size_t i, int x, int y) {
        const int slot = (wall[i + h] ? kWallRight : 0) | (wall[i - 1] ? kWallUp : 0) | (wall[i - h] ? kWallLeft : 0) |
                         (wall[i + 1] ? kWallDown : 0);
        const std::uint8_t code = codes[static_cast<std::size_t>(slot)];
        // The cell keeps its wall flag, so its neighbours still join towards it.
        if (code == 0) {
            ++result.missing.cells;
            result.missing.wanted |= static_cast<std::uint16_t>(1u << slot);
            return;
        }
        result.edit.paint(x, y, code, table);
    };
    // The stroke's cells, and the set's tiles beside them.
    for (int x = touched.left; x < touched.right; ++x)
        for (int y = touched.top; y < touched.bottom; ++y) {
            const std::size_t i = at(x, y);
            // Tiles touching the stroke only at a corner are left alone, as a slot depends on the
            // four sides.
            if (inStroke[i] || (wall[i] && (inStroke[i + 1] | inStroke[i - 1] | inStroke[i + h] | inStroke[i - h])))
                draw(i, x, y);
        }
    return result;
}

}  // namespace karvell
