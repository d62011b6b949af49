#include "level/swap.h"

#include <optional>
#include <vector>

#include "common/error.h"
#include "level/level_file.h"

namespace karvell {

namespace {

// Translates one block of records into `out`; returns how many were kept.
// Writes every slot and advances only past kept ones, so the loop has no branch
// on the data.
std::size_t translateBlock(const RecordBytes* in, std::size_t count, RecordBytes* out,
                           const std::array<std::uint8_t, 256>& table, OrientationFlags flags) {
    std::size_t kept = 0;
    if (!flags.any()) {
        // Decoding then encoding a 0-4095 position gives back its bytes.
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t target = table[in[i][3]];
            out[kept] = {in[i][0], in[i][1], in[i][2], target};
            kept += target != 0;
        }
        return kept;
    }
    for (std::size_t i = 0; i < count; ++i) {
        TileRecord record = decodeRecord(in[i]);
        // The object correction follows the source code, not the translated one.
        transformPosition(record.x, record.y, record.code, flags);
        const std::uint8_t target = table[record.code];
        out[kept] = encodeRecord(record.x, record.y, target);
        kept += target != 0;
    }
    return kept;
}

}  // namespace

SwapResult swapLevel(const SwapRequest& request) {
    const std::filesystem::path source = sourceLevelPath(request.sourcePath);
    const std::filesystem::path target = targetLevelPath(request.targetPath);

    SwapResult result;
    // The source is opened and probed first, so a bad source creates no file.
    std::optional<LevelReader> reader;
    reader.emplace(source);
    LevelWriter writer(target, request.targetTileset);

    std::vector<RecordBytes> in(kRecordBlock);
    std::vector<RecordBytes> out(kRecordBlock);
    const auto& table = request.table.entries();
    for (;;) {
        const std::size_t count = reader->nextBlock(in.data(), in.size());
        if (count == 0) break;
        const std::size_t kept = translateBlock(in.data(), count, out.data(), table, request.flags);
        writer.appendBlock(out.data(), kept);
        result.read += count;
        result.written += kept;
    }
    result.dropped = result.read - result.written;

    // Closed before the rename: a file still open cannot be replaced everywhere.
    reader.reset();
    writer.commit();

    result.writtenPath = request.targetPath;
    result.replacedSource = sourceWasReplaced(request.sourcePath, request.targetPath);
    return result;
}

}  // namespace karvell
