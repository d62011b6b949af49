#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "level/metadata.h"
#include "level/orientation.h"
#include "level/swap.h"
#include "level/swap_table.h"
#include "level/tile_match.h"
#include "tileset/image.h"

namespace karvell::cli {

// One level to re-tile: path texts as given on the command line.
struct SwapJob {
    std::string source;
    std::string target;
};

struct BatchSettings {
    // The target tileset for every level; absent: each level keeps its own.
    std::optional<Image> tileset;
    SwapTable table;
    // Fill the table for each level by matching its own tile pictures to `tileset`.
    bool match = false;
    // After the table, send each code on to its turned twin in the target
    // tileset (Map > "Remap turned tiles"); only with a turn or a mirror.
    bool remapTiles = false;
    OrientationFlags flags;
    unsigned threads = 1;
    const FileFaults* faults = nullptr;  // tests only: failures every level's writer meets
};

// Told about each level as it ends. Calls never overlap: the batch makes
// them one at a time, from whichever thread finished the level.
class BatchListener {
public:
    virtual void failed(const SwapJob& job, const std::string& message) { (void)job, (void)message; }
    // A level was written, but part of its metadata was damaged or could not come along.
    virtual void metadataWarning(const SwapJob& job, const std::string& what) { (void)job, (void)what; }
    // A level was written, but its table sent used codes to another kind or to
    // 0 ("12 flags become wall tiles"), or remapping left used codes without a
    // turned twin: the level plays or looks otherwise than the user may think.
    virtual void kindWarning(const SwapJob& job, const std::string& what) { (void)job, (void)what; }
    virtual void progressed(std::uint64_t done, std::uint64_t total) { (void)done, (void)total; }

protected:
    ~BatchListener() = default;
};

struct BatchResult {
    std::uint64_t swapped = 0;
    std::uint64_t failed = 0;
    double seconds = 0;
};

// The tileset a level carries at its head, or an empty image when it has
// none; what "Source lvl..." would put into the target tileset.
Image ownTileset(const std::string& levelPath);

// What "Swap tiles!" does for one level, with these settings (after
// "Match tiles by picture" when they ask for it, and with "Remap turned
// tiles", whose outcome goes to `remap` when given).
SwapResult swapOne(const SwapJob& job, const BatchSettings& settings, TwinRemap* remap = nullptr);

// The warnings a written level earns apart from its metadata: the kind
// changes in one sentence, and the used codes remapping had no turned twin
// for; empty when there is nothing to warn of.
std::vector<std::string> kindWarnings(const SwapResult& result, const std::optional<TwinRemap>& remap);

// What of a level's metadata was damaged or left out on the way, as the
// status line says it; empty when there is nothing to warn of.
std::string metadataWarnings(const MetadataOutcome& outcome);

// Every job, on up to settings.threads threads; a failing level is reported
// and the rest go on.
BatchResult runSwapBatch(const std::vector<SwapJob>& jobs, const BatchSettings& settings,
                         BatchListener& listener);

// "Swapped 1,323 levels, 3 failed, in 4.2 s".
std::string batchSummary(const BatchResult& result);

}  // namespace karvell::cli
