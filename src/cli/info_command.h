#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace karvell::cli {

struct InfoOptions {
    std::vector<std::string> levels;  // levels and LVZ files, told apart by their first bytes
    std::vector<std::string> lvz;     // --lvz: where their map objects lie on each level
    bool json = false;
};

// Runs `info`; returns the exit status (1 when a level could not be read).
int runInfoCommand(const InfoOptions& options);

// Adds `info` with its options and help to the command line; when the line
// chooses it, `command` is set to run it.
void addInfoCommand(CLI::App& app, Command& command);

}  // namespace karvell::cli
