/*
 * Checks transformPosition, which turns and mirrors an object's position in place on a map with
 * coordinates 0 to 1023, allowing for the size of large objects. The table gives worked results as
 * plain numbers. The second test runs sequences of steps that should end where they began, over
 * all 256 codes, and takes the size from ObjectExtent. The two back each other up: an extent wrong
 * alike in both functions could still bring an object back to its start, but would miss the
 * numbers in the table.
 */
#include "level/orientation.h"
#include "level/level_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karvell {
namespace {

using namespace test::flags;

struct TransformRow {
    // Becomes the last part of the test's name, so it must be unique and hold no spaces or
    // punctuation.
    std::string name;
    std::uint8_t code;
    std::int32_t x, y;
    OrientationFlags flags;
    std::int32_t wantX, wantY;
};

class Transform : public testing::TestWithParam<TransformRow> {};

TEST_P(Transform, MovesTheAnchor) {
    const TransformRow& row = GetParam();
    // transformPosition changes its arguments in place and the row is const, so it works on
    // copies.
    std::int32_t x = row.x, y = row.y;
    transformPosition(x, y, row.code, row.flags);
    EXPECT_EQ(x, row.wantX);
    EXPECT_EQ(y, row.wantY);
}

// A right turn gives (1023 - y - extent, x), a left turn (y, 1023 - x - extent), and a mirror
// takes its own coordinate from 1023 - extent. For code 219 the rows use an extent of 5: (100,
// 200) turned right has x = 1023 - 200 - 5 = 818 and y = 100. Code 217 loses 1 and code 220 loses
// 4.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, Transform,
    testing::Values(
        TransformRow{"None", 219, 100, 200, {}, 100, 200},
        TransformRow{"Code5Right", 5, 10, 20, kRight, 1003, 10},
        TransformRow{"Code5Left", 5, 10, 20, kLeft, 20, 1013},
        TransformRow{"Code5UpDown", 5, 10, 20, kUpDown, 10, 1003},
        TransformRow{"Code5LeftRight", 5, 10, 20, kLeftRight, 1013, 20},
        TransformRow{"Code219Right", 219, 100, 200, kRight, 818, 100},
        TransformRow{"Code219Left", 219, 100, 200, kLeft, 200, 918},
        TransformRow{"Code219UpDown", 219, 100, 200, kUpDown, 100, 818},
        TransformRow{"Code219LeftRight", 219, 100, 200, kLeftRight, 918, 200},
        TransformRow{"Code217Right", 217, 0, 0, kRight, 1022, 0},
        TransformRow{"Code217Left", 217, 0, 0, kLeft, 0, 1022},
        TransformRow{"Code217UpDown", 217, 0, 0, kUpDown, 0, 1022},
        TransformRow{"Code217LeftRight", 217, 0, 0, kLeftRight, 1022, 0},
        TransformRow{"Code220Right", 220, 1000, 1019, kRight, 0, 1000},
        TransformRow{"Code220Left", 220, 1000, 1019, kLeft, 1019, 19},
        TransformRow{"Code220UpDown", 220, 1000, 1019, kUpDown, 1000, 0},
        TransformRow{"Code220LeftRight", 220, 1000, 1019, kLeftRight, 19, 1019},
        // Next to the corrected codes, no correction.
        TransformRow{"Code218Right", 218, 0, 0, kRight, 1023, 0},
        TransformRow{"Code221UpDown", 221, 0, 0, kUpDown, 0, 1023},
        // Combinations run in the fixed order: right, left, up-down, left-right.
        TransformRow{"RightAndLeftRightSwapsXY", 5, 10, 20, {true, false, false, true}, 20, 10},
        TransformRow{"RightAndBothMirrorsIsLeft", 217, 0, 0, {true, false, true, true}, 0, 1022},
        TransformRow{"BothRotationsCancel", 219, 100, 200, {true, true, false, false}, 100, 200},
        TransformRow{"UpDownThenLeftRight", 219, 100, 200, {false, false, true, true}, 918, 818},
        // Past the map's edge the arithmetic goes on below 0.
        TransformRow{"Code219UpDownAtBottom", 219, 3, 1020, kUpDown, 3, -2},
        TransformRow{"Code219RightAtBottom", 219, 7, 1023, kRight, -5, 7},
        TransformRow{"FarOutsideLeftRight", 219, 4095, 0, kLeftRight, -3077, 0}),
    [](const testing::TestParamInfo<TransformRow>& info) { return info.param.name; });

// Every object wholly inside the map, for every code: sample positions along
// both edges and in between, where the correction matters most.
std::vector<std::pair<std::int32_t, std::int32_t>> insidePositions(std::uint8_t code) {
    // The farthest anchor that keeps the object on the map: an extent of 5 gives 1018, since 1018
    // + 5 = 1023.
    const std::int32_t last = 1023 - ObjectExtent(code);
    const std::vector<std::int32_t> values{0, 1, 2, 511, 512, last - 1, last};
    std::vector<std::pair<std::int32_t, std::int32_t>> positions;
    for (std::int32_t x : values)
        for (std::int32_t y : values) positions.emplace_back(x, y);
    return positions;
}

TEST(Transform, TurnsAndMirrorsGiveBackEveryObjectInsideTheMap) {
    struct Cycle {
        const char* name;
        std::vector<OrientationFlags> steps;
    };
    // With an extent of 5, four right turns take (0, 0) to (1018, 0), (1018, 1018), (0, 1018) and
    // back to (0, 0).
    const std::vector<Cycle> cycles{
        {"four right turns", {kRight, kRight, kRight, kRight}},
        {"four left turns", {kLeft, kLeft, kLeft, kLeft}},
        {"right then left", {kRight, kLeft}},
        {"mirror top to bottom twice", {kUpDown, kUpDown}},
        {"mirror left to right twice", {kLeftRight, kLeftRight}},
        {"both mirrors twice", {{false, false, true, true}, {false, false, true, true}}},
        {"right with both mirrors four times",
         {{true, false, true, true}, {true, false, true, true}, {true, false, true, true},
          {true, false, true, true}}},
    };
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        const std::int32_t e = ObjectExtent(c);
        for (const Cycle& cycle : cycles)
            for (auto [x0, y0] : insidePositions(c)) {
                std::int32_t x = x0, y = y0;
                for (OrientationFlags step : cycle.steps) {
                    transformPosition(x, y, c, step);
                    // Checked after each step, since a position that left the map midway could
                    // still come back and pass the final comparison.
                    ASSERT_TRUE(x >= 0 && y >= 0 && x + e <= 1023 && y + e <= 1023)
                        << cycle.name << ", code " << code << " from " << x0 << "," << y0;
                }
                ASSERT_EQ(x, x0) << cycle.name << ", code " << code << " at " << x0 << "," << y0;
                ASSERT_EQ(y, y0) << cycle.name << ", code " << code << " at " << x0 << "," << y0;
            }
    }
}

}  // namespace
}  // namespace karvell
