#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "level/region_chunk.h"
#include "level/swap_table.h"
#include "map/map_regions.h"
#include "map/map_tools.h"
#include "session/map_editing.h"
#include "session/regions_content.h"
#include "session/report.h"

namespace karvell {

// The map document's regions: the list as read from the metadata, and its
// commands, a region named by its place in the list. Each command is one
// named undo step that writes the region's chunk of the metadata Save writes
// (region_steps.h); one that is refused or would change nothing adds no
// step and says so.
class RegionsEditor {
public:
    // Each command writes its region's chunk as it is made.
    static constexpr ChunkType kChunk = kRegionChunk;

    explicit RegionsEditor(MapEditing& map) : map_(map) {}
    RegionsEditor(const RegionsEditor&) = delete;
    RegionsEditor& operator=(const RegionsEditor&) = delete;

    // The map's regions in the order of their chunks.
    const MapRegions& list() const { return map_.content().part<RegionsContent>().list; }

    // "New Region...": a region of that name without tiles.
    Report add(const std::string& name);
    Report rename(std::size_t region, const std::string& name);
    Report remove(std::size_t region);
    Report setProperties(std::size_t region, const RegionProperties& properties);
    // Adds the region the cells of a rectangle (clipped to the map), or takes them from it.
    Report rectangle(std::size_t region, Rect cells, bool add);
    // The same with the bucket fill's area at (x, y).
    Report wand(std::size_t region, int x, int y, bool add, const SwapTable& table);
    // Why a region cannot be given this name ("" when it can); `except` may keep it.
    std::string nameProblem(const std::string& name, std::optional<std::size_t> except = {}) const;

private:
    LevelMetadata& metadata() { return map_.content().metadata; }
    const LevelMetadata& metadata() const { return map_.content().metadata; }
    // Turns the flip's cells over in the region and its chunk, as one step.
    Report turnOver(std::size_t region, TileFlip flip, bool add);
    // Refuses what cannot be done to region i; empty when it can.
    std::optional<Report> refusal(std::size_t region, const char* what) const;

    MapEditing& map_;
};

}  // namespace karvell
