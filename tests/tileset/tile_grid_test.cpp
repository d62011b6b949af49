/*
 * Pins the numbering of the tileset's cells in both directions, first with fixed code and
 * rectangle pairs, then by asking for the code of each pixel in each cell.
 */
#include "tileset/tile_grid.h"

#include <gtest/gtest.h>

namespace karvell {
namespace {

struct CellRow {
    int code;
    Rect cell;
};

TEST(TileGridTest, CodesMapToTheirCells) {
    // Codes run row by row, 19 to a row, with right and bottom exclusive: 38 - 1 = 37 is row 1,
    // column 18, so left is 18 * 16 = 288.
    const CellRow rows[] = {
        {1, {0, 0, 16, 16}},      {2, {16, 0, 32, 16}},      {19, {288, 0, 304, 16}},
        {20, {0, 16, 16, 32}},    {38, {288, 16, 304, 32}},  {172, {0, 144, 16, 160}},
        {190, {288, 144, 304, 160}},
    };
    for (const auto& row : rows) EXPECT_EQ(TileRect(row.code), row.cell) << "code " << row.code;
}

TEST(TileGridTest, CodeAtIsTheInverseOfTileRectForEveryPixelOfTheGrid) {
    for (int code = 1; code <= kTileCount; ++code) {
        const Rect r = TileRect(code);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                ASSERT_EQ(TileCodeAt(x, y), code) << "pixel " << x << "," << y;
    }
    EXPECT_EQ(TileCodeAt(303, 159), 190);
    EXPECT_EQ(TileCodeAt(288, 0), 19);
}

}  // namespace
}  // namespace karvell
