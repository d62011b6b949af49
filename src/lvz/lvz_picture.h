#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "level/orientation.h"

namespace karvell {

// What an embedded picture's bytes are, by their first bytes: .bm2 files are BMP.
enum class PictureFormat { Bmp, Png, Gif, Jpeg, Other };
PictureFormat pictureFormat(std::span<const std::uint8_t> bytes);
// "BMP", "PNG", "GIF", "JPEG", "no picture format Karvell knows".
std::string pictureFormatName(PictureFormat format);

// An embedded picture as the game shows it: BMP (and .bm2) through our own
// reader, PNG, GIF (its first frame) and JPEG through stb_image.
struct LvzPicture {
    int width = 0, height = 0;  // when known, also for a picture that would not decode
    // 0xAARRGGBB, top row first; empty when it could not be decoded.
    std::vector<std::uint32_t> argb;
    std::string error;  // why not: "it is empty", "the PNG is damaged (bad zlib header)"
    PictureFormat format = PictureFormat::Other;
    bool decoded() const { return !argb.empty(); }
    bool sizeKnown() const { return width > 0 && height > 0; }
};
LvzPicture decodePicture(std::span<const std::uint8_t> bytes);
// Its size from its headers alone (0 x 0 when they do not tell), without decoding it.
struct PictureSize {
    int width = 0, height = 0;
};
PictureSize pictureSize(std::span<const std::uint8_t> bytes);

// The game draws neither black pixels nor see-through ones.
inline bool shownPixel(std::uint32_t argb) { return (argb >> 24) >= 0x80 && (argb & 0xFFFFFFu) != 0; }

// One frame of a picture shown as `across` x `down` frames: frame k is at
// column k mod across, row k div across, each (width / across) x (height / down) pixels.
struct FrameGrid {
    int across = 1, down = 1;
};

// Where a pixel (u, v) of a frame of w x h pixels goes when the map turns by
// `flags` (in the Map menu's order), and the frame's size after it.
struct FrameTurn {
    int width, height;  // of the turned frame
    bool exchange = false, reverseU = false, reverseV = false;
};
FrameTurn frameTurn(int width, int height, OrientationFlags flags);

// A picture turned with the map: each frame turned in its own place of the
// grid, so an animation keeps its frames in their order. BMP stays BMP in its
// own pixel format, PNG stays PNG (through stb_image_write); any other format
// becomes PNG (`png`).
struct TurnedPicture {
    std::vector<std::uint8_t> bytes;
    bool png = false;   // written as PNG
    std::string error;  // why it could not be turned
};
TurnedPicture turnPicture(std::span<const std::uint8_t> bytes, FrameGrid grid, OrientationFlags flags);

// RGBA, grey or grey-alpha pixels (channels 1-4) as a PNG file's bytes.
std::vector<std::uint8_t> encodePng(const std::uint8_t* pixels, int width, int height, int channels);

}  // namespace karvell
