#pragma once

#include <string>
#include <vector>

namespace karvell::cli {

struct InfoOptions {
    std::vector<std::string> levels;
    bool json = false;
};

// Runs `info`; returns the exit status (1 when a level could not be read).
int runInfoCommand(const InfoOptions& options);

}  // namespace karvell::cli
