// The regions' heavy paths, each against the same work without regions in
// the same run: the editor drawing the whole map at 1/16 with 64 regions
// shown against none; a region rectangle over the whole map with its undo
// step, among 64 regions and alone; and Save of a full map with 64 painted
// regions against none.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

#include "bench_support.h"
#include "editor_window/map_form.h"
#include "editor_window/region_layer.h"
#include "editor_window/regions_ui.h"
#include "map/region_overlay.h"
#include "session/session.h"
#include "widgets/picture_box.h"

namespace {

constexpr int kMapSize = karvell::MapGrid::kMapSize;

// How the regions lie on the map.
enum Layout {
    // As on real maps: a few large areas (bases, team halves) and many small
    // ones (goals, boxes, safe spots, warps), about a fifth of the map in all.
    MapLike,
    // The worst case: overlapping rectangles over the whole map, each with a
    // notch taken out, so that every cell is in two to four regions and the
    // map is full of edges.
    Overlapping,
};

void paintRegions(karvell::Session& session, int count, Layout layout) {
    karvell::MapDocument& map = session.map();
    for (int i = 0; i < count; ++i) {
        map.regions().add("Region " + std::to_string(i));
        const auto region = static_cast<std::size_t>(i);
        if (layout == Overlapping) {
            const int x = (i % 8) * 128 + 10, y = (i / 8) * 128 + 10;
            const int w = 100 + (i * 37) % 100, h = 90 + (i * 53) % 100;
            map.regions().rectangle(region, {x, y, x + w, y + h}, true);
            map.regions().rectangle(region, {x + 20, y + 20, x + 40, y + 70}, false);
        } else if (i < 8) {
            const int x = 150 + (i % 4) * 180, y = 250 + (i / 4) * 260;
            map.regions().rectangle(region, {x, y, x + 150, y + 150}, true);
        } else {
            const int x = (i * 97) % 960 + 20, y = (i * 59) % 960 + 20, side = 2 + (i * 7) % 29;
            map.regions().rectangle(region, {x, y, x + side, y + side + (i % 3) * 8}, true);
        }
    }
}

// A full map: a tile in every cell, loaded with the target tileset.
void loadFullMap(karvell::Session& session) {
    session.translation().setTargetTileset(bench::fullTileset());
    session.setSourcePath(bench::fullLevel().source().string());
    session.editMap();
    session.setTargetPath(bench::fullLevel().target().string());
}

// The editor at 1/16 with the whole map in view, drawn each time: the map
// picture, then the picture box painted with the regions over it. With
// range(2) set, the regions' overlay is drawn anew each time too, as after a
// zoom or a change of the shown regions; otherwise it is kept, as while the
// map is painted or redrawn.
void BM_DrawWholeMap(benchmark::State& state) {
    karvell::Session session;
    loadFullMap(session);
    paintRegions(session, static_cast<int>(state.range(0)), static_cast<Layout>(state.range(1)));
    TMapForm form(session);
    const QSize extra = form.size() - form.clientArea()->size();
    form.resize(kMapSize + 15 + extra.width(), kMapSize + 15 + extra.height());
    form.show();
    form.zoomTo(1, {0, 0});
    form.scrollTo(0, 0);
    if (form.viewCols() < kMapSize || form.viewRows() < kMapSize) {
        const std::string why = "the editor shows " + std::to_string(form.viewCols()) + " x " +
                                std::to_string(form.viewRows()) + " cells, not the whole map";
        state.SkipWithError(why.c_str());
        return;
    }
    PictureBox* box = form.ui().MapImg;
    QImage screen(box->size(), QImage::Format_ARGB32_Premultiplied);
    const bool fresh = state.range(2) != 0;
    for (auto _ : state) {
        if (fresh) form.regions().mapLayer().showChanged();
        form.redrawmap();
        box->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["regions"] = static_cast<double>(session.map().regions().list().size());
    // Closing would ask to save the painted regions.
    session.forgetMapEdits();
    form.close();
}

// The two halves of that drawing in the core alone, at 1/16 into plain
// buffers: the map picture (range(0) 0), or the regions' overlay.
void BM_DrawCore(benchmark::State& state) {
    karvell::Session session;
    loadFullMap(session);
    paintRegions(session, 64, static_cast<Layout>(state.range(1)));
    const karvell::MapTiles tiles(session.translation().targetTileset());
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kMapSize) * kMapSize);
    const karvell::PixelCanvas canvas{pixels.data(), kMapSize, kMapSize, kMapSize};
    const karvell::MapRegions& regions = session.map().regions().list();
    std::vector<karvell::RowSpan> spans(kMapSize);
    for (auto _ : state) {
        if (state.range(0) == 0) {
            karvell::drawMap(canvas, session.map().grid(), tiles, {0, 0, 1}, &session.translation().table());
        } else {
            const karvell::RegionPaint look(regions, std::vector<bool>(regions.size(), true));
            karvell::drawRegionOverlay(canvas, regions.coverage(), look, {0, 0, 1}, {0, 0, kMapSize, kMapSize}, &spans);
        }
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}

// A rectangle over the whole map added to a region and taken out again, each
// one step with the cells it turned over and the region's coding.
void BM_RegionRectangleWholeMap(benchmark::State& state) {
    karvell::Session session;
    paintRegions(session, static_cast<int>(state.range(0)), Overlapping);
    session.map().regions().add("Everything");
    const std::size_t region = session.map().regions().list().size() - 1;
    bool add = true;
    for (auto _ : state) {
        const karvell::Report report = session.map().regions().rectangle(region, {0, 0, kMapSize, kMapSize}, add);
        if (!report.ok) {
            state.SkipWithError(report.text.c_str());
            break;
        }
        add = !add;
    }
    state.counters["cells"] = 1024.0 * 1024.0;
}

// Save of the full map with its regions, against the same map without.
void BM_SaveMap(benchmark::State& state) {
    karvell::Session session;
    loadFullMap(session);
    paintRegions(session, static_cast<int>(state.range(0)), static_cast<Layout>(state.range(1)));
    for (auto _ : state) {
        const karvell::Report report = session.saveMap();
        if (!report.ok) {
            state.SkipWithError(report.text.c_str());
            break;
        }
    }
    state.counters["regions"] = static_cast<double>(session.map().regions().list().size());
}

// Arguments: regions, layout, and for the drawing whether the overlay is drawn anew.
BENCHMARK(BM_DrawWholeMap)
    ->Args({0, MapLike, 1})
    ->Args({64, MapLike, 0})
    ->Args({64, MapLike, 1})
    ->Args({64, Overlapping, 0})
    ->Args({64, Overlapping, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawCore)->Args({0, MapLike})->Args({1, MapLike})->Args({1, Overlapping})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegionRectangleWholeMap)->Arg(0)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveMap)->Args({0, MapLike})->Args({64, MapLike})->Args({64, Overlapping})->Unit(benchmark::kMillisecond);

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
