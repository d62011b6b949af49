#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "level/metadata.h"
#include "level/orientation.h"
#include "level/swap_table.h"
#include "level/tile_kind.h"
#include "tileset/image.h"

namespace karvell {

struct FileFaults;

struct SwapRequest {
    std::string sourcePath;  // UTF-8, as typed in the source path box
    std::string targetPath;
    const Image& targetTileset;
    const SwapTable& table;
    OrientationFlags flags;
    const FileFaults* faults = nullptr;  // tests only: failures the target's writer meets
    // Count the source's records of each code (SwapResult::codes) even when
    // the table changes no kind.
    bool countCodes = false;
};

struct SwapResult {
    std::uint64_t read = 0;     // complete source records
    std::uint64_t written = 0;  // records in the new level
    std::uint64_t dropped = 0;  // records whose code translated to 0
    std::string writtenPath;    // the level file that now holds the result
    MetadataOutcome metadata;   // what of the source's metadata the new level carries
    // The source's records of each code, counted when the table sends some
    // code to another kind or to 0, or when the request asked.
    std::optional<CodeCounts> codes;
    // The used codes the table sends to another kind or to 0 (kindChanges).
    std::vector<KindChange> kindChanges;
};

// "Swap tiles!": the target tileset, the source's metadata moved and
// translated like the tiles, then every source record moved by the flags and
// translated through the table. The target is replaced only when complete; on
// failure (KarvellError) no file has changed. Damaged metadata never fails it.
SwapResult swapLevel(const SwapRequest& request);

}  // namespace karvell
