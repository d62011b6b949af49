/*
 * Makes small BMP and PNG files in memory from a colour function, so that a test can ask for the
 * same colour again and tell where each pixel went.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "lvz/lvz_picture.h"
#include "tileset/bmp.h"
#include "tileset/image.h"

namespace karvell::test {

// A picture whose every pixel differs from its neighbours, none black: each
// pixel's place can be told from its colour.
inline std::uint32_t telltale(int x, int y) {
    // Packed as alpha, red, green, blue from the top: (1, 2) gives 0xFF2B1E09. Red fits its byte
    // up to x = 71 and green up to y = 47; larger pictures would carry into the next channel and
    // repeat colours. Blue is at least 7.
    return 0xFF000000u | std::uint32_t(40 + x * 3) << 16 | std::uint32_t(20 + y * 5) << 8 | std::uint32_t(7 + (x * y) % 200);
}

inline std::vector<std::uint8_t> bmpPicture(int width, int height,
                                            const std::function<std::uint32_t(int, int)>& colour = telltale) {
    Image image(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, y);
            // A 24-bit picture has no alpha, so the top byte is dropped; colours compared later
            // should be opaque.
            image.setPixel(x, y, {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
        }
    return encodeBmp(image);
}

inline std::vector<std::uint8_t> pngPicture(int width, int height,
                                            const std::function<std::uint32_t(int, int)>& colour = telltale) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, y);
            // The encoder takes four bytes a pixel as red, green, blue, alpha, so alpha moves from
            // the top byte to the end.
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                     static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 24)});
        }
    return encodePng(rgba.data(), width, height, 4);
}

}  // namespace karvell::test
