/*
 * Checks whole-grid tile transforms and single-tile copies pixel by pixel against expectations
 * computed here. The parameterised tests run in a range of pixel formats, compare stored pixel
 * values through raw, and take each transform's destination from moved. The copy tests work on a
 * source and a target with different patterns and compare the target with a snapshot taken
 * beforehand. Both groups also cover images smaller than the grid, where the two operations
 * differ: a transform skips a cell that is cut off, while a copy writes the part that exists.
 */
#include "tileset/tile_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error.h"
#include "test_support.h"
#include "tileset/bmp.h"
#include "tileset/tile_grid.h"
#include "tileset/tileset_test_util.h"

namespace karvell {
namespace {

using test::FormatCase;
using T = TileTransform;

// Where pixel (x, y) of a tile ends up.
std::pair<int, int> moved(T t, int x, int y) {
    switch (t) {
        case T::MirrorTopBottom: return {x, 15 - y};
        case T::MirrorLeftRight: return {15 - x, y};
        // Clockwise, with y growing downwards: (3, 5) goes to (10, 3).
        case T::RotateRight: return {15 - y, x};
        // Undoes RotateRight: (10, 3) goes back to (3, 5).
        case T::RotateLeft: return {y, 15 - x};
    }
    return {x, y};
}

// The words serve only the failure messages, so no expectation depends on them.
const char* nameOf(T t) {
    switch (t) {
        case T::MirrorTopBottom: return "Horizontally";
        case T::MirrorLeftRight: return "Vertically";
        case T::RotateRight: return "Right";
        case T::RotateLeft: return "Left";
    }
    return "?";
}

// Where a last number is given, it is 2 to the power of the depth, as 16 for 4 bits. At 1 and 4
// bits several pixels share a byte, so moving whole bytes would not be enough there. The masks
// give three 10-bit channels at bits 29-20, 19-10 and 9-0.
std::vector<FormatCase> tileFormats() {
    return {
        {"bpp1", 1, false, {}, BmpHeader::Windows, 2},
        {"bpp4", 4, false, {}, BmpHeader::Windows, 16},
        {"bpp8", 8, false, {}, BmpHeader::Windows, 256},
        {"bpp8_top_down", 8, true, {}, BmpHeader::Windows, 256},
        {"bpp16", 16},
        {"bpp24", 24},
        {"bpp24_top_down", 24, true},
        {"bpp32_10bit_masks", 32, false, ColourMasks{0x3FF00000, 0x000FFC00, 0x000003FF}},
    };
}

// A tileset larger than the grid, so the pixels beyond it can be watched.
class TransformTest : public ::testing::TestWithParam<FormatCase> {
protected:
    // The 17 extra columns hold a full cell's width and one pixel more, so a transform that ran
    // one cell too far would show.
    Image original = test::patternedImage(GetParam(), kGridWidth + 17, kGridHeight + 9);
};

TEST_P(TransformTest, EveryPixelMovesWithinItsCellAndTheRestStays) {
    for (T t : {T::MirrorTopBottom, T::MirrorLeftRight, T::RotateRight, T::RotateLeft}) {
        // A fresh copy for each transform, since moved describes one step from the original.
        Image image = original;
        transformTiles(image, t);
        EXPECT_EQ(image.width(), original.width());
        EXPECT_EQ(image.bitsPerPixel(), original.bitsPerPixel());
        EXPECT_EQ(image.palette, original.palette);
        EXPECT_EQ(image.masks, original.masks);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (x >= kGridWidth || y >= kGridHeight) {
                    ASSERT_EQ(image.raw(x, y), original.raw(x, y)) << "outside the grid " << x << "," << y;
                    continue;
                }
                // Integer division rounds down to the cell's corner. For RotateRight, pixel (37,
                // 5) has left 32 and local (5, 5), which moves to (10, 5), so it is expected at
                // (42, 5).
                const int left = x / 16 * 16, top = y / 16 * 16;
                const auto [nx, ny] = moved(t, x - left, y - top);
                ASSERT_EQ(image.raw(left + nx, top + ny), original.raw(x, y))
                    << nameOf(t) << " " << x << "," << y;
            }
    }
}

TEST_P(TransformTest, InverseSequencesGiveTheImageBackByteForByte) {
    const std::vector<std::vector<T>> sequences = {
        {T::MirrorTopBottom, T::MirrorTopBottom},
        {T::MirrorLeftRight, T::MirrorLeftRight},
        {T::RotateRight, T::RotateRight, T::RotateRight, T::RotateRight},
        {T::RotateRight, T::RotateLeft},
        {T::RotateLeft, T::RotateLeft, T::RotateLeft, T::RotateLeft},
    };
    for (const auto& sequence : sequences) {
        Image image = original;
        std::string names;
        for (T t : sequence) {
            transformTiles(image, t);
            names += std::string(nameOf(t)) + " ";
        }
        EXPECT_EQ(image.bytes(), original.bytes()) << names;
        if (sequence.size() == 1) continue;
        // A transform that did nothing would pass every round trip above; this rules that out.
        Image once = original;
        transformTiles(once, sequence.front());
        EXPECT_NE(once.bytes(), original.bytes()) << "one step alone changes the image";
    }
}

// The case's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, TransformTest, ::testing::ValuesIn(tileFormats()),
                         [](const auto& info) { return info.param.name; });

TEST(TransformCornerTest, TopLeftPixelOfATileLandsInTheExpectedCorner) {
    struct Row {
        T transform;
        int x, y;
    } rows[] = {{T::RotateRight, 15, 0}, {T::RotateLeft, 0, 15},
                {T::MirrorTopBottom, 0, 15}, {T::MirrorLeftRight, 15, 0}};
    // The corners are written out as numbers, independent of the formulas in moved.
    for (const auto& row : rows) {
        Image image(kGridWidth, kGridHeight, 24);
        // Cell 38 starts at (288, 16), so neither offset is zero and a mix-up of the two would
        // show.
        const Rect cell = TileRect(38);
        image.setPixel(cell.left, cell.top, {255, 0, 0});
        transformTiles(image, row.transform);
        EXPECT_EQ(image.pixel(cell.left + row.x, cell.top + row.y), (Rgb{255, 0, 0}))
            << nameOf(row.transform);
        EXPECT_EQ(image.pixel(cell.left, cell.top), Rgb{}) << nameOf(row.transform);
    }
}

TEST(TransformEdgeTest, CellsOutsideASmallerImageAreSkippedAndNothingCrashes) {
    const Image original = test::patternedImage({"bpp8", 8, false, {}, BmpHeader::Windows, 256}, 40, 20);
    Image image = original;
    transformTiles(image, T::RotateRight);
    EXPECT_EQ(image.width(), 40);
    EXPECT_EQ(image.height(), 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            // The third column spans x 32-47 but the image ends at 40, and the second row spans y
            // 16-31 but it ends at 20; those cells must stay whole.
            if (x < 32 && y < 16) continue;  // codes 1 and 2 lie wholly inside
            EXPECT_EQ(image.raw(x, y), original.raw(x, y)) << x << "," << y;
        }
    // Shows that cell 1 was turned, which the loop above leaves unchecked.
    EXPECT_EQ(image.raw(15, 0), original.raw(0, 0));

    Image empty;
    transformTiles(empty, T::RotateLeft);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty, Image{});
}

// ---- Copy from Left to Right --------------------------------------------

class CopyTileTest : public ::testing::Test {
protected:
    const FormatCase format{"bpp8", 8, false, {}, BmpHeader::Windows, 256};
    Image source = test::patternedImage(format, kGridWidth, kGridHeight, 1);
    Image target = test::patternedImage(format, kGridWidth, kGridHeight, 2);
    // Must stay declared after target, because members are initialised in that order.
    const Image before = target;

    // Every target pixel: from the source at the offset when inside `to`,
    // else as before.
    void expectCopied(Rect from, Rect to) {
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x) {
                const bool inside = x >= to.left && x < to.right && y >= to.top && y < to.bottom;
                // For 19 to 38, target (290, 20) is expected to hold source (290, 4).
                const auto want = inside ? source.raw(x - to.left + from.left, y - to.top + from.top)
                                         : before.raw(x, y);
                ASSERT_EQ(target.raw(x, y), want) << x << "," << y;
            }
    }
};

// Into a later cell and into an earlier one: each cell's rectangle as the grid places it.
TEST_F(CopyTileTest, CopiesTheSourceCellIntoTheTargetCell) {
    struct Row {
        int s, t;
        Rect from, to;
    } rows[] = {
        {19, 38, {288, 0, 304, 16}, {288, 16, 304, 32}},
        {20, 1, {0, 16, 16, 32}, {0, 0, 16, 16}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.s) + " -> " + std::to_string(row.t));
        // Undoes the previous row's copy, as expectCopied compares all other pixels with before.
        target = before;
        EXPECT_EQ(copyTile(source, row.s, target, row.t), TileCopyOutcome::Copied);
        expectCopied(row.from, row.to);
    }
}

TEST_F(CopyTileTest, SameCellOfEqualImagesChangesNothing) {
    target = source;
    EXPECT_EQ(copyTile(source, 77, target, 77), TileCopyOutcome::Copied);
    EXPECT_EQ(target, source);
}

// The source code is judged first: 255 to 0 is bad on both sides and gives Refused. A target of 0
// or below gives NoTargetCell, but one above the grid gives Refused.
TEST_F(CopyTileTest, CodesWithoutACellChangeNothing) {
    struct Row {
        int s, t;
        TileCopyOutcome outcome;
    } rows[] = {
        {191, 1, TileCopyOutcome::Refused},      {1, 191, TileCopyOutcome::Refused},
        {5, 255, TileCopyOutcome::Refused},      {255, 0, TileCopyOutcome::Refused},
        {0, 5, TileCopyOutcome::Refused},        {-3, 5, TileCopyOutcome::Refused},
        {5, 0, TileCopyOutcome::NoTargetCell},   {5, -1, TileCopyOutcome::NoTargetCell},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(copyTile(source, row.s, target, row.t), row.outcome) << row.s << " -> " << row.t;
        EXPECT_EQ(target, before) << row.s << " -> " << row.t;
    }
}

TEST(CopyTileFormatsTest, TrueColourIntoAColourTableTakesTheExactEntries) {
    Image source(kGridWidth, kGridHeight, 24);
    Image target(kGridWidth, kGridHeight, 8);
    // Entry 2 differs from entry 4 by one step of blue, so a search settling for a near colour
    // could stop too early.
    target.palette = {{0, 0, 0}, {9, 9, 9}, {200, 30, 40}, {10, 20, 30}, {200, 30, 41}};
    const Rect cell = TileRect(5);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            source.setPixel(cell.left + x, cell.top + y, (x + y) % 2 ? Rgb{200, 30, 41} : Rgb{10, 20, 30});
    EXPECT_EQ(copyTile(source, 5, target, 6), TileCopyOutcome::Copied);
    const Rect to = TileRect(6);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(target.raw(to.left + x, to.top + y), (x + y) % 2 ? 4u : 3u) << x << "," << y;
    // Matching colours must not add entries to the table.
    EXPECT_EQ(target.palette.size(), 5u);
}

TEST(CopyTileEdgeTest, CellsPartlyOutsideEitherImageAreClipped) {
    const FormatCase f{"bpp24", 24};
    const Image source = test::patternedImage(f, 20, 20, 1);  // cell 2 is x 16-31: partly outside
    const Image original = test::patternedImage(f, 300, 20, 2);  // cell 19 is x 288-303
    Image target = original;
    EXPECT_EQ(copyTile(source, 2, target, 19), TileCopyOutcome::Copied);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 300; ++x) {
            // The source has 4 columns of its cell and the target 12 of its own, so the smaller
            // part, 4, is written. The shift is 288 - 16 = 272.
            const bool written = x >= 288 && x < 292 && y < 16;  // source x 16-19
            EXPECT_EQ(target.raw(x, y), written ? source.raw(x - 272, y) : original.raw(x, y))
                << x << "," << y;
        }

    // With no pixels to write, a valid pair of codes still reports Copied.
    Image empty;
    EXPECT_EQ(copyTile(source, 1, empty, 1), TileCopyOutcome::Copied);
    EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace karvell
