#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "flight/play_map.h"

namespace karvell {

// Where a ship's square can be on a map, and which places join up. Centres
// are taken 8 pixels apart (kSide x kSide of them): a ship moves between two
// such places that both fit without meeting a wall, and the middle of every
// gap between cells is one of them, so two places are joined here exactly
// when a ship of that radius can fly from one to the other.
class ShipSpace {
public:
    static constexpr int kStep = 8;  // pixels between places
    static constexpr int kSide = PlayMap::kSize * PlayMap::kCell / kStep;

    // Doors count as open: they open from time to time.
    ShipSpace(const PlayMap& map, int radius);

    int radius() const { return radius_; }
    // Column after column, as the map's cells are.
    static std::size_t index(int px, int py) { return static_cast<std::size_t>(px) * kSide + static_cast<std::size_t>(py); }
    // Whether the ship fits with its centre at pixel (8 px, 8 py).
    bool fits(int px, int py) const { return inside(px, py) && component_[index(px, py)] != 0; }
    static bool inside(int px, int py) { return px >= 0 && py >= 0 && px < kSide && py < kSide; }
    // The part of the space a place belongs to: 1 and up, 0 where the ship does not fit.
    std::uint32_t component(int px, int py) const { return inside(px, py) ? component_[index(px, py)] : 0; }
    std::size_t components() const { return sizes_.size() - 1; }
    // Places in a part.
    std::uint32_t size(std::uint32_t component) const { return sizes_[component]; }
    // The places of a part, one after another.
    const std::uint32_t* places(std::uint32_t component) const { return order_.data() + starts_[component]; }

    // The cells a ship at that place covers, both ends in.
    struct Cells {
        int left, top, right, bottom;
    };
    Cells covers(int px, int py) const;
    // The places on an axis whose square covers cell `cell` of it: first to last.
    std::pair<int, int> placesOver(int cell) const {
        return {coverFirst_[static_cast<std::size_t>(cell)], coverLast_[static_cast<std::size_t>(cell)]};
    }
    // The nearest place to pixel (x, y) where the ship fits, by distance; {-1, -1} when none.
    std::pair<int, int> nearestFit(int x, int y) const;

private:
    int radius_;
    // For each place on an axis, the first and last cell the square covers.
    std::vector<int> first_, last_;
    std::vector<int> coverFirst_, coverLast_;  // the reverse: for each cell, its places
    std::vector<std::uint32_t> component_;
    std::vector<std::uint32_t> sizes_;
    std::vector<std::uint32_t> starts_;
    std::vector<std::uint32_t> order_;
};

}  // namespace karvell
