#include "level/swap.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "common/error.h"
#include "common/path_text.h"
#include "common/text.h"
#include "level/level_file.h"
#include "level/record_translation.h"

namespace karvell {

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

// "1 large object at the map's edge lands outside it once turned (the first,
// a 6 x 6 object at x 0, y 1023, at x 251, y 0)".
Warning pushedOutWarning(const RecordTranslation& translate, OrientationFlags flags) {
    const std::uint64_t n = translate.pushedOut();
    const auto& [read, written] = *translate.firstPushedOut();
    auto x = [](const RecordBytes& r) { return std::to_string(r[0] | (r[1] & 0x0F) << 8); };
    auto y = [](const RecordBytes& r) { return std::to_string(r[1] >> 4 | r[2] << 4); };
    const std::string size = std::to_string(ObjectExtent(read[3]) + 1);
    return {WarningKind::ObjectsOffTheMap,
            countOf(n, "large object", "large objects") + " at the map's edge " + (n == 1 ? "lands" : "land") +
                " outside it once " + (flags.rotateRight || flags.rotateLeft ? "turned" : "mirrored") + " (the first, a " +
                size + " x " + size + " object at x " + x(read) + ", y " + y(read) + ", at x " + x(written) +
                ", y " + y(written) + ")"};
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
    RecordTranslation translate(request.flags, translation);
    // Counted only when wanted, so a plain swap's loop does no more than it must.
    const bool warnKinds = changesKinds(translation);
    if (warnKinds || request.countCodes || twins) result.codes.emplace();
    CodeCounts* const counts = result.codes ? &*result.codes : nullptr;
    reader.forEachBlock([&](const RecordBytes* in, std::size_t count) {
        const std::size_t kept = translate(in, count, out.get(), counts);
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
    for (Warning& w : recordWarnings(result.read, translate.outside(), reader.hadTileset() && !recordsNamed, false,
                                     translate.noTile()))
        result.warnings.push_back(std::move(w));
    for (Warning& w : reader.strayByteWarnings()) result.warnings.push_back(std::move(w));
    if (translate.pushedOut() > 0) result.warnings.push_back(pushedOutWarning(translate, request.flags));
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
