/*
 * Carries a level's LVZ files through a turn in memory and finds the ones lying beside a level.
 * Construction reads the files in job order and turns them all in one call; their targets are not
 * written until write() is called. The jobs, the files and what is told about them share one
 * index, so entry i of each belongs to the same job.
 */
#include "cli/lvz_swap.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/error.h"
#include "common/same_file.h"
#include "lvz/lvz_turn.h"

namespace karvell::cli {

LvzSwap::LvzSwap(const std::vector<LvzJob>& jobs, OrientationFlags flags) : jobs_(jobs) {
    for (const LvzJob& job : jobs) {
        LvzRead read = readLvz(pathFromUtf8(job.source));
        files_.push_back(std::move(read.file));
        told_.push_back({job.source, job.target, std::move(read.warnings), {}, {}});
    }
    std::vector<LvzFile*> arena;
    // The pointers are gathered only after the last push_back, since a growing files_ would move
    // its elements and leave them dangling.
    for (LvzFile& file : files_) arena.push_back(&file);
    LvzTurnReport report = turnLvzFiles(arena, flags);
    for (std::size_t i = 0; i < told_.size(); ++i) {
        told_[i].turnWarnings = std::move(report.warnings[i]);
        told_[i].notes = std::move(report.notes[i]);
    }
}

Warnings LvzSwap::allWarnings() const {
    Warnings all;
    for (const LvzTold& told : told_) {
        for (const Warning& w : told.readWarnings) all.push_back({w.kind, told.source + ": " + w.text});
        for (const Warning& w : told.turnWarnings) all.push_back({w.kind, told.target + ": " + w.text});
    }
    return all;
}

void LvzSwap::write(const FileFaults* faults) const {
    for (std::size_t i = 0; i < files_.size(); ++i) saveLvz(files_[i], pathFromUtf8(jobs_[i].target), faults);
}

std::vector<std::string> lvzFilesBeside(const std::string& level) {
    std::vector<std::string> found;
    const std::filesystem::path path = pathFromUtf8(level);
    FileKeys keys;
    std::vector<FileKey> seen;
    for (const char* ending : {".lvz", ".LVZ", ".Lvz"}) {
        std::filesystem::path candidate = path;
        candidate.replace_extension(ending);
        std::error_code ec;
        // With an error code passed, a candidate that is missing or cannot be queried is skipped
        // instead of throwing.
        if (!std::filesystem::is_regular_file(candidate, ec)) continue;
        // One file on a system that ignores letter case.
        const FileKey key = keys.of(candidate);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        found.push_back(pathToUtf8(candidate));
    }
    return found;
}

}  // namespace karvell::cli
