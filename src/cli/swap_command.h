#pragma once

#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/swap_batch.h"
#include "level/orientation.h"

namespace karvell::cli {

// `swap` as typed: what the parser fills in.
struct SwapOptions {
    std::vector<std::string> sources;
    std::string output;  // -o
    std::string outDir;  // --out-dir
    std::string tileset;
    std::string table;
    bool match = false;
    bool remapTiles = false;  // --remap-tiles
    std::string rotate;                // "right", "left" or empty
    std::vector<std::string> mirrors;  // "top-bottom", "left-right"
    unsigned jobs = 0;                 // 0: one a core
    bool inPlace = false;
    bool quiet = false;
    bool strict = false;  // a level with a warning fails and is not written
    bool removeLeftovers = false;  // also the leftover files whose writer cannot be told
    std::vector<std::string> lvz;  // --lvz: LVZ files that turn with the one level
    bool withLvz = false;          // --with-lvz: each level's LVZ files of its name
};

// The Map menu's checked states for --rotate and --mirror.
OrientationFlags orientationFrom(const std::string& rotate, const std::vector<std::string>& mirrors);

// Each source with the path it is written to, and its LVZ files with theirs
// (in the new level's folder, under their own names). Throws UsageError for a
// line that names no output, -o with several sources, two outputs on one path,
// or an output over a source (a level or an LVZ file) without --in-place.
std::vector<SwapJob> planSwapJobs(const SwapOptions& options);

// Runs `swap`; returns the exit status (0 all swapped, 1 some failed).
int runSwapCommand(const SwapOptions& options);

// Adds `swap` with its options and help to the command line; when the line
// chooses it, `command` is set to run it.
void addSwapCommand(CLI::App& app, Command& command);

}  // namespace karvell::cli
