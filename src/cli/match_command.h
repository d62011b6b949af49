#pragma once

#include <string>

#include "cli/command.h"

namespace karvell::cli {

struct MatchOptions {
    std::string sourceTileset;
    std::string targetTileset;
    std::string output;
    bool removeLeftovers = false;  // also the leftover files whose writer cannot be told
};

// Runs `match`; returns the exit status.
int runMatchCommand(const MatchOptions& options);

// Adds `match` with its options and help to the command line; when the line
// chooses it, `command` is set to run it.
void addMatchCommand(CLI::App& app, Command& command);

}  // namespace karvell::cli
