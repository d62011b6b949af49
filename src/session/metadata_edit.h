#pragma once

#include <cstddef>
#include <optional>

#include "level/metadata.h"

namespace karvell {

// What the steps of the kinds kept in the metadata (regions, attributes) do
// to its chunks.

// The metadata's section, made first when the level had none.
Metadata& sectionOf(LevelMetadata& metadata);
// A level that had no metadata before an edit made some has none again once
// the edit is undone: Save writes it as it was.
void dropIfMade(LevelMetadata& metadata, bool sectionMade);

// One chunk of the metadata replaced, taken out or put in at a place.
struct ChunkSplice {
    std::size_t at = 0;
    std::optional<MetadataChunk> before, after;
};
// Applies a splice, or takes it back.
void applySplice(Metadata& metadata, const ChunkSplice& splice);
void revertSplice(Metadata& metadata, const ChunkSplice& splice);

}  // namespace karvell
