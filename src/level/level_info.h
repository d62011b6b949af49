#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/kept_copy.h"
#include "common/warning.h"
#include "level/metadata_summary.h"

namespace karvell {

struct TilesetInfo {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::string compression;  // "none", "RLE8", "RLE4", "bitfields", ...
    std::string error;        // why the image could not be read; then the rest is unknown
};

// What `karvell-cli info` tells about one level, and the page shows of its source level.
struct LevelInfo {
    std::string path;
    std::uint64_t bytes = 0;
    std::optional<TilesetInfo> tileset;  // absent: records from the first byte
    std::uint64_t records = 0;
    std::uint64_t outsideMap = 0;  // records whose cell lies past 1023
    std::string recordsNote;  // why a level has no records that it seems to have
    std::array<std::uint64_t, 256> codes{};
    std::optional<MetadataSummary> metadata;  // absent: the level has no extended-level section
    // What swap would warn of: its tileset cut short, records outside the map,
    // bytes the new level would leave out, metadata it could not carry whole.
    Warnings warnings;
};

// Reads a level as both readers walk it. Throws KarvellError when the
// level cannot be read at all; a damaged tileset is only described.
// `keptCopies` (when given) serves the levels of one run (interruptedWriteWarning).
LevelInfo inspectLevel(const std::string& path, KeptCopyFinder* keptCopies = nullptr);


std::string infoText(const LevelInfo& info);
nlohmann::json infoJson(const LevelInfo& info);

}  // namespace karvell
