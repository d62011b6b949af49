#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "level/metadata.h"
#include "level/orientation.h"
#include "level/swap_table.h"
#include "tileset/image.h"

namespace karvell {

// The editor's map: 1025 x 1025 codes, cell (x, y) at x * 1025 + y. Only
// 0-1023 on both axes is ever loaded, painted, drawn or saved.
class MapGrid {
public:
    static constexpr int kStride = 1025;
    static constexpr int kMapSize = 1024;
    MapGrid() : cells_(kStride * kStride, 0) {}

    static bool inMap(std::int32_t x, std::int32_t y) {
        return x >= 0 && y >= 0 && x < kMapSize && y < kMapSize;
    }
    std::uint8_t at(int x, int y) const { return cells_[x * kStride + y]; }
    void set(int x, int y, std::uint8_t code) { cells_[x * kStride + y] = code; }
    void clear();
    std::uint64_t countNonEmpty() const;
    // All kStride * kStride codes in storage order, for drawing and packing in bulk.
    const std::uint8_t* data() const { return cells_.data(); }
    std::uint8_t* data() { return cells_.data(); }
    static constexpr std::size_t kBytes = std::size_t{kStride} * kStride;
    friend bool operator==(const MapGrid&, const MapGrid&) = default;

private:
    std::vector<std::uint8_t> cells_;
};

struct MapLoadResult {
    std::uint64_t read = 0;    // complete records in the file
    std::uint64_t stored = 0;  // records that landed inside the map
    // The source's metadata moved by the same flags, codes untranslated like
    // the cells; saveMap takes it back.
    LevelMetadata metadata;
};

// "Edit Map": clears the grid, then stores every record moved by the flags
// that lands in 0-1023, the last one read winning. On failure (KarvellError)
// the grid is left empty, never half loaded.
MapLoadResult loadMap(MapGrid& grid, const std::string& sourcePath, OrientationFlags flags);

struct MapSaveResult {
    std::uint64_t written = 0;
    std::string writtenPath;
    MetadataOutcome metadata;
};

// "Save": the target tileset, the metadata that loadMap gave with the grid
// (its codes translated through the table), then one record per non-empty
// cell in column order, its code translated through the table (0 included).
// Without metadata the level is the tileset and the records. Same replace
// rules as the swap: a failure changes no file.
MapSaveResult saveMap(const MapGrid& grid, const SwapTable& table, const Image& targetTileset,
                      const std::string& targetPath,
                      const LevelMetadata& metadata = {});

}  // namespace karvell
