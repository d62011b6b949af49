#pragma once

namespace karvell {

class ChunkKind;

// DCBM: one editor's bookmarks, 4 bytes each packed like tile records (x in
// bits 0-11, y in 12-23, the bookmark's number in 24-31). A turn or a mirror
// moves them with the map.
const ChunkKind& bookmarkChunks();

}  // namespace karvell
