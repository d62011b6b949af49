// The drawing tools' heavy cases, each a named undo step of the map
// document: a line, the outline and the filled rectangle and ellipse across
// the whole map, their wall versions, a 512 x 512 selection turned with
// "Remap turned tiles", the magic wand over a map of one code, every cell of
// a code, and a selection's outline; against a plain copy of the grid's
// bytes in the same run, the floor of any pass over the whole map. The map
// is a full level: every cell holds a loaded code. An edit's undo is timed
// apart from it (BM_Undo), and a benchmark's own undos are not timed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "map/code_tally.h"
#include "map/shape_cells.h"
#include "session/map_drawing.h"
#include "session/session.h"

namespace {

using karvell::CellMask;
using karvell::MapDocument;
using karvell::Report;
using karvell::Shape;
using karvell::SwapTable;

// The full level in the editor, and a wall set of codes 20-35.
void openFullLevel(karvell::Session& session) {
    const bench::FullLevel& level = bench::fullLevel();
    session.setTargetTileset(level.tileset());
    session.setSourcePath(level.source().string());
    session.editMap();
    std::vector<std::pair<int, std::uint8_t>> slots;
    for (int slot = 0; slot < karvell::kWallSlotCount; ++slot) slots.emplace_back(slot, static_cast<std::uint8_t>(20 + slot));
    session.map().setWallSlots(0, slots, session.table());
}

using Edit = std::function<Report(MapDocument&, const SwapTable&)>;

constexpr karvell::Rect kWholeMap{0, 0, 1024, 1024};

struct Tool {
    const char* name;
    Edit edit;
};

const std::vector<Tool>& tools() {
    static const std::vector<Tool> all{
        {"Line", [](MapDocument& m, const SwapTable& t) { return karvell::drawLine(m, {0, 0}, {1023, 1023}, 7, t); }},
        {"RectangleOutline",
         [](MapDocument& m, const SwapTable& t) { return karvell::drawShape(m, Shape::RectangleOutline, kWholeMap, 7, t); }},
        {"Rectangle", [](MapDocument& m, const SwapTable& t) { return karvell::drawShape(m, Shape::Rectangle, kWholeMap, 7, t); }},
        {"EllipseOutline",
         [](MapDocument& m, const SwapTable& t) { return karvell::drawShape(m, Shape::EllipseOutline, kWholeMap, 7, t); }},
        {"Ellipse", [](MapDocument& m, const SwapTable& t) { return karvell::drawShape(m, Shape::Ellipse, kWholeMap, 7, t); }},
        {"WallLine", [](MapDocument& m, const SwapTable& t) { return karvell::drawWallLine(m, {0, 0}, {1023, 1023}, 0, t); }},
        {"WallEllipseOutline",
         [](MapDocument& m, const SwapTable& t) { return karvell::drawWallShape(m, Shape::EllipseOutline, kWholeMap, 0, t); }},
        {"WallEllipse", [](MapDocument& m, const SwapTable& t) { return karvell::drawWallShape(m, Shape::Ellipse, kWholeMap, 0, t); }},
    };
    return all;
}

// The edit with its undo step; the undo that makes the next one possible is not timed.
void BM_Draw(benchmark::State& state) {
    const Tool& tool = tools()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(tool.name);
    karvell::Session session;
    openFullLevel(session);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tool.edit(session.map(), session.table()));
        state.PauseTiming();
        session.map().undo();
        state.ResumeTiming();
    }
}

// The same edit's undo, and its redo.
void BM_Undo(benchmark::State& state) {
    const Tool& tool = tools()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(tool.name);
    karvell::Session session;
    openFullLevel(session);
    tool.edit(session.map(), session.table());
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.map().undo());
        state.PauseTiming();
        session.map().redo();
        state.ResumeTiming();
    }
}

void BM_Redo(benchmark::State& state) {
    const Tool& tool = tools()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(tool.name);
    karvell::Session session;
    openFullLevel(session);
    tool.edit(session.map(), session.table());
    session.map().undo();
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.map().redo());
        state.PauseTiming();
        session.map().undo();
        state.ResumeTiming();
    }
}

void toolArguments(benchmark::internal::Benchmark* b) {
    for (std::size_t i = 0; i < tools().size(); ++i) b->Arg(static_cast<int>(i));
    b->Unit(benchmark::kMillisecond);
}

// A 512 x 512 selection of tiles with twins turned right, with its undo
// step; the twins of the tileset are worked out once, as the editor keeps
// them for its tileset (BM_TurnedTwins times that apart).
void BM_TurnSelection(benchmark::State& state) {
    karvell::Session session;
    openFullLevel(session);
    const karvell::TurnedTwins twins = karvell::turnedTwins(session.targetTileset(), karvell::turnFlags(karvell::Turn::Right));
    const CellMask selection = CellMask::rectangle({256, 256, 768, 768});
    for (auto _ : state) {
        benchmark::DoNotOptimize(karvell::turnSelection(session.map(), selection, karvell::Turn::Right, session.table(), &twins));
        state.PauseTiming();
        session.map().undo();
        state.ResumeTiming();
    }
    state.counters["cells"] = 512 * 512;
}

void BM_TurnedTwins(benchmark::State& state) {
    const karvell::Image tileset = bench::fullTileset();
    for (auto _ : state) benchmark::DoNotOptimize(karvell::turnedTwins(tileset, karvell::turnFlags(karvell::Turn::Right)));
}

// The magic wand on a map whose 1,048,576 cells all hold one code.
void BM_Wand(benchmark::State& state) {
    karvell::Session session;
    session.fillRectangle(kWholeMap, 5);
    for (auto _ : state) benchmark::DoNotOptimize(karvell::wandCells(session.grid(), session.table(), 512, 512));
    state.counters["cells"] = 1024 * 1024;
}

// Every cell of one code, on the full level.
void BM_CellsOfCode(benchmark::State& state) {
    karvell::Session session;
    openFullLevel(session);
    for (auto _ : state) benchmark::DoNotOptimize(karvell::cellsOfCode(session.grid(), session.table(), 9));
}

// The outline the editor draws of a selection as large as the map, ellipse-shaped.
void BM_SelectionOutline(benchmark::State& state) {
    const CellMask selection = karvell::ellipseCells(kWholeMap, true);
    for (auto _ : state) benchmark::DoNotOptimize(selection.outline());
}

// The palette's counts of every code anew (after Edit Map or a new table).
void BM_TallyRecount(benchmark::State& state) {
    karvell::Session session;
    openFullLevel(session);
    karvell::CodeTally tally;
    for (auto _ : state) {
        tally.recount(session.grid(), session.table());
        benchmark::DoNotOptimize(tally.counts());
    }
}

// The floor of a pass over the whole map: its cells' bytes copied.
void BM_PlainGridCopy(benchmark::State& state) {
    karvell::Session session;
    openFullLevel(session);
    std::vector<std::uint8_t> codes(karvell::MapGrid::kBytes), painted(karvell::MapGrid::kBytes);
    for (auto _ : state) {
        std::memcpy(codes.data(), session.grid().data(), codes.size());
        std::memcpy(painted.data(), session.grid().paintedData(), painted.size());
        benchmark::DoNotOptimize(codes.data());
        benchmark::DoNotOptimize(painted.data());
    }
}

}  // namespace

BENCHMARK(BM_Draw)->Apply(toolArguments);
BENCHMARK(BM_Undo)->Apply(toolArguments);
BENCHMARK(BM_Redo)->Apply(toolArguments);
BENCHMARK(BM_TurnSelection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnedTwins)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellsOfCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionOutline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TallyRecount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainGridCopy)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
