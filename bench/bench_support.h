#pragma once
// What both benchmark programs measure against: the same worst-case level and
// the plain buffered copy that is the floor of any pass over it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "level/swap_table.h"
#include "map/map_grid.h"
#include "tileset/image.h"
#include "tileset/tile_grid.h"

namespace bench {

namespace fs = std::filesystem;

// A full 8-bit tileset with a 256-entry colour table.
inline karvell::Image fullTileset() {
    karvell::Image image(karvell::kGridWidth, karvell::kGridHeight, 8);
    for (int i = 0; i < 256; ++i)
        image.palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                 static_cast<std::uint8_t>(i * 3)});
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setRaw(x, y, (x * 7 + y * 13) & 0xFF);
    return image;
}

// The worst case: that tileset and a record for every one of the 1,048,576
// cells (about 4.2 MB), in a temporary folder removed at exit.
class FullLevel {
public:
    FullLevel() {
        dir_ = fs::temp_directory_path() /
               ("karvell-bench-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        karvell::MapGrid grid;
        for (int x = 0; x < karvell::MapGrid::kMapSize; ++x)
            for (int y = 0; y < karvell::MapGrid::kMapSize; ++y)
                grid.set(x, y, static_cast<std::uint8_t>(1 + (x * 31 + y) % 255));
        karvell::saveMap(grid, karvell::SwapTable(), tileset_, source().string());
    }
    ~FullLevel() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const karvell::Image& tileset() const { return tileset_; }
    fs::path source() const { return dir_ / "full.lvl"; }
    fs::path target() const { return dir_ / "out.lvl"; }
    fs::path dir() const { return dir_; }

private:
    fs::path dir_;
    karvell::Image tileset_ = fullTileset();
};

inline const FullLevel& fullLevel() {
    static const FullLevel level;
    return level;
}

// The baseline: the level's bytes copied to another file through a 64 KiB buffer.
inline void plainCopy(benchmark::State& state) {
    const FullLevel& level = fullLevel();
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        std::FILE* in = std::fopen(level.source().string().c_str(), "rb");
        std::FILE* out = std::fopen(level.target().string().c_str(), "wb");
        if (!in || !out) {
            state.SkipWithError("cannot open the copy's files");
            if (in) std::fclose(in);
            if (out) std::fclose(out);
            break;
        }
        std::size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
            std::fwrite(buffer.data(), 1, n, out);
        std::fclose(in);
        std::fclose(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(level.source())));
}

}  // namespace bench
