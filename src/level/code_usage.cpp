/*
 * Tallies a level's records into 256 counters by their fourth byte, taking them block by block
 * from LevelReader.
 */
#include "level/code_usage.h"

#include "level/level_file.h"

namespace karvell {

CodeCounts countCodes(const std::filesystem::path& level) {
    CodeCounts counts{};
    LevelReader reader(level);
    reader.forEachBlock([&](const RecordBytes* block, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) ++counts[block[i][3]];
    });
    return counts;
}

}  // namespace karvell
