/*
 * Writes chunks into a byte vector: the type, the size as four little-endian bytes, then data and
 * zero padding.
 */
#include "level/chunk_coding.h"

#include <cstring>

namespace karvell {

void putChunkHeader(std::vector<std::uint8_t>& out, std::size_t at, ChunkType type, std::size_t size) {
    std::memcpy(out.data() + at, type.data(), 4);
    for (int i = 0; i < 4; ++i) out[at + 4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
}

void appendChunk(std::vector<std::uint8_t>& out, ChunkType type, const std::uint8_t* data, std::size_t size) {
    const std::size_t at = out.size();
    // The header keeps the unpadded size: 5 bytes of data take 8 + 8 bytes, and the size field
    // says 5.
    out.resize(at + kChunkHeader + paddedChunkSize(size), 0);
    putChunkHeader(out, at, type, size);
    if (size > 0) std::memcpy(out.data() + at + kChunkHeader, data, size);
}

}  // namespace karvell
