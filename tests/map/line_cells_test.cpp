#include "map/line_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace karvell {
namespace {

using Cells = std::vector<CellPoint>;

std::string text(CellPoint c) { return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")"; }

// The line tool's cells found cell by cell: in each column (each row, for a
// steep line) of the box between the ends, every cell is measured against the
// true line through both centres, and the nearest wins, the upper (left) one
// of two as near. In order from a.
Cells lineBySearch(CellPoint a, CellPoint b) {
    const long long dx = b.x - a.x, dy = b.y - a.y;
    const bool alongX = std::llabs(dx) >= std::llabs(dy);
    Cells cells;
    const int steps = static_cast<int>(std::max(std::llabs(dx), std::llabs(dy)));
    for (int i = 0; i <= steps; ++i) {
        const int major = alongX ? a.x + (dx < 0 ? -i : i) : a.y + (dy < 0 ? -i : i);
        long long best = -1;
        int bestMinor = 0;
        for (int minor = std::min(alongX ? a.y : a.x, alongX ? b.y : b.x);
             minor <= std::max(alongX ? a.y : a.x, alongX ? b.y : b.x); ++minor) {
            const int x = alongX ? major : minor, y = alongX ? minor : major;
            // Twice the distance along the minor axis, times the major one's length.
            const long long off = alongX ? (y - a.y) * dx - (x - a.x) * dy : (x - a.x) * dy - (y - a.y) * dx;
            if (best < 0 || std::llabs(off) < best) {
                best = std::llabs(off);
                bestMinor = minor;
            }
        }
        cells.push_back(alongX ? CellPoint{major, bestMinor} : CellPoint{bestMinor, major});
    }
    return cells;
}

// The wall line's cells found cell by cell: every cell of the box whose open
// square the true line crosses (its corners on both sides of the line), and
// each cell the line only touches at its top corner (the lower of the two
// beside a corner the line passes through).
std::vector<CellPoint> sideLineBySearch(CellPoint a, CellPoint b) {
    const long long dx = b.x - a.x, dy = b.y - a.y;
    std::vector<CellPoint> cells;
    for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x)
        for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y) {
            bool above = false, below = false, topCorner = false;
            for (const int cx : {2 * x - 1, 2 * x + 1})
                for (const int cy : {2 * y - 1, 2 * y + 1}) {
                    // The line's side of the corner, in half cells.
                    const long long side = (cx - 2LL * a.x) * dy - (cy - 2LL * a.y) * dx;
                    above |= side > 0;
                    below |= side < 0;
                    topCorner |= side == 0 && cy == 2 * y - 1;
                }
            if ((above && below) || topCorner) cells.push_back({x, y});
        }
    return cells;
}

// Each cell touches the one before it: at a side, or also at a corner.
void expectJoined(const Cells& cells, bool sidesOnly) {
    for (std::size_t i = 1; i < cells.size(); ++i) {
        const int ax = std::abs(cells[i].x - cells[i - 1].x), ay = std::abs(cells[i].y - cells[i - 1].y);
        const bool touching = sidesOnly ? ax + ay == 1 : std::max(ax, ay) == 1;
        EXPECT_TRUE(touching) << text(cells[i - 1]) << " then " << text(cells[i]);
    }
}

Cells sorted(Cells cells) {
    std::sort(cells.begin(), cells.end(), [](CellPoint p, CellPoint q) { return p.x != q.x ? p.x < q.x : p.y < q.y; });
    return cells;
}

// Every direction round the compass, short and long, steep and flat, the
// diagonals and the lines through cell corners, and lines past the map.
const std::vector<CellPoint>& offsets() {
    static const std::vector<CellPoint> all = [] {
        std::vector<CellPoint> o;
        for (int dx = -9; dx <= 9; ++dx)
            for (int dy = -9; dy <= 9; ++dy) o.push_back({dx, dy});
        for (const CellPoint far : {CellPoint{1023, 1023}, CellPoint{1023, 511}, CellPoint{2, 1023},
                                    CellPoint{1000, 3}, CellPoint{-700, 350}, CellPoint{1023, -1022}})
            o.push_back(far);
        return o;
    }();
    return all;
}

TEST(LineCells, AreTheNearestCellOfEachColumnOrRowFromEitherEnd) {
    for (const CellPoint from : {CellPoint{0, 0}, CellPoint{500, 300}, CellPoint{-3, 1020}}) {
        for (const CellPoint d : offsets()) {
            const CellPoint to{from.x + d.x, from.y + d.y};
            SCOPED_TRACE(text(from) + " to " + text(to));
            const Cells cells = lineCells(from, to);
            EXPECT_EQ(cells, lineBySearch(from, to));
            ASSERT_FALSE(cells.empty());
            EXPECT_EQ(cells.front(), from);
            EXPECT_EQ(cells.back(), to);
            EXPECT_EQ(cells.size(), static_cast<std::size_t>(std::max(std::abs(d.x), std::abs(d.y))) + 1);
            expectJoined(cells, false);
            Cells back = lineCells(to, from);
            std::reverse(back.begin(), back.end());
            EXPECT_EQ(back, cells);
        }
    }
}

TEST(SideLineCells, CrossEveryCellTheLineCrossesFromEitherEnd) {
    for (const CellPoint from : {CellPoint{0, 0}, CellPoint{500, 300}}) {
        for (const CellPoint d : offsets()) {
            const CellPoint to{from.x + d.x, from.y + d.y};
            SCOPED_TRACE(text(from) + " to " + text(to));
            const Cells cells = sideLineCells(from, to);
            EXPECT_EQ(sorted(cells), sideLineBySearch(from, to));
            ASSERT_FALSE(cells.empty());
            EXPECT_EQ(cells.front(), from);
            EXPECT_EQ(cells.back(), to);
            expectJoined(cells, true);
            Cells back = sideLineCells(to, from);
            std::reverse(back.begin(), back.end());
            EXPECT_EQ(back, cells);
        }
    }
}

TEST(SideLineCells, TakeTheLowerCellWhereALinePassesThroughACorner) {
    EXPECT_EQ(sideLineCells({0, 0}, {2, 2}), (Cells{{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}}));
    EXPECT_EQ(sideLineCells({2, 0}, {0, 2}), (Cells{{2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}));
}

struct ConstrainRow {
    const char* name;
    CellPoint pointer;  // from (100, 100)
    CellPoint end;
};

void PrintTo(const ConstrainRow& row, std::ostream* os) { *os << row.name; }

class ConstrainedLine : public ::testing::TestWithParam<ConstrainRow> {};

TEST_P(ConstrainedLine, KeepsTheNearestOfEightDirections) {
    EXPECT_EQ(constrainedLineEnd({100, 100}, GetParam().pointer), GetParam().end);
}

INSTANTIATE_TEST_SUITE_P(
    Pointers, ConstrainedLine,
    ::testing::Values(ConstrainRow{"flatRight", {120, 103}, {120, 100}},
                      ConstrainRow{"flatLeft", {80, 96}, {80, 100}},
                      // 8 of 20 is below tan 22.5 degrees (0.414), 9 of 20 above it.
                      ConstrainRow{"justUnder22Degrees", {120, 108}, {120, 100}},
                      ConstrainRow{"justOver22Degrees", {120, 109}, {120, 120}},
                      ConstrainRow{"steepDown", {103, 140}, {100, 140}},
                      ConstrainRow{"steepUp", {97, 60}, {100, 60}},
                      ConstrainRow{"diagonalTakesTheLongerDistance", {130, 115}, {130, 130}},
                      ConstrainRow{"diagonalUpLeft", {85, 70}, {70, 70}},
                      ConstrainRow{"diagonalDownLeft", {70, 120}, {70, 130}},
                      ConstrainRow{"noMove", {100, 100}, {100, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace karvell
