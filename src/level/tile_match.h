#pragma once

#include <array>
#include <cstdint>

#include "level/swap_table.h"
#include "tileset/image.h"

namespace karvell {

// What matching did with one source code.
enum class TileMatch : std::uint8_t {
    Untouched,  // 0 and 191-255: never matched
    Exact,      // a target tile with the same colour in every pixel
    Near,       // the nearest target tile, within kNearMatchLimit
    NoPicture,  // the source tileset has no whole cell for the code
    NoMatch,    // no target tile near enough
};

// The most a near match may differ: the mean, over the 256 pixels of a tile,
// of the squared colour distance dr^2 + dg^2 + db^2. Between the tilesets of
// the shared levels, the same pictures drawn again in other colours differ by
// up to 310 and the nearest different pictures by 400 or more; a picture
// stored through a 5-5-5 colour table moves by at most 147.
inline constexpr std::uint32_t kNearMatchLimit = 350;

struct TileMatchResult {
    SwapTable table;
    std::array<TileMatch, 256> kinds{};
    int exact = 0;
    int near = 0;
    // Codes 1-190 whose entry stayed as it was (NoPicture or NoMatch).
    int left = 0;
};

// Fills the entries of codes 1-190 whose source cell lies wholly inside the
// source tileset with the target code whose picture is the same, preferring
// the same code and then the lowest, or else the nearest one within
// kNearMatchLimit (ties the same way). Every other entry keeps its value from table.
TileMatchResult matchTiles(const Image& sourceTileset, const Image& targetTileset,
                           const SwapTable& table);

}  // namespace karvell
