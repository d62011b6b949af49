#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace karvell::cli {

struct RenderOptions {
    std::string level;
    std::string output;
    std::string scale = "1/16";
    std::string area;
    bool regions = false;
    std::string tileset;
    std::vector<std::string> lvz;  // their map objects drawn on the map
    bool removeLeftovers = false;  // also the leftover files whose writer cannot be told
};

// Runs `render`; returns the exit status.
int runRenderCommand(const RenderOptions& options);

// Adds `render` with its options and help to the command line; when the line
// chooses it, `command` is set to run it.
void addRenderCommand(CLI::App& app, Command& command);

}  // namespace karvell::cli
