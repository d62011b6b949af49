#pragma once

#include <cstdint>
#include <vector>

#include "level/swap_table.h"
#include "map/map_grid.h"

namespace karvell {

// The map as the game plays it: what each cell does to a ship, from the codes
// Save writes (a loaded cell through the table), with each large object
// spread over all of its cells (217 over 2 x 2, 219 over 6 x 6, 220 over
// 5 x 5, right and down from its record's cell).
class PlayMap {
public:
    static constexpr int kSize = MapGrid::kMapSize;
    static constexpr int kCell = 16;  // pixels a side

    // What a cell does, one bit each.
    static constexpr std::uint8_t kSolid = 1;     // walls, asteroids, stations and the other solid codes
    static constexpr std::uint8_t kDoor = 2;      // a door (162-169): solid while closed
    static constexpr std::uint8_t kWormhole = 4;  // a wormhole's cell: a ship whose centre reaches it is sent away
    static constexpr std::uint8_t kSafeZone = 8;
    static constexpr std::uint8_t kFlag = 16;
    static constexpr std::uint8_t kGoal = 32;

    struct Cell {
        int x = 0, y = 0;
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    // Open everywhere.
    PlayMap() : cells_(std::size_t{kSize} * kSize, 0) {}
    PlayMap(const MapGrid& grid, const SwapTable& table);

    // Outside the map every cell is solid.
    static bool inMap(int x, int y) { return x >= 0 && y >= 0 && x < kSize && y < kSize; }
    std::uint8_t at(int x, int y) const { return inMap(x, y) ? cells_[index(x, y)] : kSolid; }
    bool blocks(int x, int y, bool doorsOpen) const {
        const std::uint8_t cell = at(x, y);
        return (cell & kSolid) != 0 || ((cell & kDoor) != 0 && !doorsOpen);
    }
    // Whether a cell of columns left-right and rows top-bottom (both ends in) blocks.
    bool blocksAny(int left, int top, int right, int bottom, bool doorsOpen) const;
    // The record cells of the wormholes, row by row.
    const std::vector<Cell>& wormholes() const { return wormholes_; }
    // The codes' own meaning, for cells and objects alike.
    static std::uint8_t codeFlags(std::uint8_t code);

    // One column's cells, y from 0 to 1023 (kept column by column, as the grid is).
    const std::uint8_t* column(int x) const { return cells_.data() + static_cast<std::size_t>(x) * kSize; }
    // A cell set as a test or an editor wants it.
    void set(int x, int y, std::uint8_t flags) { cells_[index(x, y)] = flags; }

private:
    static std::size_t index(int x, int y) { return static_cast<std::size_t>(x) * kSize + static_cast<std::size_t>(y); }

    std::vector<std::uint8_t> cells_;  // column after column
    std::vector<Cell> wormholes_;
};

}  // namespace karvell
