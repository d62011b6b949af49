// The overlay's outline of a set of cells: the runs along its edges, each on
// the side of its cells, against the sides counted one cell at a time.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "editor/draw_ops.h"

namespace karvell {
namespace {

using Side = OutlineRun::Side;

// A shape drawn in text, '#' for a cell of the set, its top-left cell at (10, 20).
struct Shape {
    const char* name;
    std::vector<std::string> rows;
    std::size_t runs;  // as joined
};

TEST(CellOutline, RunsCoverEachOutsideSideOnceAndJoinWhereTheyCan) {
    const Shape shapes[] = {
        {"one cell", {"#"}, 4},
        {"rectangle", {"###", "###"}, 4},
        {"L", {"#..", "#..", "###"}, 6},
        {"ring", {"###", "#.#", "###"}, 8},
        {"two apart", {"#.#"}, 8},
        {"corner to corner", {"#.", ".#"}, 8},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const int height = static_cast<int>(shape.rows.size()), width = static_cast<int>(shape.rows[0].size());
        const auto has = [&](int x, int y) { return shape.rows[static_cast<std::size_t>(y - 20)][static_cast<std::size_t>(x - 10)] == '#'; };
        std::vector<std::uint8_t> columns;
        for (int x = 10; x < 10 + width; ++x)
            for (int y = 20; y < 20 + height; ++y) columns.push_back(has(x, y) ? 1 : 0);
        const CellOutline outline =
            outlineOf(CellMask::fromColumns({10, 20, 10 + width, 20 + height}, std::move(columns)), kSelectionFrame);
        EXPECT_EQ(outline.colour, kSelectionFrame);
        EXPECT_EQ(outline.runs.size(), shape.runs);
        // Each side a run covers, once: (side, cell x, cell y).
        std::multiset<std::tuple<Side, int, int>> covered;
        for (const OutlineRun& run : outline.runs)
            for (int i = run.from; i < run.to; ++i) {
                const bool across = run.side == Side::Top || run.side == Side::Bottom;
                covered.insert({run.side, across ? i : run.line, across ? run.line : i});
            }
        std::multiset<std::tuple<Side, int, int>> want;
        const auto in = [&](int x, int y) { return x >= 10 && x < 10 + width && y >= 20 && y < 20 + height && has(x, y); };
        for (int y = 20; y < 20 + height; ++y)
            for (int x = 10; x < 10 + width; ++x) {
                if (!in(x, y)) continue;
                if (!in(x - 1, y)) want.insert({Side::Left, x, y});
                if (!in(x + 1, y)) want.insert({Side::Right, x, y});
                if (!in(x, y - 1)) want.insert({Side::Top, x, y});
                if (!in(x, y + 1)) want.insert({Side::Bottom, x, y});
            }
        EXPECT_EQ(covered, want);
    }
}

}  // namespace
}  // namespace karvell
