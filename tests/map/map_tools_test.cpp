#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "map/map_tools.h"

namespace karvell {
namespace {

using Cells = std::set<std::pair<int, int>>;

// A picture of a corner of the map: '#' a wall of code 5, '.' empty, 'o' a
// loaded code 9 that the table sends to 5 (so it counts as a wall too).
void drawAt(MapGrid& grid, int left, int top, const std::vector<std::string>& rows) {
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
        for (int x = 0; x < static_cast<int>(rows[y].size()); ++x) {
            const char c = rows[y][x];
            if (c == '#') grid.paint(left + x, top + y, 5);
            if (c == 'o') grid.set(left + x, top + y, 9);
        }
}

// The cells a fill reaches, worked out by walking the map one cell at a time.
Cells reachedByWalking(const MapGrid& grid, const SwapTable& table, int x, int y) {
    Cells seen;
    const std::uint8_t code = grid.savedCode(x, y, table);
    std::vector<std::pair<int, int>> todo{{x, y}};
    while (!todo.empty()) {
        auto [cx, cy] = todo.back();
        todo.pop_back();
        if (!MapGrid::inMap(cx, cy) || grid.savedCode(cx, cy, table) != code || seen.count({cx, cy})) continue;
        seen.insert({cx, cy});
        todo.insert(todo.end(), {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}});
    }
    return seen;
}

struct FillRow {
    const char* name;
    int left, top;  // where the picture goes
    std::vector<std::string> picture;
    int x, y;  // where the fill starts, relative to the picture
};

void PrintTo(const FillRow& row, std::ostream* os) { *os << row.name; }

class FillAreaTest : public ::testing::TestWithParam<FillRow> {};

TEST_P(FillAreaTest, ReachesExactlyTheConnectedCellsOfOneSavedCode) {
    const FillRow& row = GetParam();
    MapGrid grid;
    drawAt(grid, row.left, row.top, row.picture);
    SwapTable table;
    table.set(9, 5);
    const int x = row.left + row.x, y = row.top + row.y;
    const Cells want = reachedByWalking(grid, table, x, y);
    const FillArea area = fillArea(grid, table, x, y);
    EXPECT_EQ(area.count, want.size());
    Cells got;
    for (int cy = area.bounds.top; cy < area.bounds.bottom; ++cy)
        for (int cx = area.bounds.left; cx < area.bounds.right; ++cx)
            if (area.has(cx, cy)) got.insert({cx, cy});
    EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FillAreaTest,
    ::testing::Values(
        // An enclosed room, its walls partly loaded codes the table makes walls.
        FillRow{"enclosedRoom", 500, 500, {"#####", "#...#", "#.#.o", "#...#", "##o##"}, 1, 1},
        // The wall itself: the loaded 'o' cells join it through the table.
        FillRow{"wallThroughTheTable", 500, 500, {"#####", "#...#", "#...o", "#...#", "##o##"}, 0, 0},
        // A gap lets the fill out into the whole rest of the map.
        FillRow{"openArea", 300, 300, {"#####", "#...#", "#....", "#####"}, 1, 1},
        // At the map's corner and edges nothing reaches past them.
        FillRow{"mapCorner", 1020, 1020, {"..#.", "..#.", "###.", "...."}, 0, 0},
        FillRow{"mapEdgeLeft", 0, 100, {".#", ".#", "##"}, 0, 0},
        // Diagonal neighbours are not connected.
        FillRow{"diagonalOnly", 700, 700, {"#.", ".#"}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FillAreaTest, OutsideTheMapReachesNothing) {
    MapGrid grid;
    EXPECT_EQ(fillArea(grid, SwapTable{}, -1, 5).count, 0u);
    EXPECT_EQ(fillArea(grid, SwapTable{}, 5, 1024).count, 0u);
    // An empty map is one area of a million cells.
    EXPECT_EQ(fillArea(grid, SwapTable{}, 0, 0).count, 1024u * 1024u);
}

TEST(CopyBlockTest, KeepsSavedCodesAndClipsToTheMap) {
    MapGrid grid;
    grid.set(1022, 5, 9);     // loaded: the table makes it 40
    grid.paint(1023, 6, 12);  // painted: kept as it is
    SwapTable table;
    table.set(9, 40);
    const CellBlock block = copyBlock(grid, table, {1022, 5, 1030, 7});
    ASSERT_EQ(block.width, 2);
    ASSERT_EQ(block.height, 2);
    EXPECT_EQ(block.codes, (std::vector<std::uint8_t>{40, 0, 0, 12}));
    EXPECT_TRUE(copyBlock(grid, table, {2000, 0, 2005, 5}).empty());
}

}  // namespace
}  // namespace karvell
