#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/bytes.h"
#include "level/metadata.h"

namespace karvell {

// How chunks stand in a file, for the metadata code and the kinds that
// rewrite chunks of chunks (a region's parts): a header of type and size,
// the data, zero padding to a multiple of 4.
inline constexpr std::size_t kChunkHeader = 8;

constexpr std::size_t paddedChunkSize(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// A header at `at` of `out`, which holds room for it.
void putChunkHeader(std::vector<std::uint8_t>& out, std::size_t at, ChunkType type, std::size_t size);
// A chunk at the end of `out`, header and padding included.
void appendChunk(std::vector<std::uint8_t>& out, ChunkType type, const std::uint8_t* data, std::size_t size);

// Calls `visit(head, body, size)` for each whole chunk of the `size` bytes
// at `data`; returns where the rest begins (`size` when there is none): the
// first chunk whose header or data runs past the end.
template <class Visit>
std::size_t forEachChunk(const std::uint8_t* data, std::size_t size, Visit visit) {
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t left = size - pos;
        if (left < kChunkHeader || le32(data + pos + 4) > left - kChunkHeader) return pos;
        const std::size_t n = le32(data + pos + 4);
        visit(data + pos, data + pos + kChunkHeader, n);
        // The padding of a last chunk may be missing; nothing past the end is read.
        pos += kChunkHeader + std::min(paddedChunkSize(n), left - kChunkHeader);
    }
    return size;
}

}  // namespace karvell
