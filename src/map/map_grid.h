#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/warning.h"
#include "level/metadata.h"
#include "level/orientation.h"
#include "level/swap_table.h"
#include "tileset/image.h"

namespace karvell {

struct FileFaults;

// The editor's map: 1025 x 1025 cells, cell (x, y) at x * 1025 + y. Only
// 0-1023 on both axes is ever loaded, painted, drawn or saved.
//
// A cell holds a code and where it came from. A loaded cell holds the source
// level's code, which the table translates when the map is drawn or saved; a
// painted cell holds the code to save as it is. An empty cell (code 0) is
// never painted.
class MapGrid {
public:
    static constexpr int kStride = 1025;
    static constexpr int kMapSize = 1024;
    MapGrid() : cells_(kStride * kStride, 0), painted_(kStride * kStride, 0) {}

    struct Cell {
        std::uint8_t code = 0;
        bool painted = false;
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    static bool inMap(std::int32_t x, std::int32_t y) {
        return x >= 0 && y >= 0 && x < kMapSize && y < kMapSize;
    }
    std::uint8_t at(int x, int y) const { return cells_[x * kStride + y]; }
    bool painted(int x, int y) const { return painted_[x * kStride + y] != 0; }
    Cell cell(int x, int y) const { return {at(x, y), painted(x, y)}; }
    // A loaded code.
    void set(int x, int y, std::uint8_t code) { setCell(x, y, {code, false}); }
    // A painted code; 0 empties the cell.
    void paint(int x, int y, std::uint8_t code) { setCell(x, y, paintedCell(code)); }
    void setCell(int x, int y, Cell cell) {
        cells_[x * kStride + y] = cell.code;
        painted_[x * kStride + y] = cell.code != 0 && cell.painted;
    }
    static Cell paintedCell(std::uint8_t code) { return {code, code != 0}; }
    // The code Save writes for a cell: a painted code as it is, a loaded one
    // through the table.
    std::uint8_t savedCode(int x, int y, const SwapTable& table) const {
        const std::uint8_t code = at(x, y);
        return painted(x, y) ? code : table[code];
    }
    void clear();
    // Cells that hold a code other than 0.
    std::uint64_t countNonEmpty() const;
    // All kStride * kStride codes, and their painted marks (1 or 0), in
    // storage order, for drawing and packing in bulk.
    const std::uint8_t* data() const { return cells_.data(); }
    std::uint8_t* data() { return cells_.data(); }
    const std::uint8_t* paintedData() const { return painted_.data(); }
    std::uint8_t* paintedData() { return painted_.data(); }
    static constexpr std::size_t kBytes = std::size_t{kStride} * kStride;
    friend bool operator==(const MapGrid&, const MapGrid&) = default;

private:
    std::vector<std::uint8_t> cells_;
    std::vector<std::uint8_t> painted_;
};

struct MapLoadResult {
    std::uint64_t read = 0;    // complete records in the file
    std::uint64_t stored = 0;  // records that landed inside the map
    // The source's metadata moved by the same flags, codes untranslated like
    // the cells; saveMap takes it back.
    LevelMetadata metadata;
    // Bytes of the file that Save leaves out (LevelReader::strayByteWarnings).
    Warnings warnings;
};

// "Edit Map": clears the grid, then stores every record moved by the flags
// that lands in 0-1023, the last one read winning. On failure (KarvellError)
// the grid is left empty, never half loaded.
// `sourcePath` is a path box's text (pathFromText); loadMapFile takes the
// file's path as it stands, as the command line gives it.
MapLoadResult loadMap(MapGrid& grid, const std::string& sourcePath, OrientationFlags flags);
MapLoadResult loadMapFile(MapGrid& grid, const std::filesystem::path& source, OrientationFlags flags);

struct MapSaveResult {
    std::uint64_t written = 0;  // records
    std::uint64_t dropped = 0;  // loaded cells the table sent to 0, left out
    std::string writtenPath;
    MetadataOutcome metadata;
};

// "Save": the target tileset, the metadata that loadMap gave with the grid
// (its codes translated through the table), then one record per non-empty
// cell in column order with the code savedCode gives; a loaded code the table
// sends to 0 is dropped, as the swap drops it.
// Without metadata the level is the tileset and the records. Same replace
// rules as the swap: a failure changes no file.
MapSaveResult saveMap(const MapGrid& grid, const SwapTable& table, const Image& targetTileset,
                      const std::string& targetPath,
                      const LevelMetadata& metadata = {}, const FileFaults* faults = nullptr);
// The same with metadata whose codes are those to write already: the map
// document translates its metadata itself, as it holds parts of it (edited
// wall-tile sets) in saved codes.
MapSaveResult saveMapWithSavedMetadata(const MapGrid& grid, const SwapTable& table, const Image& targetTileset,
                                       const std::string& targetPath, LevelMetadata savedMetadata,
                                       const FileFaults* faults = nullptr);

}  // namespace karvell
