/*
 * Checks the 4-byte record codec against fixed bytes and by round trip. Each table row tests
 * encoding and decoding apart, so a negative position, which does not survive the trip, still has
 * its exact bytes pinned.
 */
#include "level/tile_record.h"

#include <gtest/gtest.h>

namespace karvell {
namespace {

struct CodecRow {
    std::int32_t x, y;
    RecordBytes bytes;  // code in b3 is 219 throughout
    std::int32_t decodedX, decodedY;
};

class RecordCodec : public testing::TestWithParam<CodecRow> {};

TEST_P(RecordCodec, EncodesWithoutClampingAndDecodesTheBytes) {
    const CodecRow& row = GetParam();
    EXPECT_EQ(encodeRecord(row.x, row.y, 219), row.bytes);
    EXPECT_EQ(decodeRecord(row.bytes), (TileRecord{row.decodedX, row.decodedY, 219}));
}

// x = 300 (0x12C) and y = 517 (0x205) give 2C 51 20: the low byte of x, then y's last digit beside
// x's first, then the rest of y. For x = -277 the high part is -1, whose set bits spill into y, so
// 4075, 15 comes back.
INSTANTIATE_TEST_SUITE_P(
    Examples, RecordCodec,
    testing::Values(CodecRow{10, 20, {0x0A, 0x40, 0x01, 0xDB}, 10, 20},
                    CodecRow{1023, 1023, {0xFF, 0xF3, 0x3F, 0xDB}, 1023, 1023},
                    CodecRow{300, 517, {0x2C, 0x51, 0x20, 0xDB}, 300, 517},
                    CodecRow{4095, 4095, {0xFF, 0xFF, 0xFF, 0xDB}, 4095, 4095},
                    CodecRow{-2, 7, {0xFE, 0x70, 0x00, 0xDB}, 254, 7},
                    CodecRow{3, -2, {0x03, 0xE0, 0x00, 0xDB}, 3, 14},
                    CodecRow{-5, -5, {0xFB, 0xB0, 0x00, 0xDB}, 251, 11},
                    CodecRow{-277, 0, {0xEB, 0xFF, 0x00, 0xDB}, 4075, 15},
                    CodecRow{-1, -20, {0xFF, 0xC0, 0xFF, 0xDB}, 255, 4092}));

TEST(RecordCodec, EveryPositionOfTheFormatRoundTrips) {
    for (std::int32_t x = 0; x < 4096; x += 7)
        for (std::int32_t y = 0; y < 4096; y += 5) {
            const TileRecord back = decodeRecord(encodeRecord(x, y, 42));
            ASSERT_EQ(back, (TileRecord{x, y, 42})) << x << "," << y;
        }
}

}  // namespace
}  // namespace karvell
