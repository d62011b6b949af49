/*
 * Re-tiles single levels and whole batches. swapOne takes one job from its source through optional
 * LVZ turning and tile matching to swapLevel. runSwapBatch starts workers that draw job numbers
 * from one shared counter, call swapOne, and hold back levels still pending until their commit
 * group is in place. Counts and listener calls are guarded by one mutex, while commit groups
 * belong to a single worker. A level that throws becomes a failure message and the batch goes on;
 * a stop request ends the worker's loop instead.
 */
#include "cli/swap_batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "cli/level_info.h"
#include "cli/progress.h"
#include "common/error.h"
#include "common/file_io.h"
#include "common/text.h"
#include "level/level_file.h"
#include "level/swap.h"
#include "level/tile_match.h"
#include "tileset/tile_grid.h"

namespace karvell::cli {

// The out vectors are touched only after swapLevel has returned, so a level that throws before
// that leaves them alone. `unmatched` is appended to and not cleared first, so hand in an empty
// vector.
SwapResult swapOne(const SwapJob& job, const BatchSettings& settings, std::vector<std::uint8_t>* unmatched,
                   CommitGroup* group, KeptCopyFinder* keptCopies, std::vector<LvzTold>* lvzTold) {
    // Read and turned first: a file that cannot be read leaves the level unwritten too.
    std::optional<LvzSwap> lvz;
    if (!job.lvz.empty()) {
        lvz.emplace(job.lvz, settings.flags);
        // Refused before the level is opened, so neither the level nor its LVZ files get written.
        if (settings.strict && !lvz->allWarnings().empty())
            throw SwapRefused("did not swap \"" + job.source + "\" (--strict)", lvz->allWarnings());
    }
    // The level's own tileset is needed in two cases: it is the target because no other was given,
    // or its pictures are what matching compares. With a tileset and no matching it is skipped,
    // and `own` below is the empty image.
    const bool ownWanted = !settings.tileset || settings.match;
    LevelReader source(pathFromUtf8(job.source),
                       ownWanted ? LevelReader::Tileset::Read : LevelReader::Tileset::Skip, settings.stop);
    refuseTooShortLevel(pathFromUtf8(job.source));
    const Image none;
    const Image& own = source.tileset() ? source.tileset()->image : none;
    const Image& tileset = settings.tileset ? *settings.tileset : own;
    // A copy for this level: matching replaces it, while the settings are shared by all workers
    // and must stay as they were for the next level.
    SwapTable table = settings.table;
    std::optional<TileMatchResult> match;
    if (settings.match) {
        // Swapping with a table that matching could not fill would re-tile the level wrongly.
        if (!hasTilePictures(own))
            throwFileError("cannot match the tiles of", pathFromUtf8(job.source),
                           "its tileset has no tile pictures");
        match = matchTiles(own, tileset, settings.table);
        table = match->table;
    }
    // A level with several names that a write into it in place left cut is read as it is, and said first.
    Warnings found;
    const std::filesystem::path sourcePath = pathFromUtf8(job.source);
    if (std::optional<Warning> cut =
            keptCopies ? keptCopies->warningFor(sourcePath) : interruptedWriteWarning(sourcePath))
        found.push_back(*cut);
    if (source.tileset())
        for (const Warning& warning : source.tileset()->warnings()) found.push_back(warning);
    SwapRequest request{job.source,     job.target, tileset, table, settings.flags, settings.faults, std::move(found),
                        settings.strict};
    // The swap counts the codes the level uses on its way through the records.
    request.countCodes = match && unmatched;
    request.remapTurnedTiles = settings.remapTiles;
    // Without a group swapLevel puts the level in place itself, which the LVZ files written after
    // it rely on.
    request.group = lvz ? nullptr : group;
    request.pathsAsGiven = true;
    request.stop = settings.stop;
    SwapResult result = swapLevel(request, source);
    if (lvz) {
        try {
            // The level is already in place here and is not taken back, so a failure message has
            // to say that this half was done.
            lvz->write(settings.faults);
        } catch (const KarvellError& e) {
            throw KarvellError(std::string(e.what()) + " (the new level " + job.target + " was written)");
        }
        if (lvzTold) *lvzTold = lvz->told();
    }
    if (match && unmatched) {
        const CodeCounts& used = *result.codes;
        // Lists codes in rising order, leaving out 0. If code 45 occurs three times and has
        // NoMatch, 45 is added; the same code with a count of 0 is not.
        for (std::size_t code = 1; code < used.size(); ++code) {
            const TileMatch kind = match->kinds[code];
            if (used[code] > 0 &&
                (kind == TileMatch::NoPicture || kind == TileMatch::NoMatch || kind == TileMatch::OtherKind))
                unmatched->push_back(static_cast<std::uint8_t>(code));
        }
    }
    return result;
}

std::string withoutTwinWarning(const TwinRemap& remap) {
    if (remap.withoutTwin.empty()) return {};
    std::string codes;
    // The comma depends on `codes` being non-empty, so the first number gets none: 12 and 45 give
    // "12, 45".
    for (const std::uint8_t code : remap.withoutTwin) codes += (codes.empty() ? "" : ", ") + std::to_string(code);
    const bool one = remap.withoutTwin.size() == 1;
    return withThousands(remap.withoutTwin.size()) +
           (one ? " used code has no turned twin in the tileset and stays as it was: "
                : " used codes have no turned twin in the tileset and stay as they were: ") +
           codes;
}

// Workers hold the arguments and the locals here by reference, which is sound because every thread
// is joined before the return. With no jobs the calling thread draws number 0, finds it past the
// end and finishes.
BatchResult runSwapBatch(const std::vector<SwapJob>& jobs, const BatchSettings& settings,
                         BatchListener& listener) {
    const auto start = std::chrono::steady_clock::now();
    BatchResult result;
    std::mutex lock;
    // fetch_add hands each index to one worker only. The counter may run past the number of jobs,
    // once for each worker that finds nothing left.
    std::atomic<std::size_t> next{0};
    KeptCopyFinder keptCopies;

    // What a written level tells beside its success.
    struct Told {
        Warnings warnings;
        std::vector<std::uint8_t> unmatched;
        std::string withoutTwin;
        std::vector<LvzTold> lvz;
    };
    auto stopped = [&] { return settings.stop && settings.stop->load(); };
    // Under the lock: one level's end, as the listener hears it.
    auto report = [&](std::size_t i, const std::string& failure, const Told& told) {
        // An empty text means success, so whoever catches an error must make sure its message is
        // not empty.
        if (failure.empty()) {
            ++result.swapped;
            if (!told.warnings.empty()) listener.warned(jobs[i], told.warnings);
            if (!told.unmatched.empty()) listener.unmatched(jobs[i], told.unmatched);
            if (!told.withoutTwin.empty()) listener.codesWithoutTwin(jobs[i], told.withoutTwin);
            if (!told.lvz.empty()) listener.lvzTold(jobs[i], told.lvz);
        } else {
            ++result.failed;
            listener.failed(jobs[i], failure);
        }
    };

    auto work = [&] {
        // One group fills while the other commits on a thread of its own.
        struct Waiting {
            std::size_t job;
            Told told;
        };
        // waiting[g] runs parallel to groups[g]: outcome k of a commit belongs to waiting[g][k]. A
        // pending level must therefore be noted in the order it joined.
        CommitGroup groups[2];
        std::vector<Waiting> waiting[2];
        int filling = 0;
        // Reports a group's levels once its commit is done.
        auto settle = [&](int g, const std::vector<std::string>& outcomes) {
            if (waiting[g].empty()) return;
            // Held across the reports and the progress call, so listener calls do not overlap and
            // the sum of the two counts is consistent.
            const std::lock_guard<std::mutex> guard(lock);
            for (std::size_t k = 0; k < waiting[g].size(); ++k)
                report(waiting[g][k].job, outcomes[k], waiting[g][k].told);
            waiting[g].clear();
            listener.progressed(result.swapped + result.failed, jobs.size());
        };
        auto finishInFlight = [&] {
            const int g = 1 - filling;
            if (groups[g].committing()) settle(g, groups[g].finishCommit());
        };
        while (!stopped()) {
            const std::size_t i = next.fetch_add(1);
            if (i >= jobs.size()) break;
            std::string failure;
            Told told;
            bool pending = false;
            bool cut = false;
            try {
                const SwapResult swapped = swapOne(jobs[i], settings, &told.unmatched, &groups[filling], &keptCopies, &told.lvz);
                told.warnings = swapped.warnings;
                if (swapped.twinRemap) told.withoutTwin = withoutTwinWarning(*swapped.twinRemap);
                pending = swapped.pending;
            } catch (const StopRequested&) {
                // Not a failure: the level was dropped on the way, as the batch stops.
                cut = true;
            } catch (const SwapRefused& e) {
                failure = "did not swap \"" + jobs[i].source + "\" (--strict): " + joinedWarnings(e.warnings());
            } catch (const std::exception& e) {
                failure = e.what();
                if (failure.empty()) failure = "the swap failed for an unknown reason";
            } catch (...) {
                failure = "the swap failed for an unknown reason";
            }
            // Leaves without a report, so this level counts as neither swapped nor failed and ends
            // up in notWritten.
            if (cut) break;
            if (pending) {
                waiting[filling].push_back({i, std::move(told)});
                if (groups[filling].full()) {
                    // At most one group in flight: temporary files stay few.
                    finishInFlight();
                    // The other group has just been settled and emptied, so it can be filled next
                    // while this one commits. Flipping `filling` before finishInFlight would make
                    // it wait on the wrong group.
                    groups[filling].startCommit();
                    filling = 1 - filling;
                }
                continue;
            }
            const std::lock_guard<std::mutex> guard(lock);
            report(i, failure, told);
            listener.progressed(result.swapped + result.failed, jobs.size());
        }
        // The group in flight was handed over before any stop and goes in place.
        finishInFlight();
        // Stopped: what is written but not in place goes, and no target changes.
        if (stopped()) {
            groups[filling].discard();
            waiting[filling].clear();
        } else if (!waiting[filling].empty()) {
            settle(filling, groups[filling].commit());
        }
        for (CommitGroup& group : groups) group.flushFolders();
    };

    // Eight threads for three jobs become three, and 0 becomes 1. The inner max keeps the upper
    // bound at 1 for an empty batch, since clamp needs it to be no lower than the lower one.
    const std::size_t threads =
        std::clamp<std::size_t>(settings.threads, 1, std::max<std::size_t>(jobs.size(), 1));
    // This thread works too; if the system refuses more threads, fewer do the same work.
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& thread : pool) thread.join();
    // A stop that arrives after the last level has ended does not count as one. All threads are
    // joined, so the counts are read without the lock.
    result.stopped = stopped() && result.swapped + result.failed < jobs.size();
    // Failed levels are included: of 10 jobs with 6 swapped and 1 failed, 4 are not written.
    result.notWritten = jobs.size() - result.swapped;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

std::string batchSummary(const BatchResult& result) {
    if (result.stopped)
        return "Stopped: swapped " + countOf(result.swapped, "level", "levels") + ", " +
               withThousands(result.notWritten) + " not written, in " + durationText(result.seconds);
    std::string text = "Swapped " + countOf(result.swapped, "level", "levels");
    // The closing comma belongs to this part alone, so without failures the text reads "Swapped 5
    // levels in ...".
    if (result.failed > 0) text += ", " + withThousands(result.failed) + " failed,";
    return text + " in " + durationText(result.seconds);
}

}  // namespace karvell::cli
