// LVZ files against plain baselines in the same run: reading jabpub.lvz
// (169 sections, 3,229 objects) against zlib's own inflate of its sections'
// bytes, and writing it with an object moved against zlib's deflate of the
// object section; the whole map at 1/16 with jabpub's 3,229 objects drawn
// (stand-in pictures of the sizes their names give, as its own files are
// empty) against the map alone, in the window's and the page's pixel order;
// and `swap --lvz` of zelda.lvl with zelda.lvz against the same swap plus a
// plain durable copy of the LVZ file.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cli/swap_batch.h"
#include "common/file_io.h"
#include "level/level_file.h"
#include "lvz/lvz_file.h"
#include "lvz/lvz_picture.h"
#include "lvz/zlib_codec.h"
#include "map/map_grid.h"
#include "map/map_objects.h"
#include "map/map_render.h"

namespace {

namespace fs = std::filesystem;

fs::path levels() { return fs::path(KARVELL_LEVELS_DIR); }

std::vector<std::uint8_t> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::vector<std::uint8_t>& jabpubBytes() {
    static const std::vector<std::uint8_t> bytes = fileBytes(levels() / "jabpub.lvz");
    return bytes;
}

void BM_ReadJabpub(benchmark::State& state) {
    for (auto _ : state) {
        const karvell::LvzRead read = karvell::decodeLvz(jabpubBytes());
        benchmark::DoNotOptimize(read.file.sections.size());
    }
}

// The floor: zlib's uncompress of every compressed section, into buffers of their sizes.
void BM_InflateJabpubSections(benchmark::State& state) {
    const karvell::LvzFile file = karvell::decodeLvz(jabpubBytes()).file;
    std::vector<std::vector<std::uint8_t>> stored;
    std::vector<std::uint32_t> sizes;
    for (const karvell::LvzSection& section : file.sections) {
        stored.push_back(section.encode().bytes);
        sizes.push_back(section.size());
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < stored.size(); ++i) {
            std::vector<std::uint8_t> out(sizes[i] + 1);
            uLongf length = static_cast<uLongf>(out.size());
            uncompress(out.data(), &length, stored[i].data(), static_cast<uLong>(stored[i].size()));
            benchmark::DoNotOptimize(out.data());
        }
    }
}

void BM_WriteJabpubMoved(benchmark::State& state) {
    karvell::LvzFile file = karvell::decodeLvz(jabpubBytes()).file;
    karvell::LvzObjectList& list = *file.objectSection()->objects;
    karvell::LvzObject moved = list.objects[0];
    moved.x = static_cast<std::int16_t>(moved.x + 16);
    karvell::setObject(list, 0, moved);
    for (auto _ : state) {
        const std::vector<std::uint8_t> bytes = karvell::encodeLvz(file);
        benchmark::DoNotOptimize(bytes.data());
    }
}

// The floor: zlib's compress2 of the object section at the same level.
void BM_DeflateJabpubObjects(benchmark::State& state) {
    const karvell::LvzFile file = karvell::decodeLvz(jabpubBytes()).file;
    const std::vector<std::uint8_t> content = karvell::encodeObjectSection(*file.objectSection()->objects);
    std::vector<std::uint8_t> out(compressBound(static_cast<uLong>(content.size())));
    for (auto _ : state) {
        uLongf length = static_cast<uLongf>(out.size());
        compress2(out.data(), &length, content.data(), static_cast<uLong>(content.size()), karvell::kLvzCompressionLevel);
        benchmark::DoNotOptimize(out.data());
    }
}

// jabpub.lvz with an arena file of stand-ins for its empty pictures:
// "Ast_64_1.png" as 8 x 8 frames of 64 x 64 pixels, a round rock in each.
struct JabpubArena {
    karvell::LvzFile objects = karvell::decodeLvz(jabpubBytes()).file;
    karvell::LvzFile pictures;
    JabpubArena() {
        for (const karvell::LvzSection& section : objects.sections) {
            if (section.isObjectSection()) continue;
            int size = 32;
            if (const std::size_t at = section.name.find('_'); at != std::string::npos)
                size = std::max(8, std::atoi(section.name.c_str() + at + 1));
            const int w = size * 8;
            std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * w * 4, 0);
            for (int y = 0; y < w; ++y)
                for (int x = 0; x < w; ++x) {
                    const int dx = x % size - size / 2, dy = y % size - size / 2;
                    if (dx * dx + dy * dy > size * size / 4) continue;
                    std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
                    p[0] = static_cast<std::uint8_t>(90 + x % 60);
                    p[1] = static_cast<std::uint8_t>(80 + y % 50);
                    p[2] = 70;
                    p[3] = 255;
                }
            pictures.sections.push_back(
                karvell::LvzSection::file(section.name, section.time, karvell::encodePng(rgba.data(), w, w, 4)));
        }
    }
};

void wholeMapWithObjects(benchmark::State& state, karvell::MapTiles::Order order, bool objectsToo) {
    static const JabpubArena arena;
    karvell::MapGrid grid;
    karvell::loadMapFile(grid, levels() / "zelda.lvl", {});
    const karvell::MapTiles tiles(karvell::levelTileset(levels() / "zelda.lvl"), order);
    const karvell::MapObjects objects({&arena.objects, &arena.pictures}, order);
    if (objects.objects().size() != 3229) state.SkipWithError("jabpub's objects did not all get a picture");
    std::vector<std::uint32_t> pixels(1024 * 1024);
    const karvell::PixelCanvas canvas{pixels.data(), 1024, 1024, 1024};
    const karvell::Rect all{0, 0, 1024, 1024};
    for (auto _ : state) {
        if (objectsToo)
            karvell::drawMapWithObjects(canvas, grid, tiles, {0, 0, 1}, all, objects, karvell::kAllObjectLayers);
        else
            karvell::drawMap(canvas, grid, tiles, {0, 0, 1}, all);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["objects"] = static_cast<double>(objects.objects().size());
}

void BM_WholeMap(benchmark::State& state) { wholeMapWithObjects(state, karvell::MapTiles::Order::Argb, false); }
void BM_WholeMapWithJabpubObjects(benchmark::State& state) {
    wholeMapWithObjects(state, karvell::MapTiles::Order::Argb, true);
}
void BM_WholeMapWithJabpubObjectsAsThePage(benchmark::State& state) {
    wholeMapWithObjects(state, karvell::MapTiles::Order::RgbaBytes, true);
}

// A scratch folder with zelda.lvl and zelda.lvz, removed at exit.
struct ZeldaFolder {
    fs::path dir = fs::temp_directory_path() / ("karvell-bench-lvz-" + std::to_string(std::random_device{}()));
    ZeldaFolder() {
        fs::create_directories(dir / "out");
        for (const char* name : {"zelda.lvl", "zelda.lvz"}) {
            fs::copy_file(levels() / name, dir / name);
            fs::permissions(dir / name, fs::perms::owner_write, fs::perm_options::add);
        }
    }
    ~ZeldaFolder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void swapZelda(benchmark::State& state, bool withLvz) {
    static const ZeldaFolder folder;
    karvell::cli::BatchSettings settings;
    settings.flags.rotateRight = true;
    karvell::cli::SwapJob job{(folder.dir / "zelda.lvl").string(), (folder.dir / "out" / "zelda.lvl").string()};
    if (withLvz) job.lvz.push_back({(folder.dir / "zelda.lvz").string(), (folder.dir / "out" / "zelda.lvz").string()});
    for (auto _ : state) {
        const karvell::SwapResult result = karvell::cli::swapOne(job, settings);
        benchmark::DoNotOptimize(result.written);
        if (!withLvz) {
            // The same swap, and the LVZ file copied as it is, as durably.
            const std::vector<std::uint8_t> bytes = fileBytes(folder.dir / "zelda.lvz");
            karvell::AtomicFileWriter copy(folder.dir / "out" / "zelda.lvz", "LVZ file");
            copy.write(bytes);
            copy.commit();
        }
    }
}

void BM_SwapZeldaPlusLvzCopy(benchmark::State& state) { swapZelda(state, false); }
void BM_SwapZeldaWithLvz(benchmark::State& state) { swapZelda(state, true); }

}  // namespace

BENCHMARK(BM_ReadJabpub)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InflateJabpubSections)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteJabpubMoved)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeflateJabpubObjects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeMapWithJabpubObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeMapWithJabpubObjectsAsThePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwapZeldaPlusLvzCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwapZeldaWithLvz)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
