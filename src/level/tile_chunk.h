#pragma once

namespace karvell {

class ChunkKind;

// TILE chunks: tile records in the metadata (a level without a tileset in
// one server's reading), moved and translated as the swap moves records.
const ChunkKind& tileChunks();

}  // namespace karvell
