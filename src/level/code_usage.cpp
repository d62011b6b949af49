#include "level/code_usage.h"

#include <vector>

#include "level/level_file.h"

namespace karvell {

CodeCounts countCodes(const std::filesystem::path& level) {
    CodeCounts counts{};
    LevelReader reader(level);
    std::vector<RecordBytes> block(kRecordBlock);
    while (const std::size_t n = reader.nextBlock(block.data(), block.size()))
        for (std::size_t i = 0; i < n; ++i) ++counts[block[i][3]];
    return counts;
}

}  // namespace karvell
