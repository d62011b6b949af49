#pragma once

#include <string>
#include <vector>

#include "common/warning.h"
#include "level/orientation.h"
#include "lvz/lvz_file.h"

namespace karvell {
struct FileFaults;
}

namespace karvell::cli {

// One LVZ file that goes with a level: read from `source`, written turned to `target`.
struct LvzJob {
    std::string source;
    std::string target;
};

// What became of one LVZ file on the way: damage met (about its source),
// what its turn could not do (about its target), and pictures written under
// another name or format.
struct LvzTold {
    std::string source, target;
    Warnings readWarnings, turnWarnings;
    std::vector<std::string> notes;
};

// An arena's LVZ files for one level: read and turned with the map at once,
// written once the level is.
class LvzSwap {
public:
    // Throws KarvellError for a file that cannot be read or is no LVZ file.
    LvzSwap(const std::vector<LvzJob>& jobs, OrientationFlags flags);
    const std::vector<LvzTold>& told() const { return told_; }
    // Every warning, each text after the file it is about ("zelda.lvz: ..."), for a strict refusal.
    Warnings allWarnings() const;
    // Each file to its target, replaced only once complete.
    void write(const FileFaults* faults) const;

private:
    std::vector<LvzJob> jobs_;
    std::vector<LvzFile> files_;
    std::vector<LvzTold> told_;
};

// The LVZ files beside a level that carry its name: maps/hockey.lvl -> maps/hockey.lvz.
std::vector<std::string> lvzFilesBeside(const std::string& level);

}  // namespace karvell::cli
