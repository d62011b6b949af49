#pragma once

#include <cstdint>
#include <string>

#include "cli/command.h"

namespace karvell::cli {

struct FlyOptions {
    std::string level;
    int ship = 1;  // 1-8
    std::string at;
    double heading = 0;
    std::string settings;
    std::string keys;
    bool json = false;
};

// Runs `fly`; returns the exit status.
int runFlyCommand(const FlyOptions& options);

// "8200,8200.5" in pixels as millipixels; throws UsageError for anything else
// or a place off the map.
void parsePlace(const std::string& text, std::int64_t& x, std::int64_t& y);

// Adds `fly` with its options and help to the command line; when the line
// chooses it, `command` is set to run it.
void addFlyCommand(CLI::App& app, Command& command);

}  // namespace karvell::cli
