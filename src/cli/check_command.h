#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "check/map_check.h"
#include "cli/command.h"

namespace karvell::cli {

struct CheckOptions {
    std::string level;
    std::string settings;
    std::vector<std::string> lvz;
    bool json = false;
    bool strict = false;
};

// Runs `check`; returns the exit status (1 with --strict when it found a problem).
int runCheckCommand(const CheckOptions& options);

// The problems as `check` prints them, and as --json does.
std::string problemsText(const std::string& level, const std::vector<Problem>& problems);
nlohmann::json problemsJson(const std::string& level, const std::vector<Problem>& problems);

// Adds `check` with its options and help to the command line; when the line
// chooses it, `command` is set to run it.
void addCheckCommand(CLI::App& app, Command& command);

}  // namespace karvell::cli
