/*
 * Checks CellMask against a plain std::set of cells, which is slow but simple enough to serve as
 * the truth. Random sets are turned into masks, combined or outlined, and read back cell by cell
 * for comparison with the same work done on the sets. Clipping, moving and conversions are checked
 * on a hand-made ring and small byte columns, whose counts and bounds can be worked out on paper.
 * The random engines have fixed seeds.
 */
#include "map/cell_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace karvell {
namespace {

using CellSet = std::set<std::pair<int, int>>;

// A set swallows repeats, so a cell visited twice would not show here; the tests compare count()
// with the set's size as well.
CellSet cellsOf(const CellMask& mask) {
    CellSet cells;
    mask.forEachCell([&](int x, int y) { cells.insert({x, y}); });
    return cells;
}

CellMask maskOf(const CellSet& cells) {
    std::vector<CellPoint> points;
    for (const auto& [x, y] : cells) points.push_back({x, y});
    return CellMask::ofPoints(points);
}

// Scattered cells in a small square, sparse or dense, somewhere on or off the map.
CellSet randomCells(std::mt19937& random, int left, int top) {
    CellSet cells;
    // Each cell is kept when a roll of 0 to 9 falls below the density, so a set holds about 10% to
    // 90% of the 120 cells.
    const int density = std::uniform_int_distribution<int>(1, 9)(random);
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 10; ++y)
            if (std::uniform_int_distribution<int>(0, 9)(random) < density) cells.insert({left + x, top + y});
    return cells;
}

TEST(CellMask, UnionAndSubtractionAgreeWithASetOfCells) {
    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        const int ox = std::uniform_int_distribution<int>(-8, 8)(random);
        const int oy = std::uniform_int_distribution<int>(-8, 8)(random);
        // The second square is shifted by at most 8 each way, less than its 12 by 10 size, so the
        // two squares always overlap. Starting at x = -3 puts part of the first off the map.
        const CellSet a = randomCells(random, -3, 1000), b = randomCells(random, -3 + ox, 1000 + oy);
        CellSet both = a, less = a;
        both.insert(b.begin(), b.end());
        for (const auto& c : b) less.erase(c);

        CellMask united = maskOf(a), taken = maskOf(a);
        united.unite(maskOf(b));
        taken.subtract(maskOf(b));
        EXPECT_EQ(cellsOf(united), both);
        EXPECT_EQ(united.count(), both.size());
        EXPECT_EQ(cellsOf(taken), less);
        EXPECT_EQ(taken.count(), less.size());
        // Tight bounds, so equal sets are equal masks however they were made.
        EXPECT_EQ(united, maskOf(both));
        EXPECT_EQ(taken, maskOf(less));
    }
}

TEST(CellMask, ClippingMovingAndTheFillAreaKeepTheCells) {
    const CellMask ring = [] {
        CellMask m = CellMask::rectangle({1020, -2, 1030, 6});
        m.subtract(CellMask::rectangle({1022, 0, 1028, 4}));
        return m;
    }();
    EXPECT_EQ(ring.count(), 80u - 24u);
    const CellMask inMap = ring.clippedTo(wholeMap());
    // Clipping leaves 4 by 6 cells, of which the hole takes x 1022 to 1023 and y 0 to 3: 24 - 8 =
    // 16 cells.
    EXPECT_EQ(inMap.bounds(), (Rect{1020, 0, 1024, 6}));
    for (const auto& [x, y] : cellsOf(inMap)) EXPECT_TRUE(MapGrid::inMap(x, y) && ring.has(x, y));
    EXPECT_EQ(cellsOf(inMap).size(), 4u * 6 - 2u * 4);

    const CellMask moved = ring.moved(-1020, 2);
    EXPECT_EQ(moved.bounds(), (Rect{0, 0, 10, 8}));
    EXPECT_TRUE(moved.has(0, 0) && !moved.has(3, 3));
    EXPECT_EQ(CellMask::ofArea(moved.asFillArea()), moved);

    // Bytes other than 0 and 1 count as cells; empty borders are trimmed.
    std::vector<std::uint8_t> columns(4 * 3, 0);
    // Bytes run down each column: with columns 3 high, index 4 is column 1, row 1, which is cell
    // (11, 11).
    columns[4] = 7;
    EXPECT_EQ(CellMask::fromColumns({10, 10, 14, 13}, columns), CellMask::rectangle({11, 11, 12, 12}));
    EXPECT_TRUE(CellMask::fromColumns({10, 10, 14, 13}, std::vector<std::uint8_t>(12, 0)).empty());
    EXPECT_TRUE(CellMask::rectangle({5, 5, 5, 9}).empty());
}

// Each unit side between a cell of the set and a cell outside it, as
// (x0, y0, x1, y1) in corners, from the set cell by cell.
std::set<std::tuple<int, int, int, int>> unitBorder(const CellSet& cells) {
    std::set<std::tuple<int, int, int, int>> sides;
    for (const auto& [x, y] : cells) {
        if (!cells.count({x, y - 1})) sides.insert({x, y, x + 1, y});
        if (!cells.count({x, y + 1})) sides.insert({x, y + 1, x + 1, y + 1});
        if (!cells.count({x - 1, y})) sides.insert({x, y, x, y + 1});
        if (!cells.count({x + 1, y})) sides.insert({x + 1, y, x + 1, y + 1});
    }
    return sides;
}

TEST(CellMask, OutlineIsTheBorderBetweenItsCellsAndTheRestInLongEdges) {
    std::mt19937 random(8);
    for (int round = 0; round < 100; ++round) {
        const CellSet cells = randomCells(random, 40, 50);
        std::set<std::tuple<int, int, int, int>> sides;
        for (const MaskEdge& e : maskOf(cells).outline()) {
            ASSERT_TRUE(e.x0 == e.x1 || e.y0 == e.y1);
            // The second part of insert's result is false for a side already present, so edges
            // that overlap fail here. For a horizontal edge the loop over y does nothing, and the
            // reverse.
            for (int x = e.x0; x < e.x1; ++x) EXPECT_TRUE(sides.insert({x, e.y0, x + 1, e.y0}).second);
            for (int y = e.y0; y < e.y1; ++y) EXPECT_TRUE(sides.insert({e.x0, y, e.x0, y + 1}).second);
        }
        EXPECT_EQ(sides, unitBorder(cells));
    }
    // A rectangle is four edges; a selection of two touching at a corner, eight.
    EXPECT_EQ(CellMask::rectangle({2, 3, 7, 5}).outline(),
              (std::vector<MaskEdge>{{2, 3, 7, 3}, {2, 5, 7, 5}, {2, 3, 2, 5}, {7, 3, 7, 5}}));
    // The bottom of (0, 0) and the top of (1, 1) both lie on y = 1 and meet at x = 1, yet they
    // stay two edges.
    EXPECT_EQ(maskOf({{0, 0}, {1, 1}}).outline().size(), 8u);
}

}  // namespace
}  // namespace karvell
