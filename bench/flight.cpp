// A flight's tick and a map's whole check, on maps filled to the edge: the
// editor ticks at the display's frame rate (a tick must stay far below a
// frame), and checks again after edits.
#include <benchmark/benchmark.h>

#include <random>

#include "check/map_check.h"
#include "flight/flight.h"
#include "level/metadata.h"
#include "level/region_chunk.h"
#include "map/map_grid.h"
#include "map/map_regions.h"

#ifndef KARVELL_LEVELS_DIR
#define KARVELL_LEVELS_DIR "../shared/levels"
#endif

namespace {

// Walls everywhere a ship can still fly between: a lattice of wall segments
// with gaps, 256 wormholes, and 200 regions of bands crossing each other.
struct FullMap {
    karvell::MapGrid grid;
    karvell::LevelMetadata metadata;
    karvell::MapRegions regions;

    FullMap() {
        std::mt19937 random(46);
        for (int x = 0; x < karvell::MapGrid::kMapSize; ++x)
            for (int y = 0; y < karvell::MapGrid::kMapSize; ++y) {
                const bool lattice = (x % 12 == 0 && y % 12 < 8) || (y % 12 == 0 && x % 12 < 8);
                if (lattice || random() % 9 == 0) grid.set(x, y, static_cast<std::uint8_t>(1 + random() % 161));
            }
        for (int i = 0; i < 256; ++i) grid.set(6 + (i % 16) * 64, 6 + (i / 16) * 64, 220);
        metadata.section = karvell::Metadata{};
        for (int i = 0; i < 200; ++i) {
            karvell::RegionTiles tiles;
            if (i % 2 == 0) {
                for (int y = i * 5; y < i * 5 + 20; ++y) tiles.setRun(0, y, 1024);
            } else {
                for (int y = 0; y < 1024; ++y) tiles.setRun(i * 5, y, 20);
            }
            karvell::RegionProperties properties;
            properties.name = "band " + std::to_string(i);
            properties.noWeapons = i % 3 == 0;
            std::vector<karvell::MetadataChunk> parts = karvell::withProperties({}, properties);
            parts = karvell::withTiles(std::move(parts), karvell::ChunkBytes(karvell::encodeRegionTiles(tiles)));
            metadata.section->chunks.emplace_back("REGN", karvell::ChunkBytes(karvell::encodeChunks(parts)));
        }
        regions.read(metadata);
    }
};

const FullMap& fullMap() {
    static const FullMap map;
    return map;
}

void flyTicks(benchmark::State& state, const karvell::PlayMap& play, const karvell::MapRegions* regions) {
    karvell::Flight flight(play, regions, karvell::ArenaSettings::svs(), {0, 8200000, 8200000, 0});
    std::uint64_t n = 0;
    for (auto _ : state) {
        ++n;
        flight.tick({.up = true, .left = n % 97 < 20, .right = n % 61 < 9, .shift = n % 300 < 120});
        if (flight.events().size() > 4096) flight.clearEvents();
        benchmark::DoNotOptimize(flight.x());
    }
    state.counters["events"] = static_cast<double>(flight.events().size());
}

// One tick of a Warbird thrusting and turning through the full map, with 256
// wormholes pulling and 200 regions to enter and leave.
void BM_FlightTick(benchmark::State& state) {
    const FullMap& map = fullMap();
    const karvell::PlayMap play(map.grid, karvell::SwapTable{});
    flyTicks(state, play, &map.regions);
}
BENCHMARK(BM_FlightTick);

// The same on balance.lvl, a real level with 120 wormholes.
void BM_FlightTickBalance(benchmark::State& state) {
    karvell::MapGrid grid;
    const karvell::MapLoadResult loaded = karvell::loadMapFile(grid, KARVELL_LEVELS_DIR "/balance.lvl", {});
    karvell::MapRegions regions;
    regions.read(loaded.metadata);
    const karvell::PlayMap play(grid, karvell::SwapTable{});
    flyTicks(state, play, &regions);
}
BENCHMARK(BM_FlightTickBalance);

// The whole check of the full map, reachability for ships of three radii
// that need different room (6, 14 and 20 pixels) included.
void BM_CheckFullMap(benchmark::State& state) {
    const FullMap& map = fullMap();
    karvell::CheckInput input;
    input.grid = &map.grid;
    input.regions = &map.regions;
    for (int ship = 0; ship < karvell::kShipTypes; ++ship)
        input.settings.ships[static_cast<std::size_t>(ship)].radius = ship < 3 ? 6 : ship < 6 ? 14 : 20;
    std::size_t problems = 0;
    for (auto _ : state) {
        problems = karvell::checkMap(input).size();
        benchmark::DoNotOptimize(problems);
    }
    state.counters["problems"] = static_cast<double>(problems);
}
BENCHMARK(BM_CheckFullMap)->Unit(benchmark::kMillisecond);

// The whole check of hockey.lvl with svs's settings, as karvell-cli check runs it.
void BM_CheckHockey(benchmark::State& state) {
    karvell::MapGrid grid;
    const karvell::MapLoadResult loaded = karvell::loadMapFile(grid, KARVELL_LEVELS_DIR "/hockey.lvl", {});
    karvell::MapRegions regions;
    regions.read(loaded.metadata);
    karvell::CheckInput input;
    input.grid = &grid;
    input.regions = &regions;
    for (auto _ : state) benchmark::DoNotOptimize(karvell::checkMap(input));
}
BENCHMARK(BM_CheckHockey)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
