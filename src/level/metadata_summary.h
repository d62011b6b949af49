#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "level/metadata.h"
#include "level/region_chunk.h"
#include "level/region_tiles.h"

namespace karvell {

struct RegionSummary {
    std::string name;  // printable, up to its first NUL; empty when it has none
    std::optional<std::uint64_t> tiles;  // how many; absent when it has none or they cannot be read
    std::optional<std::uint32_t> colour;  // 0xRRGGBB, as the map editors show the region
    std::vector<std::string> parts;  // its chunk types, in file order
    bool damaged = false;            // its chunks do not fill it exactly
    RegionProperties properties;     // what the game does with it (and its name and colour)
    std::vector<std::string> kept;   // chunks no editor here edits, kept as they are
};

// What the extended-level section of a level holds, for people.
struct MetadataSummary {
    std::string damage;  // why the section could not be read; then nothing else is known
    std::vector<RegionSummary> regions;
    std::vector<std::string> attributes;  // "NAME=value", printable
    std::map<std::string, std::uint64_t> otherChunks;  // type -> count
    std::uint64_t tailBytes = 0;  // a last chunk running past the section's end
};

// Absent when the level has no section. Counts tiles without a bitmap per region.
std::optional<MetadataSummary> summarizeMetadata(const LevelMetadata& metadata);

// The tile coding (rTIL) of each region, in the order of the summary's regions:
// empty for a region without one or a damaged region. Points into `metadata`.
std::vector<std::span<const std::uint8_t>> regionCodings(const LevelMetadata& metadata);

}  // namespace karvell
