#pragma once

#include <cstddef>

namespace karvell {

class ChunkKind;

// DCWT chunks: one wall-tile set each, byte i the tile of slot i (0 for an
// unused slot). The table translates their codes; a turn leaves them, as
// the slots name sides, not places.
inline constexpr std::size_t kWallChunkSize = 16;
const ChunkKind& wallChunks();

}  // namespace karvell
