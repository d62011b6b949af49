#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "level/code_usage.h"
#include "level/swap_table.h"

namespace karvell {

// What a tile code does in the game. A table that sends a code to another
// kind changes the zone's play (a flag becomes a wall), not only its looks.
enum class TileKind : std::uint8_t {
    Empty,           // 0: no tile
    Wall,            // 1-161
    VerticalDoor,    // 162-165
    HorizontalDoor,  // 166-169
    Flag,            // 170
    SafeZone,        // 171
    Goal,            // 172
    FlyOver,         // 173-175
    FlyUnder,        // 176-190
    NoPicture,       // 191-215, 221-255: the game draws or hides them itself
    SmallAsteroid,   // 216, 218
    BigAsteroid,     // 217, 2 x 2 cells
    SpaceStation,    // 219, 6 x 6 cells
    Wormhole,        // 220, 5 x 5 cells
};

inline constexpr int kTileKindCount = static_cast<int>(TileKind::Wormhole) + 1;

TileKind tileKind(std::uint8_t code);

// "flag", "fly-under tile", "wall tile".
const char* kindName(TileKind kind);
// "flags", "fly-under tiles", "wall tiles".
const char* kindPlural(TileKind kind);
inline const char* kindName(std::uint8_t code) { return kindName(tileKind(code)); }

// "1 flag", "12 safe-zone tiles".
std::string kindCount(TileKind kind, std::uint64_t n);

// How many records of each kind, from the counts of each code.
std::array<std::uint64_t, kTileKindCount> countKinds(const CodeCounts& codes);

// One used code that a table sends to a code of another kind, or to 0.
struct KindChange {
    std::uint8_t source = 0;
    std::uint8_t target = 0;  // 0: the tiles are dropped
    std::uint64_t tiles = 0;
};

// Whether a table entry changes what a used tile does: a code other than 0
// sent to 0 or to a code of another kind (the table window marks such rows).
bool changesKind(std::uint8_t source, std::uint8_t target);

// What one entry does to its code's tiles in the game, said where the entry
// is made: "safe-zone tiles become wall tiles"; empty when the kind stays or
// the target is 0.
std::string kindChangeNote(std::uint8_t source, std::uint8_t target);

// Whether some code goes to another kind or to 0 through the table; when not,
// a swap need not count its codes for the warning.
bool changesKinds(const SwapTable& table);

// Every code with tiles in `used` that the table sends to another kind or to
// 0, in code order. Code 0 itself never counts: it holds no tile.
std::vector<KindChange> kindChanges(const CodeCounts& used, const SwapTable& table);

// The changes summed by kinds, in one sentence: "12 flags become wall tiles;
// 40 safe-zone tiles are dropped"; empty when there are none.
std::string kindChangeSentence(const std::vector<KindChange>& changes);

// One line a code, for a list behind the sentence: "170 → 12: 12 flags
// become wall tiles", "171 → 0: 40 safe-zone tiles are dropped".
std::vector<std::string> kindChangeList(const std::vector<KindChange>& changes);

}  // namespace karvell
