#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "level/orientation.h"

namespace karvell {

// The tiles of one region: a set of cells of the 1024 x 1024 map.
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

    const std::uint64_t* row(int y) const { return bits_.data() + static_cast<std::size_t>(y) * kWordsPerRow; }
    std::uint64_t* row(int y) { return bits_.data() + static_cast<std::size_t>(y) * kWordsPerRow; }
    friend bool operator==(const RegionTiles&, const RegionTiles&) = default;

private:
    std::vector<std::uint64_t> bits_;  // row after row, bit x % 64 of word x / 64
};

// The run-length coding of a region's rTIL chunk. Accepts every valid coding;
// nullopt when the bytes are not one (a damaged region).
std::optional<RegionTiles> decodeRegionTiles(const std::uint8_t* data, std::size_t size);
// The one coding the map editors write: empty rows grouped, identical
// non-empty rows repeated, the short form for counts up to 32.
std::vector<std::uint8_t> encodeRegionTiles(const RegionTiles& tiles);

// Every tile moved by the map transforms (no object extent).
RegionTiles moveRegionTiles(const RegionTiles& tiles, OrientationFlags flags);

}  // namespace karvell
