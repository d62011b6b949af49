#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "level/orientation.h"

namespace karvell {

// The tiles of one region: a set of cells of the 1024 x 1024 map. It keeps
// the band of rows that may hold tiles, so clearing, counting, moving and
// coding a region cost its band, not the whole map: one object can be decoded
// into again and again.
class RegionTiles {
public:
    static constexpr int kSize = 1024;
    static constexpr int kWordsPerRow = kSize / 64;

    RegionTiles() : bits_(static_cast<std::size_t>(kSize) * kWordsPerRow, 0) {}

    bool test(int x, int y) const { return (row(y)[x >> 6] >> (x & 63) & 1) != 0; }
    void set(int x, int y) { row(y)[x >> 6] |= std::uint64_t{1} << (x & 63); }
    // Cells x to x + count - 1 of row y.
    void setRun(int x, int y, int count);
    std::uint64_t count() const;
    bool empty() const;
    // Every cell emptied, at the cost of the band only.
    void clear();
    // Rows top() to bottom() - 1 may hold tiles; none outside them do.
    int top() const { return top_; }
    int bottom() const { return bottom_; }

    const std::uint64_t* row(int y) const { return bits_.data() + static_cast<std::size_t>(y) * kWordsPerRow; }
    // A row to write into: it joins the band.
    std::uint64_t* row(int y) {
        if (top_ >= bottom_) {
            top_ = y;
            bottom_ = y + 1;
        } else if (y < top_) {
            top_ = y;
        } else if (y >= bottom_) {
            bottom_ = y + 1;
        }
        return bits_.data() + static_cast<std::size_t>(y) * kWordsPerRow;
    }
    friend bool operator==(const RegionTiles& a, const RegionTiles& b) { return a.bits_ == b.bits_; }

private:
    std::vector<std::uint64_t> bits_;  // row after row, bit x % 64 of word x / 64
    int top_ = 0, bottom_ = 0;
};

// What a coding holds, found without a bitmap in one pass over its bytes.
struct RegionTilesScan {
    std::uint64_t tiles = 0;
    int top = 0, bottom = 0;  // the rows that hold tiles: top to bottom - 1
    // Rows a decode would write: the cost of decoding, moving and coding it again.
    int rows() const { return bottom - top; }
};

// The run-length coding of a region's rTIL chunk. Accepts every valid coding;
// nullopt when the bytes are not one (a damaged region).
std::optional<RegionTiles> decodeRegionTiles(const std::uint8_t* data, std::size_t size);
// The same into `tiles`, which is cleared first; false when damaged.
bool decodeRegionTilesInto(const std::uint8_t* data, std::size_t size, RegionTiles& tiles);
// Checks and counts a coding in time proportional to its size; nullopt when damaged.
std::optional<RegionTilesScan> scanRegionTiles(const std::uint8_t* data, std::size_t size);
// The one coding the map editors write: empty rows grouped, identical
// non-empty rows repeated, the short form for counts up to 32.
std::vector<std::uint8_t> encodeRegionTiles(const RegionTiles& tiles);

// Every tile moved by the map transforms (no object extent).
RegionTiles moveRegionTiles(const RegionTiles& tiles, OrientationFlags flags);
// The same into `moved`, which is cleared first (it must not be `tiles`).
void moveRegionTilesInto(const RegionTiles& tiles, OrientationFlags flags, RegionTiles& moved);

}  // namespace karvell
