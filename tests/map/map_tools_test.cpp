#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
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

// A whole map of column stretches 1 to 40 cells long, each one raw cell of
// `kinds` picked at random, so that the fill meets stretches that start and
// end at every offset of an eight-cell word.
MapGrid stretchyMap(const std::vector<MapGrid::Cell>& kinds) {
    MapGrid grid;
    std::mt19937 random(24);
    for (int x = 0; x < MapGrid::kMapSize; ++x)
        for (int y = 0; y < MapGrid::kMapSize;) {
            const MapGrid::Cell cell = kinds[random() % kinds.size()];
            const int end = std::min<int>(MapGrid::kMapSize, y + 1 + static_cast<int>(random() % 40));
            for (; y < end; ++y) grid.setCell(x, y, cell);
        }
    return grid;
}

// The cells of the fill's area, one cell at a time (a plane: areas here
// reach hundreds of thousands of cells).
std::vector<bool> areaByWalking(const MapGrid& grid, const SwapTable& table, int x, int y) {
    std::vector<bool> seen(MapGrid::kBytes);
    const std::uint8_t code = grid.savedCode(x, y, table);
    std::vector<std::pair<int, int>> todo{{x, y}};
    while (!todo.empty()) {
        auto [cx, cy] = todo.back();
        todo.pop_back();
        if (!MapGrid::inMap(cx, cy) || seen[cx * MapGrid::kStride + cy] || grid.savedCode(cx, cy, table) != code)
            continue;
        seen[cx * MapGrid::kStride + cy] = true;
        todo.insert(todo.end(), {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}});
    }
    return seen;
}

struct FloodRow {
    const char* name;
    std::vector<MapGrid::Cell> kinds;  // of the map's stretches
    std::uint8_t startOn;  // the fill starts on the first cell that saves as this
    std::uint8_t code;
    std::uint8_t emptySavesAs;  // the table's entry for code 0
};

void PrintTo(const FloodRow& row, std::ostream* os) { *os << row.name; }

class FloodFillTest : public ::testing::TestWithParam<FloodRow> {};

TEST_P(FloodFillTest, PaintsTheAreaAndItsRunsHoldExactlyWhatWasThere) {
    const FloodRow& row = GetParam();
    // Loaded 9s and 12s save as 5, like painted 5s.
    SwapTable table;
    table.set(9, 5);
    table.set(12, 5);
    table.set(0, row.emptySavesAs);
    const MapGrid before = stretchyMap(row.kinds);
    MapGrid grid = before;
    int start = 0;
    while (before.savedCode(start / MapGrid::kMapSize, start % MapGrid::kMapSize, table) != row.startOn) ++start;
    const int startX = start / MapGrid::kMapSize, startY = start % MapGrid::kMapSize;
    const std::vector<bool> area = areaByWalking(before, table, startX, startY);

    const FloodFill fill = floodFill(grid, table, startX, startY, row.code);

    // Every cell of the area painted, every other cell as it was.
    std::size_t inArea = 0;
    Rect box{MapGrid::kMapSize, MapGrid::kMapSize, 0, 0};
    for (int x = 0; x < MapGrid::kMapSize; ++x)
        for (int y = 0; y < MapGrid::kMapSize; ++y) {
            const bool reached = area[x * MapGrid::kStride + y];
            ASSERT_EQ(grid.cell(x, y), reached ? MapGrid::paintedCell(row.code) : before.cell(x, y))
                << x << "," << y;
            if (!reached) continue;
            ++inArea;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                   std::max(box.bottom, y + 1)};
        }
    EXPECT_EQ(fill.count, inArea);
    EXPECT_EQ(fill.bounds, box);

    // The runs cover the area once each cell and hold each cell's raw cell
    // from before, painted mark included.
    std::vector<bool> covered(MapGrid::kBytes);
    for (const FilledRun& run : fill.runs) {
        ASSERT_LT(run.top, run.bottom);
        for (int y = run.top; y < run.bottom; ++y) {
            const std::size_t i = run.x * MapGrid::kStride + y;
            ASSERT_TRUE(area[i] && !covered[i]) << run.x << "," << y;
            covered[i] = true;
            ASSERT_EQ(before.cell(run.x, y), run.before) << run.x << "," << y;
        }
    }
    EXPECT_EQ(covered, area);
}

constexpr MapGrid::Cell kEmpty{0, false}, kPainted5{5, true}, kLoaded5{5, false}, kLoaded9{9, false},
    kPainted9{9, true}, kLoaded12{12, false}, kPainted7{7, true}, kLoaded7{7, false};

INSTANTIATE_TEST_SUITE_P(
    Areas, FloodFillTest,
    ::testing::Values(
        // Empty cells, painted over.
        FloodRow{"emptyArea", {kEmpty, kEmpty, kEmpty, kEmpty, kPainted5, kLoaded9}, 0, 3, 0},
        // Painted 5s and the loaded codes that save as 5 (5 itself among
        // them): one area of mixed raw cells. A painted 9 saves as 9.
        FloodRow{"mixedRawCells", {kEmpty, kPainted5, kLoaded5, kLoaded9, kLoaded12, kPainted9}, 5, 3, 0},
        // Erasing the same area: emptied cells are not painted.
        FloodRow{"erased", {kEmpty, kPainted5, kLoaded5, kLoaded9, kLoaded12, kPainted9}, 5, 0, 0},
        // Empty cells that save as 7 join the painted 7s; emptied, they still
        // save as 7, and the fill must not take them for cells still to fill.
        FloodRow{"emptiedCellsStillMatch", {kEmpty, kPainted7, kEmpty, kLoaded7, kPainted5, kLoaded9}, 7, 0, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FloodFillTest, NothingOutsideTheMapOrWithTheAreasOwnCode) {
    MapGrid grid;
    grid.paint(5, 5, 3);
    const MapGrid before = grid;
    EXPECT_TRUE(floodFill(grid, SwapTable{}, -1, 5, 3).runs.empty());
    EXPECT_TRUE(floodFill(grid, SwapTable{}, 5, 1024, 3).runs.empty());
    const FloodFill same = floodFill(grid, SwapTable{}, 5, 5, 3);
    EXPECT_TRUE(same.runs.empty());
    EXPECT_EQ(same.count, 0u);
    EXPECT_EQ(grid, before);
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
