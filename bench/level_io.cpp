// The swap against a plain buffered copy of the same bytes, in one run: the
// swap's per-record work should cost little beyond moving the bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_support.h"
#include "level/swap.h"

namespace {

void BM_Swap(benchmark::State& state) {
    const bench::FullLevel& level = bench::fullLevel();
    karvell::SwapTable table;
    for (int c = 1; c < 256; ++c) table.set(c, 256 - c);
    table.set(17, 0);
    karvell::OrientationFlags flags;
    flags.rotateRight = true;
    const std::string source = level.source().string();
    const std::string target = (level.dir() / "swapped.lvl").string();
    for (auto _ : state) {
        const karvell::SwapResult result =
            karvell::swapLevel({source, target, level.tileset(), table, flags});
        benchmark::DoNotOptimize(result.written);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(level.source())));
}

void BM_Copy(benchmark::State& state) { bench::plainCopy(state); }

BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Swap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
