/*
 * Supplies tileset tests with pixel formats and with images filled to match them. A test picks a
 * FormatCase, from allFormats() or its own list, and patternedImage() turns it into an image that
 * is the same on each run for the same size and seed. The PrintTo functions stand in the
 * namespaces of their types because GoogleTest finds them by argument-dependent lookup.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tileset/image.h"

namespace karvell::test {

// One pixel format an image can be held in.
struct FormatCase {
    // The defaults let a row leave off its tail: {"bpp16", 16} is bottom-up, with a Windows
    // header, no masks and no table.
    FormatCase(std::string name_, int bpp_, bool topDown_ = false,
               std::optional<ColourMasks> masks_ = {}, BmpHeader header_ = BmpHeader::Windows,
               int paletteSize_ = 0)
        : name(std::move(name_)), bpp(bpp_), topDown(topDown_), masks(masks_), header(header_),
          paletteSize(paletteSize_) {}
    std::string name;
    int bpp;
    bool topDown = false;
    std::optional<ColourMasks> masks;
    BmpHeader header = BmpHeader::Windows;
    int paletteSize = 0;  // colour table entries (0: none)
};

inline void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

}  // namespace karvell::test

namespace karvell {
// Failures show the format of an image, not its bytes.
inline void PrintTo(const Image& image, std::ostream* os) {
    *os << image.width() << " x " << image.height() << " at " << image.bitsPerPixel()
        << " bpp, " << image.palette.size() << " colours" << (image.topDown ? ", top-down" : "")
        << (image.masks ? ", masks" : "") << (image.header == BmpHeader::Os2 ? ", OS/2" : "");
}
}  // namespace karvell

namespace karvell::test {

// Beside the plain depths this holds the less usual shapes: a table shorter than the depth allows
// (5 of 16 entries) and a table on 24 bpp pixels, whose values are not kept inside it.
inline std::vector<FormatCase> allFormats() {
    return {
        {"bpp1", 1, false, {}, BmpHeader::Windows, 2},
        {"bpp4", 4, false, {}, BmpHeader::Windows, 16},
        {"bpp4_short_table", 4, false, {}, BmpHeader::Windows, 5},
        {"bpp8", 8, false, {}, BmpHeader::Windows, 256},
        {"bpp8_top_down", 8, true, {}, BmpHeader::Windows, 256},
        {"bpp16_555", 16, false, {}, BmpHeader::Windows, 0},
        {"bpp16_565_masks", 16, false, ColourMasks{0xF800, 0x07E0, 0x001F}, BmpHeader::Windows, 0},
        {"bpp24", 24, false, {}, BmpHeader::Windows, 0},
        {"bpp24_top_down", 24, true, {}, BmpHeader::Windows, 0},
        {"bpp24_with_table", 24, false, {}, BmpHeader::Windows, 3},
        {"bpp32", 32, false, {}, BmpHeader::Windows, 0},
        {"bpp32_masks_10bit", 32, false, ColourMasks{0x3FF00000, 0x000FFC00, 0x000003FF},
         BmpHeader::Windows, 0},
        {"bpp32_top_down_masks", 32, true, ColourMasks{0x00FF0000, 0x0000FF00, 0x000000FF},
         BmpHeader::Windows, 0},
        {"os2_bpp1", 1, false, {}, BmpHeader::Os2, 2},
        {"os2_bpp8", 8, false, {}, BmpHeader::Os2, 256},
        {"os2_bpp24", 24, false, {}, BmpHeader::Os2, 0},
    };
}

// An image of the format whose stored values are random but valid (indices
// inside the table), with distinct table colours.
inline Image patternedImage(const FormatCase& f, int width, int height, unsigned seed = 1) {
    Image image(width, height, f.bpp);
    image.topDown = f.topDown;
    image.masks = f.masks;
    image.header = f.header;
    if (f.header == BmpHeader::Windows) {  // an OS/2 header has no resolution
        image.xPelsPerMeter = 2835;
        image.yPelsPerMeter = 2835;
    }
    // Red and blue wrap at 256 (i = 7 gives red 270 - 256 = 14), but green counts down from 255
    // without repeating, which keeps up to 256 entries distinct.
    for (int i = 0; i < f.paletteSize; ++i)
        image.palette.push_back(Rgb{static_cast<std::uint8_t>(i * 37 + 11),
                                    static_cast<std::uint8_t>(255 - i),
                                    static_cast<std::uint8_t>(i * 5)});
    // The standard fixes the output of mt19937 for a given seed. Values are drawn row by row, so
    // another width gives another pattern.
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t v = rng();
            // With 5 entries at 4 bpp the indices are 0 to 4. Depths up to 8 need a paletteSize
            // above 0, as a remainder by zero is undefined. At 32 bpp the value stays whole, since
            // shifting 1u by 32 is undefined too.
            if (f.bpp <= 8) v %= static_cast<std::uint32_t>(f.paletteSize);
            else if (f.bpp < 32) v &= (1u << f.bpp) - 1;
            image.setRaw(x, y, v);
        }
    return image;
}

}  // namespace karvell::test
