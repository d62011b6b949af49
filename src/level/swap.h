#pragma once

#include <cstdint>
#include <string>

#include "level/metadata.h"
#include "level/orientation.h"
#include "level/swap_table.h"
#include "tileset/image.h"

namespace karvell {

struct FileFaults;
class CommitGroup;

struct SwapRequest {
    std::string sourcePath;  // UTF-8, as typed in the source path box
    std::string targetPath;
    const Image& targetTileset;
    const SwapTable& table;
    OrientationFlags flags;
    const FileFaults* faults = nullptr;  // tests only: failures the target's writer meets
    // A batch's group commit: the new level joins it instead of being put in
    // place at once (a hard-linked target still is).
    CommitGroup* group = nullptr;
};

struct SwapResult {
    std::uint64_t read = 0;     // complete source records
    std::uint64_t written = 0;  // records in the new level
    std::uint64_t dropped = 0;  // records whose code translated to 0
    std::string writtenPath;    // the level file that now holds the result
    MetadataOutcome metadata;   // what of the source's metadata the new level carries
    bool pending = false;       // the new level waits in the request's group, not yet in place
};

// "Swap tiles!": the target tileset, the source's metadata moved and
// translated like the tiles, then every source record moved by the flags and
// translated through the table. The target is replaced only when complete; on
// failure (KarvellError) no file has changed. Damaged metadata never fails it.
SwapResult swapLevel(const SwapRequest& request);

}  // namespace karvell
