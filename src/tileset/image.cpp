/*
 * Keeps pixels as packed rows of bytes and turns them into colours only where one is asked for.
 * raw and setRaw do the addressing and bit work with no bounds check; pixel, setPixel and copyRect
 * test contains first, then let PixelFormat translate between stored values and Rgb. toArgb32
 * translates the whole image for display. A PixelFormat points at the image's palette, so it must
 * not outlive that image.
 */
#include "tileset/image.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

#include "tileset/pixel_format.h"

namespace karvell {

// Both checks come before any memory is taken. A zero width or height passes and gives an image
// with no pixel bytes. Rows are padded to 4 bytes: width 5 at 24 bits is 120 bits, (120 + 31) / 32
// * 4 = 16 bytes.
Image::Image(int width, int height, int bitsPerPixel) {
    if (width < 0 || height < 0)
        throw std::invalid_argument("image size " + std::to_string(width) + " x " +
                                    std::to_string(height) + " is negative");
    if (!isSupportedBitCount(bitsPerPixel))
        throw std::invalid_argument(std::to_string(bitsPerPixel) +
                                    " bits per pixel is not supported");
    width_ = width;
    height_ = height;
    bpp_ = bitsPerPixel;
    stride_ = rowStride(width, bitsPerPixel);
    data_.assign(stride_ * static_cast<std::size_t>(height), 0);
}

std::uint32_t Image::raw(int x, int y) const {
    // Screen row 0 is the last stored row of a bottom-up image: with height 10, y = 0 gives row 9.
    const int row = topDown ? y : height_ - 1 - y;
    const std::uint8_t* p = data_.data() + static_cast<std::size_t>(row) * stride_;
    switch (bpp_) {
        // The leftmost pixel sits in the highest bit: x = 10 is in byte 1, shifted right by 7 - 2
        // = 5.
        case 1: return (p[x >> 3] >> (7 - (x & 7))) & 1u;
        case 4: return (p[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu;
        case 8: return p[x];
        case 16: p += 2 * static_cast<std::size_t>(x); return p[0] | (p[1] << 8);
        case 24:
            p += 3 * static_cast<std::size_t>(x);
            return p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
        // Bytes are stored lowest first. The casts keep the shifts unsigned, as a top byte of 0x80
        // or more shifted by 24 would not fit an int.
        case 32:
            p += 4 * static_cast<std::size_t>(x);
            return p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
                   (static_cast<std::uint32_t>(p[3]) << 24);
        default: return 0;
    }
}

void Image::setRaw(int x, int y, std::uint32_t value) {
    const int row = topDown ? y : height_ - 1 - y;
    std::uint8_t* p = data_.data() + static_cast<std::size_t>(row) * stride_;
    switch (bpp_) {
        case 1: {
            const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (x & 7));
            p[x >> 3] = static_cast<std::uint8_t>((value & 1u) ? (p[x >> 3] | bit)
                                                               : (p[x >> 3] & ~bit));
            break;
        }
        // Two pixels share a byte, so the other half is masked and kept: x = 3 writes the low four
        // bits of byte 1.
        case 4: {
            const int shift = (x & 1) ? 0 : 4;
            p[x >> 1] = static_cast<std::uint8_t>((p[x >> 1] & ~(0xFu << shift)) |
                                                  ((value & 0xFu) << shift));
            break;
        }
        case 8: p[x] = static_cast<std::uint8_t>(value); break;
        case 16:
            p += 2 * static_cast<std::size_t>(x);
            p[0] = static_cast<std::uint8_t>(value);
            p[1] = static_cast<std::uint8_t>(value >> 8);
            break;
        case 24:
            p += 3 * static_cast<std::size_t>(x);
            p[0] = static_cast<std::uint8_t>(value);
            p[1] = static_cast<std::uint8_t>(value >> 8);
            p[2] = static_cast<std::uint8_t>(value >> 16);
            break;
        case 32:
            p += 4 * static_cast<std::size_t>(x);
            p[0] = static_cast<std::uint8_t>(value);
            p[1] = static_cast<std::uint8_t>(value >> 8);
            p[2] = static_cast<std::uint8_t>(value >> 16);
            p[3] = static_cast<std::uint8_t>(value >> 24);
            break;
        default: break;
    }
}

Rgb Image::pixel(int x, int y) const {
    if (!contains(x, y)) return {};
    return PixelFormat(*this).colour(raw(x, y));
}

void Image::setPixel(int x, int y, Rgb colour) {
    if (!contains(x, y)) return;
    const PixelFormat format(*this);
    // The old stored value goes in as well, so that pack can keep the bits outside the colour
    // masks.
    setRaw(x, y, format.pack(colour, raw(x, y)));
}

void copyRect(Image& dst, Rect dstRect, const Image& src, Rect srcRect) {
    const int w = std::min(dstRect.width(), srcRect.width());
    const int h = std::min(dstRect.height(), srcRect.height());
    if (w <= 0 || h <= 0 || dst.empty() || src.empty()) return;

    // Copying an image onto itself reads from a snapshot so overlapping
    // rectangles behave like a copy through a scratch image.
    Image snapshot;
    const Image* from = &src;
    if (&dst == &src) {
        snapshot = src;
        from = &snapshot;
    }

    const bool sameFormat = PixelFormat(dst).sameColoursAs(PixelFormat(*from));
    const PixelFormat dstFormat(dst);
    const PixelFormat srcFormat(*from);
    for (int j = 0; j < h; ++j) {
        const int sy = srcRect.top + j, dy = dstRect.top + j;
        for (int i = 0; i < w; ++i) {
            const int sx = srcRect.left + i, dx = dstRect.left + i;
            // Clipping is done pixel by pixel, so cutting off a left or top edge does not shift
            // the rest against the source.
            if (!dst.contains(dx, dy) || !from->contains(sx, sy)) continue;
            const std::uint32_t value = from->raw(sx, sy);
            if (sameFormat)
                dst.setRaw(dx, dy, value);
            else
                dst.setRaw(dx, dy, dstFormat.pack(srcFormat.colour(value), dst.raw(dx, dy)));
        }
    }
}

std::vector<std::uint32_t> toArgb32(const Image& image) {
    std::vector<std::uint32_t> out;
    if (image.empty()) return out;
    out.resize(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
    const PixelFormat format(image);
    auto argb = [](Rgb c) {
        return 0xFF000000u | (static_cast<std::uint32_t>(c.r) << 16) |
               (static_cast<std::uint32_t>(c.g) << 8) | c.b;
    };
    // At most 256 stored values exist in these formats, so each colour is worked out once; indices
    // past the palette become opaque black.
    std::uint32_t lut[256] = {};
    const bool indexed = image.bitsPerPixel() <= 8;
    if (indexed)
        for (std::uint32_t i = 0; i < 256; ++i) lut[i] = argb(format.colour(i));
    std::size_t k = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t value = image.raw(x, y);
            out[k++] = indexed ? lut[value & 0xFF] : argb(format.colour(value));
        }
    return out;
}

}  // namespace karvell
