/*
 * Checks that a CodeTally updated with just the rectangle of each edit still equals a full count
 * of the map by saved code. A change of the swap table touches no cell, so it is followed by a
 * recount instead.
 */
#include "map/code_tally.h"

#include <gtest/gtest.h>

#include <random>

namespace karvell {
namespace {

CodeCounts countedCellByCell(const MapGrid& grid, const SwapTable& table) {
    CodeCounts counts{};
    for (int x = 0; x < MapGrid::kMapSize; ++x)
        for (int y = 0; y < MapGrid::kMapSize; ++y) ++counts[grid.savedCode(x, y, table)];
    return counts;
}

TEST(CodeTally, KeptCurrentByTheCellsEachEditTouched) {
    MapGrid grid;
    SwapTable table;
    table.set(9, 5);
    grid.set(3, 3, 9);
    grid.set(1023, 1023, 7);
    CodeTally tally;
    // Before any count, an update counts everything.
    tally.update(grid, table, {0, 0, 1, 1});
    EXPECT_EQ(tally.counts(), countedCellByCell(grid, table));
    // The cell set to 9 is tallied under 5, the code the table gives for it.
    EXPECT_EQ(tally[5], 1u);

    std::mt19937 random(2);
    std::uniform_int_distribution<int> at(0, 1030), size(0, 40), code(0, 12);
    for (int edit = 0; edit < 200; ++edit) {
        const int left = at(random), top = at(random);
        // Rectangles may be empty or reach past the map. The edits skip cells outside it, but
        // update gets the rectangle unclipped.
        const Rect r{left, top, left + size(random), top + size(random)};
        for (int x = r.left; x < r.right; ++x)
            for (int y = r.top; y < r.bottom; ++y)
                if (MapGrid::inMap(x, y) && code(random) < 6) {
                    const auto c = static_cast<std::uint8_t>(code(random));
                    if (c % 2) grid.paint(x, y, c);
                    else grid.set(x, y, c);
                }
        tally.update(grid, table, r);
    }
    // Compared once after all 200 edits, so a miscount in an earlier update must not be carried
    // along.
    EXPECT_EQ(tally.counts(), countedCellByCell(grid, table));

    // A new table changes what loaded cells save: counted anew.
    table.set(7, 8);
    tally.recount(grid, table);
    EXPECT_EQ(tally.counts(), countedCellByCell(grid, table));
    EXPECT_EQ(tally[7], countedCellByCell(grid, table)[7]);
}

}  // namespace
}  // namespace karvell
