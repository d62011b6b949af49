#include "level/swap.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "common/error.h"
#include "level/level_file.h"

namespace karvell {

namespace {

// What one source code does to a record: its shift and its translated code.
struct CodeStep {
    std::int32_t ox = 0, oy = 0;
    std::uint8_t target = 0;  // the code translated through the table
    std::uint32_t targetBits = 0;  // the same, in place in a record word
};

// The checked transforms composed into one map, exact for every input: each
// step has the same linear part for every code (a turn or a mirror of the
// square) and only its shift depends on the object extent. So a record moves
// by x' = +-x or +-y, plus a per-code offset, and likewise y'.
struct ComposedTransform {
    bool exchange = false, negateX = false, negateY = false;
    std::array<CodeStep, 256> steps{};

    ComposedTransform(OrientationFlags flags, const SwapTable& table) {
        const AxisMap axes = axisMapOf(flags);
        exchange = axes.exchange;
        negateX = axes.reverseX;
        negateY = axes.reverseY;
        for (int code = 0; code < 256; ++code) {
            std::int32_t x = 0, y = 0;
            const auto c = static_cast<std::uint8_t>(code);
            // The object correction follows the source code, not the translated one.
            transformPosition(x, y, c, flags);
            steps[code] = {x, y, table[c], static_cast<std::uint32_t>(table[c]) << 24};
        }
    }
};

// A record as its little-endian word: x in bits 0-11, y in 12-23, code in 24-31.
inline std::uint32_t loadWord(const RecordBytes& b) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t word;
        std::memcpy(&word, b.data(), sizeof word);
        return word;
    } else {
        return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
}

inline void storeWord(RecordBytes& b, std::uint32_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(b.data(), &word, sizeof word);
    } else {
        b = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
             static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
    }
}

template <bool Exchange, bool NegateX, bool NegateY>
std::size_t moveBlock(const RecordBytes* in, std::size_t count, RecordBytes* out,
                      const std::array<CodeStep, 256>& steps) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t word = loadWord(in[i]);
        const auto x = static_cast<std::int32_t>(word & 0xFFF);
        const auto y = static_cast<std::int32_t>(word >> 12 & 0xFFF);
        const CodeStep& step = steps[word >> 24];
        const std::int32_t a = Exchange ? y : x;
        const std::int32_t c = Exchange ? x : y;
        const std::int32_t nx = (NegateX ? -a : a) + step.ox;
        const std::int32_t ny = (NegateY ? -c : c) + step.oy;
        // Inside 0-4095 the encoding is plain bit packing; outside it, the
        // truncating arithmetic of encodeRecord.
        if (static_cast<std::uint32_t>(nx | ny) < 4096) [[likely]]
            storeWord(out[kept], static_cast<std::uint32_t>(nx | ny << 12) | step.targetBits);
        else
            out[kept] = encodeRecord(nx, ny, step.target);
        // Every slot is written; only kept ones are passed over.
        kept += step.target != 0;
    }
    return kept;
}

// Translates one block of records into `out`; returns how many were kept.
std::size_t translateBlock(const RecordBytes* in, std::size_t count, RecordBytes* out,
                           const std::array<std::uint8_t, 256>& table, OrientationFlags flags,
                           const ComposedTransform& t) {
    if (!flags.any()) {
        // Decoding then encoding a 0-4095 position gives back its bytes.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t target = table[in[i][3]];
            out[kept] = {in[i][0], in[i][1], in[i][2], target};
            kept += target != 0;
        }
        return kept;
    }
    switch (t.exchange << 2 | t.negateX << 1 | t.negateY) {
        case 0: return moveBlock<false, false, false>(in, count, out, t.steps);
        case 1: return moveBlock<false, false, true>(in, count, out, t.steps);
        case 2: return moveBlock<false, true, false>(in, count, out, t.steps);
        case 3: return moveBlock<false, true, true>(in, count, out, t.steps);
        case 4: return moveBlock<true, false, false>(in, count, out, t.steps);
        case 5: return moveBlock<true, false, true>(in, count, out, t.steps);
        case 6: return moveBlock<true, true, false>(in, count, out, t.steps);
        default: return moveBlock<true, true, true>(in, count, out, t.steps);
    }
}

}  // namespace

namespace {

// An empty path still fails with the path box's message.
std::filesystem::path sourceOf(const SwapRequest& request) {
    return request.pathsAsGiven && !request.sourcePath.empty() ? pathFromUtf8(request.sourcePath)
                                                               : sourceLevelPath(request.sourcePath);
}

std::filesystem::path targetOf(const SwapRequest& request) {
    return request.pathsAsGiven && !request.targetPath.empty() ? pathFromUtf8(request.targetPath)
                                                               : targetLevelPath(request.targetPath);
}

}  // namespace

SwapResult swapLevel(const SwapRequest& request) {
    const std::filesystem::path source = sourceOf(request);
    // An empty target fails before the source is opened.
    targetOf(request);
    // The source is opened and probed first, so a bad source creates no file.
    LevelReader reader(source, LevelReader::Tileset::Skip, request.stop);
    return swapLevel(request, reader);
}

SwapResult swapLevel(const SwapRequest& request, LevelReader& reader) {
    const std::filesystem::path source = sourceOf(request);
    const std::filesystem::path target = targetOf(request);
    if (request.stop) reader.stopWhen(request.stop);

    SwapResult result;
    // Remapping translates through the table and then the turned twins; its
    // report counts the codes the level uses after the table alone.
    std::optional<TurnedTwins> twins;
    if (request.remapTurnedTiles && request.flags.any())
        twins = turnedTwins(request.targetTileset, request.flags);
    const SwapTable remapped = twins ? thenTurnedTwins(request.table, *twins) : SwapTable();
    const SwapTable& translation = twins ? remapped : request.table;

    const UntouchedFile untouched{reader.file().volume(), reader.file().index(), source, "source level"};
    // The source's metadata describes the map; the target tileset's level had its own.
    LevelWriter writer(target, request.targetTileset,
                       transformMetadata(reader.takeMetadata(), request.flags, translation), request.faults,
                       request.keepSource ? &untouched : nullptr);

    // Uninitialised, like the reader's block: every slot is written before it is passed on.
    const auto out = std::make_unique_for_overwrite<RecordBytes[]>(kRecordBlock);
    const auto& table = translation.entries();
    const ComposedTransform transform(request.flags, translation);
    std::uint64_t outside = 0;
    // Counted apart from the translation, and only when wanted, so a plain swap's loop stays as it is.
    const bool warnKinds = changesKinds(translation);
    if (warnKinds || request.countCodes || twins) result.codes.emplace();
    CodeCounts* const counts = result.codes ? &*result.codes : nullptr;
    reader.forEachBlock([&](const RecordBytes* in, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) outside += outsideMap(in[i]);
        if (counts)
            for (std::size_t i = 0; i < count; ++i) ++(*counts)[in[i][3]];
        const std::size_t kept = translateBlock(in, count, out.get(), table, request.flags, transform);
        writer.appendBlock(out.get(), kept);
        result.read += count;
        result.written += kept;
    });
    result.dropped = result.read - result.written;
    result.metadata = writer.metadataOutcome();
    if (warnKinds) result.kindChanges = kindChanges(*result.codes, translation);
    if (twins) result.twinRemap = twinRemapOf(*result.codes, request.table, *twins);

    result.warnings = request.warnings;
    // Records that would start past the end are named with the metadata already.
    const bool recordsNamed =
        std::any_of(result.metadata.damaged.begin(), result.metadata.damaged.end(),
                    [](const DamagedPart& part) { return part.name == kRecordsPart; });
    for (Warning& w : recordWarnings(result.read, outside, reader.hadTileset() && !recordsNamed, false))
        result.warnings.push_back(std::move(w));
    for (Warning& w : reader.strayByteWarnings()) result.warnings.push_back(std::move(w));
    for (Warning& w : metadataWarnings(result.metadata)) result.warnings.push_back(std::move(w));
    if (!result.kindChanges.empty())
        result.warnings.push_back({WarningKind::KindChange, kindChangeSentence(result.kindChanges)});
    // Refused before the rename: the writer's temporary file goes with it.
    if (request.strict && !result.warnings.empty())
        throw SwapRefused("did not swap \"" + pathToUtf8(source) +
                              "\": " + joinedWarnings(result.warnings),
                          result.warnings);

    // Closed before the rename: a file still open cannot be replaced everywhere.
    reader.close();
    if (request.group)
        result.pending = writer.commitInto(*request.group);
    else
        writer.commit();
    result.writtenPath = pathToUtf8(target);
    return result;
}

}  // namespace karvell
