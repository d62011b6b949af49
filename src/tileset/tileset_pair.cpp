/*
 * Decodes one file twice, so each image owns its own pixels; a refresh runs right after its load,
 * and an empty one is skipped.
 */
#include "tileset/tileset_pair.h"

#include "tileset/bmp.h"

namespace karvell {

void loadTilesetPair(Image& source, Image& target, const std::filesystem::path& path,
                     const std::function<void()>& refreshSource,
                     const std::function<void()>& refreshTarget) {
    source = loadBmp(path);
    if (refreshSource) refreshSource();
    target = loadBmp(path);
    if (refreshTarget) refreshTarget();
}

}  // namespace karvell
