#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

namespace karvell {

// How many records of each tile code a level holds.
using CodeCounts = std::array<std::uint64_t, 256>;

// Counts every complete record of a level, as the swap reads them; throws
// KarvellError as the level reader does.
CodeCounts countCodes(const std::filesystem::path& level);

}  // namespace karvell
