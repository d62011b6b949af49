#pragma once

#include <string>

namespace karvell::cli {

struct MatchOptions {
    std::string sourceTileset;
    std::string targetTileset;
    std::string output;
};

// Runs `match`; returns the exit status.
int runMatchCommand(const MatchOptions& options);

}  // namespace karvell::cli
