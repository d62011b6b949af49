#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace karvell {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct ColourMasks {
    std::uint32_t red = 0, green = 0, blue = 0;
    friend bool operator==(const ColourMasks&, const ColourMasks&) = default;
};

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

enum class BmpHeader : std::uint8_t { Windows, Os2 };

// A raster image in the pixel format it was loaded in: 1, 4, 8, 16, 24 or 32
// bits per pixel, with its colour table, masks and row order. Nothing ever
// converts it; pixels change in place.
class Image {
public:
    Image() = default;
    // A blank image (all stored values 0) of the given format.
    Image(int width, int height, int bitsPerPixel);

    int width() const { return width_; }
    int height() const { return height_; }
    int bitsPerPixel() const { return bpp_; }
    bool empty() const { return width_ == 0 || height_ == 0; }

    // Rows stored as in the file: bottom-up unless topDown.
    bool topDown = false;
    BmpHeader header = BmpHeader::Windows;
    std::vector<Rgb> palette;                 // at most 256 entries
    std::optional<ColourMasks> masks;         // present: written with compression 3
    std::int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
    std::uint32_t clrImportant = 0;

    // Stored value of a pixel (palette index, or the packed 16/24/32-bit value).
    // x, y in screen order (y = 0 is the top row). No bounds check.
    std::uint32_t raw(int x, int y) const;
    void setRaw(int x, int y, std::uint32_t value);

    // Read pixel: its colour. Out-of-image reads give black.
    Rgb pixel(int x, int y) const;
    // Write pixel: nearest palette entry (an exact one whenever present), or the
    // colour packed into the format. Out-of-image writes are dropped.
    void setPixel(int x, int y, Rgb colour);

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // Bytes per stored row, padded to a multiple of 4.
    std::size_t stride() const { return stride_; }
    std::vector<std::uint8_t>& bytes() { return data_; }
    const std::vector<std::uint8_t>& bytes() const { return data_; }

    friend bool operator==(const Image&, const Image&) = default;

private:
    int width_ = 0, height_ = 0, bpp_ = 0;
    std::size_t stride_ = 0;
    std::vector<std::uint8_t> data_;
};

// Copy rectangle: each destination pixel takes the colour of the source pixel
// at the same offset. Destination pixels outside dst are not written; source
// pixels outside src are skipped. When both images share a format the stored
// values move unchanged, so nothing is lost in any format.
void copyRect(Image& dst, Rect dstRect, const Image& src, Rect srcRect);

// The whole image as 0xFFRRGGBB words, top row first: what a screen shows.
std::vector<std::uint32_t> toArgb32(const Image& image);

}  // namespace karvell
