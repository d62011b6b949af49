#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/lvz_swap.h"
#include "common/leftovers.h"
#include "level/metadata.h"
#include "level/orientation.h"
#include "level/swap.h"
#include "level/swap_table.h"
#include "common/warning.h"
#include "level/tile_match.h"
#include "tileset/image.h"

namespace karvell::cli {

// One level to re-tile: path texts as given on the command line, with the
// LVZ files that turn with it.
struct SwapJob {
    std::string source;
    std::string target;
    std::vector<LvzJob> lvz = {};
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
    // A level with any warning fails and is not written.
    bool strict = false;
    // Once this reads true no new level is started, the level being read
    // stops at its next block, and levels written but not yet in place are
    // dropped with their temporary files.
    const std::atomic<bool>* stop = nullptr;
};

// Told about each level as it ends. Calls never overlap: the batch makes
// them one at a time, from whichever thread finished the level.
class BatchListener {
public:
    virtual void failed(const SwapJob& job, const std::string& message) { (void)job, (void)message; }
    // A level was written, but something about it was odd: its tileset cut
    // short, records outside the map, metadata damaged or lost on the way.
    virtual void warned(const SwapJob& job, const Warnings& warnings) { (void)job, (void)warnings; }
    // With --match: the codes a written level uses that kept no match, so
    // translate as the table file says or to themselves.
    virtual void unmatched(const SwapJob& job, const std::vector<std::uint8_t>& codes) { (void)job, (void)codes; }
    // A level was written, but remapping left used codes without a turned
    // twin: they stay as they were, so those cells do not turn with the map.
    // `warning` is withoutTwinWarning's sentence.
    virtual void codesWithoutTwin(const SwapJob& job, const std::string& warning) { (void)job, (void)warning; }
    virtual void progressed(std::uint64_t done, std::uint64_t total) { (void)done, (void)total; }
    // A level was written with its LVZ files: what each met on the way.
    virtual void lvzTold(const SwapJob& job, const std::vector<LvzTold>& told) { (void)job, (void)told; }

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

// What "Swap tiles!" does for one level, with these settings (after
// "Match tiles by picture" when they ask for it, and with "Remap turned
// tiles", whose outcome is the result's twinRemap). The level is read once:
// its own tileset, when the settings want it, on the way to its records.
// Strict settings make a warning a SwapRefused failure. With matching,
// `unmatched` (when given) gets the codes the level uses that kept no match.
// With a group, the new level may join it instead of being put in place
// (SwapResult::pending). A source with several names that a write into it in
// place left cut is warned of; `keptCopies` (when given) looks for that once
// a folder for a whole batch. The job's LVZ files are read and turned with
// the map before the level is written, and written once it is in place (so
// such a level never joins the group); `lvz` (when given) gets what they met.
SwapResult swapOne(const SwapJob& job, const BatchSettings& settings,
                   std::vector<std::uint8_t>* unmatched = nullptr, CommitGroup* group = nullptr,
                   KeptCopyFinder* keptCopies = nullptr, std::vector<LvzTold>* lvz = nullptr);

// "2 used codes have no turned twin in the tileset and stay as they were:
// 12, 45"; empty when remapping found a twin for every used code. (Kind
// changes are among the swap's warnings.)
std::string withoutTwinWarning(const TwinRemap& remap);

// Every job, on up to settings.threads threads; a failing level is reported
// and the rest go on. Each thread commits its levels in groups (CommitGroup),
// one group committing on a thread of its own while the next is written, so
// a level is counted, and reported, once its group is in place. A stop drops
// the group being written; the one committing still goes in place.
BatchResult runSwapBatch(const std::vector<SwapJob>& jobs, const BatchSettings& settings,
                         BatchListener& listener);

// "Swapped 1,323 levels, 3 failed, in 4.2 s"; a stopped batch:
// "Stopped: swapped 120 levels, 1,203 not written, in 0.4 s".
std::string batchSummary(const BatchResult& result);

}  // namespace karvell::cli
