#pragma once

#include <array>
#include <cstdint>

namespace karvell {

using RecordBytes = std::array<std::uint8_t, 4>;

// One placed tile: x in bits 0-11, y in bits 12-23, code in bits 24-31 of a
// little-endian word. Decoded coordinates are 0-4095.
struct TileRecord {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t code = 0;
    friend bool operator==(const TileRecord&, const TileRecord&) = default;
};

constexpr TileRecord decodeRecord(const RecordBytes& b) {
    return {b[0] + 256 * (b[1] & 0x0F), (b[1] >> 4) + 16 * b[2], b[3]};
}

// Signed coordinates, no clamping: div and mod truncate toward zero and each
// byte keeps the low 8 bits, so (-2, 7) gives FE 70 00.
constexpr RecordBytes encodeRecord(std::int32_t x, std::int32_t y, std::uint8_t code) {
    return {static_cast<std::uint8_t>(x % 256),
            static_cast<std::uint8_t>(16 * (y % 16) + x / 256),
            static_cast<std::uint8_t>(y / 16), code};
}

}  // namespace karvell
