#pragma once

#include <string>

namespace karvell::cli {

struct RenderOptions {
    std::string level;
    std::string output;
    std::string scale = "1/16";
    std::string area;
    bool regions = false;
    std::string tileset;
};

// Runs `render`; returns the exit status.
int runRenderCommand(const RenderOptions& options);

}  // namespace karvell::cli
