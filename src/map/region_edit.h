#pragma once

#include <cstdint>
#include <vector>

#include "level/region_tiles.h"
#include "map/map_tools.h"

namespace karvell {

// The cells a region edit turns over (on to off, or off to on), over a box of
// rows and 64-cell words: the same flip done again undoes the edit, and it
// costs the box, not the map.
struct TileFlip {
    int top = 0, bottom = 0, left = 0, right = 0;  // rows; words of each row
    std::vector<std::uint64_t> bits;               // row after row, bit x % 64 of word x / 64

    std::uint64_t word(int y, int w) const {
        return bits[static_cast<std::size_t>(y - top) * (right - left) + (w - left)];
    }
    std::uint64_t count() const;
    // The smallest rectangle of cells that holds every cell turned over; empty when none.
    Rect cells() const;
};

// The cells of the rectangle, clipped to the map, that the region lacks
// (add) or holds (remove).
TileFlip rectangleFlip(const RegionTiles& tiles, Rect cells, bool add);
// The same for the cells of a bucket fill's area.
TileFlip areaFlip(const RegionTiles& tiles, const FillArea& area, bool add);
// Turns the flip's cells over.
void applyFlip(RegionTiles& tiles, const TileFlip& flip);

}  // namespace karvell
