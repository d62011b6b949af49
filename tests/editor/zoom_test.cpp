// The editor's zoom steps, the same for the window and the page.
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/zoom.h"

namespace karvell {
namespace {

TEST(Zoom, StepsRunFromEightTimesToOneSixteenthAndStopAtEitherEnd) {
    struct Row {
        int from, direction, to;
    };
    for (const Row& row : {Row{16, +1, 32}, Row{32, +1, 64}, Row{64, +1, 128}, Row{128, +1, 0}, Row{16, -1, 8},
                           Row{2, -1, 1}, Row{1, -1, 0}, Row{128, -1, 64}, Row{3, +1, 0}, Row{256, -1, 0}})
        EXPECT_EQ(zoomStep(row.from, row.direction), row.to) << row.from << " " << row.direction;
    EXPECT_EQ(kZoomSteps.front(), 128);
    EXPECT_EQ(kZoomSteps.back(), 1);
    EXPECT_NE(std::find(kZoomSteps.begin(), kZoomSteps.end(), kActualSize), kZoomSteps.end());
}

}  // namespace
}  // namespace karvell
