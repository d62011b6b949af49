#include "map/packed_grid.h"

#include <cstring>
#include <stdexcept>

namespace karvell {

namespace {

// Shorter runs stay inside literals, so that a dense map unpacks in long copies.
constexpr std::size_t kMinRun = 8;

// A token is a length with its kind in the low bit (1: a run of one byte,
// 0: that many literal bytes), written 7 bits at a time.
void putToken(std::vector<std::uint8_t>& out, std::size_t length, bool run) {
    std::size_t value = (length << 1) | (run ? 1u : 0u);
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

std::size_t getToken(const std::uint8_t*& in) {
    std::size_t value = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t byte = *in++;
        value |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return value;
    }
}

// One layer of the grid, kBytes bytes, appended to `out` as tokens.
void packLayer(const std::uint8_t* cells, std::vector<std::uint8_t>& out) {
    const std::size_t n = MapGrid::kBytes;
    std::size_t literalStart = 0, i = 0;
    auto flushLiteral = [&](std::size_t end) {
        if (end == literalStart) return;
        putToken(out, end - literalStart, false);
        out.insert(out.end(), cells + literalStart, cells + end);
    };
    while (i < n) {
        std::size_t j = i + 1;
        while (j < n && cells[j] == cells[i]) ++j;
        if (j - i >= kMinRun) {
            flushLiteral(i);
            putToken(out, j - i, true);
            out.push_back(cells[i]);
            literalStart = j;
        }
        i = j;
    }
    flushLiteral(n);
}

// Reads one layer's tokens from `in`, which moves past them.
void unpackLayer(const std::uint8_t*& in, const std::uint8_t* end, std::uint8_t* cells) {
    std::size_t at = 0;
    while (at < MapGrid::kBytes) {
        if (in >= end) throw std::logic_error("a packed grid falls short of the map");
        const std::size_t token = getToken(in);
        const std::size_t length = token >> 1;
        if (length > MapGrid::kBytes - at) throw std::logic_error("a packed grid overruns the map");
        if (token & 1) {
            std::memset(cells + at, *in++, length);
        } else {
            std::memcpy(cells + at, in, length);
            in += length;
        }
        at += length;
    }
}

}  // namespace

PackedGrid PackedGrid::pack(const MapGrid& grid) {
    PackedGrid packed;
    // The codes, then the painted marks: a loaded map's marks are one run.
    packLayer(grid.data(), packed.data_);
    packLayer(grid.paintedData(), packed.data_);
    packed.data_.shrink_to_fit();
    return packed;
}

void PackedGrid::unpackInto(MapGrid& grid) const {
    const std::uint8_t* in = data_.data();
    const std::uint8_t* end = in + data_.size();
    unpackLayer(in, end, grid.data());
    unpackLayer(in, end, grid.paintedData());
    if (in != end) throw std::logic_error("a packed grid overruns the map");
}

}  // namespace karvell
