#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tileset/image.h"

namespace karvell {

struct FileFaults;

// Reads one BMP image from the head of a file (a .bmp or a level file).
// A zero-length file gives an empty image. Throws KarvellError with a
// readable reason for anything it cannot hold.
Image loadBmp(const std::filesystem::path& path);
// The same from bytes in memory (what the fuzzers and tests feed).
Image decodeBmp(const std::uint8_t* data, std::size_t size);

// The complete BMP file for an image; an empty image gives no bytes.
// Bytes 2-5 always hold the returned size.
std::vector<std::uint8_t> encodeBmp(const Image& image);
// Writes encodeBmp(image) to path, replacing it only when complete.
void saveBmp(const Image& image, const std::filesystem::path& path, const FileFaults* faults = nullptr);

}  // namespace karvell
