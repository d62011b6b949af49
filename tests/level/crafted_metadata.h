#pragma once
// Levels whose metadata is shaped to cost a careless reader minutes or
// gigabytes, made byte by byte so the tests (and the benchmarks) need no
// stored files.

#include <cstdint>
#include <string>
#include <vector>

namespace karvell::crafted {

using Bytes = std::vector<std::uint8_t>;

inline void put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A chunk with its header and padding.
inline void putChunk(Bytes& out, const char* type, const Bytes& data) {
    out.insert(out.end(), type, type + 4);
    put32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    out.resize((out.size() + 3) & ~std::size_t{3}, 0);
}

// One run of the rTIL coding, in the form the map editors write.
inline void putRun(Bytes& out, int kind, int count) {
    const int n = count - 1;
    if (count <= 32) {
        out.push_back(static_cast<std::uint8_t>(kind << 6 | n));
    } else {
        out.push_back(static_cast<std::uint8_t>(kind << 6 | 0x20 | n >> 8));
        out.push_back(static_cast<std::uint8_t>(n & 0xFF));
    }
}

// The coding of a region of one tile at x, y.
inline Bytes oneTileCoding(int x, int y) {
    Bytes out;
    if (y > 0) putRun(out, 2, y);
    if (x > 0) putRun(out, 0, x);
    putRun(out, 1, 1);
    if (x < 1023) putRun(out, 0, 1023 - x);
    if (y < 1023) putRun(out, 2, 1023 - y);
    return out;
}

// Four bytes for the whole map: a row of 1,024 tiles, repeated 1,023 times.
inline const Bytes kWholeMap{0x63, 0xFF, 0xE3, 0xFE};
inline const Bytes kNoTiles{0xA3, 0xFF};

// A region named `name` holding `tilings` rTIL chunks of the same coding.
inline Bytes region(const std::string& name, const Bytes& coding, int tilings = 1) {
    Bytes data;
    if (!name.empty()) putChunk(data, "rNAM", Bytes(name.begin(), name.end()));
    for (int i = 0; i < tilings; ++i) putChunk(data, "rTIL", coding);
    return data;
}

// The most rTIL chunks of four bytes one region of at most 128 KiB holds.
inline constexpr int kMostTilings = 10922;

// A level: "BM", the records' start, the section's offset (16), the section
// of `body`, then one record.
inline Bytes level(const Bytes& body) {
    Bytes file{'B', 'M'};
    const auto total = static_cast<std::uint32_t>(12 + body.size());
    put32(file, 16 + total);
    put32(file, 16);
    file.resize(16, 0);
    file.insert(file.end(), {'e', 'l', 'v', 'l'});
    put32(file, total);
    put32(file, 0);
    file.insert(file.end(), body.begin(), body.end());
    file.insert(file.end(), {1, 2, 0, 3});
    return file;
}

// `count` regions of one tile each, at cells spread over the map.
inline Bytes manyRegions(int count) {
    Bytes body;
    for (int i = 0; i < count; ++i)
        putChunk(body, "REGN", region({}, oneTileCoding(i * 7 % 1024, i * 13 % 1024)));
    return body;
}

// `count` REGN chunks each of the most rTIL chunks of `coding`.
inline Bytes manyTilings(int count, const Bytes& coding) {
    Bytes body;
    for (int i = 0; i < count; ++i)
        putChunk(body, "REGN", region({}, coding, kMostTilings));
    return body;
}

// `count` empty chunks of an unknown type.
inline Bytes emptyChunks(std::size_t count) {
    Bytes body;
    body.reserve(count * 8);
    for (std::size_t i = 0; i < count; ++i) putChunk(body, "XYZW", {});
    return body;
}

}  // namespace karvell::crafted
