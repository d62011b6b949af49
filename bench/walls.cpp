// The wall brush's heavy paths: a wall stroke across the whole map with its
// undo step, and the walls of a 256 x 256 selection, against plain baselines
// in the same run (painting the same cells with the stamp brush; reading the
// selection's cells once).
#include <benchmark/benchmark.h>

#include <vector>

#include "map/map_tools.h"
#include "session/session.h"

namespace {

karvell::WallSets fullSets() {
    karvell::WallSets sets{};
    for (int slot = 0; slot < karvell::kWallSlotCount; ++slot)
        sets[0].entries[slot] = karvell::MapGrid::paintedCell(static_cast<std::uint8_t>(20 + slot));
    return sets;
}

// A session whose first set has a tile for every slot, and a map with a
// wall across every fourth row, so that a stroke down a column crosses a
// wall every few cells and its neighbours are redrawn.
void prepare(karvell::Session& session) {
    const karvell::WallSets sets = fullSets();
    std::vector<std::pair<int, std::uint8_t>> codes;
    for (int slot = 0; slot < karvell::kWallSlotCount; ++slot) codes.emplace_back(slot, sets[0].entries[slot].code);
    session.map().walls().setSlots(0, codes, session.translation().table());
    for (int y = 0; y < karvell::MapGrid::kMapSize; y += 4) {
        session.map().walls().beginStroke(0, session.translation().table());
        for (int x = 0; x < karvell::MapGrid::kMapSize; ++x) session.map().walls().paint(x, y);
        session.map().walls().endStroke();
    }
}

// One stroke down the whole map, 1,024 cells each with its neighbours
// redrawn, ended as one undo step; its undo is not timed.
void BM_WallStroke(benchmark::State& state) {
    karvell::Session session;
    prepare(session);
    int x = 1;
    for (auto _ : state) {
        session.map().walls().beginStroke(0, session.translation().table());
        for (int y = 0; y < karvell::MapGrid::kMapSize; ++y) session.map().walls().paint(x, y);
        benchmark::DoNotOptimize(session.map().walls().endStroke());
        state.PauseTiming();
        session.map().undo();
        state.ResumeTiming();
        x = x % 1000 + 2;
    }
    state.counters["cells"] = karvell::MapGrid::kMapSize;
}

// The same cells painted with the stamp brush, without joins.
void BM_StampStroke(benchmark::State& state) {
    karvell::Session session;
    prepare(session);
    int x = 1;
    for (auto _ : state) {
        session.map().beginStroke();
        for (int y = 0; y < karvell::MapGrid::kMapSize; ++y) session.map().paintCell(x, y, 25);
        benchmark::DoNotOptimize(session.map().endStroke());
        state.PauseTiming();
        session.map().undo();
        state.ResumeTiming();
        x = x % 1000 + 2;
    }
    state.counters["cells"] = karvell::MapGrid::kMapSize;
}

// Map > "Walls of the selection" over a full 256 x 256 selection of tiles,
// with its undo step; the undo that makes the next one possible is not timed.
void BM_WallsOfASelection(benchmark::State& state) {
    karvell::Session session;
    prepare(session);
    session.map().fillRectangle({300, 300, 556, 556}, 99);
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.map().walls().convert({300, 300, 556, 556}, 0,
                                                              karvell::WallConvert::AllTiles, session.translation().table()));
        state.PauseTiming();
        session.map().undo();
        state.ResumeTiming();
    }
    state.counters["cells"] = 256.0 * 256.0;
}

// Reading the same selection's cells once, the floor of any pass over it.
void BM_ReadSelection(benchmark::State& state) {
    karvell::Session session;
    session.map().fillRectangle({300, 300, 556, 556}, 99);
    for (auto _ : state) benchmark::DoNotOptimize(karvell::readCells(session.map().grid(), {300, 300, 556, 556}));
    state.counters["cells"] = 256.0 * 256.0;
}

}  // namespace

BENCHMARK(BM_WallStroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StampStroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WallsOfASelection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadSelection)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
