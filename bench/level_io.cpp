// The swap against a plain buffered copy of the same bytes, in one run: the
// swap's per-record work should cost little beyond moving the bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "level/swap.h"
#include "level/tile_record.h"
#include "tileset/bmp.h"

namespace {

namespace fs = std::filesystem;

struct Files {
    fs::path dir;
    fs::path source;
    karvell::Image tileset;
};

// The worst case: a record for every cell of the map after a full tileset.
karvell::Image fullTileset() {
    karvell::Image image(304, 160, 8);
    for (int i = 0; i < 256; ++i)
        image.palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                 static_cast<std::uint8_t>(i / 2)});
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setRaw(x, y, static_cast<std::uint32_t>((x * 7 + y * 3) & 0xFF));
    return image;
}

const Files& files() {
    static const Files made = [] {
        Files f;
        f.dir = fs::temp_directory_path() / ("karvell-bench-" + std::to_string(std::random_device{}()));
        fs::create_directories(f.dir);
        f.source = f.dir / "full.lvl";
        f.tileset = fullTileset();
        std::vector<std::uint8_t> bytes = karvell::encodeBmp(f.tileset);
        bytes.reserve(bytes.size() + 4u * 1024 * 1024);
        for (int x = 0; x < 1024; ++x)
            for (int y = 0; y < 1024; ++y) {
                const auto code = static_cast<std::uint8_t>(1 + (x * 31 + y) % 255);
                const auto r = karvell::encodeRecord(x, y, code);
                bytes.insert(bytes.end(), r.begin(), r.end());
            }
        std::FILE* out = std::fopen(f.source.string().c_str(), "wb");
        if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
            std::fclose(out) != 0)
            throw std::runtime_error("cannot write " + f.source.string());
        return f;
    }();
    return made;
}

void BM_Swap(benchmark::State& state) {
    const Files& f = files();
    karvell::SwapTable table;
    for (int c = 1; c < 256; ++c) table.set(c, 256 - c);
    table.set(17, 0);
    karvell::OrientationFlags flags;
    flags.rotateRight = true;
    const std::string target = (f.dir / "swapped.lvl").string();
    for (auto _ : state) {
        const karvell::SwapResult result =
            karvell::swapLevel({f.source.string(), target, f.tileset, table, flags});
        benchmark::DoNotOptimize(result.written);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(f.source)));
}

void BM_Copy(benchmark::State& state) {
    const Files& f = files();
    const fs::path target = f.dir / "copied.lvl";
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        std::FILE* in = std::fopen(f.source.string().c_str(), "rb");
        std::FILE* out = std::fopen(target.string().c_str(), "wb");
        if (!in || !out) {
            state.SkipWithError("cannot open the copy's files");
            break;
        }
        std::size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
            std::fwrite(buffer.data(), 1, n, out);
        std::fclose(in);
        std::fclose(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(f.source)));
}

BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Swap)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(files().dir, ec);
    return 0;
}
