/*
 * Turns a level's grid of tile codes into one byte of flags per cell. A lookup table built at
 * compile time gives each code its flags. The constructor runs the grid through it in two passes,
 * first the cells one by one, then the large objects over their squares. blocksAny reads the
 * finished cells a column at a time.
 */
#include "flight/play_map.h"

#include <algorithm>
#include <array>

#include "level/orientation.h"

namespace karvell {

namespace {

// Codes no branch takes keep 0 and so block nothing: 0, 173-191, 241 and 253-255.
constexpr std::array<std::uint8_t, 256> makeFlags() {
    std::array<std::uint8_t, 256> flags{};
    for (int code = 1; code < 256; ++code) {
        std::uint8_t f = 0;
        if (code <= 161) f = PlayMap::kSolid;
        else if (code <= 169) f = PlayMap::kDoor;
        else if (code == 170) f = PlayMap::kFlag;
        else if (code == 171) f = PlayMap::kSafeZone;
        else if (code == 172) f = PlayMap::kGoal;
        // 173-175 fly over, 176-190 fly under, 191: ships pass.
        else if (code >= 192 && code <= 240) f = code == 220 ? PlayMap::kWormhole : PlayMap::kSolid;
        else if (code >= 242 && code <= 252) f = PlayMap::kSolid;
        flags[static_cast<std::size_t>(code)] = f;
    }
    return flags;
}

constexpr std::array<std::uint8_t, 256> kFlags = makeFlags();

}  // namespace

std::uint8_t PlayMap::codeFlags(std::uint8_t code) { return kFlags[code]; }

PlayMap::PlayMap(const MapGrid& grid, const SwapTable& table) : PlayMap() {
    // Flags and size are worked out once per code, so the cell loop need not go through the table
    // again.
    std::array<std::uint8_t, 256> flags{};
    std::array<bool, 256> large{};
    for (int code = 0; code < 256; ++code) {
        const std::uint8_t saved = table[static_cast<std::uint8_t>(code)];
        flags[static_cast<std::size_t>(code)] = kFlags[saved];
        large[static_cast<std::size_t>(code)] = ObjectExtent(saved) > 0;
    }
    // The grid keeps columns; a loaded cell is saved through the table, a painted one as it is.
    const std::uint8_t* codes = grid.data();
    const std::uint8_t* painted = grid.paintedData();
    std::vector<Cell> objects;
    for (int x = 0; x < kSize; ++x) {
        const std::size_t column = static_cast<std::size_t>(x) * MapGrid::kStride;
        for (int y = 0; y < kSize; ++y) {
            const std::uint8_t code = codes[column + static_cast<std::size_t>(y)];
            if (code == 0) continue;
            const bool asIs = painted[column + static_cast<std::size_t>(y)] != 0;
            cells_[index(x, y)] = asIs ? kFlags[code] : flags[code];
            // Objects wait for the second pass: spread now, their flags would be overwritten by
            // the assignment above wherever a covered cell has a code of its own.
            if (asIs ? ObjectExtent(code) > 0 : large[code]) objects.push_back({x, y});
        }
    }
    for (const Cell& object : objects) {
        const std::uint8_t code = grid.savedCode(object.x, object.y, table);
        const int side = ObjectExtent(code) + 1;
        const std::uint8_t spread = kFlags[code];
        if (code == 220) wormholes_.push_back(object);
        // The square is cut at the map's edge: a side of 6 from x = 1022 fills columns 1022 and
        // 1023 only. OR-ing keeps the flags a covered cell already has.
        for (int y = object.y; y < std::min(object.y + side, kSize); ++y)
            for (int x = object.x; x < std::min(object.x + side, kSize); ++x) cells_[index(x, y)] |= spread;
    }
    // The scan went column by column, so the row order has to be made here.
    std::sort(wormholes_.begin(), wormholes_.end(),
              [](const Cell& a, const Cell& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
}

bool PlayMap::blocksAny(int left, int top, int right, int bottom, bool doorsOpen) const {
    // This also keeps the reads below inside the cell array.
    if (left < 0 || top < 0 || right >= kSize || bottom >= kSize) return true;
    const std::uint8_t mask = doorsOpen ? kSolid : static_cast<std::uint8_t>(kSolid | kDoor);
    for (int x = left; x <= right; ++x) {
        const std::uint8_t* cells = column(x);
        for (int y = top; y <= bottom; ++y)
            if ((cells[y] & mask) != 0) return true;
    }
    return false;
}

}  // namespace karvell
