#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "flight/arena_settings.h"
#include "flight/play_map.h"
#include "level/map_attributes.h"
#include "level/swap_table.h"
#include "lvz/lvz_file.h"
#include "map/map_grid.h"
#include "map/map_regions.h"

namespace karvell {

// What a server or a client would trip on in a map, one kind a rule.
enum class ProblemKind {
    LargeObjectsOverlap,    // two large objects share cells
    LargeObjectPastEdge,    // a large object reaches past the map's edge
    RecordsOutsideMap,      // records of the level whose cell lies past 1023
    RecordsOnOneCell,       // cells with more than one record
    RegionWithoutTiles,
    RegionNameTwice,        // servers look regions up by name, ignoring case
    AutoWarpIntoWall,       // an auto-warp's target is a solid cell
    AutoWarpOffMap,         // an auto-warp's target lies outside the map
    TooManyRegionOverlaps,  // more than asss's 255 combinations of regions in one cell
    AttributeKeyTwice,      // attribute keys that differ only by case, or not at all
    SpawnInWall,            // a spawn place of the settings in a solid cell
    SpawnNoRoom,            // no ship fits where the game places it
    UnreachableArea,        // open space no ship of some size can reach
    UnreachableFlag,        // a flag no ship's square reaches
    TooManyLvzFiles,        // more LVZ files than a server sends (16)
    LvzNameTooLong,         // an LVZ file's name longer than the map packet holds (16 characters)
    MapObjectOffMap,        // map objects whose picture reaches past the map's edge
    LvzPictureMissing,      // a picture objects show that none of the open LVZ files holds
};

// "large-objects-overlap", ...: the kind as --json names it.
const char* problemKindName(ProblemKind kind);

// Cells of the map, x and y of the top-left one.
struct CellArea {
    int x = 0, y = 0, width = 1, height = 1;
    friend bool operator==(const CellArea&, const CellArea&) = default;
};
// "(512, 498)", or "(512, 498), 6 x 6 cells".
std::string cellAreaText(const CellArea& area);

struct Problem {
    ProblemKind kind;
    std::optional<CellArea> place;  // where to look; none for a problem of no one place
    std::string sentence;
    friend bool operator==(const Problem&, const Problem&) = default;
};

// What a level's records say that the map grid no longer can (it keeps one
// code a cell): records past the map's edge, and cells given more than once.
struct RecordFacts {
    std::uint64_t outside = 0;
    std::optional<PlayMap::Cell> firstOutside;  // its coordinates as recorded (0-4095)
    std::uint64_t repeatedCells = 0;
    std::optional<PlayMap::Cell> firstRepeated;
    friend bool operator==(const RecordFacts&, const RecordFacts&) = default;
};
// Throws KarvellError when the level cannot be read.
RecordFacts scanLevelRecords(const std::filesystem::path& level);

// One of the arena's LVZ files, as the check reads it.
struct ArenaLvz {
    std::string name;
    const LvzFile* file = nullptr;
};

// The map to check as Save would write it: its grid through the table, its
// regions and attributes, with the arena settings it is meant for.
struct CheckInput {
    const MapGrid* grid = nullptr;
    SwapTable table;
    const MapRegions* regions = nullptr;
    std::vector<MapAttribute> attributes;
    ArenaSettings settings = ArenaSettings::svs();
    // Facts of the level file the map came from; none for a map that is no file's.
    std::optional<RecordFacts> records;
    // The grid as the game plays it, when the caller has one already (else made).
    const PlayMap* play = nullptr;
    // The arena's LVZ files, in the order the server lists them, each under
    // the name it travels by ("zelda.lvz"); none: the LVZ rules find nothing.
    std::vector<ArenaLvz> lvz;
};

// Every problem of the map, rule after rule, each rule's in map order.
std::vector<Problem> checkMap(const CheckInput& input);

// What a rule sees: the input, and the map as the game plays it.
struct CheckContext {
    const CheckInput& input;
    const PlayMap& play;
};

// One rule: the problems of one or a few kinds. A new kind of problem is one
// more rule in checkRules().
struct CheckRule {
    const char* name;
    void (*run)(const CheckContext& context, std::vector<Problem>& problems);
};
const std::vector<CheckRule>& checkRules();

}  // namespace karvell
