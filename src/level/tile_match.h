#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "level/code_usage.h"
#include "level/orientation.h"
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
    OtherKind,  // near enough only to target tiles of another kind (tileKind)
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
    // Codes whose entry stayed as it was because only tiles of another kind
    // match their picture (OtherKind).
    int otherKind = 0;
};

// Fills the entries of codes 1-190 whose source cell lies wholly inside the
// source tileset with the target code of the same kind (tileKind) whose
// picture is the same, preferring the same code and then the lowest, or else
// the nearest one of that kind within kNearMatchLimit (ties the
// same way). A flag never becomes a wall because the two look alike. Every
// other entry keeps its value from table.
TileMatchResult matchTiles(const Image& sourceTileset, const Image& targetTileset,
                           const SwapTable& table);

// Where each code's picture went when the whole map was turned or mirrored by
// `flags` onto a tileset whose pictures stayed as they were.
struct TurnedTwins {
    // Each code 1-190 to the code of the same kind whose picture is its own
    // turned the same way (exact first, then near, preferring the same code
    // and then the lowest); every other code to itself.
    SwapTable table;
    // Exact or Near for a code with a twin; NoMatch for one without (it stays);
    // NoPicture for a cell outside the tileset; Untouched for 0 and 191-255.
    std::array<TileMatch, 256> kinds{};
};

TurnedTwins turnedTwins(const Image& tileset, OrientationFlags flags);

// `table`, then each code sent on to its turned twin: what a swap with "Remap
// turned tiles" translates through.
SwapTable thenTurnedTwins(const SwapTable& table, const TurnedTwins& twins);

// What remapping did to the codes a level uses after the user's table.
struct TwinRemap {
    int remapped = 0;                        // used codes sent to another code
    std::vector<std::uint8_t> withoutTwin;   // used codes left as they were, in code order
};

// `used` counts the source's records of each code; `table` is the user's.
TwinRemap twinRemapOf(const CodeCounts& used, const SwapTable& table, const TurnedTwins& twins);

}  // namespace karvell
