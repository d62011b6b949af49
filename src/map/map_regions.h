#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "level/metadata.h"
#include "level/region_chunk.h"
#include "level/region_tiles.h"
#include "map/region_coverage.h"
#include "map/region_edit.h"

namespace karvell {

// The colour a region is shown in: its rCOL when it has one, otherwise one of
// a fixed palette by its place in the list (from 0). 0xRRGGBB.
std::uint32_t regionColour(const RegionProperties& properties, std::size_t index);
// The palette's colour for that place.
std::uint32_t regionPaletteColour(std::size_t index);

// The regions of a map's metadata, decoded for drawing and painting, in the
// order of their REGN chunks. The metadata stays what Save writes; the map's
// steps keep this in step with it.
class MapRegions {
public:
    // Tiles are held for this many regions at most (128 KiB each); the game's
    // servers handle far fewer.
    static constexpr std::size_t kMostHeld = 256;

    enum class State {
        Held,     // decoded: drawn and painted
        Damaged,  // its parts or its tiles cannot be read: kept as it is
        NotHeld,  // past kMostHeld: kept as it is
    };

    struct Region {
        std::uint32_t key = 0;  // its own while the map is open, whatever its place
        State state = State::Held;
        RegionProperties properties;
        std::vector<std::string> kept;  // sub-chunks kept as they are, by type
        bool hasTiles = false;          // it has an rTIL
        std::uint64_t count = 0;        // its tiles
        std::unique_ptr<RegionTiles> tiles;  // held regions only
    };

    // Every region of the metadata, anew; no metadata, no regions.
    void read(const LevelMetadata& metadata);

    std::size_t size() const { return regions_.size(); }
    bool empty() const { return regions_.empty(); }
    const Region& operator[](std::size_t i) const { return regions_[i]; }
    std::optional<std::size_t> indexOf(std::uint32_t key) const;
    // The first region of that name, ignoring case as the servers do.
    std::optional<std::size_t> named(const std::string& name) const;
    // What New Region offers: "New Region 3", a name no region has yet.
    std::string unusedName() const;
    std::uint32_t colour(std::size_t i) const { return regionColour(regions_[i].properties, i); }
    std::size_t held() const;
    const RegionCoverage& coverage() const { return coverage_; }

    // The place of region i's REGN chunk among the metadata's chunks.
    static std::size_t chunkOf(const Metadata& metadata, std::size_t region);

    // A key no region has had while the map was open.
    std::uint32_t newKey() { return nextKey_++; }

    // The changes the map's steps make, each in step with the metadata's chunks:
    // a region read from its chunk's data at place i, with the key it had
    // (0 gives it a new one); returns its key.
    std::uint32_t insert(std::size_t i, const ChunkBytes& data, std::uint32_t key = 0);
    void erase(std::size_t i);
    // Its properties read again; its tiles stay.
    void reread(std::size_t i, const ChunkBytes& data);
    // Its tiles turned over where the flip says.
    void flip(std::size_t i, const TileFlip& flip);

private:
    Region decode(const ChunkBytes& data, std::uint32_t key, bool hold) const;

    std::vector<Region> regions_;
    RegionCoverage coverage_;
    std::uint32_t nextKey_ = 1;
};

}  // namespace karvell
