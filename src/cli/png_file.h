#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace karvell::cli {

// Writes 8-bit RGB pixels, top row first, rows back to back, as a PNG file;
// the file is replaced only once the whole picture is written.
void savePng(const std::filesystem::path& path, int width, int height,
             const std::vector<std::uint8_t>& rgb);

}  // namespace karvell::cli
