#pragma once

#include <filesystem>
#include <functional>

#include "tileset/image.h"

namespace karvell {

// Loads the source tileset and then the target tileset from one file, calling
// the matching refresh after each load. The first failure throws and ends it:
// what loaded before stays loaded, the rest keeps what it held. Used at
// start-up ("tiles.bmp") and by "Source lvl...".
void loadTilesetPair(Image& source, Image& target, const std::filesystem::path& path,
                     const std::function<void()>& refreshSource,
                     const std::function<void()>& refreshTarget);

}  // namespace karvell
