#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tileset/image.h"

namespace karvell {

inline bool isSupportedBitCount(int bpp) {
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

inline std::size_t rowStride(int width, int bpp) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bpp) + 31) / 32 * 4;
}

// The masks a 16- or 32-bit image uses when its file gave none: 5-5-5 and 8-8-8.
inline ColourMasks defaultMasks(int bpp) {
    if (bpp == 16) return {0x7C00u, 0x03E0u, 0x001Fu};
    return {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
}

// One colour channel of a packed pixel. Channels of up to 8 bits widen by bit
// replication and narrow by keeping the top bits, so a stored value survives
// the trip to 8-bit colour and back.
class Channel {
public:
    Channel() = default;
    explicit Channel(std::uint32_t mask)
        : mask_(mask),
          shift_(mask ? std::countr_zero(mask) : 0),
          bits_(mask ? std::bit_width(mask >> shift_) : 0) {}

    std::uint8_t toByte(std::uint32_t value) const {
        if (bits_ == 0) return 0;
        const std::uint32_t v = (value & mask_) >> shift_;
        if (bits_ >= 8) return static_cast<std::uint8_t>(v >> (bits_ - 8));
        return static_cast<std::uint8_t>(replicate(v, bits_, 8));
    }
    std::uint32_t fromByte(std::uint8_t c) const {
        if (bits_ == 0) return 0;
        const std::uint32_t v = bits_ <= 8 ? (c >> (8 - bits_)) : replicate(c, 8, bits_);
        return (v << shift_) & mask_;
    }
    std::uint32_t mask() const { return mask_; }

private:
    // Repeats an n-bit value until `to` bits are filled, keeping the top ones.
    static std::uint32_t replicate(std::uint32_t v, int n, int to) {
        std::uint64_t acc = 0;
        int filled = 0;
        while (filled < to) {
            acc = (acc << n) | v;
            filled += n;
        }
        return static_cast<std::uint32_t>(acc >> (filled - to));
    }

    std::uint32_t mask_ = 0;
    int shift_ = 0;
    int bits_ = 0;
};

// How the stored values of one image map to colours and back.
class PixelFormat {
public:
    explicit PixelFormat(const Image& image)
        : bpp_(image.bitsPerPixel()), palette_(&image.palette) {
        if (bpp_ == 16 || bpp_ == 32 || bpp_ == 24) {
            const ColourMasks m =
                (bpp_ != 24 && image.masks) ? *image.masks : defaultMasks(bpp_ == 16 ? 16 : 32);
            masks_ = m;
            red_ = Channel(m.red);
            green_ = Channel(m.green);
            blue_ = Channel(m.blue);
        }
    }

    bool indexed() const { return bpp_ <= 8; }

    // An index past the colour table reads as black, as a display would
    // show an undefined entry; such files exist and must still load.
    Rgb colour(std::uint32_t value) const {
        if (indexed()) return value < palette_->size() ? (*palette_)[value] : Rgb{};
        return {red_.toByte(value), green_.toByte(value), blue_.toByte(value)};
    }

    // The stored value for a colour; bits of `old` outside the colour masks
    // (such as the spare byte of a 32-bit pixel) are kept.
    std::uint32_t pack(Rgb c, std::uint32_t old) const {
        if (indexed()) return nearestEntry(c);
        const std::uint32_t used = red_.mask() | green_.mask() | blue_.mask();
        return (old & ~used) | red_.fromByte(c.r) | green_.fromByte(c.g) | blue_.fromByte(c.b);
    }

    // Equal formats map every stored value to the same colour, so values may
    // move between them unchanged.
    bool sameColoursAs(const PixelFormat& other) const {
        if (bpp_ != other.bpp_) return false;
        if (indexed()) return *palette_ == *other.palette_;
        return masks_ == other.masks_;
    }

private:
    std::uint32_t nearestEntry(Rgb c) const {
        const auto& table = *palette_;
        std::uint32_t best = 0;
        long bestDistance = -1;
        for (std::size_t i = 0; i < table.size() && i < (1u << bpp_); ++i) {
            const long dr = long{table[i].r} - c.r, dg = long{table[i].g} - c.g,
                       db = long{table[i].b} - c.b;
            const long d = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || d < bestDistance) {
                best = static_cast<std::uint32_t>(i);
                bestDistance = d;
                if (d == 0) break;
            }
        }
        return best;
    }

    int bpp_;
    const std::vector<Rgb>* palette_;
    ColourMasks masks_;
    Channel red_, green_, blue_;
};

}  // namespace karvell
