// Any bytes as a level file, through every reader of levels: the record
// walker with its metadata reader, the map loader, the swap and the tileset
// loader. Each either succeeds or throws KarvellError.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/error.h"
#include "level/level_file.h"
#include "level/swap.h"
#include "map/map_grid.h"
#include "tileset/bmp.h"

namespace fs = std::filesystem;

namespace {

// One folder per fuzzing process, removed when it exits normally.
struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("karvell-fuzz-" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(dir); }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const fs::path& scratch() {
    static const Scratch s;
    return s.dir;
}

template <typename F>
void expectOnlyKarvellErrors(F&& f) {
    try {
        f();
    } catch (const karvell::KarvellError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path level = scratch() / "in.lvl";
    const fs::path target = scratch() / "out.lvl";
    {
        std::ofstream out(level, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) return 0;
    }

    // The flags come from the length so that every combination gets its turn.
    karvell::OrientationFlags flags;
    flags.rotateRight = size % 3 == 1;
    flags.rotateLeft = size % 3 == 2;
    flags.mirrorTopBottom = size / 3 % 2 == 1;
    flags.mirrorLeftRight = size / 6 % 2 == 1;

    expectOnlyKarvellErrors([&] {
        karvell::LevelReader reader(level);
        karvell::RecordBytes record;
        std::uint64_t count = 0;
        while (reader.next(record)) ++count;
        if (count > size / 4) std::abort();
    });

    static karvell::MapGrid grid;
    karvell::LevelMetadata metadata;
    expectOnlyKarvellErrors([&] { metadata = karvell::loadMap(grid, level.string(), flags).metadata; });

    karvell::Image tileset;
    expectOnlyKarvellErrors([&] { tileset = karvell::loadBmp(level); });

    karvell::SwapTable table;
    table.set(1, 0);
    expectOnlyKarvellErrors([&] {
        karvell::swapLevel({level.string(), target.string(), tileset, table, flags});
    });
    expectOnlyKarvellErrors(
        [&] { karvell::saveMap(grid, table, tileset, target.string(), metadata); });

    std::error_code ec;
    fs::remove(target, ec);
    fs::remove(level, ec);
    return 0;
}
