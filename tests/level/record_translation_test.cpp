// The swap's per-record loop against its slow, obvious twin: each record
// moved by transformPosition, encoded by encodeRecord and translated through
// the table one at a time, for every orientation, at every width the
// processor takes, on records inside, at the edge of and outside the map.
#include "level/record_translation.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace karvell {
namespace {

struct Twin {
    std::vector<RecordBytes> out;
    CodeCounts counts{};
    std::uint64_t outside = 0;
    std::uint64_t noTile = 0;
    std::uint64_t pushedOut = 0;
    std::optional<std::pair<RecordBytes, RecordBytes>> first;
};

Twin recordByRecord(const std::vector<RecordBytes>& in, OrientationFlags flags, const SwapTable& table) {
    Twin twin;
    for (const RecordBytes& r : in) {
        std::int32_t x = r[0] | (r[1] & 0x0F) << 8;
        std::int32_t y = r[1] >> 4 | r[2] << 4;
        ++twin.counts[r[3]];
        const bool inside = x < 1024 && y < 1024;
        twin.outside += !inside;
        twin.noTile += r[3] == 0;
        transformPosition(x, y, r[3], flags);
        const std::uint8_t code = table[r[3]];
        if (code == 0) continue;
        twin.out.push_back(encodeRecord(x, y, code));
        if (inside && !(x >= 0 && x < 1024 && y >= 0 && y < 1024) && twin.pushedOut++ == 0)
            twin.first.emplace(r, twin.out.back());
    }
    return twin;
}

std::vector<RecordBytes> records(std::mt19937& random) {
    std::vector<RecordBytes> in;
    std::uniform_int_distribution<int> cell(0, 1023), any(0, 4095), code(0, 255), kind(0, 15);
    // Not a multiple of any width: every loop's tail runs.
    for (int i = 0; i < 40'003; ++i) {
        const int k = kind(random);
        // A large object (2 x 2, 6 x 6, 5 x 5) one time in eight.
        constexpr std::uint8_t kObjects[] = {217, 219, 220};
        const std::uint8_t c = k < 2 ? kObjects[i % 3] : static_cast<std::uint8_t>(code(random));
        if (k == 2)
            in.push_back(encodeRecord(any(random), any(random), c));  // perhaps outside the map
        else if (k == 3)
            in.push_back(encodeRecord(cell(random) % 2 ? 1023 : 0, cell(random), c));  // at an edge
        else if (k == 4)
            in.push_back(encodeRecord(cell(random), cell(random) % 2 ? 1023 : 0, c));
        else
            in.push_back(encodeRecord(cell(random), cell(random), c));
    }
    return in;
}

TEST(RecordTranslation, EveryWidthAndOrientationAgreesWithTheRecordByRecordTwin) {
    std::mt19937 random(42);
    const std::vector<RecordBytes> in = records(random);
    std::uniform_int_distribution<int> code(0, 255);
    SwapTable table;
    for (int c = 0; c < 256; ++c) table.set(c, code(random) % 9 == 0 ? 0 : code(random));
    table.set(0, 0);
    using Width = RecordTranslation::Width;
    for (const Width width : {Width::One, Width::Eight, Width::Sixteen, Width::Most}) {
        if (!RecordTranslation::supports(width)) continue;
        for (int bits = 0; bits < 16; ++bits) {
            OrientationFlags flags;
            flags.rotateRight = bits & 1;
            flags.rotateLeft = (bits & 2) && !flags.rotateRight;
            flags.mirrorTopBottom = bits & 4;
            flags.mirrorLeftRight = bits & 8;
            SCOPED_TRACE("width " + std::to_string(static_cast<int>(width)) + ", flags " + std::to_string(bits));
            const Twin want = recordByRecord(in, flags, table);
            RecordTranslation translate(flags, table, width);
            std::vector<RecordBytes> out(in.size());
            CodeCounts counts{};
            std::size_t kept = 0;
            // Blocks of odd sizes, as a reader's blocks end where a file does.
            for (std::size_t at = 0; at < in.size(); at += 997)
                kept += translate(in.data() + at, std::min<std::size_t>(997, in.size() - at), out.data() + kept,
                                  &counts);
            out.resize(kept);
            ASSERT_EQ(out, want.out);
            EXPECT_EQ(counts, want.counts);
            EXPECT_EQ(translate.outside(), want.outside);
            EXPECT_EQ(translate.noTile(), want.noTile);
            EXPECT_EQ(translate.pushedOut(), want.pushedOut);
            EXPECT_EQ(translate.firstPushedOut(), want.first);
            // Without counting, the same records.
            RecordTranslation uncounted(flags, table, width);
            std::vector<RecordBytes> again(in.size());
            again.resize(uncounted(in.data(), in.size(), again.data(), nullptr));
            EXPECT_EQ(again, want.out);
        }
    }
}

}  // namespace
}  // namespace karvell
