#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace karvell {

// The level LVZ sections are written with: zlib's default, which the public
// files' object sections were made with too.
inline constexpr int kLvzCompressionLevel = 6;

// The bytes a zlib stream (RFC 1950) holds, or why it holds none.
struct Inflated {
    std::vector<std::uint8_t> bytes;
    std::string error;  // empty when the stream inflated to exactly the size expected
    bool ok() const { return error.empty(); }
};

// Inflates `stored`, which must give exactly `size` bytes: "the zlib data is
// damaged (invalid distance too far back)", "it inflates to 12 bytes, not the
// 40 its header says".
Inflated inflateZlib(std::span<const std::uint8_t> stored, std::uint32_t size);

// A zlib stream of `bytes` at the given level.
std::vector<std::uint8_t> deflateZlib(std::span<const std::uint8_t> bytes, int level = kLvzCompressionLevel);

}  // namespace karvell
