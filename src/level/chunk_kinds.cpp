// Every kind of metadata chunk, one line each, in the order the status line
// counts them. A type no line names is kept as it stands (keptChunks).
#include <iterator>

#include "level/bookmark_chunk.h"
#include "level/chunk_kind.h"
#include "level/map_attributes.h"
#include "level/region_chunk.h"
#include "level/text_tile_chunk.h"
#include "level/tile_chunk.h"
#include "level/wall_chunk.h"

namespace karvell {

std::span<const ChunkKind* const> chunkKinds() {
    static const ChunkKind* const kinds[] = {
        &regionChunks(),
        &attributeChunks(),
        &wallChunks(),
        &bookmarkChunks(),
        &textTileChunks(),
        &tileChunks(),
    };
    static_assert(std::size(kinds) < kMostChunkKinds);
    return kinds;
}

}  // namespace karvell
