#pragma once
// Maps for flights and checks, made by the test: a grid with walls where the
// test puts them, and regions built as a level's chunks would hold them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flight/play_map.h"
#include "level/metadata.h"
#include "level/region_chunk.h"
#include "level/region_tiles.h"
#include "map/map_grid.h"
#include "map/map_regions.h"

namespace karvell::test {

inline constexpr std::uint8_t kWall = 1;

struct TestMap {
    std::unique_ptr<MapGrid> grid = std::make_unique<MapGrid>();
    LevelMetadata metadata;
    MapRegions regions;

    // Cells x to x + w - 1, y to y + h - 1 set to a code.
    void fill(int x, int y, int w, int h, std::uint8_t code) {
        for (int cx = x; cx < x + w; ++cx)
            for (int cy = y; cy < y + h; ++cy) grid->set(cx, cy, code);
    }
    // A wall one cell thick around the cells inside (x, y, w, h).
    void box(int x, int y, int w, int h, std::uint8_t code = kWall) {
        fill(x - 1, y - 1, w + 2, 1, code);
        fill(x - 1, y + h, w + 2, 1, code);
        fill(x - 1, y, 1, h, code);
        fill(x + w, y, 1, h, code);
    }
    // A region of the cells (x, y, w, h) with these properties; regions()
    // reads them again.
    void addRegion(RegionProperties properties, int x, int y, int w, int h) {
        RegionTiles tiles;
        for (int cy = y; cy < y + h; ++cy) tiles.setRun(x, cy, w);
        addRegion(std::move(properties), tiles);
    }
    void addRegion(RegionProperties properties, const RegionTiles& tiles) {
        std::vector<MetadataChunk> parts = withProperties({}, properties);
        parts = withTiles(std::move(parts), ChunkBytes(encodeRegionTiles(tiles)));
        if (!metadata.section) metadata.section = Metadata{};
        metadata.section->chunks.emplace_back("REGN", ChunkBytes(encodeChunks(parts)));
        regions.read(metadata);
    }
    PlayMap play() const { return PlayMap(*grid, SwapTable{}); }
};

inline RegionProperties named(const std::string& name) {
    RegionProperties properties;
    properties.name = name;
    return properties;
}

}  // namespace karvell::test
