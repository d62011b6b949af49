/*
 * Checks that a swap table starts as the identity, that set changes one entry and no other, and
 * that a source or target outside 0 to 255 is ignored.
 */
#include "level/swap_table.h"

#include <gtest/gtest.h>

namespace karvell {
namespace {

TEST(SwapTable, StartsAsTheIdentityAndResetRestoresIt) {
    SwapTable table;
    for (int c = 0; c < 256; ++c) ASSERT_EQ(table[static_cast<std::uint8_t>(c)], c);
    // 5 and 9 exchange places: the second set must not disturb the first.
    table.set(5, 9);
    table.set(9, 5);
    table.set(200, 0);
    EXPECT_EQ(table[5], 9);
    EXPECT_EQ(table[9], 5);
    EXPECT_EQ(table[200], 0);
    table.reset();
    EXPECT_EQ(table, SwapTable{});
}

TEST(SwapTable, WritesOutsideTheCodeRangeChangeNothing) {
    struct Row {
        long long source, target;
    };
    // Narrowing to a byte before the range check would turn 256 into entry 0 and 1LL << 40 into 0
    // as well, so these rows would change the table.
    for (const Row& row : {Row{-1, 5}, Row{256, 5}, Row{1000, 5}, Row{5, -1}, Row{5, 256},
                           Row{-256, 0}, Row{1LL << 40, 3}}) {
        SwapTable table;
        table.set(row.source, row.target);
        EXPECT_EQ(table, SwapTable{}) << row.source << " -> " << row.target;
    }
}

TEST(SwapTable, SourceZeroAndTheRangeEndsChangeOnlyTheirEntry) {
    struct Row {
        long long source, target;
    };
    for (const Row& row : {Row{0, 7}, Row{255, 0}, Row{1, 255}}) {
        SwapTable table;
        table.set(row.source, row.target);
        // Every entry is compared, so a write to a neighbour would show.
        for (int c = 0; c < 256; ++c)
            ASSERT_EQ(table[static_cast<std::uint8_t>(c)], c == row.source ? row.target : c)
                << "set(" << row.source << ", " << row.target << ") entry " << c;
    }
}

}  // namespace
}  // namespace karvell
