/*
 * Checks the in-memory image: how pixels are stored in each format, how colours convert to stored
 * values and back, and how rectangles are copied between images. Most tests write through setRaw
 * or setPixel and read through the other side, raw, pixel, bytes or toArgb32, so a fault in one
 * direction cannot cancel out in the other. Format settings such as palette, masks and row order
 * are set before pixels are touched, because they decide what a stored value means.
 */
#include "tileset/image.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tileset/tileset_test_util.h"

namespace karvell {
namespace {

using test::FormatCase;

class ImageFormatTest : public ::testing::TestWithParam<FormatCase> {};

// Every format here has at most 8 bits per channel, so reading a pixel's
// colour and writing it back must leave the stored bytes exactly as they were.
TEST_P(ImageFormatTest, WritingBackTheColourReadKeepsTheStoredValue) {
    // For indexed formats this also needs a pattern whose used colours have no equal entry earlier
    // in the table, since a write takes the first match and would change the index.
    const Image original = test::patternedImage(GetParam(), 21, 9);
    Image image = original;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, image.pixel(x, y));
    EXPECT_EQ(image.bytes(), original.bytes());
}

TEST_P(ImageFormatTest, RawValuesLandInTheRowOrderOfTheFormat) {
    Image image(5, 3, GetParam().bpp);
    image.topDown = GetParam().topDown;
    image.setRaw(0, 0, 1);
    // Row 0 is the top one. Stored bottom up, the top of three rows comes last, at index 2.
    const std::size_t storedRow = image.topDown ? 0 : 2;
    const auto& bytes = image.bytes();
    bool found = false;
    // Looks for a non-zero byte anywhere in the row, because where the value 1 lands within it
    // depends on the depth.
    for (std::size_t i = 0; i < image.stride(); ++i)
        found = found || bytes[storedRow * image.stride() + i] != 0;
    EXPECT_TRUE(found);
    EXPECT_EQ(image.raw(0, 0), 1u);
    // The neighbour must stay 0, which matters when several pixels share one byte.
    EXPECT_EQ(image.raw(1, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageFormatTest, ::testing::ValuesIn([] {
                             auto all = test::allFormats();
                             // Ten-bit channels lose their two lowest bits when read as 8-bit
                             // colour, so writing the colour back cannot restore the stored value.
                             std::erase_if(all, [](const FormatCase& f) {
                                 return f.name == "bpp32_masks_10bit";
                             });
                             return all;
                         }()),
                         [](const auto& info) { return info.param.name; });

TEST(ImageTest, EverySixteenBitValueSurvivesTheTripThroughColour) {
    // Without masks the layout is 5-5-5 and the top bit belongs to no channel. It survives because
    // setPixel leaves such bits alone: 0x8000 reads as black and is still 0x8000 after black is
    // written.
    for (auto masks : {std::optional<ColourMasks>{}, std::optional(ColourMasks{0xF800, 0x07E0, 0x001F})}) {
        Image image(1, 1, 16);
        image.masks = masks;
        for (std::uint32_t v = 0; v < 0x10000; ++v) {
            image.setRaw(0, 0, v);
            image.setPixel(0, 0, image.pixel(0, 0));
            ASSERT_EQ(image.raw(0, 0), v);
        }
    }
}

struct ChannelRow {
    const char* name;
    int bpp;
    std::optional<ColourMasks> masks;
    std::uint32_t raw;
    Rgb colour;
};

TEST(ImageTest, PackedPixelsWidenByBitReplication) {
    const ColourMasks m565{0xF800, 0x07E0, 0x001F};
    const ColourMasks m10{0x3FF00000, 0x000FFC00, 0x000003FF};
    // A short channel is widened by repeating its top bits below itself. Five bits 10000 (16)
    // become 10000100, or 132, and six bits 100000 (32) become 10000010, or 130, so full intensity
    // reaches 255. Longer channels are shifted down instead: 0x201 in ten bits gives 128, and 3
    // gives 0.
    const ChannelRow rows[] = {
        {"555 white", 16, {}, 0x7FFF, {255, 255, 255}},
        {"555 mid", 16, {}, (16u << 10) | (1u << 5) | 30u, {132, 8, 247}},
        {"555 spare bit ignored", 16, {}, 0x8000, {0, 0, 0}},
        {"565 green", 16, m565, 0x07E0, {0, 255, 0}},
        {"565 mixed", 16, m565, (1u << 11) | (32u << 5) | 2u, {8, 130, 16}},
        {"24-bit", 24, {}, 0x123456, {0x12, 0x34, 0x56}},
        {"32-bit spare byte ignored", 32, {}, 0xAB123456, {0x12, 0x34, 0x56}},
        {"10-bit channels keep top bits", 32, m10, (0x3FFu << 20) | (0x201u << 10) | 0x003u,
         {255, 128, 0}},
    };
    for (const auto& row : rows) {
        Image image(1, 1, row.bpp);
        image.masks = row.masks;
        image.setRaw(0, 0, row.raw);
        EXPECT_EQ(image.pixel(0, 0), row.colour) << row.name;
    }
}

TEST(ImageTest, WritingToAPackedFormatKeepsBitsOutsideTheMasks) {
    Image image(1, 1, 32);
    // The top byte is outside the default 32-bit channels, so a colour write must replace the
    // lower three bytes only.
    image.setRaw(0, 0, 0xAB000000);
    image.setPixel(0, 0, {1, 2, 3});
    EXPECT_EQ(image.raw(0, 0), 0xAB010203u);
}

TEST(ImageTest, WritingToAnIndexedImageTakesTheNearestEntry) {
    Image image(1, 1, 8);
    // Entries 1 and 3 are equal and entry 4 is one step away in red, which tests ties and near
    // misses. For {190, 20, 5} the differences are 10, 10, 5 to entry 1 and 11, 10, 5 to entry 4,
    // so entry 1 wins.
    image.palette = {{0, 0, 0}, {200, 10, 10}, {10, 200, 10}, {200, 10, 10}, {201, 10, 10}};
    struct Row {
        Rgb colour;
        std::uint32_t index;
    } rows[] = {
        {{200, 10, 10}, 1},    // exact, and the first of two equal entries
        {{201, 10, 10}, 4},    // exact even though entry 1 is nearly as close
        {{190, 20, 5}, 1},     // nearest
        {{0, 255, 0}, 2},      // nearest
        {{255, 255, 255}, 4},  // nearest of all
    };
    for (const auto& row : rows) {
        image.setPixel(0, 0, row.colour);
        EXPECT_EQ(image.raw(0, 0), row.index)
            << int(row.colour.r) << "," << int(row.colour.g) << "," << int(row.colour.b);
    }
}

TEST(ImageTest, IndicesPastTheTableReadAsBlack) {
    Image image(2, 1, 8);
    image.palette = {{9, 9, 9}};
    // Index 7 is stored although the table has one entry. Reading it must give opaque black
    // instead of reaching past the table.
    image.setRaw(1, 0, 7);
    EXPECT_EQ(image.pixel(0, 0), (Rgb{9, 9, 9}));
    EXPECT_EQ(image.pixel(1, 0), Rgb{});
    EXPECT_EQ(toArgb32(image)[1], 0xFF000000u);
}

TEST(ImageTest, PixelsOutsideTheImageReadBlackAndAreNotWritten) {
    Image image = test::patternedImage({"bpp24", 24}, 4, 4);
    const Image before = image;
    // One step outside on each side; with a size of 4, the coordinate 4 is the first one past the
    // edge.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 4}}) {
        EXPECT_EQ(image.pixel(x, y), Rgb{});
        image.setPixel(x, y, {255, 255, 255});
    }
    EXPECT_EQ(image, before);
    Image empty;
    empty.setPixel(0, 0, {1, 1, 1});
    EXPECT_TRUE(empty.empty());
}

TEST(ImageTest, NewImagesAreBlankWithRowsPaddedToFourBytes) {
    // Rows are rounded up to whole groups of 32 bits. At 1 bit per pixel, 33 pixels need a second
    // group and so 8 bytes; at 24 bits, 13 pixels take 39 bytes and get one of padding.
    struct Row {
        int width, bpp;
        std::size_t stride;
    } rows[] = {{13, 1, 4}, {33, 1, 8}, {13, 4, 8}, {13, 8, 16}, {13, 16, 28}, {13, 24, 40}, {13, 32, 52}};
    for (const auto& row : rows) {
        const Image image(row.width, 3, row.bpp);
        EXPECT_EQ(image.stride(), row.stride) << row.width << " x " << row.bpp;
        EXPECT_EQ(image.bytes(), std::vector<std::uint8_t>(row.stride * 3, 0));
    }
    EXPECT_THROW(Image(4, 4, 3), std::invalid_argument);
    EXPECT_THROW(Image(-1, 4, 8), std::invalid_argument);
}

TEST(ImageTest, ToArgb32GivesTheTopRowFirst) {
    // The bottom row is stored first here, so returning the pixels in stored order would fail.
    // Pixel (1, 0) must come second and (0, 1) third, with alpha set to 0xFF.
    Image image(2, 2, 24);  // bottom-up
    image.setPixel(1, 0, {0x10, 0x20, 0x30});
    image.setPixel(0, 1, {0xFF, 0x00, 0x80});
    EXPECT_EQ(toArgb32(image),
              (std::vector<std::uint32_t>{0xFF000000, 0xFF102030, 0xFFFF0080, 0xFF000000}));
    EXPECT_TRUE(toArgb32(Image{}).empty());
}

class CopyRectTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so changes to these images do not carry over.
    Image src = test::patternedImage({"bpp24", 24}, 8, 8, 7);
    Image dst = test::patternedImage({"bpp24", 24}, 8, 8, 8);
};

TEST_F(CopyRectTest, CopiesEachPixelToTheSameOffset) {
    const Image before = dst;
    // Rectangles are left, top, right, bottom, with the last two excluded. Both are 3 x 2, and
    // source (1, 2) lands on (4, 5), hence the shift of 3 in the check.
    copyRect(dst, {4, 5, 7, 7}, src, {1, 2, 4, 4});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 4 && x < 7 && y >= 5 && y < 7;
            EXPECT_EQ(dst.raw(x, y), inside ? src.raw(x - 3, y - 3) : before.raw(x, y))
                << x << "," << y;
        }
}

TEST_F(CopyRectTest, ClipsToBothImages) {
    const Image before = dst;
    // Destination hangs off the bottom right; source hangs off the top left.
    copyRect(dst, {5, 5, 9, 9}, src, {-1, -1, 3, 3});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int i = x - 5, j = y - 5;  // offset inside the rectangles
            // Offset 0 matches source -1, which does not exist, so the first row and column stay
            // as they were. Clipping must move both rectangles together: (6, 6) gets source (0,
            // 0), and only x and y of 6 and 7 are written.
            const bool written = i >= 0 && j >= 0 && i - 1 >= 0 && j - 1 >= 0;
            EXPECT_EQ(dst.raw(x, y), written ? src.raw(i - 1, j - 1) : before.raw(x, y))
                << x << "," << y;
        }
    Image empty;
    copyRect(empty, {0, 0, 4, 4}, src, {0, 0, 4, 4});
    EXPECT_TRUE(empty.empty());
}

TEST_F(CopyRectTest, OverlappingCopyWithinOneImageReadsTheOldPixels) {
    const Image before = src;
    // Shifts the top row right by one. Copying from left to right in place would read pixels
    // already overwritten and spread the first one along the row.
    copyRect(src, {1, 0, 8, 1}, src, {0, 0, 7, 1});
    for (int x = 1; x < 8; ++x) EXPECT_EQ(src.raw(x, 0), before.raw(x - 1, 0));
}

TEST(CopyRectFormatsTest, SameFormatMovesStoredValuesEvenBeyondEightBitsPerChannel) {
    const FormatCase wide{"wide", 32, false, ColourMasks{0x3FF00000, 0x000FFC00, 0x000003FF}};
    const Image src = test::patternedImage(wide, 4, 4, 3);
    Image dst = test::patternedImage(wide, 4, 4, 4);
    // With equal masks the stored values move directly. Going through 8-bit colours would lose the
    // two lowest bits of each channel.
    copyRect(dst, {0, 0, 4, 4}, src, {0, 0, 4, 4});
    EXPECT_EQ(dst.bytes(), src.bytes());
}

TEST(CopyRectFormatsTest, DifferentFormatsGoThroughColours) {
    Image src(3, 1, 24);
    src.setPixel(0, 0, {10, 20, 30});
    src.setPixel(1, 0, {200, 100, 50});
    src.setPixel(2, 0, {255, 255, 255});
    Image dst(3, 1, 8);
    dst.palette = {{0, 0, 0}, {200, 100, 50}, {10, 20, 30}, {255, 255, 255}};
    copyRect(dst, {0, 0, 3, 1}, src, {0, 0, 3, 1});
    EXPECT_EQ(dst.raw(0, 0), 2u);
    EXPECT_EQ(dst.raw(1, 0), 1u);
    EXPECT_EQ(dst.raw(2, 0), 3u);

    // Indexed images with different tables are different formats as well.
    Image other(3, 1, 8);
    other.palette = {{255, 255, 255}, {10, 20, 30}, {200, 100, 50}};
    // The colours are looked up again in the new table: indices 2, 1, 3 become 1, 2, 0. Copying
    // the raw indices would give wrong colours, and index 3 is past the end of this table.
    copyRect(other, {0, 0, 3, 1}, dst, {0, 0, 3, 1});
    EXPECT_EQ(other.raw(0, 0), 1u);
    EXPECT_EQ(other.raw(1, 0), 2u);
    EXPECT_EQ(other.raw(2, 0), 0u);
}

}  // namespace
}  // namespace karvell
