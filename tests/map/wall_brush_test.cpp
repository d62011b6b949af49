#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "map/wall_brush.h"

namespace karvell {
namespace {

using Cell = std::pair<int, int>;
using Shape = std::set<Cell>;

// A set whose slot i holds code 20 + i, so a cell's code tells its slot.
constexpr std::uint8_t kFirst = 20;
WallCodes fullSet() {
    WallCodes codes{};
    for (int slot = 0; slot < kWallSlotCount; ++slot) codes[slot] = static_cast<std::uint8_t>(kFirst + slot);
    return codes;
}

WallSets setsWith(const WallCodes& codes, int at = 0) {
    WallSets sets{};
    for (int slot = 0; slot < kWallSlotCount; ++slot) sets[at].entries[slot] = MapGrid::paintedCell(codes[slot]);
    return sets;
}

// The slow twin: every cell of the finished shape gets the slot of the
// shape's cells beside it, worked out one neighbour at a time.
std::map<Cell, std::uint8_t> joinedShape(const Shape& shape, const WallCodes& codes) {
    std::map<Cell, std::uint8_t> want;
    for (const auto& [x, y] : shape) {
        int slot = 0;
        if (shape.count({x + 1, y})) slot += 1;
        if (shape.count({x, y - 1})) slot += 2;
        if (shape.count({x - 1, y})) slot += 4;
        if (shape.count({x, y + 1})) slot += 8;
        want[{x, y}] = codes[slot];
    }
    return want;
}

// The cells of a picture ('#') placed with its top-left corner at (left, top).
Shape shapeOf(const std::vector<std::string>& rows, int left, int top, char mark = '#') {
    Shape shape;
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
        for (int x = 0; x < static_cast<int>(rows[y].size()); ++x)
            if (rows[y][x] == mark) shape.insert({left + x, top + y});
    return shape;
}

// Every cell of the area around the shape holds what the twin says: the
// shape's cells their joined tiles, the rest `others` (empty by default).
::testing::AssertionResult holdsJoined(const MapGrid& grid, const SwapTable& table, const Shape& shape,
                                       const WallCodes& codes, const std::map<Cell, std::uint8_t>& others = {}) {
    const auto want = joinedShape(shape, codes);
    int left = 1023, top = 1023, right = 0, bottom = 0;
    for (const auto& [x, y] : shape) {
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
    }
    for (int x = std::max(0, left - 2); x <= std::min(1023, right + 2); ++x)
        for (int y = std::max(0, top - 2); y <= std::min(1023, bottom + 2); ++y) {
            std::uint8_t expected = 0;
            if (auto it = want.find({x, y}); it != want.end()) expected = it->second;
            else if (auto other = others.find({x, y}); other != others.end()) expected = other->second;
            const std::uint8_t got = grid.savedCode(x, y, table);
            if (got != expected)
                return ::testing::AssertionFailure() << "cell (" << x << ", " << y << ") holds " << int(got)
                                                     << ", the finished shape wants " << int(expected);
        }
    return ::testing::AssertionSuccess();
}

TEST(WallBrushTest, APlusPaintedArmByArmJoinsItsCentreStepByStep) {
    MapGrid grid;
    std::vector<CellChange> changes;
    WallBrush brush(fullSet(), SwapTable{});
    const int cx = 100, cy = 100;
    const std::vector<Cell> order{{cx, cy}, {cx, cy - 1}, {cx, cy + 1}, {cx - 1, cy}, {cx + 1, cy}};
    std::vector<int> centre;
    for (const auto& [x, y] : order) {
        brush.paint(grid, x, y, changes);
        centre.push_back(grid.at(cx, cy) - kFirst);
    }
    EXPECT_EQ(centre, (std::vector<int>{0, 2, 10, 14, 15}));
    EXPECT_EQ(grid.at(cx, cy - 1) - kFirst, 8);
    EXPECT_EQ(grid.at(cx, cy + 1) - kFirst, 2);
    EXPECT_EQ(grid.at(cx - 1, cy) - kFirst, 1);
    EXPECT_EQ(grid.at(cx + 1, cy) - kFirst, 4);
    EXPECT_FALSE(brush.missing().any());
}

struct ShapeRow {
    const char* name;
    std::vector<std::string> picture;
};

void PrintTo(const ShapeRow& row, std::ostream* os) { *os << row.name; }

// How a shape's cells are painted: in one stroke in some order, or each in a stroke of its own.
enum class Order { Reading, Backwards, Shuffled, CellByCell };

const ShapeRow kShapes[] = {
    {"line", {"######"}},
    {"column", {"#", "#", "#", "#"}},
    {"l_shape", {"#...", "#...", "####"}},
    {"t_shape", {"#####", "..#..", "..#.."}},
    {"closed_box", {"#####", "#...#", "#...#", "#####"}},
    {"box_with_cross", {"#######", "#..#..#", "#######", "#..#..#", "#######"}},
    {"block", {"###", "###", "###"}},
    {"single", {"#"}},
    {"two_apart", {"#.#"}},
};

class WallShapeTest : public ::testing::TestWithParam<std::tuple<ShapeRow, Order>> {};

TEST_P(WallShapeTest, EveryOrderEndsAsTheFinishedShapeWants) {
    const auto& [row, order] = GetParam();
    const Shape shape = shapeOf(row.picture, 300, 400);
    std::vector<Cell> cells(shape.begin(), shape.end());
    // Reading order: rows top to bottom.
    std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    if (order == Order::Backwards) std::reverse(cells.begin(), cells.end());
    if (order == Order::Shuffled) std::shuffle(cells.begin(), cells.end(), std::mt19937(7));

    MapGrid grid;
    std::vector<CellChange> changes;
    const SwapTable table;
    WallBrush stroke(fullSet(), table);
    for (const auto& [x, y] : cells) {
        if (order == Order::CellByCell) {
            WallBrush own(fullSet(), table);
            own.paint(grid, x, y, changes);
        } else {
            stroke.paint(grid, x, y, changes);
        }
    }
    EXPECT_TRUE(holdsJoined(grid, table, shape, fullSet()));
    // The changes replayed on an empty map give the same map: nothing was written unrecorded.
    MapGrid replay;
    for (const CellChange& c : changes) replay.setCell(c.x, c.y, c.after);
    EXPECT_TRUE(replay == grid);
}

std::string shapeTestName(const ::testing::TestParamInfo<std::tuple<ShapeRow, Order>>& info) {
    static const char* const kOrders[] = {"reading", "backwards", "shuffled", "cell_by_cell"};
    return std::string(std::get<0>(info.param).name) + "_" + kOrders[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Shapes, WallShapeTest,
                         ::testing::Combine(::testing::ValuesIn(kShapes),
                                            ::testing::Values(Order::Reading, Order::Backwards, Order::Shuffled,
                                                              Order::CellByCell)),
                         shapeTestName);

TEST(WallBrushTest, CrossingStrokesJoinWhereTheyCross) {
    MapGrid grid;
    std::vector<CellChange> changes;
    const SwapTable table;
    {
        WallBrush across(fullSet(), table);
        for (int x = 10; x <= 20; ++x) across.paint(grid, x, 15, changes);
    }
    {
        WallBrush down(fullSet(), table);
        for (int y = 10; y <= 20; ++y) down.paint(grid, 15, y, changes);
    }
    Shape shape;
    for (int i = 10; i <= 20; ++i) shape.insert({i, 15}), shape.insert({15, i});
    EXPECT_TRUE(holdsJoined(grid, table, shape, fullSet()));
    EXPECT_EQ(grid.at(15, 15) - kFirst, 15);
}

TEST(WallBrushTest, AStrokeOverAnotherTileReplacesItAndOnlyTilesOfTheSetJoin) {
    MapGrid grid;
    grid.paint(51, 50, 99);  // a tile of no set beside the stroke's end
    grid.paint(49, 49, 23);  // a tile of the set diagonally beside: corners never count
    std::vector<CellChange> changes;
    WallBrush brush(fullSet(), SwapTable{});
    brush.paint(grid, 50, 50, changes);
    brush.paint(grid, 50, 51, changes);
    EXPECT_EQ(grid.at(50, 50) - kFirst, 8);
    EXPECT_EQ(grid.at(51, 50), 99);
    EXPECT_EQ(grid.at(49, 49), 23);
}

TEST(WallBrushTest, AnUnusedSlotLeavesTheCellAsFoundUntilANeighbourGivesItAUsedOne) {
    WallCodes codes = fullSet();
    codes[0] = 0;   // no single tile
    codes[14] = 0;  // no right edge
    MapGrid grid;
    grid.paint(200, 200, 77);
    std::vector<CellChange> changes;
    WallBrush brush(codes, SwapTable{});
    brush.paint(grid, 200, 200, changes);
    EXPECT_EQ(grid.at(200, 200), 77) << "slot 0 is unused: the cell keeps what it held";
    EXPECT_EQ(brush.missing().cells, 1u);
    EXPECT_EQ(brush.missing().wanted, 1u << 0);
    // The next cell of the stroke gives the first one a neighbour: both join.
    brush.paint(grid, 201, 200, changes);
    EXPECT_EQ(grid.at(200, 200) - kFirst, 1);
    EXPECT_EQ(grid.at(201, 200) - kFirst, 4);
    EXPECT_FALSE(brush.missing().any());

    // A cell that wants the unused right edge keeps its old tile; its arms join it all the same.
    grid.paint(300, 300, 77);
    WallBrush other(codes, SwapTable{});
    for (const auto& [x, y] : std::vector<Cell>{{300, 299}, {299, 300}, {300, 301}, {300, 300}})
        other.paint(grid, x, y, changes);
    EXPECT_EQ(grid.at(300, 300), 77);
    EXPECT_EQ(grid.at(300, 299) - kFirst, 8);
    EXPECT_EQ(grid.at(299, 300) - kFirst, 1);
    EXPECT_EQ(grid.at(300, 301) - kFirst, 2);
    EXPECT_EQ(other.missing().cells, 1u);
    EXPECT_EQ(other.missing().wanted, 1u << 14);
}

TEST(WallBrushTest, TheEraserTakesAPieceOutOfABoxAndTheRestStaysJoined) {
    const std::vector<std::string> box{"######", "#....#", "#....#", "######"};
    struct Gap {
        const char* name;
        std::vector<Cell> cells;  // relative to the box
    };
    const Gap gaps[] = {
        {"one cell of the top", {{2, 0}}},
        {"two cells of the top", {{2, 0}, {3, 0}}},
        {"a corner", {{0, 0}}},
        {"a side", {{5, 1}, {5, 2}}},
    };
    const SwapTable table;
    for (const Gap& gap : gaps) {
        SCOPED_TRACE(gap.name);
        MapGrid grid;
        std::vector<CellChange> changes;
        Shape shape = shapeOf(box, 600, 600);
        WallBrush painter(fullSet(), table);
        for (const auto& [x, y] : shape) painter.paint(grid, x, y, changes);
        WallBrush eraser(fullSet(), table);
        for (const auto& [x, y] : gap.cells) {
            eraser.erase(grid, 600 + x, 600 + y, changes);
            shape.erase({600 + x, 600 + y});
        }
        EXPECT_TRUE(holdsJoined(grid, table, shape, fullSet()));
    }
}

TEST(WallBrushTest, PaintingAndErasingInOneStrokeEndsAsTheCellsThatStayed) {
    MapGrid grid;
    std::vector<CellChange> changes;
    const SwapTable table;
    WallBrush brush(fullSet(), table);
    for (int x = 0; x < 8; ++x) brush.paint(grid, x, 0, changes);  // the map's top-left edge
    brush.erase(grid, 3, 0, changes);
    brush.paint(grid, 3, 1, changes);
    Shape shape;
    for (int x = 0; x < 8; ++x)
        if (x != 3) shape.insert({x, 0});
    shape.insert({3, 1});
    EXPECT_TRUE(holdsJoined(grid, table, shape, fullSet()));
}

TEST(WallBrushTest, ABoxOutlineAndAnErasedAreaJoinAsTheirShapes) {
    const SwapTable table;
    const Rect boxes[] = {{10, 10, 16, 14}, {10, 10, 11, 15}, {10, 10, 15, 11}, {10, 10, 11, 11}, {10, 10, 12, 12}};
    for (const Rect& r : boxes) {
        SCOPED_TRACE(std::to_string(r.width()) + " x " + std::to_string(r.height()));
        MapGrid grid;
        std::vector<CellChange> changes;
        WallBrush brush(fullSet(), table);
        brush.paintOutline(grid, r, changes);
        Shape shape;
        for (int x = r.left; x < r.right; ++x)
            for (int y = r.top; y < r.bottom; ++y)
                if (x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1) shape.insert({x, y});
        EXPECT_TRUE(holdsJoined(grid, table, shape, fullSet()));
    }
    // A wall crossing a rectangle that is emptied ends at its edges.
    MapGrid grid;
    std::vector<CellChange> changes;
    WallBrush brush(fullSet(), table);
    for (int x = 0; x < 20; ++x) brush.paint(grid, x, 50, changes);
    WallBrush eraser(fullSet(), table);
    eraser.eraseArea(grid, {5, 45, 9, 55}, changes);
    Shape shape;
    for (int x = 0; x < 20; ++x)
        if (x < 5 || x >= 9) shape.insert({x, 50});
    EXPECT_TRUE(holdsJoined(grid, table, shape, fullSet()));
}

// Loaded cells hold source codes; the set and the comparisons are in the
// codes Save writes, so a loaded cell the table sends to a tile of the set is
// a wall, and one already right is left loaded.
TEST(WallBrushTest, LoadedCellsCountByTheCodeSaveWritesAndStayLoadedWhenRight) {
    SwapTable table;
    const WallCodes codes = fullSet();
    // Source codes 120-135 translate to the set's tiles 20-35; 20-35 themselves elsewhere.
    for (int slot = 0; slot < kWallSlotCount; ++slot) {
        table.set(120 + slot, codes[slot]);
        table.set(codes[slot], 150 + slot);
    }
    MapGrid grid;
    // A loaded horizontal line: 1 (left end), 5, 5, 4 (right end) in source codes.
    grid.set(300, 300, 121);
    grid.set(301, 300, 125);
    grid.set(302, 300, 125);
    grid.set(303, 300, 124);
    // A loaded 20: its saved code 150 is no tile of the set.
    grid.set(300, 302, static_cast<std::uint8_t>(kFirst));
    std::vector<CellChange> changes;
    WallBrush brush(codes, table);
    brush.paint(grid, 304, 300, changes);  // the line grows to the right
    brush.paint(grid, 300, 301, changes);  // and down from its left end
    Shape shape{{300, 300}, {301, 300}, {302, 300}, {303, 300}, {304, 300}, {300, 301}};
    EXPECT_TRUE(holdsJoined(grid, table, shape, codes, {{{300, 302}, 150}}));
    EXPECT_FALSE(grid.painted(301, 300)) << "already right: left loaded";
    EXPECT_FALSE(grid.painted(302, 300));
    EXPECT_TRUE(grid.painted(303, 300)) << "the old right end became a horizontal piece";
    EXPECT_EQ(grid.at(303, 300), codes[5]);
    EXPECT_TRUE(grid.painted(300, 300));
    EXPECT_EQ(grid.at(300, 302), kFirst) << "not a wall of the set as saved: untouched";
}

struct ConvertRow {
    const char* name;
    WallConvert which;
    // '#' a tile of set 1, '2' a tile of set 2 only, 'x' another tile, 'O' a
    // big asteroid, '.' empty; 'w' marks what takes part in the twin.
    std::vector<std::string> picture;
    std::vector<std::string> takesPart;
};

void PrintTo(const ConvertRow& row, std::ostream* os) { *os << row.name; }

class WallConvertTest : public ::testing::TestWithParam<ConvertRow> {};

TEST_P(WallConvertTest, CellsThatTakePartJoinAmongThemselvesInsideTheSelection) {
    const ConvertRow& row = GetParam();
    WallSets sets = setsWith(fullSet(), 1);
    // Set 2 (index 2) holds tiles 60-75; code 60 stands for a tile of it alone.
    for (int slot = 0; slot < kWallSlotCount; ++slot)
        sets[2].entries[slot] = MapGrid::paintedCell(static_cast<std::uint8_t>(60 + slot));
    MapGrid grid;
    const int left = 500, top = 500;
    std::map<Cell, std::uint8_t> before;
    for (int y = 0; y < static_cast<int>(row.picture.size()); ++y)
        for (int x = 0; x < static_cast<int>(row.picture[y].size()); ++x) {
            std::uint8_t code = 0;
            switch (row.picture[y][x]) {
                case '#': code = kFirst + 3; break;
                case '2': code = 60; break;
                case 'x': code = 99; break;
                case 'O': code = 217; break;
                default: break;
            }
            if (code == 0) continue;
            grid.paint(left + x, top + y, code);
            before[{left + x, top + y}] = code;
        }
    // The selection leaves out the picture's last column.
    const int width = static_cast<int>(row.picture[0].size());
    const Rect selection{left, top, left + width - 1, top + static_cast<int>(row.picture.size())};
    const Shape shape = shapeOf(row.takesPart, left, top, 'w');
    const WallConversion done = convertToWalls(grid, SwapTable{}, selection, sets, 1, row.which);
    EXPECT_EQ(done.cells, shape.size());
    std::map<Cell, std::uint8_t> others;
    for (const auto& [cell, code] : before)
        if (!shape.count(cell)) others[cell] = code;
    EXPECT_TRUE(holdsJoined(grid, SwapTable{}, shape, fullSet(), others));
}

const ConvertRow kConverts[] = {
    {"all_tiles",
     WallConvert::AllTiles,
     {"#x2O#", "#...#", "###x#"},
     {"www..", "w....", "wwww."}},
    {"tiles_of_any_set",
     WallConvert::AnySet,
     {"#x2O#", "#...#", "###x#"},
     {"w.w..", "w....", "www.."}},
    {"tiles_of_the_chosen_set",
     WallConvert::ChosenSet,
     {"#x2O#", "#...#", "###x#"},
     {"w....", "w....", "www.."}},
};

INSTANTIATE_TEST_SUITE_P(Modes, WallConvertTest, ::testing::ValuesIn(kConverts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WallConvertTest, AnUnusedSlotLeavesItsCellAndIsCounted) {
    WallCodes codes = fullSet();
    codes[5] = 0;  // no horizontal piece
    WallSets sets = setsWith(codes);
    MapGrid grid;
    for (int x = 0; x < 4; ++x) grid.paint(x, 0, 99);
    const WallConversion done = convertToWalls(grid, SwapTable{}, {0, 0, 4, 1}, sets, 0, WallConvert::AllTiles);
    EXPECT_EQ(done.cells, 4u);
    EXPECT_EQ(done.missing.cells, 2u);
    EXPECT_EQ(done.missing.wanted, 1u << 5);
    EXPECT_EQ(grid.at(0, 0), codes[1]);
    EXPECT_EQ(grid.at(1, 0), 99);
    EXPECT_EQ(grid.at(2, 0), 99);
    EXPECT_EQ(grid.at(3, 0), codes[4]);
}

TEST(WallConvertTest, AWholeMapOfScatteredTilesMatchesTheTwin) {
    MapGrid grid;
    std::mt19937 random(11);
    Shape shape;
    for (int i = 0; i < 200000; ++i) {
        const int x = static_cast<int>(random() % 1024), y = static_cast<int>(random() % 1024);
        grid.paint(x, y, 99);
        shape.insert({x, y});
    }
    const WallSets sets = setsWith(fullSet());
    const WallConversion done = convertToWalls(grid, SwapTable{}, {-5, -5, 2000, 2000}, sets, 0, WallConvert::AllTiles);
    EXPECT_EQ(done.cells, shape.size());
    const auto want = joinedShape(shape, fullSet());
    std::size_t wrong = 0;
    for (int x = 0; x < 1024; ++x)
        for (int y = 0; y < 1024; ++y) {
            const auto it = want.find({x, y});
            wrong += grid.at(x, y) != (it == want.end() ? 0 : it->second);
        }
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace karvell
