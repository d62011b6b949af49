#pragma once

namespace karvell {

class ChunkKind;

// DCTT: the tile each typed character stands for in one editor's text tool,
// as (character, tile) pairs that differ from a-z giving tiles 1-26. The
// table translates the tiles.
const ChunkKind& textTileChunks();

}  // namespace karvell
