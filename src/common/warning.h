#pragma once

#include <string>
#include <vector>

namespace karvell {

// What a warning is about, so that a front end can leave out what it
// already says in its own words.
enum class WarningKind {
    TilesetCutShort,    // the image's bytes end early; the rest read as 0
    RecordsOutsideMap,  // records past the map's last cell
    NoTiles,            // a tileset and not one record after it
    Metadata,           // metadata damaged, or left out of the new level
    KindChange,         // used codes the table sends to another kind of tile, or to 0
    InterruptedWrite,   // a write into the file in place was cut short, or is under way
    StrayBytes,         // bytes that are neither tileset, metadata nor records; left out
    Lvz,                // an LVZ file damaged, or what a turn could not do to its objects
};

// Something odd about an input that was still used as it stood. Loads and
// swaps return them as a list; `karvell-cli swap --strict` refuses a level
// that has any.
struct Warning {
    WarningKind kind;
    std::string text;
    friend bool operator==(const Warning&, const Warning&) = default;
};

using Warnings = std::vector<Warning>;

// The texts joined by "; ".
std::string joinedWarnings(const Warnings& warnings);

}  // namespace karvell
