// Any bytes as an LVZ file: read, they are either refused with KarvellError
// or written back byte for byte; with only BMP pictures (stb_image is not
// ours to fuzz) they are also turned, written, read again and drawn.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/error.h"
#include "lvz/lvz_file.h"
#include "lvz/lvz_picture.h"
#include "lvz/lvz_turn.h"
#include "map/map_grid.h"
#include "map/map_objects.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    karvell::LvzRead read;
    try {
        read = karvell::decodeLvz(bytes);
    } catch (const karvell::KarvellError&) {
        return 0;
    }
    if (karvell::encodeLvz(read.file) != std::vector<std::uint8_t>(data, data + size)) std::abort();
    for (const karvell::LvzSection& section : read.file.sections) {
        const karvell::PictureFormat format = karvell::pictureFormat(section.content());
        if (format == karvell::PictureFormat::Png || format == karvell::PictureFormat::Gif ||
            format == karvell::PictureFormat::Jpeg)
            return 0;
    }
    karvell::turnLvzFiles({&read.file}, {true, false, true, false});
    const karvell::LvzRead again = karvell::decodeLvz(karvell::encodeLvz(read.file));
    const karvell::MapObjects objects({&again.file});
    const karvell::MapGrid grid;
    const karvell::MapTiles tiles;
    std::vector<std::uint32_t> pixels(64 * 64);
    for (const int p : {1, 16})
        karvell::drawMapWithObjects({pixels.data(), 64, 64, 64}, grid, tiles, {0, 0, p}, {0, 0, 1024, 1024}, objects,
                                    karvell::kAllObjectLayers);
    return 0;
}
