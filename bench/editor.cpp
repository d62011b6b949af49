// The map editor's heavy paths against plain baselines in the same run:
// a whole-view redraw against the same number of plain 16 x 16 image copies;
// the whole map at 1/16 against a plain fill of an image of its size; views
// zoomed out to 1/4 and 1/2 and in to 8x; undoing a reload of a full map against a copy of
// the grid's bytes; and loading plus saving a full map against a plain
// buffered file copy; a bucket fill of the whole map against that plain fill,
// and a large paste with its undo; and a frame of a flight of the map.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "editor_window/map_form.h"
#include "map/map_render.h"
#include "session/session.h"
#include "tileset/tile_grid.h"
#include "widgets/picture_box.h"
#include "widgets/question.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kCols = kScreenWidth / 16;   // 120
constexpr int kRows = kScreenHeight / 16;  // 67

// Every cell of the view holds a code with a tile picture.
std::uint8_t viewCode(int col, int row) { return static_cast<std::uint8_t>(1 + (col * 7 + row) % 190); }

// The map area sized to a 1920 x 1080 screen, the frame and bars around it.
void showFullScreenSized(TMapForm& form) {
    const QSize extra = form.size() - form.clientArea()->size();
    form.resize(kScreenWidth + extra.width(), kScreenHeight + extra.height());
    form.show();
}

// Closes the editor, answering its questions itself: the edits a benchmark
// made are discarded ("Save changes?" answered "Discard"); any other question
// is answered with its last answer and fails the benchmark, as no one else is
// there to answer it.
void closeEditor(benchmark::State& state, TMapForm& form) {
    QString unexpected;
    form.setAsker([&unexpected](QWidget*, const Question& question) {
        const auto discard = static_cast<int>(question.answers.indexOf("Discard"));
        if (question.text.startsWith("Save changes") && discard >= 0) return discard;
        unexpected = question.text;
        return static_cast<int>(question.answers.size()) - 1;
    });
    form.close();
    if (!unexpected.isEmpty())
        state.SkipWithError(("closing the editor asked: " + unexpected.toStdString()).c_str());
}

// Times whole redraws of the view, counting the cells each draws.
void timeRedraws(benchmark::State& state, TMapForm& form) {
    for (auto _ : state) {
        form.redrawmap();
        benchmark::DoNotOptimize(form.ui().MapImg->picture().constBits());
    }
    state.counters["cells"] = form.viewCols() * form.viewRows();
    closeEditor(state, form);
}

void BM_Redraw(benchmark::State& state) {
    karvell::Session session;
    session.translation().setTargetTileset(bench::fullTileset());
    for (int col = 0; col < kCols; ++col)
        for (int row = 0; row < kRows; ++row) session.map().paintCell(512 + col, 512 + row, viewCode(col, row));

    TMapForm form(session);
    showFullScreenSized(form);
    if (form.viewCols() != kCols || form.viewRows() != kRows) {
        state.SkipWithError("the editor's view is not 120 x 67 cells");
        return;
    }
    timeRedraws(state, form);
}

void BM_PlainBlits(benchmark::State& state) {
    const karvell::Image tileset = bench::fullTileset();
    const std::vector<std::uint32_t> argb = karvell::toArgb32(tileset);
    const QImage tiles(reinterpret_cast<const uchar*>(argb.data()), tileset.width(),
                       tileset.height(), QImage::Format_RGB32);
    QImage screen(16 * kCols, 16 * kRows, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&screen);
        for (int col = 0; col < kCols; ++col)
            for (int row = 0; row < kRows; ++row) {
                const karvell::Rect r = karvell::TileRect(viewCode(col, row));
                painter.drawImage(QPoint(16 * col, 16 * row), tiles, QRect(r.left, r.top, 16, 16));
            }
        painter.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["cells"] = kCols * kRows;
}

// Every cell of the map holds a code, a third of them without a picture.
const karvell::MapGrid& fullGrid() {
    static const karvell::MapGrid grid = [] {
        karvell::MapGrid g;
        for (int x = 0; x < karvell::MapGrid::kMapSize; ++x)
            for (int y = 0; y < karvell::MapGrid::kMapSize; ++y)
                g.set(x, y, static_cast<std::uint8_t>(1 + (x * 31 + y) % 255));
        return g;
    }();
    return grid;
}

constexpr int kWholeMapPixels = karvell::MapGrid::kMapSize * karvell::MapGrid::kMapSize;

void BM_WholeMap(benchmark::State& state) {
    const karvell::MapTiles tiles(bench::fullTileset());
    std::vector<std::uint32_t> image(kWholeMapPixels);
    const karvell::PixelCanvas canvas{image.data(), karvell::MapGrid::kMapSize,
                                      karvell::MapGrid::kMapSize, karvell::MapGrid::kMapSize};
    for (auto _ : state) {
        karvell::drawMap(canvas, fullGrid(), tiles, {0, 0, 1});
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
    state.counters["cells"] = kWholeMapPixels;
}

// The same as the page's editor draws it for its overview: through the
// table, as Save writes each loaded cell, with tiles made in the R G B A
// bytes a canvas takes, into one buffer drawn again each time (WebSession's).
// tests/web/bench.mjs times the worker's renderMap on this map against it.
void BM_WholeMapAsThePage(benchmark::State& state) {
    const karvell::MapTiles tiles(bench::fullTileset(), karvell::MapTiles::Order::RgbaBytes);
    const karvell::SwapTable table;
    std::vector<std::uint32_t> image(kWholeMapPixels);
    const karvell::PixelCanvas canvas{image.data(), karvell::MapGrid::kMapSize,
                                      karvell::MapGrid::kMapSize, karvell::MapGrid::kMapSize};
    for (auto _ : state) {
        karvell::drawMap(canvas, fullGrid(), tiles, {0, 0, 1}, &table);
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
    state.counters["cells"] = kWholeMapPixels;
}

void BM_Fill(benchmark::State& state) {
    std::vector<std::uint32_t> image(kWholeMapPixels);
    std::uint32_t colour = 0xFF000000u;
    for (auto _ : state) {
        std::fill(image.begin(), image.end(), ++colour);
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
}

// A bucket fill of the whole empty map with its undo step, against BM_Fill.
void BM_FillWholeMap(benchmark::State& state) {
    karvell::Session session;
    std::uint8_t code = 1;
    for (auto _ : state) {
        session.map().fillCells(0, 0, code, session.translation().table());
        code = code == 1 ? 2 : 1;
    }
    state.counters["cells"] = 1024.0 * 1024.0;
}

// Pasting a 512 x 512 block of a full map and undoing it.
void BM_PasteLarge(benchmark::State& state) {
    karvell::Session session;
    session.setSourcePath(bench::fullLevel().source().string());
    session.editMap();
    const karvell::CellBlock block = session.map().copyCells({0, 0, 512, 512}, session.translation().table());
    for (auto _ : state) {
        session.map().pasteCells(block, 300, 300);
        session.map().undo();
    }
}

// A full-screen editor on a full map, zoomed to state.range(0) pixels a cell:
// out to 1/4 and 1/2, and in to 8x.
void BM_RedrawZoomed(benchmark::State& state) {
    karvell::Session session;
    session.translation().setTargetTileset(bench::fullTileset());
    session.setSourcePath(bench::fullLevel().source().string());
    session.editMap();
    TMapForm form(session);
    showFullScreenSized(form);
    form.zoomTo(static_cast<int>(state.range(0)), {0, 0});
    form.scrollTo(100, 100);
    if (form.cellPixels() != state.range(0) || form.viewCols() != kScreenWidth / state.range(0)) {
        state.SkipWithError("the editor did not zoom");
        return;
    }
    timeRedraws(state, form);
}

// Undoing an Edit Map that replaced one full map with another (the same one
// turned right); the redo that makes the next undo possible is not timed.
void BM_UndoReload(benchmark::State& state) {
    karvell::Session session;
    session.setSourcePath(bench::fullLevel().source().string());
    session.editMap();
    session.translation().toggleRotateRight();
    session.editMap();
    if (session.map().history().undoName() != "Edit Map" || session.map().grid().countNonEmpty() < 1000000) {
        state.SkipWithError("the second reload left no full map to undo");
        return;
    }
    for (auto _ : state) {
        session.map().undo();
        benchmark::DoNotOptimize(session.map().grid().data());
        state.PauseTiming();
        session.map().redo();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(karvell::MapGrid::kBytes));
}

void BM_GridCopy(benchmark::State& state) {
    const karvell::MapGrid& from = fullGrid();
    karvell::MapGrid to;
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), karvell::MapGrid::kBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(karvell::MapGrid::kBytes));
}

void BM_LoadSave(benchmark::State& state) {
    const bench::FullLevel& level = bench::fullLevel();
    const karvell::Image tileset = bench::fullTileset();
    const karvell::SwapTable table;
    karvell::MapGrid grid;
    for (auto _ : state) {
        const karvell::MapLoadResult loaded =
            karvell::loadMap(grid, level.source().string(), karvell::OrientationFlags{});
        const karvell::MapSaveResult saved =
            karvell::saveMap(grid, table, tileset, level.target().string());
        if (loaded.stored != 1048576 || saved.written != 1048576) {
            state.SkipWithError("the full map did not round-trip");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(level.source())));
}

void BM_Copy(benchmark::State& state) { bench::plainCopy(state); }

// A frame of Map > "Fly the map" in a full-screen editor at state.range(0)
// pixels a cell: the ticks of 1/60 s flown, the view following the ship
// (drawn again whenever the ship crosses a cell) and the picture box
// painted with the ship over it. The map is full of tiles a ship flies over
// (173-190, every one with its picture): the most the view draws, and room
// everywhere for the ship, which circles with thrust and a turn held. A
// frame must be drawn within 16.7 ms; "slowest" is the slowest one.
void BM_FlightFrame(benchmark::State& state) {
    const fs::path level = bench::fullLevel().dir() / "fly-over.lvl";
    if (!fs::exists(level)) {
        karvell::MapGrid grid;
        for (int x = 0; x < karvell::MapGrid::kMapSize; ++x)
            for (int y = 0; y < karvell::MapGrid::kMapSize; ++y)
                grid.set(x, y, static_cast<std::uint8_t>(173 + (x * 7 + y) % 18));
        karvell::saveMap(grid, karvell::SwapTable(), bench::fullTileset(), level.string());
    }
    karvell::Session session;
    session.translation().setTargetTileset(bench::fullTileset());
    session.setSourcePath(level.string());
    session.editMap();
    TMapForm form(session);
    showFullScreenSized(form);
    form.zoomTo(static_cast<int>(state.range(0)), {0, 0});
    form.scrollTo(400, 400);
    double now = 0;
    form.setFlightClock([&now] { return now; });
    form.ui().FlyTheMap1->trigger();
    if (!form.flying()) {
        state.SkipWithError("the flight did not start");
        return;
    }
    QWidget* box = form.ui().MapImg;
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Right}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    }
    double slowest = 0;
    std::int64_t moves = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int left = form.viewLeft(), top = form.viewTop();
        now += 1000.0 / 60;
        form.flightFrame();
        box->repaint();
        moves += left != form.viewLeft() || top != form.viewTop();
        slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["slowest_ms"] = slowest;
    // The frames whose view moved with the ship, and so drew the map again.
    state.counters["view_moves"] = benchmark::Counter(static_cast<double>(moves) / static_cast<double>(state.iterations()));
    state.counters["ticks"] = static_cast<double>(form.flight().flight()->ticks());
    form.ui().FlyTheMap1->trigger();
    closeEditor(state, form);
}

BENCHMARK(BM_Redraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainBlits)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeMapAsThePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillWholeMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasteLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedrawZoomed)->Arg(4)->Arg(8)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoReload)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlightFrame)->Arg(16)->Arg(4)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The editor window is real; the offscreen platform gives it a display anywhere.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
