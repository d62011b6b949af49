#include "map/shape_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace karvell {
namespace {

// The mask over `box` as rows of '#' and '.', for tables and messages.
std::vector<std::string> picture(const CellMask& mask, Rect box) {
    std::vector<std::string> rows;
    for (int y = box.top; y < box.bottom; ++y) {
        std::string row;
        for (int x = box.left; x < box.right; ++x) row += mask.has(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

std::string shown(const CellMask& mask, Rect box) {
    if (box.width() > 64 || box.height() > 64) return "(too large to show)\n";
    std::string text;
    for (const std::string& row : picture(mask, box)) text += row + "\n";
    return text;
}

// The cells of `box` a bucket fill from outside it reaches without crossing `wall`.
CellMask outsideOf(const CellMask& wall, Rect box) {
    const Rect around{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(around.width()) * around.height(), 0);
    const auto at = [&](int x, int y) -> std::uint8_t& {
        return seen[static_cast<std::size_t>(x - around.left) * around.height() + (y - around.top)];
    };
    std::vector<CellPoint> todo{{around.left, around.top}};
    while (!todo.empty()) {
        const CellPoint c = todo.back();
        todo.pop_back();
        if (c.x < around.left || c.y < around.top || c.x >= around.right || c.y >= around.bottom) continue;
        if (at(c.x, c.y) || wall.has(c.x, c.y)) continue;
        at(c.x, c.y) = 1;
        todo.insert(todo.end(), {{c.x + 1, c.y}, {c.x - 1, c.y}, {c.x, c.y + 1}, {c.x, c.y - 1}});
    }
    return CellMask::fromColumns(around, std::move(seen)).clippedTo(box);
}

// Checks what every shape of the tool must be: inside its box, touching all
// four sides, and the same mirrored left to right and top to bottom.
void expectFitsItsBox(const CellMask& mask, Rect box) {
    EXPECT_EQ(mask.bounds(), box) << shown(mask, box);
    for (int x = box.left; x < box.right; ++x)
        for (int y = box.top; y < box.bottom; ++y) {
            const int mx = box.left + box.right - 1 - x, my = box.top + box.bottom - 1 - y;
            if (mask.has(x, y) != mask.has(mx, y) || mask.has(x, y) != mask.has(x, my)) {
                ADD_FAILURE() << "not symmetric at " << x << ", " << y << "\n" << shown(mask, box);
                return;
            }
        }
}

// Box sizes from one cell to thin and wide ones, and the whole map.
std::vector<std::pair<int, int>> sizes() {
    std::vector<std::pair<int, int>> all;
    for (int w = 1; w <= 34; ++w)
        for (int h = 1; h <= 34; ++h) all.emplace_back(w, h);
    for (const auto& big : {std::pair{1024, 1024}, std::pair{1024, 3}, std::pair{2, 900}, std::pair{301, 77},
                            std::pair{1000, 1001}})
        all.push_back(big);
    return all;
}

TEST(EllipseCells, OutlineAndInsideAreTheFilledEllipseAndTheOutlineCloses) {
    for (const auto& [w, h] : sizes()) {
        const Rect box{0, 0, w, h};
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const CellMask filled = ellipseCells(box, true);
        const CellMask outline = ellipseCells(box, false);
        expectFitsItsBox(filled, box);
        expectFitsItsBox(outline, box);
        // No bucket fill gets from outside through the outline; what it
        // does not reach is the filled ellipse.
        CellMask inside = CellMask::rectangle(box);
        inside.subtract(outsideOf(outline, box));
        EXPECT_EQ(inside, filled) << shown(outline, box) << "against\n" << shown(filled, box);
        // Each row and column of the filled ellipse is one stretch.
        for (int y = 0; y < h; ++y) {
            int stretches = 0;
            for (int x = 0; x < w; ++x) stretches += filled.has(x, y) && !filled.has(x - 1, y);
            EXPECT_EQ(stretches, 1) << "row " << y;
        }
        if (w == h)
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y) ASSERT_EQ(filled.has(x, y), filled.has(y, x)) << "a circle is round";
    }
}

struct EllipseRow {
    const char* name;
    std::vector<std::string> filled, outline;
};

void PrintTo(const EllipseRow& row, std::ostream* os) { *os << row.name; }

class EllipsePicture : public ::testing::TestWithParam<EllipseRow> {};

TEST_P(EllipsePicture, LooksAsDrawn) {
    const EllipseRow& row = GetParam();
    const Rect box{500, 600, 500 + static_cast<int>(row.filled[0].size()), 600 + static_cast<int>(row.filled.size())};
    EXPECT_EQ(picture(ellipseCells(box, true), box), row.filled);
    EXPECT_EQ(picture(ellipseCells(box, false), box), row.outline);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, EllipsePicture,
    ::testing::Values(
        EllipseRow{"circle7",
                   {"..###..", ".#####.", "#######", "#######", "#######", ".#####.", "..###.."},
                   {"..###..", ".#...#.", "#.....#", "#.....#", "#.....#", ".#...#.", "..###.."}},
        EllipseRow{"circle4", {".##.", "####", "####", ".##."}, {".##.", "#..#", "#..#", ".##."}},
        EllipseRow{"flat9x3", {".#######.", "#########", ".#######."}, {".#######.", "#.......#", ".#######."}},
        // The middle row reaches the sides and the ends keep their middle cells.
        EllipseRow{"thin12x2", {"############", "############"}, {"############", "############"}},
        EllipseRow{"thin2x9", {"##", "##", "##", "##", "##", "##", "##", "##", "##"},
                   {"##", "##", "##", "##", "##", "##", "##", "##", "##"}},
        EllipseRow{"oneCell", {"#"}, {"#"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every cell of the ring has two side neighbours in it, and the ring is one piece.
void expectOneThinRing(const CellMask& ring, Rect box) {
    std::size_t reached = 0;
    std::vector<CellPoint> todo;
    CellMask seen;
    ring.forEachCell([&](int x, int y) {
        const int sides = ring.has(x + 1, y) + ring.has(x - 1, y) + ring.has(x, y + 1) + ring.has(x, y - 1);
        if (sides != 2) ADD_FAILURE() << x << ", " << y << " has " << sides << " neighbours\n" << shown(ring, box);
        if (todo.empty() && reached == 0) todo.push_back({x, y});
    });
    std::vector<std::uint8_t> visited(static_cast<std::size_t>(box.width()) * box.height(), 0);
    while (!todo.empty()) {
        const CellPoint c = todo.back();
        todo.pop_back();
        if (!ring.has(c.x, c.y)) continue;
        std::uint8_t& v = visited[static_cast<std::size_t>(c.x - box.left) * box.height() + (c.y - box.top)];
        if (v) continue;
        v = 1;
        ++reached;
        todo.insert(todo.end(), {{c.x + 1, c.y}, {c.x - 1, c.y}, {c.x, c.y + 1}, {c.x, c.y - 1}});
    }
    EXPECT_EQ(reached, ring.count()) << "the ring is in pieces\n" << shown(ring, box);
}

TEST(WallEllipseCells, AreOneRingOfSideStepsWithTwoNeighboursEach) {
    for (const auto& [w, h] : sizes()) {
        // Partly past the map for the largest: the whole ring is wanted here.
        const Rect box{10, 20, 10 + w, 20 + h}, everywhere{-5000, -5000, 5000, 5000};
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const CellMask ring = wallEllipseCells(box, everywhere);
        expectFitsItsBox(ring, box);
        if (w <= 2 || h <= 2) {
            EXPECT_EQ(ring, ellipseCells(box, true, everywhere)) << "too thin for a ring: all of it";
            continue;
        }
        expectOneThinRing(ring, box);
        // It closes: a bucket fill from outside reaches no cell within it.
        CellMask inside = CellMask::rectangle(box);
        inside.subtract(outsideOf(ring, box));
        inside.subtract(ring);
        EXPECT_EQ(inside.empty(), w <= 2 || h <= 2) << shown(ring, box);
    }
}

TEST(WallEllipseCells, StepRoundByTheSidesAndWidenOneCellEnds) {
    const Rect circle{0, 0, 7, 7};
    EXPECT_EQ(picture(wallEllipseCells(circle), circle),
              (std::vector<std::string>{"..###..", ".##.##.", "##...##", "#.....#", "##...##", ".##.##.", "..###.."}));
    // The ellipse's top and bottom are one cell: widened to three.
    const Rect box{0, 0, 3, 5};
    EXPECT_EQ(picture(ellipseCells(box, true), box)[0], ".#.");
    EXPECT_EQ(picture(wallEllipseCells(box), box), (std::vector<std::string>{"###", "#.#", "#.#", "#.#", "###"}));
}

TEST(RectangleCells, OutlineIsTheBorderAndFilledTheBox) {
    const Rect box{3, 4, 9, 8};
    EXPECT_EQ(picture(rectangleCells(box, false), box),
              (std::vector<std::string>{"######", "#....#", "#....#", "######"}));
    EXPECT_EQ(rectangleCells(box, true), CellMask::rectangle(box));
    EXPECT_EQ(rectangleCells({3, 4, 9, 6}, false), CellMask::rectangle({3, 4, 9, 6}));
}

TEST(ShapeCells, PastTheMapsEdgeKeepOnlyTheMapsCells) {
    // A box over the map's corner keeps the shape's cells inside the map,
    // as drawn from the whole box, and nothing else.
    const Rect box{1000, -30, 1060, 40};
    const Rect everywhere{-5000, -5000, 5000, 5000};
    const auto check = [&](const CellMask& clipped, const CellMask& whole) {
        EXPECT_EQ(clipped, whole.clippedTo(wholeMap()));
        EXPECT_FALSE(clipped.empty());
    };
    check(ellipseCells(box, false), ellipseCells(box, false, everywhere));
    check(ellipseCells(box, true), ellipseCells(box, true, everywhere));
    check(wallEllipseCells(box), wallEllipseCells(box, everywhere));
    check(rectangleCells(box, false), rectangleCells(box, false, everywhere));
    EXPECT_TRUE(ellipseCells({-50, -50, -2, -2}, true).empty());
}

TEST(ShapeCells, ABoxFromEitherCornerAndItsSquare) {
    EXPECT_EQ(boxBetween({10, 20}, {4, 25}), (Rect{4, 20, 11, 26}));
    EXPECT_EQ(boxBetween({4, 25}, {10, 20}), (Rect{4, 20, 11, 26}));
    EXPECT_EQ(squareEnd({10, 10}, {14, 3}), (CellPoint{17, 3}));
    EXPECT_EQ(squareEnd({10, 10}, {2, 12}), (CellPoint{2, 18}));
}

}  // namespace
}  // namespace karvell
