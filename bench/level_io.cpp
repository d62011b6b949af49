// The swap against a plain buffered copy of the same bytes and against the
// same bytes written durably, in one run: the swap's per-record work should
// cost little beyond moving the bytes. And the
// same swap of the same records with crafted metadata in front of them: the
// metadata should cost little beside the records however it is shaped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/level/crafted_metadata.h"
#include "bench_support.h"
#include "common/file_io.h"
#include "level/level_file.h"
#include "level/metadata.h"
#include "level/record_translation.h"
#include "level/swap.h"
#include "map/map_grid.h"

namespace {

// The full level's records with the section `body` in front of them.
std::string withMetadata(const bench::FullLevel& level, const std::string& name, const karvell::crafted::Bytes& body) {
    const karvell::crafted::Bytes file = karvell::crafted::level(body);
    karvell::MapGrid grid;
    karvell::loadMap(grid, level.source().string(), {});
    const std::string path = (level.dir() / name).string();
    karvell::saveMap(grid, karvell::SwapTable(), level.tileset(), path,
                     karvell::readMetadata(file.data(), file.size()));
    return path;
}

void swapTurned(benchmark::State& state, const std::string& source) {
    const bench::FullLevel& level = bench::fullLevel();
    karvell::SwapTable table;
    for (int c = 1; c < 256; ++c) table.set(c, 256 - c);
    table.set(17, 0);
    karvell::OrientationFlags flags;
    flags.rotateRight = true;
    const std::string target = (level.dir() / "swapped.lvl").string();
    for (auto _ : state) {
        const karvell::SwapResult result =
            karvell::swapLevel({source, target, level.tileset(), table, flags});
        benchmark::DoNotOptimize(result.written);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(source)));
}

void BM_Swap(benchmark::State& state) { swapTurned(state, bench::fullLevel().source().string()); }

// 50,000 regions of one tile each, all turned.
void BM_MetadataManyRegions(benchmark::State& state) {
    static const std::string source =
        withMetadata(bench::fullLevel(), "regions.lvl", karvell::crafted::manyRegions(50000));
    swapTurned(state, source);
}

// One region of 10,922 rTIL chunks, each turned.
void BM_MetadataManyRtil(benchmark::State& state) {
    static const std::string source = withMetadata(
        bench::fullLevel(), "tilings.lvl", karvell::crafted::manyTilings(1, karvell::crafted::kNoTiles));
    swapTurned(state, source);
}

// The per-record work of BM_Swap alone, on the full map's records in memory:
// moved, translated, dropped and counted as that swap does them.
void BM_SwapRecords(benchmark::State& state) {
    std::vector<karvell::RecordBytes> in;
    in.reserve(1 << 20);
    for (int x = 0; x < 1024; ++x)
        for (int y = 0; y < 1024; ++y)
            in.push_back(karvell::encodeRecord(x, y, static_cast<std::uint8_t>(1 + (x * 31 + y) % 255)));
    karvell::SwapTable table;
    for (int c = 1; c < 256; ++c) table.set(c, 256 - c);
    table.set(17, 0);
    karvell::OrientationFlags flags;
    flags.rotateRight = true;
    std::vector<karvell::RecordBytes> out(in.size());
    for (auto _ : state) {
        karvell::RecordTranslation translate(flags, table);
        karvell::CodeCounts counts{};
        for (std::size_t at = 0; at < in.size(); at += karvell::kRecordBlock)
            benchmark::DoNotOptimize(translate(in.data() + at, std::min(karvell::kRecordBlock, in.size() - at),
                                               out.data(), state.range(0) ? &counts : nullptr));
        benchmark::DoNotOptimize(counts);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(in.size()));
}

void BM_Copy(benchmark::State& state) { bench::plainCopy(state); }

// The same bytes as BM_Swap reads, through the commit every level write takes
// (flushed to the disk, renamed over the target): the floor a durable swap sits on.
void BM_DurableCopy(benchmark::State& state) {
    const bench::FullLevel& level = bench::fullLevel();
    const std::filesystem::path target = level.dir() / "durable.lvl";
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (auto _ : state) {
        karvell::BufferedReader in(level.source(), "level");
        karvell::AtomicFileWriter out(target, "copy");
        std::size_t n;
        while ((n = in.read(buffer.data(), buffer.size())) > 0) out.write(buffer.data(), n);
        out.commit();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(level.source())));
}

BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DurableCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Swap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwapRecords)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetadataManyRegions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetadataManyRtil)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
