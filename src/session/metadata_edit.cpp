/*
 * Edits the chunk list of a level's metadata so that an edit can be taken back exactly. Which
 * sides of a splice are set decides its action: both replace the chunk, only `before` erases it,
 * only `after` inserts one.
 */
#include "session/metadata_edit.h"

namespace karvell {

Metadata& sectionOf(LevelMetadata& metadata) {
    if (!metadata.section) metadata.section.emplace();
    return *metadata.section;
}

void dropIfMade(LevelMetadata& metadata, bool sectionMade) {
    // Leftover bytes in tail keep the section, even with no chunks.
    if (sectionMade && metadata.section && metadata.section->chunks.empty() && metadata.section->tail.empty())
        metadata.section.reset();
}

void applySplice(Metadata& metadata, const ChunkSplice& splice) {
    auto at = metadata.chunks.begin() + static_cast<std::ptrdiff_t>(splice.at);
    if (splice.before && splice.after)
        *at = *splice.after;
    else if (splice.before)
        metadata.chunks.erase(at);
    else if (splice.after)
        metadata.chunks.insert(at, *splice.after);
}

// With only `after` set, the chunk that applySplice inserted is erased.
void revertSplice(Metadata& metadata, const ChunkSplice& splice) {
    auto at = metadata.chunks.begin() + static_cast<std::ptrdiff_t>(splice.at);
    if (splice.before && splice.after)
        *at = *splice.before;
    else if (splice.after)
        metadata.chunks.erase(at);
    else if (splice.before)
        metadata.chunks.insert(at, *splice.before);
}

}  // namespace karvell
