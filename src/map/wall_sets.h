#pragma once

#include <array>
#include <cstdint>

#include "level/metadata.h"
#include "level/swap_table.h"
#include "map/map_grid.h"

namespace karvell {

inline constexpr int kWallSetCount = 8;
inline constexpr int kWallSlotCount = 16;

// The sides of a cell, as they add up to a slot: a cell whose right and
// down neighbours are walls of the set takes slot 1 + 8 = 9.
enum WallSide : int { kWallRight = 1, kWallUp = 2, kWallLeft = 4, kWallDown = 8 };

// A set's 16 codes as Save writes them, slot by slot; 0 is an unused slot.
using WallCodes = std::array<std::uint8_t, kWallSlotCount>;

// One wall-tile set as the map document holds it. Each slot is a cell in the
// map's sense: one read from the level holds its source code, which the table
// translates where the slot is shown or saved, as it does a loaded map cell;
// one the user set holds the code Save writes as it is.
struct WallSet {
    std::array<MapGrid::Cell, kWallSlotCount> entries{};  // slot by slot

    bool empty() const;
    std::uint8_t savedCode(int slot, const SwapTable& table) const {
        const MapGrid::Cell& c = entries[static_cast<std::size_t>(slot)];
        return c.painted || c.code == 0 ? c.code : table[c.code];
    }
    WallCodes savedCodes(const SwapTable& table) const;
    friend bool operator==(const WallSet&, const WallSet&) = default;
};

// Up to eight sets, numbered from 1 for the user; an empty one is not saved.
using WallSets = std::array<WallSet, kWallSetCount>;

// The set editor's grid as map makers know it: the slot at each place, row by row.
inline constexpr int kWallLayout[4][4] = {{9, 13, 12, 8}, {11, 15, 14, 10}, {3, 7, 6, 2}, {1, 5, 4, 0}};

// What a slot's tile is for: "single", "top-left corner", "centre".
const char* wallSlotName(int slot);

// The sets a level's metadata holds: its DCWT chunks of 16 bytes, in order,
// the first eight, each slot a loaded code; chunks of another size are
// passed over, as the game's editors pass them over.
WallSets readWallSets(const LevelMetadata& metadata);

// The metadata as Save writes it: its codes translated through the table
// and, when `sets` differ from the sets it holds, its DCWT chunks replaced by
// one chunk per set with a tile, in order, each holding the codes Save writes.
// The new chunks stand where the first old one stood (or after the
// attributes, regions, id and bookmarks when there was none).
LevelMetadata savedMetadata(const LevelMetadata& metadata, const WallSets& sets, const SwapTable& table);
// The second half of that: into `out`, the metadata already translated,
// the sets' chunks when they differ from those `metadata` holds.
void putWallSets(LevelMetadata& out, const LevelMetadata& metadata, const WallSets& sets, const SwapTable& table);

}  // namespace karvell
