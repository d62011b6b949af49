#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "level/metadata.h"

namespace karvell {

class ChunkKind;

// Where entering a region sends a ship (rAWP).
struct AutoWarp {
    // A coordinate that keeps the ship's own: "where the ship is".
    static constexpr std::int16_t kShipsOwn = -1;
    static constexpr int kLongestArena = 15;  // 16 bytes with their NUL
    std::int16_t x = kShipsOwn, y = kShipsOwn;
    // Another arena: the 20-byte form; nothing: this arena, the 4-byte form.
    std::optional<std::string> arena;
    friend bool operator==(const AutoWarp&, const AutoWarp&) = default;
};

// What the game does with a region: the sub-chunks the editor edits.
struct RegionProperties {
    std::string name;                 // rNAM
    bool base = false;                // rBSE
    bool noAntiwarp = false;          // rNAW
    bool noWeapons = false;           // rNWP
    bool noFlagDrops = false;         // rNFL
    bool noReceiveAntiwarp = false;   // rNRA
    bool noReceiveWeapons = false;    // rNRW
    std::optional<AutoWarp> autoWarp; // rAWP
    std::optional<std::uint32_t> colour;  // rCOL as 0xRRGGBB
    friend bool operator==(const RegionProperties&, const RegionProperties&) = default;
};

// A REGN chunk's data as read: its sub-chunks in file order and what the
// editor makes of them.
struct RegionChunk {
    RegionProperties properties;
    std::vector<MetadataChunk> parts;
    // The coding of its first rTIL; nothing when it has none.
    std::optional<ChunkBytes> tiles;
    // The sub-chunks kept as they are: rPYC, unknown types, and repeats of
    // the ones edited, by type in file order.
    std::vector<std::string> kept;
};

// Nothing when the sub-chunks do not fill the data exactly (a damaged region).
std::optional<RegionChunk> readRegionChunk(const ChunkBytes& data);

// The sub-chunks with these properties: each edited sub-chunk replaced where
// it stands (its first one), a flag turned off removed, a new one put where
// the map editors write it (rNAM, rTIL, rAWP, the flags, rPYC, rCOL), and
// every other sub-chunk kept byte for byte in its place. A part that already
// says what the properties say stays as it is.
std::vector<MetadataChunk> withProperties(std::vector<MetadataChunk> parts, const RegionProperties& properties);
// The sub-chunks with `coding` as the region's rTIL, in place of the first
// one or where a new one goes.
std::vector<MetadataChunk> withTiles(std::vector<MetadataChunk> parts, ChunkBytes coding);

// The data of a new region: its name, its tiles and its colour.
ChunkBytes newRegionData(const std::string& name, const ChunkBytes& coding, std::uint32_t colour);

// What each property does in the game, in a line, for the properties dialog
// and the command line.
enum class RegionFlag { Base, NoAntiwarp, NoWeapons, NoFlagDrops, NoReceiveAntiwarp, NoReceiveWeapons };
inline constexpr RegionFlag kRegionFlags[] = {RegionFlag::Base,        RegionFlag::NoAntiwarp,
                                              RegionFlag::NoWeapons,   RegionFlag::NoFlagDrops,
                                              RegionFlag::NoReceiveAntiwarp, RegionFlag::NoReceiveWeapons};
bool& flagOf(RegionProperties& properties, RegionFlag flag);
bool flagOf(const RegionProperties& properties, RegionFlag flag);
// "Base", "No antiwarp", ...: the dialog's captions.
const char* flagCaption(RegionFlag flag);
// "rBSE", ...
const char* flagChunk(RegionFlag flag);
// One line on what the game does with it.
const char* flagEffect(RegionFlag flag);

// "(512, 300)", "(where the ship is, 300) in arena duel".
std::string autoWarpText(const AutoWarp& warp);
// The region's properties in short, for lists: "base, no weapons, auto-warp
// to (512, 300)"; empty when it has none.
std::string propertiesInShort(const RegionProperties& properties);

// Why a name cannot name a region ("" when it can): names are non-empty
// printable ASCII. Whether it is already used is the caller's to check.
std::string regionNameProblem(const std::string& name);
// Why an arena name cannot be written in an auto-warp ("" when it can).
std::string arenaNameProblem(const std::string& arena);
// Servers look regions up by name, ignoring case.
bool sameRegionName(const std::string& a, const std::string& b);

// How messages name a region: `region "Goal"`, or by its place among the
// level's regions (from 1) when it has no name: `region 3`. In a list under a
// "regions" heading the word before a name goes without saying: `"Goal"`.
enum class RegionWord { Always, ForNumberOnly };
std::string regionName(const std::string& name, std::size_t number, RegionWord word = RegionWord::Always);

// The regions a level's metadata holds (its REGN chunks).
std::uint64_t regionCount(const LevelMetadata& metadata);

// The rows of region tiles one level's regions may cost together, whether
// moved by a swap or outlined in a picture: some passes over the map plus a
// row for every 8 bytes of its section, and a few passes at most for one
// region. Past it a region is passed over rather than costing minutes.
class RegionRowBudget {
public:
    explicit RegionRowBudget(std::uint64_t sectionBytes);
    // Takes a region's rows; false, and nothing taken, when they do not fit.
    bool take(std::uint64_t rows);

private:
    std::uint64_t rowsLeft_;
};

inline constexpr ChunkType kRegionChunk{"REGN"};
// REGN chunks as a kind of metadata (chunk_kind.h): named by their rNAM,
// looked at by every transform (a damaged one is named), their tiles and
// auto-warps moved by a turn or a mirror, counted on their own.
const ChunkKind& regionChunks();

}  // namespace karvell
