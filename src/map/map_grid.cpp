/*
 * Fills the grid from a level's records and writes it back as records. Loading moves positions by
 * the orientation flags but leaves codes as read; saving translates the loaded codes and moves
 * nothing, so no step is done twice. Both load functions clear the grid before reading, and saving
 * goes through one writer that takes the metadata, then blocks of records, then a commit.
 */
#include "map/map_grid.h"

#include <algorithm>
#include <vector>

#include "common/path_text.h"
#include "level/level_file.h"

namespace karvell {

void MapGrid::clear() {
    std::fill(cells_.begin(), cells_.end(), std::uint8_t{0});
    std::fill(painted_.begin(), painted_.end(), std::uint8_t{0});
}

std::uint64_t MapGrid::countNonEmpty() const {
    std::uint64_t count = 0;
    for (int x = 0; x < kMapSize; ++x) {
        const std::uint8_t* column = cells_.data() + x * kStride;
        // Counts the first 1024 of a column's 1025 cells, as the last one is outside the map.
        count += static_cast<std::uint64_t>(
            std::count_if(column, column + kMapSize, [](std::uint8_t c) { return c != 0; }));
    }
    return count;
}

MapLoadResult loadMap(MapGrid& grid, const std::string& sourcePath, OrientationFlags flags) {
    // Cleared here as well, so that the grid is empty even if working out the path throws.
    grid.clear();
    return loadMapFile(grid, sourceLevelPath(sourcePath), flags);
}

MapLoadResult loadMapFile(MapGrid& grid, const std::filesystem::path& source, OrientationFlags flags) {
    grid.clear();
    MapLoadResult result;
    try {
        LevelReader reader(source);
        result.metadata = transformMetadata(reader.metadata(), flags, SwapTable{});
        reader.forEachBlock([&](const RecordBytes* block, std::size_t count) {
            result.read += count;
            for (std::size_t i = 0; i < count; ++i) {
                TileRecord record = decodeRecord(block[i]);
                transformPosition(record.x, record.y, record.code, flags);
                if (!MapGrid::inMap(record.x, record.y)) continue;
                // The code as read, untranslated; a later record for a cell wins.
                grid.set(record.x, record.y, record.code);
                // Counts records, not cells: two records landing on one cell add 2 here, though
                // the cell holds only the second.
                ++result.stored;
            }
        });
        result.warnings = reader.strayByteWarnings();
    } catch (...) {
        // Never leave a half-loaded map behind.
        grid.clear();
        throw;
    }
    return result;
}

MapSaveResult saveMap(const MapGrid& grid, const SwapTable& table, const Image& targetTileset,
                      const std::string& targetPath,
                      const LevelMetadata& metadata, const FileFaults* faults) {
    // Moved at load time like the cells; only the codes are left to translate.
    return saveMapWithSavedMetadata(grid, table, targetTileset, targetPath, transformMetadata(metadata, {}, table),
                                    faults);
}

MapSaveResult saveMapWithSavedMetadata(const MapGrid& grid, const SwapTable& table, const Image& targetTileset,
                                       const std::string& targetPath, LevelMetadata savedMetadata,
                                       const FileFaults* faults) {
    const std::filesystem::path target = targetLevelPath(targetPath);
    LevelWriter writer(target, targetTileset, std::move(savedMetadata), faults);

    MapSaveResult result;
    std::vector<RecordBytes> block;
    block.reserve(kRecordBlock);
    // Column order: x outer, y inner. No transform: the grid already holds the
    // positions chosen at load time.
    for (int x = 0; x < MapGrid::kMapSize; ++x) {
        for (int y = 0; y < MapGrid::kMapSize; ++y) {
            // Tested before the table is asked, so an empty cell is never counted as dropped.
            // setCell marks no empty cell as painted, so a code that becomes 0 below came from the
            // table.
            if (grid.at(x, y) == 0) continue;
            // A loaded code the table sends to 0 is dropped, as the swap drops it.
            const std::uint8_t code = grid.savedCode(x, y, table);
            if (code == 0) {
                ++result.dropped;
                continue;
            }
            block.push_back(encodeRecord(x, y, code));
            if (block.size() == kRecordBlock) {
                writer.appendBlock(block.data(), block.size());
                result.written += block.size();
                block.clear();
            }
        }
    }
    // The last block, shorter than kRecordBlock and possibly empty, has to go out before the
    // commit.
    writer.appendBlock(block.data(), block.size());
    result.written += block.size();
    writer.commit();
    result.metadata = writer.metadataOutcome();
    result.writtenPath = pathToUtf8(target);
    return result;
}

}  // namespace karvell
