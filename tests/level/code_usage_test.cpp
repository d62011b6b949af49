/*
 * Checks countCodes against a second tally of the fourth byte of each record that the test helper
 * reads from the same level, then against fixed totals, one known code count and a missing file.
 */
#include "level/code_usage.h"

#include <gtest/gtest.h>

#include <numeric>

#include "common/error.h"
#include "test_support.h"

namespace karvell {
namespace {

TEST(CodeUsage, CountsEveryRecordOfEachCode) {
    struct Row {
        const char* level;
        std::uint64_t records;
    };
    for (const Row& row : {Row{"smallmap.lvl", 1236}, Row{"duelpub.lvl", 8876},
                           Row{"flagging48b.lvl", 29913}, Row{"afterburner.lvl", 61}}) {
        SCOPED_TRACE(row.level);
        const std::filesystem::path level = test::levelsDir() / row.level;
        CodeCounts expected{};
        for (const RecordBytes& record : test::readLevelRecords(level)) ++expected[record[3]];
        const CodeCounts counts = countCodes(level);
        EXPECT_EQ(counts, expected);
        // The fixed total catches records that both tallies would miss alike.
        EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), std::uint64_t{0}), row.records);
    }
    EXPECT_EQ(countCodes(test::levelsDir() / "afterburner.lvl")[220], 56u);
    EXPECT_THROW(countCodes(test::levelsDir() / "missing.lvl"), KarvellError);
}

}  // namespace
}  // namespace karvell
