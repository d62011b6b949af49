#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "level/metadata.h"
#include "level/orientation.h"
#include "level/swap.h"
#include "level/swap_table.h"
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
    OrientationFlags flags;
    unsigned threads = 1;
    const FileFaults* faults = nullptr;  // tests only: failures every level's writer meets
    // Once this reads true no new level is started, and levels written but
    // not yet in place are dropped with their temporary files.
    const std::atomic<bool>* stop = nullptr;
};

// Told about each level as it ends. Calls never overlap: the batch makes
// them one at a time, from whichever thread finished the level.
class BatchListener {
public:
    virtual void failed(const SwapJob& job, const std::string& message) { (void)job, (void)message; }
    // A level was written, but part of its metadata was damaged or could not come along.
    virtual void metadataWarning(const SwapJob& job, const std::string& what) { (void)job, (void)what; }
    virtual void progressed(std::uint64_t done, std::uint64_t total) { (void)done, (void)total; }

protected:
    ~BatchListener() = default;
};

struct BatchResult {
    std::uint64_t swapped = 0;
    std::uint64_t failed = 0;
    std::uint64_t notWritten = 0;  // failed, dropped or never started
    bool stopped = false;          // the stop flag ended the batch early
    double seconds = 0;
};

// The tileset a level carries at its head, or an empty image when it has
// none; what "Source lvl..." would put into the target tileset.
Image ownTileset(const std::string& levelPath);

// What "Swap tiles!" does for one level, with these settings (after
// "Match tiles by picture" when they ask for it).
// With a group, the new level may join it instead of being put in place
// (SwapResult::pending).
SwapResult swapOne(const SwapJob& job, const BatchSettings& settings, CommitGroup* group = nullptr);

// What of a level's metadata was damaged or left out on the way, as the
// status line says it; empty when there is nothing to warn of.
std::string metadataWarnings(const MetadataOutcome& outcome);

// Every job, on up to settings.threads threads; a failing level is reported
// and the rest go on. Each thread commits its levels in groups (CommitGroup),
// so a level is counted, and reported, once its group is in place.
BatchResult runSwapBatch(const std::vector<SwapJob>& jobs, const BatchSettings& settings,
                         BatchListener& listener);

// "Swapped 1,323 levels, 3 failed, in 4.2 s"; a stopped batch:
// "Stopped: swapped 120 levels, 1,203 not written, in 0.4 s".
std::string batchSummary(const BatchResult& result);

}  // namespace karvell::cli
