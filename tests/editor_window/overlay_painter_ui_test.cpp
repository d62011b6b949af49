// The window's painter of the core's draw operations: where each lands on the
// picture of a view, at several scales.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <set>
#include <utility>

#include "editor/draw_ops.h"
#include "editor_window/overlay_painter.h"
#include "map_form_fixture.h"

namespace karvell::test {
namespace {

using Pixels = std::set<std::pair<int, int>>;

class OverlayPainterTest : public ::testing::TestWithParam<int> {
protected:
    OverlayPainterTest() {
        view_.setCellPixels(GetParam());
        view_.setOrigin(100, 200);
        view_.setArea(image_.width(), image_.height());
    }
    QImage painted(const DrawOps& ops) const {
        QImage image = image_;
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintOverlay(painter, ops, view_, tiles_, image.size());
        painter.end();
        return image;
    }
    static Pixels marked(const QImage& image) {
        Pixels pixels;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0) pixels.insert({x, y});
        return pixels;
    }
    // The pixels just inside the edge of cells (left, top) to (right, bottom), exclusive.
    Pixels edgeOf(int left, int top, int right, int bottom) const {
        const int p = GetParam();
        const int x0 = (left - 100) * p, y0 = (top - 200) * p, x1 = (right - 100) * p - 1, y1 = (bottom - 200) * p - 1;
        Pixels pixels;
        for (int x = x0; x <= x1; ++x) pixels.insert({x, y0}), pixels.insert({x, y1});
        for (int y = y0; y <= y1; ++y) pixels.insert({x0, y}), pixels.insert({x1, y});
        return pixels;
    }

    QImage image_{176, 176, QImage::Format_ARGB32_Premultiplied};
    Viewport view_;
    MapTiles tiles_{patternTileset()};
};

TEST_P(OverlayPainterTest, AFrameAndAnOutlineLieJustInsideTheirCells) {
    EXPECT_EQ(marked(painted({CellFrame{{102, 203, 105, 205}, kDragFrame}})), edgeOf(102, 203, 105, 205));
    // An L of cells, a column and a row: each run of its outline just inside it.
    CellMask cells = CellMask::rectangle({102, 202, 103, 205});
    cells.unite(CellMask::rectangle({102, 204, 105, 205}));
    const DrawOps outline = {outlineOf(cells, kSelectionFrame)};
    const int p = GetParam();
    Pixels want;
    const auto down = [&](int x, int from, int to) { for (int y = from; y <= to; ++y) want.insert({x, y}); };
    const auto across = [&](int y, int from, int to) { for (int x = from; x <= to; ++x) want.insert({x, y}); };
    down(2 * p, 2 * p, 5 * p - 1);          // the left side
    down(3 * p - 1, 2 * p, 4 * p - 1);      // the column's right side
    across(2 * p, 2 * p, 3 * p - 1);        // the column's top
    across(4 * p, 3 * p, 5 * p - 1);        // the row's top, right of the column
    down(5 * p - 1, 4 * p, 5 * p - 1);      // the row's right end
    across(5 * p - 1, 2 * p, 5 * p - 1);    // the bottom
    EXPECT_EQ(marked(painted(outline)), want);
}

TEST_P(OverlayPainterTest, ABlockShowsItsTilesAndLeavesItsEmptyCellsClear) {
    const CellBlock block{2, 1, {7, 0}};
    const QImage image = painted({PreviewBlock{{101, 202}, &block}});
    const int p = GetParam();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool tile = x >= p && x < 2 * p && y >= 2 * p && y < 3 * p;
            const QRgb want = tile ? tiles_.picture(p, 7)[(y - 2 * p) * p + (x - p)] : 0u;
            ASSERT_EQ(image.pixel(x, y), want) << x << ", " << y;
        }
}

TEST_P(OverlayPainterTest, GridLinesRunAlongEveryCellEdgeOfTheView) {
    const QImage image = painted({GridLines{view_.cells()}});
    const int p = GetParam();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            EXPECT_EQ(qAlpha(image.pixel(x, y)) != 0, x % p == 0 || y % p == 0) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Scales, OverlayPainterTest, ::testing::Values(16, 32, 8));

}  // namespace
}  // namespace karvell::test
