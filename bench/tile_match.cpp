// "Match tiles by picture" on two 304 x 160 tilesets: the target is 50 ms.
// The worst case makes every pair of tiles a near match, so no comparison
// stops early; the usual case has few near matches and stops most after a row.
#include <benchmark/benchmark.h>

#include <random>

#include "bench_support.h"
#include "level/tile_match.h"
#include "tileset/tile_grid.h"

namespace {

// Noise of `spread` levels around mid grey in 24 bits.
karvell::Image noise(unsigned seed, int spread) {
    karvell::Image image(karvell::kGridWidth, karvell::kGridHeight, 24);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(128, 128 + spread - 1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(
                x, y,
                {static_cast<std::uint8_t>(level(random)), static_cast<std::uint8_t>(level(random)),
                 static_cast<std::uint8_t>(level(random))});
    return image;
}

void run(benchmark::State& state, const karvell::Image& source, const karvell::Image& target) {
    for (auto _ : state) {
        const karvell::TileMatchResult result =
            karvell::matchTiles(source, target, karvell::SwapTable());
        benchmark::DoNotOptimize(result.table);
    }
}

void BM_MatchEveryPairNear(benchmark::State& state) { run(state, noise(1, 8), noise(2, 8)); }

void BM_MatchDistinctTiles(benchmark::State& state) { run(state, noise(1, 128), noise(2, 128)); }

// An 8-bit tileset against a 24-bit copy of it: the colours are read through
// the colour table, and every tile is found exactly.
void BM_MatchIndexedAgainstTrueColour(benchmark::State& state) {
    const karvell::Image indexed = bench::fullTileset();
    karvell::Image trueColour(indexed.width(), indexed.height(), 24);
    const karvell::Rect all{0, 0, indexed.width(), indexed.height()};
    karvell::copyRect(trueColour, all, indexed, all);
    run(state, indexed, trueColour);
}

// "Remap turned tiles" searches one tileset for each tile turned: distinct
// tiles find no twin, so every search runs to its end.
void BM_TurnedTwinsDistinctTiles(benchmark::State& state) {
    const karvell::Image tiles = noise(1, 128);
    for (auto _ : state) {
        const karvell::TurnedTwins twins = karvell::turnedTwins(tiles, {true, false, false, true});
        benchmark::DoNotOptimize(twins.table);
    }
}

BENCHMARK(BM_MatchEveryPairNear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchDistinctTiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchIndexedAgainstTrueColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnedTwinsDistinctTiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
