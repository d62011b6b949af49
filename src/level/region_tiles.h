#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "level/orientation.h"

namespace karvell {

// The tiles of one region: a set of cells of the 1024 x 1024 map. It keeps
// the box of rows and of 64-cell words that may hold tiles, so clearing,
// counting, moving and coding a region cost its box, not the whole map: one
// object can be decoded into again and again, and a small region costs little.
class RegionTiles {
public:
    static constexpr int kSize = 1024;
    static constexpr int kWordsPerRow = kSize / 64;

    RegionTiles() : bits_(static_cast<std::size_t>(kSize) * kWordsPerRow, 0) {}

    bool test(int x, int y) const { return (row(y)[x >> 6] >> (x & 63) & 1) != 0; }
    void set(int x, int y) { orWord(y, x >> 6, std::uint64_t{1} << (x & 63)); }
    // Cells x to x + count - 1 of row y.
    void setRun(int x, int y, int count);
    // Word w of row y gains the cells of `bits`.
    void orWord(int y, int w, std::uint64_t bits) {
        join(y, y + 1, w, w + 1);
        word(y, w) |= bits;
    }
    // Word w of row y has the cells of `bits` turned over: on to off, off to on.
    void flipWord(int y, int w, std::uint64_t bits) {
        join(y, y + 1, w, w + 1);
        word(y, w) ^= bits;
    }
    // Rows y to y + count - 1 made copies of row `from`.
    void repeatRow(int from, int y, int count);
    std::uint64_t count() const;
    bool empty() const;
    // Every cell emptied, at the cost of the box only.
    void clear();
    // Rows top() to bottom() - 1 may hold tiles; none outside them do.
    int top() const { return top_; }
    int bottom() const { return bottom_; }
    // Likewise words left() to right() - 1 of each row.
    int left() const { return left_; }
    int right() const { return right_; }

    const std::uint64_t* row(int y) const { return bits_.data() + static_cast<std::size_t>(y) * kWordsPerRow; }
    // Compared within their boxes: outside them both are empty.
    friend bool operator==(const RegionTiles& a, const RegionTiles& b);

private:
    std::uint64_t& word(int y, int w) { return bits_[static_cast<std::size_t>(y) * kWordsPerRow + w]; }
    void join(int top, int bottom, int left, int right) {
        if (top_ >= bottom_) {
            top_ = top, bottom_ = bottom, left_ = left, right_ = right;
            return;
        }
        if (top < top_) top_ = top;
        if (bottom > bottom_) bottom_ = bottom;
        if (left < left_) left_ = left;
        if (right > right_) right_ = right;
    }

    std::vector<std::uint64_t> bits_;  // row after row, bit x % 64 of word x / 64
    int top_ = 0, bottom_ = 0, left_ = 0, right_ = 0;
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
// The same, appended to `out`.
void encodeRegionTiles(const RegionTiles& tiles, std::vector<std::uint8_t>& out);

// Every tile moved by the map transforms (no object extent).
RegionTiles moveRegionTiles(const RegionTiles& tiles, OrientationFlags flags);
// The same into `moved`, which is cleared first (it must not be `tiles`).
void moveRegionTilesInto(const RegionTiles& tiles, OrientationFlags flags, RegionTiles& moved);

}  // namespace karvell
