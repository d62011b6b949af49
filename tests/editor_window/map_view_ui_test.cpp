/*
 * Sends keys, wheel turns and mouse events to the map editor's window and checks the view that
 * results: which cells it shows, at what scale and in which colours. A test prepares the session's
 * grid, opens the editor, acts on it, then compares the grid, the drawn bitmap, the scroll bars or
 * the status texts. Expected colours are worked out here from the tileset and the cell code, apart
 * from the renderer. Coordinates written as literals count from a view that opens with cell (512,
 * 512) at its top left and 16 pixels a cell.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <string>
#include <vector>

#include "editor_window/map_form_fixture.h"
#include "map/map_grid.h"
#include "map/map_render.h"
#include "widgets/elided_label.h"

namespace {

using namespace karvell::test;

class MapViewTest : public MapEditorTest {
protected:
    // Key shortcuts reach a window only while it is active. A failed assertion leaves just this
    // helper, so the calling test still runs on.
    void activate() {
        MapForm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(MapForm));
    }

    // The point is in the picture box's own coordinates. The angle is in eighths of a degree, 120
    // for one notch of a usual wheel; the pixel delta stays empty, so the view has the angle alone
    // to go by. sendEvent returns once the event is handled, so a test can check the result on its
    // next line.
    void wheel(QPoint at, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWheelEvent event(at, MapForm->ui().MapImg->mapToGlobal(at), QPoint(), angle, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(MapForm->ui().MapImg, &event);
    }

    // The view's top left cell and, below it, the values of the two bars. Both count in cells, so
    // tests compare them directly to see that view and bars agree.
    QPoint origin() const { return {MapForm->viewLeft(), MapForm->viewTop()}; }
    QPoint bars() const { return {MapForm->ui().ScrollBar1->value(), MapForm->ui().ScrollBar2->value()}; }

    // Integer division drops the offset within the cell: at 16 pixels a cell, (150, 100) is 9
    // cells right and 6 down, so cell (521, 518) for an origin of (512, 512).
    QPoint cellUnder(QPoint at) const {
        return origin() + QPoint(at.x() / MapForm->cellPixels(), at.y() / MapForm->cellPixels());
    }

    // The colour of a 1x pixel worked out from the grid and the tileset alone:
    // the tile's pixel where the tileset has it, else (c * 300000) mod (2^24 - 1)
    // read as 0x00BBGGRR.
    Colour actualPixel(int code, int dx, int dy) const {
        const karvell::Image& tileset = session_.targetTileset();
        if (code >= 1 && code <= karvell::kTileCount) {
            const karvell::Rect tile = karvell::TileRect(code);
            // Decided pixel by pixel: where the tileset image ends before the tile does, the rest
            // of the tile falls through to the code's plain colour.
            if (tileset.contains(tile.left + dx, tile.top + dy)) {
                const karvell::Rgb c = tileset.pixel(tile.left + dx, tile.top + dy);
                return {c.r, c.g, c.b};
            }
        }
        // Code 191 gives 57300000 mod 16777215 = 6968355 = 0x006A5423, so red 35, green 84, blue
        // 106, the colour several tests look for. Code 0 gives 0, which is why empty cells are
        // expected black.
        const std::uint32_t v = (static_cast<std::uint32_t>(code) * 300000u) % 16777215u;
        return {int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)};
    }

    // The mean colour of a cell's 1x picture, each channel rounded half up.
    Colour meanColour(int code) const {
        int sum[3] = {};
        for (int dy = 0; dy < 16; ++dy)
            for (int dx = 0; dx < 16; ++dx) {
                const Colour c = actualPixel(code, dx, dy);
                sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
            }
        // A cell has 16 x 16 = 256 pixels, and adding half of that before the division rounds half
        // up: a sum of 384 (mean 1.5) gives 2, a sum of 383 gives 1.
        return {(sum[0] + 128) / 256, (sum[1] + 128) / 256, (sum[2] + 128) / 256};
    }

    // Every pixel of the bitmap inside the map is the 1x drawing of its cell.
    ::testing::AssertionResult showsTheMapAtActualSize() const {
        for (int y = 0; y < bitmap().height(); ++y)
            for (int x = 0; x < bitmap().width(); ++x) {
                // Holds only at 16 pixels a cell. Bitmap pixel (35, 20) belongs to the cell 2
                // right of and 1 below the view's corner, at pixel (3, 4) of its tile.
                const int cx = MapForm->viewLeft() + x / 16, cy = MapForm->viewTop() + y / 16;
                const Colour want = actualPixel(session_.grid().at(cx, cy), x % 16, y % 16);
                const Colour got = colourOf(bitmap().pixel(x, y));
                // The first wrong pixel ends the search, so a failure names one place instead of
                // flooding the log.
                if (!(got == want))
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << got
                                                         << ", expected " << want;
            }
        return ::testing::AssertionSuccess();
    }

    // A varied patch around the start of the view: tiles, plain codes, empty cells.
    void paintPatch() {
        // The patch reaches past all four sides of the 19 x 17 cells seen from (512, 512). The
        // code is taken mod 260, then mod 256, so 256 to 259 become 0 to 3 and add some empty
        // cells; (512, 512) gets 5120 mod 260 = 180.
        for (int x = 505; x < 540; ++x)
            for (int y = 505; y < 535; ++y)
                session_.paintCell(x, y, static_cast<std::uint8_t>((x * 7 + y * 3) % 260 % 256));
    }
};

TEST_F(MapViewTest, AStrokeUndoneAndRedoneWithTheKeys) {
    useTileset();
    // One cell under the coming stroke already holds a code, so the undo has to bring back 5 there
    // and not just clear the cells.
    session_.paintCell(513, 512, 5);
    openEditor();
    setTargetCode("7");
    activate();
    // A deep copy, so that later drawing into the bitmap can't change what the undo is compared
    // with.
    const QImage before = bitmap().copy();
    QWidget* box = MapForm->ui().MapImg;
    // At 16 pixels a cell the three points fall in cells (512, 512), (513, 512) and (514, 513).
    // Press, moves and release together make one stroke, and so one undo step of 3 cells.
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, {8, 8});
    sendMove(box, {24, 8}, Qt::LeftButton);
    sendMove(box, {40, 24}, Qt::LeftButton);
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, {40, 24});
    ASSERT_EQ(session_.grid().at(513, 512), 7);
    EXPECT_EQ(MapForm->ui().Undo1->text(), "Undo Paint");
    const QImage painted = bitmap().copy();

    QTest::keyClick(MapForm, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(session_.grid().at(512, 512), 0);
    EXPECT_EQ(session_.grid().at(513, 512), 5);
    EXPECT_EQ(session_.grid().at(514, 513), 0);
    EXPECT_EQ(bitmap(), before);
    EXPECT_EQ(MapForm->statusText(), "Undid Paint of 3 cells");
    EXPECT_EQ(MapForm->ui().Redo1->text(), "Redo Paint");
    EXPECT_TRUE(MapForm->ui().Redo1->isEnabled());

    QTest::keyClick(MapForm, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(bitmap(), painted);
    // The redo above used up the only undone step, so the stroke is undone again to give
    // Ctrl+Shift+Z, the second key for redo, something to do.
    QTest::keyClick(MapForm, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(MapForm, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(bitmap(), painted);
    EXPECT_EQ(session_.grid().at(514, 513), 7);
    EXPECT_FALSE(MapForm->ui().Redo1->isEnabled());
}

TEST_F(MapViewTest, UndoingAnEditMapBringsThePaintingBack) {
    openEditor();
    session_.paintCell(512, 512, 191);
    // With the source name cleared, Edit Map has no level to load. The painted cell above is what
    // makes it ask before it goes on.
    Form1->ui().Edit1->clear();
    answers = {1};  // Discard the painting: Edit Map goes on
    Form1->ui().EditSourceMap1->trigger();  // no source level: an empty grid
    ASSERT_EQ(session_.grid().countNonEmpty(), 0u);
    EXPECT_EQ(MapForm->ui().Undo1->text(), "Undo Edit Map");
    // The redraw is asked for by hand here. The undo and redo further down must update the picture
    // without such a call.
    MapForm->redrawmap();
    ASSERT_TRUE(showsColour(512, 512, {0, 0, 0}));

    MapForm->ui().Undo1->trigger();
    EXPECT_EQ(session_.grid().at(512, 512), 191);
    EXPECT_TRUE(showsColour(512, 512, {35, 84, 106}));
    EXPECT_EQ(MapForm->statusText(), "Undid Edit Map");
    MapForm->ui().Redo1->trigger();
    EXPECT_TRUE(showsColour(512, 512, {0, 0, 0}));
}

TEST_F(MapViewTest, EditMapOnAShownEditorPutsTheBarsAtTheOriginAndRedraws) {
    karvell::MapGrid grid;
    grid.set(512, 512, 191);
    const std::string level = (dir_ / "a.lvl").string();
    karvell::saveMap(grid, karvell::SwapTable(), karvell::Image(), level);
    openEditor();
    // Both bars are moved away from 512 first, one below and one above, so that their return to
    // the origin is a real change.
    MapForm->ui().ScrollBar1->setValue(300);
    MapForm->ui().ScrollBar2->setValue(700);
    Form1->ui().Edit1->setText(QString::fromStdString(level));
    Form1->ui().EditSourceMap1->trigger();
    EXPECT_EQ(bars(), QPoint(512, 512));
    EXPECT_EQ(origin(), QPoint(512, 512));
    // The bars moved, so the view shows the loaded map at the new origin.
    EXPECT_TRUE(showsColour(512, 512, {35, 84, 106}));
    // A step on the bar after the load shows that the bars still drive the view: one step is one
    // cell, 512 to 513.
    MapForm->ui().ScrollBar2->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(origin(), QPoint(512, 513));
}

TEST_F(MapViewTest, CtrlWheelZoomsAboutThePointer) {
    openEditor();
    const QPoint pointer(150, 100);
    // Taken once, before the loop, and not after each zoom, so a drift that adds up over the steps
    // would show.
    const QPoint cell = cellUnder(pointer);
    struct Step {
        int notches, cellPixels;
    };
    // Each notch doubles or halves the cell, within 1 to 128 pixels, and each step starts from the
    // scale the last one left. From 16: one notch gives 32, two more 128, another stays at 128;
    // four back give 8, three more 1, another stays at 1, and four up return to 16.
    for (const Step& step : {Step{1, 32}, Step{2, 128}, Step{1, 128}, Step{-4, 8}, Step{-3, 1}, Step{-1, 1},
                             Step{4, 16}}) {
        SCOPED_TRACE(testing::Message() << step.notches << " notches");
        wheel(pointer, {0, 120 * step.notches}, Qt::ControlModifier);
        EXPECT_EQ(MapForm->cellPixels(), step.cellPixels);
        // The origin has to move to keep the cell in place. Cell (521, 518) lies under (150, 100):
        // at 32 pixels that is 4 cells right and 3 down, so the origin becomes (517, 515); at 1
        // pixel it becomes (371, 418).
        EXPECT_EQ(cellUnder(pointer), cell);
        EXPECT_EQ(bars(), origin());
    }
}

TEST_F(MapViewTest, TheViewTheBitmapAndTheMenuFollowTheScale) {
    openEditor();
    activate();
    struct Row {
        const char* how;
        // Up to 16 pixels a cell the counts are whole cells of a 306 x 280 area, such as 306 / 8 =
        // 38. Above that they are the 291 x 265 box rounded up: 291 / 32 = 9.1 gives 10, since 9
        // cells would cover only 288 pixels.
        int cellPixels, cols, rows;
        bool zoomIn, zoomOut;
    };
    // Above 1x a cell is larger than the scroll bars' strip: the view holds
    // the cells the picture box shows, if only in part.
    const Row rows[] = {{"in", 32, 10, 9, true, true},     {"in", 64, 5, 5, true, true},
                        {"in", 128, 3, 3, false, true},    {"out", 64, 5, 5, true, true},
                        {"out", 32, 10, 9, true, true},    {"out", 16, 19, 17, true, true},
                        {"out", 8, 38, 35, true, true},    {"out", 4, 76, 70, true, true},
                        {"out", 2, 153, 140, true, true},  {"out", 1, 306, 280, true, false},
                        {"actual", 16, 19, 17, true, true}};
    // The order of the rows matters: a key press changes the scale by one step from where the row
    // before it ended. The last row jumps from 1 straight back to 16.
    for (const Row& row : rows) {
        const std::string how = row.how;
        if (how == "in")
            QTest::keyClick(MapForm, Qt::Key_Equal, Qt::ControlModifier);
        else if (how == "out")
            QTest::keyClick(MapForm, Qt::Key_Minus, Qt::ControlModifier);
        else
            QTest::keyClick(MapForm, Qt::Key_0, Qt::ControlModifier);
        SCOPED_TRACE(karvell::scaleName(row.cellPixels));
        EXPECT_EQ(MapForm->cellPixels(), row.cellPixels);
        EXPECT_EQ(MapForm->viewCols(), row.cols);
        EXPECT_EQ(MapForm->viewRows(), row.rows);
        EXPECT_EQ(bitmap().size(), QSize(row.cellPixels * row.cols, row.cellPixels * row.rows));
        // The bitmap may be larger than the box but not smaller, or a strip at the right or bottom
        // would stay without a picture.
        EXPECT_GE(bitmap().width(), MapForm->ui().MapImg->width());
        EXPECT_GE(bitmap().height(), MapForm->ui().MapImg->height());
        EXPECT_EQ(bars(), origin());
        // Each command is disabled at its own end of the range only: zooming in at 128 pixels a
        // cell, zooming out at 1.
        EXPECT_EQ(MapForm->ui().ZoomIn1->isEnabled(), row.zoomIn);
        EXPECT_EQ(MapForm->ui().ZoomOut1->isEnabled(), row.zoomOut);
    }
}

TEST_F(MapViewTest, ACellPaintedAtOneQuarterLandsUnderThePointer) {
    useTileset();
    openEditor();
    MapForm->zoomTo(4, {0, 0});
    setTargetCode("191");
    const QPoint at(101, 57);
    // Read after the zoom, which may move the origin. At 4 pixels a cell, (101, 57) is 25 cells
    // right and 14 down.
    const QPoint cell = origin() + QPoint(25, 14);
    // A move with no button down sets the pointer line without painting, so the text below still
    // tells of an empty cell.
    sendMove(MapForm->ui().MapImg, at, Qt::NoButton);
    EXPECT_EQ(MapForm->pointerText().toStdString(),
              "x " + std::to_string(cell.x()) + ", y " + std::to_string(cell.y()) + " \u00B7 code 0 \u00B7 empty cell \u00B7 1/4");
    QTest::mouseClick(MapForm->ui().MapImg, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(session_.grid().at(cell.x(), cell.y()), 191);
    EXPECT_EQ(session_.grid().countNonEmpty(), 1u);
    // Looks at 3 x 3 cells with the painted one in the middle, at pixels 100 to 103 by 56 to 59,
    // so colour that spills over any side would be found.
    for (int y = 52; y < 64; ++y)
        for (int x = 96; x < 108; ++x) {
            const bool inside = x >= 100 && x < 104 && y >= 56 && y < 60;
            EXPECT_EQ(colourOf(bitmap().pixel(x, y)), (inside ? Colour{35, 84, 106} : Colour{0, 0, 0}))
                << x << ", " << y;
        }
    // The pointer is still at the same point, so the painting itself must have refreshed the line.
    EXPECT_TRUE(MapForm->pointerText().contains("code 191"));
}

TEST_F(MapViewTest, ActualSizeDrawsExactlyTheOneToOneDrawing) {
    useTileset();
    paintPatch();
    openEditor();
    ASSERT_TRUE(showsTheMapAtActualSize());
    const QImage first = bitmap().copy();
    // Two steps out and one in go from 16 to 8, 4 and 8, so Actual Size has a real change to make.
    // The scroll then puts the origin back, which zooming may have moved, or the two pictures
    // would not be comparable.
    MapForm->ui().ZoomOut1->trigger();
    MapForm->ui().ZoomOut1->trigger();
    MapForm->ui().ZoomIn1->trigger();
    MapForm->ui().ActualSize1->trigger();
    MapForm->scrollTo(512, 512);
    EXPECT_EQ(MapForm->cellPixels(), 16);
    EXPECT_TRUE(showsTheMapAtActualSize());
    EXPECT_EQ(bitmap(), first);
}

TEST_F(MapViewTest, WholeMapShowsARealMapPixelForPixel) {
    const std::string level = (levelsDir() / "tactical2.lvl").string();
    ASSERT_TRUE(session_.acceptSourceLevel(level).ok);
    Form1->ui().EditSourceMap1->trigger();
    // Guards against a hollow pass: on a nearly empty map a blank picture would match almost
    // everywhere.
    ASSERT_GT(session_.grid().countNonEmpty(), 1000u);
    // Larger than the 1024 x 1024 cells of the map, so at 1 pixel a cell there is a margin at the
    // right and bottom, which must be black.
    resizeClient(1100, 1090);
    MapForm->ui().WholeMap1->trigger();
    EXPECT_EQ(MapForm->cellPixels(), 1);
    EXPECT_EQ(origin(), QPoint(0, 0));
    EXPECT_EQ(bars(), QPoint(0, 0));
    ASSERT_GE(MapForm->ui().MapImg->width(), 1024);
    ASSERT_GE(MapForm->ui().MapImg->height(), 1024);
    ASSERT_EQ(bitmap().size(), QSize(1100, 1090));

    // The mean is worked out once for each code. Doing it for each of the 1199000 pixels would
    // read 256 tile pixels every time.
    std::vector<Colour> mean(256);
    for (int code = 0; code < 256; ++code) mean[code] = meanColour(code);
    int wrong = 0;
    for (int y = 0; y < 1090; ++y)
        for (int x = 0; x < 1100; ++x) {
            const bool inMap = x < 1024 && y < 1024;
            const Colour want = inMap ? mean[session_.grid().at(x, y)] : Colour{0, 0, 0};
            // The counter goes up only for a wrong pixel, and only the first three are described;
            // the total is checked after the loop.
            if (!(colourOf(bitmap().pixel(x, y)) == want) && ++wrong <= 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << colourOf(bitmap().pixel(x, y))
                              << ", expected " << want;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(MapViewTest, WholeMapGrowsTheWindowAsFarAsTheScreenAllows) {
    openEditor();
    MapForm->ui().WholeMap1->trigger();
    const QRect screen = MapForm->screen()->availableGeometry();
    const QRect frame = MapForm->frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width()
                                        << " x " << frame.height();
    // Each direction has two good outcomes: the box is large enough for the 1024 cells, or the
    // window already takes all the screen offers. This keeps the test independent of the screen it
    // runs on.
    EXPECT_TRUE(MapForm->ui().MapImg->width() >= 1024 || frame.width() == screen.width());
    EXPECT_TRUE(MapForm->ui().MapImg->height() >= 1024 || frame.height() == screen.height());
    EXPECT_EQ(MapForm->viewCols(), MapForm->clientArea()->width());
    EXPECT_EQ(origin(), QPoint(0, 0));
}

struct KeyRow {
    const char* name;
    Qt::Key key;
    int cellPixels;
    // In cells. Page keys move by whole cells only: 265 / 16 = 16.6 gives 16, and 265 / 4 gives
    // 66. Home and End move sideways by the width: 291 / 16 gives 18, and 291 / 4 gives 72.
    QPoint move;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyRow.
// Without it a failure would print the row's raw bytes.
void PrintTo(const KeyRow& row, std::ostream* out) { *out << row.name; }

class KeyTest : public MapViewTest, public ::testing::WithParamInterface<KeyRow> {};

// The picture box of 291 x 265 pixels shows 18 x 16 whole cells at 1x, 72 x 66 at 1/4.
TEST_P(KeyTest, MovesTheViewAndTheBars) {
    const KeyRow& row = GetParam();
    openEditor();
    MapForm->zoomTo(row.cellPixels, {0, 0});
    // Taken after the zoom, so the row's move is measured alone.
    const QPoint start = origin();
    QTest::keyClick(MapForm->ui().MapImg, row.key);
    EXPECT_EQ(origin(), start + row.move);
    EXPECT_EQ(bars(), origin());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTest,
    ::testing::Values(KeyRow{"left", Qt::Key_Left, 16, {-1, 0}}, KeyRow{"right", Qt::Key_Right, 16, {1, 0}},
                      KeyRow{"up", Qt::Key_Up, 16, {0, -1}}, KeyRow{"down", Qt::Key_Down, 16, {0, 1}},
                      KeyRow{"pageUp", Qt::Key_PageUp, 16, {0, -16}},
                      KeyRow{"pageDown", Qt::Key_PageDown, 16, {0, 16}},
                      KeyRow{"home", Qt::Key_Home, 16, {-18, 0}}, KeyRow{"end", Qt::Key_End, 16, {18, 0}},
                      KeyRow{"rightAtOneQuarter", Qt::Key_Right, 4, {1, 0}},
                      KeyRow{"pageDownAtOneQuarter", Qt::Key_PageDown, 4, {0, 66}},
                      KeyRow{"endAtOneQuarter", Qt::Key_End, 4, {72, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapViewTest, TheWheelScrollsAndShiftScrollsSideways) {
    openEditor();
    // The lines per notch are a desktop setting, so they are read and not assumed. With 3, one
    // notch towards the user takes the view from 512 to 515.
    const int lines = QApplication::wheelScrollLines();
    wheel({50, 50}, {0, -120});
    EXPECT_EQ(origin(), QPoint(512, 512 + lines));
    wheel({50, 50}, {0, -120}, Qt::ShiftModifier);
    EXPECT_EQ(origin(), QPoint(512 + lines, 512 + lines));
    // Half notches add up.
    wheel({50, 50}, {0, 60});
    // The first half notch moves nothing but must be remembered; the second completes a notch and
    // brings the view back up.
    EXPECT_EQ(origin(), QPoint(512 + lines, 512 + lines));
    wheel({50, 50}, {0, 60});
    EXPECT_EQ(origin(), QPoint(512 + lines, 512));
    // At 1/16 a notch moves as many pixels, sixteen times the cells.
    MapForm->zoomTo(1, {0, 0});
    const QPoint start = origin();
    wheel({50, 50}, {0, -120});
    // With 3 lines this is 48 cells of 1 pixel, the same 48 pixels on the screen as 3 cells at 16.
    EXPECT_EQ(origin(), start + QPoint(0, 16 * lines));
    EXPECT_EQ(bars(), origin());
}

TEST_F(MapViewTest, SpaceDragPansWithoutPaintingAndMiddleDragStillPaints) {
    openEditor();
    QWidget* box = MapForm->ui().MapImg;
    // Space is pressed before the button and let go after it, so the whole drag counts as panning.
    QTest::keyPress(box, Qt::Key_Space);
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, {100, 100});
    sendMove(box, {60, 36}, Qt::LeftButton);
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, {60, 36});
    QTest::keyRelease(box, Qt::Key_Space);
    // The map follows the pointer, so a drag to the left and up moves the view right and down. 40
    // pixels make 2 cells, the half cell being dropped, and 64 make 4.
    EXPECT_EQ(origin(), QPoint(512 + 40 / 16, 512 + 64 / 16));
    EXPECT_EQ(bars(), origin());
    EXPECT_EQ(session_.grid().countNonEmpty(), 0u);
    EXPECT_FALSE(MapForm->ui().Undo1->isEnabled());

    QTest::mousePress(box, Qt::MiddleButton, Qt::NoModifier, {20, 20});
    QTest::mouseRelease(box, Qt::MiddleButton, Qt::NoModifier, {20, 20});
    // (20, 20) lies one cell right of and below the panned origin (514, 516). The middle button
    // paints code 1 here and leaves the view where it is.
    EXPECT_EQ(session_.grid().at(515, 517), 1);
    EXPECT_EQ(origin(), QPoint(514, 516));
}

TEST_F(MapViewTest, ThePointerCellInTheStatusLine) {
    openEditor();
    session_.paintCell(514, 513, 17);
    sendMove(MapForm->ui().MapImg, {40, 24}, Qt::NoButton);
    EXPECT_EQ(MapForm->pointerText(), QString::fromUtf8("x 514, y 513 \u00B7 code 17 \u00B7 wall tile \u00B7 1x"));
    // Scrolling changes the cell under a pointer that stays put.
    MapForm->ui().ScrollBar1->setValue(1020);
    // The pointer is 40 pixels in, so 2 cells right of the new origin: 1020 + 2 = 1022. At 100
    // pixels it is 6 cells in, and 1026 is past the last column, 1023.
    EXPECT_EQ(MapForm->pointerText(), QString::fromUtf8("x 1022, y 513 \u00B7 code 0 \u00B7 empty cell \u00B7 1x"));
    sendMove(MapForm->ui().MapImg, {100, 24}, Qt::NoButton);
    EXPECT_EQ(MapForm->pointerText(), QString::fromUtf8("x 1026, y 513 \u00B7 outside the map \u00B7 1x"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(MapForm->ui().MapImg, &leave);
    EXPECT_TRUE(MapForm->pointerText().isEmpty());
}

TEST_F(MapViewTest, ALongFailureIsReadableInFull) {
    openEditor();
    // The folders don't exist, so the save fails, and the long path makes a message too wide for
    // the status line.
    const std::string missing = (dir_ / "a folder that does not exist" / "deeper still" / "ro.lvl").string();
    Form1->ui().Edit2->setText(QString::fromStdString(missing));
    session_.editMap();  // Save writes the target named at Edit Map
    // Kept from before the failure, to show that the long message is shortened and does not widen
    // the window.
    const int width = MapForm->width();
    MapForm->ui().Save1->trigger();
    // Lets pending layout and resize events run, since the label shortens its text to the width it
    // has by then.
    QApplication::processEvents();

    const QString full = MapForm->statusText();
    ASSERT_TRUE(full.contains(QString::fromStdString(missing))) << full.toStdString();
    ElidedLabel* line = MapForm->statusLine();
    EXPECT_EQ(line->toolTip(), full);
    EXPECT_NE(line->text(), full);
    // The shortened text must carry an ellipsis, so the reader can tell that something was cut and
    // look at the tooltip for the rest.
    EXPECT_TRUE(line->text().contains(QChar(0x2026))) << line->text().toStdString();
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->width());
    EXPECT_EQ(MapForm->width(), width);

    // Room enough: the whole text, and no tooltip needed.
    resizeClient(1800, 280);
    QApplication::processEvents();
    EXPECT_EQ(line->text(), full);
    EXPECT_TRUE(line->toolTip().isEmpty());
}

}  // namespace
