#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "level/orientation.h"
#include "level/tile_record.h"
#include "test_support.h"
#include "tileset/image.h"

namespace karvell::test {

// The orientation cases the level tests name again and again.
namespace flags {
inline constexpr OrientationFlags kNoFlags{};
inline constexpr OrientationFlags kRight{true, false, false, false};
inline constexpr OrientationFlags kLeft{false, true, false, false};
inline constexpr OrientationFlags kUpDown{false, false, true, false};
inline constexpr OrientationFlags kLeftRight{false, false, false, true};
}  // namespace flags

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline Bytes recordBytes(const std::vector<RecordBytes>& records) {
    Bytes bytes;
    for (const RecordBytes& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
    return bytes;
}

// "BM", a size field, then zero bytes up to `length`: a stand-in tileset head.
inline Bytes bmHead(std::uint32_t sizeField, std::size_t length) {
    Bytes head(length, 0);
    head[0] = 'B';
    head[1] = 'M';
    for (int i = 0; i < 4 && 2 + i < static_cast<int>(length); ++i)
        head[2 + i] = static_cast<std::uint8_t>(sizeField >> (8 * i));
    return head;
}

// The reading rules done the slow way, one byte at a time, as the oracle.
inline std::vector<RecordBytes> recordsByBytes(const Bytes& file) {
    std::size_t pos = 0;
    if (file.size() >= 6 && file[0] == 'B' && file[1] == 'M')
        pos = file[2] | file[3] << 8 | file[4] << 16 | static_cast<std::size_t>(file[5]) << 24;
    std::vector<RecordBytes> records;
    for (; pos + 4 <= file.size(); pos += 4)
        records.push_back({file[pos], file[pos + 1], file[pos + 2], file[pos + 3]});
    return records;
}

inline std::uint32_t le32At(const Bytes& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// The extended-level section that bytes 6-9 point at, as it stands in the
// file, found the plain way; empty when there is none.
inline Bytes sectionBytes(const Bytes& file) {
    if (file.size() < 10 || file[0] != 'B' || file[1] != 'M') return {};
    const std::size_t offset = le32At(file, 6);
    if (offset == 0 || offset + 12 > file.size()) return {};
    if (Bytes(file.begin() + offset, file.begin() + offset + 4) != Bytes{'e', 'l', 'v', 'l'}) return {};
    const std::size_t end = std::min<std::size_t>(offset + le32At(file, offset + 4), file.size());
    return Bytes(file.begin() + offset, file.begin() + end);
}

// A small 8-bit tileset with a grey palette and a few distinct pixels.
inline Image smallTileset() {
    Image image(20, 3, 8);
    for (int i = 0; i < 256; ++i)
        image.palette.push_back(
            {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)});
    for (int x = 0; x < image.width(); ++x) image.setRaw(x, x % 3, static_cast<std::uint32_t>(x + 1));
    return image;
}

}  // namespace karvell::test
