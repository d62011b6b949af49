/*
 * Drives the map editor window through its widgets and compares what the session's grid holds with
 * what the picture shows and what a save writes to disk. A test usually puts cells into the
 * session, opens the editor with column 512, row 512 at the top left, sends mouse, scroll bar or
 * menu input, and then reads the grid, the bitmap or the saved file. Cells painted straight into
 * the session do not show by themselves: they must be there before the editor opens, or a redraw
 * or scroll must follow. Grid and bitmap are checked apart, since either can be right while the
 * other is stale.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <set>
#include <utility>
#include <string>
#include <tuple>
#include <vector>

#include "level/level_file.h"
#include "map/line_cells.h"
#include "level/tile_record.h"
#include "main_window/form1.h"
#include "widgets/picture_box.h"
#include "widgets/spin_box.h"
#include "app/connect_windows.h"
#include "editor_window/map_form.h"
#include "editor_window/map_form_fixture.h"
#include "editor/tool_controller.h"
#include "test_support.h"
#include "tileset/tile_grid.h"

namespace fs = std::filesystem;
using karvell::test::TempDir;

namespace {

using namespace karvell::test;

// Keeps the records in the order readLevelRecords gives them, so comparing the result with a list
// checks the order of the cells as well as their values.
std::vector<karvell::TileRecord> readRecords(const fs::path& path) {
    std::vector<karvell::TileRecord> records;
    for (const karvell::RecordBytes& bytes : karvell::test::readLevelRecords(path))
        records.push_back(karvell::decodeRecord(bytes));
    return records;
}

// Pins the numbers the other tests compute with: 16-pixel cells, a view of 19 x 17 and its top
// left cell. If the design size changes, the pixel positions written out below change with it.
TEST_F(MapEditorTest, WindowAtTheDesignSize) {
    EXPECT_EQ(MapForm->windowTitle(), "Map editor");
    EXPECT_FALSE(MapForm->isVisible());
    EXPECT_FALSE(MapForm->editorActive());
    EXPECT_EQ(MapForm->ui().Save1->text(), "&Save");
    for (QScrollBar* bar : {MapForm->ui().ScrollBar1, MapForm->ui().ScrollBar2}) {
        EXPECT_EQ(bar->minimum(), 0);
        // The range ends one past the last column or row, 1023, so a bar can be put where no cell
        // of the map is in view. ScrollBarsAtTheirEndDrawAndPaintNothing covers that position.
        EXPECT_EQ(bar->maximum(), 1024);
        EXPECT_EQ(bar->value(), 512);
        EXPECT_EQ(bar->singleStep(), 1);
        EXPECT_EQ(bar->pageStep(), 1);
    }

    openEditor();
    EXPECT_EQ(MapForm->clientArea()->size(), QSize(306, 280));
    EXPECT_EQ(MapForm->pos(), QPoint(349, 158));
    // The count comes from the whole client area, scroll bars included: 306 / 16 gives 19 and 280
    // / 16 gives 17. The picture box alone, 291 wide, would give 18.
    EXPECT_EQ(MapForm->viewCols(), 19);
    EXPECT_EQ(MapForm->viewRows(), 17);
    EXPECT_EQ(bitmap().size(), QSize(304, 272));
    EXPECT_EQ(MapForm->ui().MapImg->geometry(), QRect(0, 0, 291, 265));
    EXPECT_EQ(MapForm->ui().ScrollBar1->geometry(), QRect(0, 265, 306, 15));
    EXPECT_EQ(MapForm->ui().ScrollBar2->geometry(), QRect(291, 0, 15, 265));
    EXPECT_EQ(MapForm->ui().ScrollBar1->orientation(), Qt::Horizontal);
    EXPECT_EQ(MapForm->ui().ScrollBar2->orientation(), Qt::Vertical);
}

// The painted cell is the view's top left one, so it stays in sight at each size that has at least
// one column and one row.
TEST_F(MapEditorTest, ResizingSizesTheViewFromTheWholeClientArea) {
    openEditor();
    session_.paintCell(512, 512, 191);
    struct Row {
        int width, height, cols, rows;
    };
    // Sizes round down to whole cells: 320 x 47 gives 20 x 2, and 15 pixels give 0. The design
    // size comes last, after two sizes with an empty view, to show that the picture comes back
    // from nothing.
    for (const Row& row : {Row{320, 47, 20, 2}, Row{16, 16, 1, 1}, Row{15, 100, 0, 6},
                           Row{500, 15, 31, 0}, Row{306, 280, 19, 17}}) {
        SCOPED_TRACE(testing::Message() << row.width << " x " << row.height);
        resizeClient(row.width, row.height);
        // Stops here if the window did not take the size, because the counts below would then be
        // judged against the wrong one.
        ASSERT_EQ(MapForm->clientArea()->size(), QSize(row.width, row.height));
        EXPECT_EQ(MapForm->viewCols(), row.cols);
        EXPECT_EQ(MapForm->viewRows(), row.rows);
        // With no columns or no rows the picture is a null image, which has no pixels to look at.
        if (row.cols == 0 || row.rows == 0) {
            EXPECT_TRUE(bitmap().isNull());
            continue;
        }
        EXPECT_EQ(bitmap().size(), QSize(16 * row.cols, 16 * row.rows));
        // The bitmap always fills the picture box.
        EXPECT_GE(bitmap().width(), MapForm->ui().MapImg->width());
        // Rounding down loses at most 15 pixels, and a scroll bar takes 15 from the box. Height 47
        // is the tightest case: 2 rows make 32 pixels, and 47 less 15 is 32 too.
        EXPECT_GE(bitmap().height(), MapForm->ui().MapImg->height());
        EXPECT_TRUE(showsColour(512, 512, {35, 84, 106}));
    }
}

// The view keeps the 19 x 17 cells it had when the editor closed, although 480 x 320 would hold 30
// x 20.
TEST_F(MapEditorTest, ResizingWhileClosedDoesNothing) {
    openEditor();
    MapForm->close();
    EXPECT_FALSE(MapForm->isVisible());
    EXPECT_FALSE(MapForm->editorActive());
    resizeClient(480, 320);
    EXPECT_EQ(MapForm->viewCols(), 19);
    EXPECT_EQ(bitmap().size(), QSize(304, 272));
}

TEST_F(MapEditorTest, CellColoursWithoutATileset) {
    const std::vector<std::pair<int, Colour>> table = {
        {0, {0, 0, 0}},         {1, {224, 147, 4}},     {190, {67, 192, 101}},
        {191, {35, 84, 106}},   {217, {227, 88, 225}},  {219, {163, 128, 234}},
        {220, {131, 20, 239}},  {255, {36, 76, 143}}};
    // One code per column along row 513, painted before the editor opens so that its first drawing
    // has to show them. The eight codes fit in the 19 visible columns.
    for (std::size_t i = 0; i < table.size(); ++i)
        session_.paintCell(512 + static_cast<int>(i), 513, static_cast<std::uint8_t>(table[i].first));
    openEditor();
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].first);
        EXPECT_TRUE(showsColour(512 + static_cast<int>(i), 513, table[i].second));
    }
}

TEST_F(MapEditorTest, TilePicturesCoverTheirColourAndOtherCodesStayPlain) {
    useTileset();
    // The edges of the 19 x 10 tile grid: 1 is the first tile, 19 ends the first row and 20 starts
    // the second, 95 ends the fifth row, and 190 is the last tile, at the bottom right.
    const std::vector<int> codes = {1, 2, 19, 20, 95, 189, 190};
    for (std::size_t i = 0; i < codes.size(); ++i)
        session_.paintCell(512 + static_cast<int>(i), 512, static_cast<std::uint8_t>(codes[i]));
    session_.paintCell(512, 513, 191);
    session_.paintCell(513, 513, 255);
    openEditor();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        SCOPED_TRACE(codes[i]);
        EXPECT_TRUE(showsTile(512 + static_cast<int>(i), 512, codes[i]));
    }
    // The grid has 190 tiles, so 191 and 255 have no picture and keep their plain colour even with
    // a tileset loaded. An empty cell stays black.
    EXPECT_TRUE(showsColour(512, 513, {35, 84, 106}));
    EXPECT_TRUE(showsColour(513, 513, {36, 76, 143}));
    EXPECT_TRUE(showsColour(514, 513, {0, 0, 0}));
}

TEST_F(MapEditorTest, ANewTargetTilesetShowsAtTheNextRedraw) {
    useTileset();
    session_.paintCell(512, 512, 5);
    openEditor();
    ASSERT_TRUE(showsTile(512, 512, 5));

    // Despite its name this is not a mirrored copy: each pixel is {9, 99, x}, with x wrapping
    // after 255. Tile 5 covers x 64 to 79, so its blue runs from 64 to 79, unlike the pattern it
    // replaces.
    karvell::Image flipped = patternTileset();
    for (int y = 0; y < flipped.height(); ++y)
        for (int x = 0; x < flipped.width(); ++x) flipped.setPixel(x, y, {9, 99, static_cast<std::uint8_t>(x)});
    session_.setTargetTileset(flipped);
    // showsTile compares with the tileset the session holds when it is called, so the same check
    // as before now asks for the new pixels, and the bitmap has to be redrawn first to have them.
    MapForm->redrawmap();
    EXPECT_TRUE(showsTile(512, 512, 5));
}

TEST_F(MapEditorTest, ATilesetSmallerThanTheGridCoversWhatItHas) {
    // 20 x 20 pixels: tile 1 complete, tile 2 only its 4 x 16 left strip, tile 20 a 16 x 4 top strip.
    karvell::Image small(20, 20, 24);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) small.setPixel(x, y, {1, 2, 3});
    session_.setTargetTileset(small);
    session_.paintCell(512, 512, 1);
    session_.paintCell(513, 512, 2);
    session_.paintCell(514, 512, 20);
    openEditor();
    EXPECT_TRUE(showsColour(512, 512, {1, 2, 3}));
    const QPoint two = cellOrigin(513, 512);
    // Tile 2 starts at x 16, so an image 20 wide has its columns 0 to 3. Pixel 3 is the last from
    // the picture, and pixel 4 is the first to show the plain colour of code 2.
    EXPECT_EQ(colourOf(bitmap().pixel(two.x() + 3, two.y() + 15)), (Colour{1, 2, 3}));
    EXPECT_EQ(colourOf(bitmap().pixel(two.x() + 4, two.y())), (Colour{192, 39, 9}));
    const QPoint twenty = cellOrigin(514, 512);
    // The same cut in the other direction: tile 20 starts at y 16, which leaves rows 0 to 3 in an
    // image 20 high, and row 4 shows the plain colour of code 20.
    EXPECT_EQ(colourOf(bitmap().pixel(twenty.x() + 15, twenty.y() + 3)), (Colour{1, 2, 3}));
    EXPECT_EQ(colourOf(bitmap().pixel(twenty.x(), twenty.y() + 4)), (Colour{128, 141, 91}));
}

// One mouse click and its outcome. The cell has to agree with the point: at {20, 40} it is 512 +
// 20 / 16 = 513 and 512 + 40 / 16 = 514.
struct PressCase {
    const char* name;
    Qt::MouseButton button;
    QString typed;  // typed into DestSpin first; empty keeps its start value 1
    QPoint at;      // in the picture box
    int cellX, cellY;
    int code;  // what the cell holds afterwards
    Colour shown;
};

// GoogleTest finds this by its name and argument type and prints the case's name in its messages.
// Without it the struct would appear as a dump of its bytes.
void PrintTo(const PressCase& c, std::ostream* out) { *out << c.name; }

class PressTest : public MapEditorTest, public ::testing::WithParamInterface<PressCase> {};

// The cell starts with code 77, so a paint and an erase both have to change it. No other cell is
// filled, so the final count of 1 or 0 also shows that the click touched nothing else.
TEST_P(PressTest, PaintsOrErasesTheCellUnderThePointer) {
    const PressCase& c = GetParam();
    session_.paintCell(c.cellX, c.cellY, 77);
    openEditor();
    // Has to come before the click, which paints with the code the spin box holds by then. An
    // empty string leaves the box alone instead of typing nothing into it.
    if (!c.typed.isEmpty()) setTargetCode(c.typed);
    QTest::mouseClick(MapForm->ui().MapImg, c.button, Qt::NoModifier, c.at);
    EXPECT_EQ(session_.grid().at(c.cellX, c.cellY), c.code);
    EXPECT_EQ(session_.grid().countNonEmpty(), c.code == 0 ? 0u : 1u);
    EXPECT_TRUE(showsColour(c.cellX, c.cellY, c.shown));
}

// Points are turned into cells by dividing by 16 and dropping the fraction towards zero. {290,
// 264} falls in the last visible column and row, 18 and 16. {300, 5} lies beyond the 291-pixel box
// but still in column 18. At x -15 the result is 0, so the first column is painted, where rounding
// down would give column 511.
INSTANTIATE_TEST_SUITE_P(
    Buttons, PressTest,
    ::testing::Values(
        PressCase{"left", Qt::LeftButton, "", {20, 40}, 513, 514, 1, {224, 147, 4}},
        PressCase{"middle", Qt::MiddleButton, "", {1, 1}, 512, 512, 1, {224, 147, 4}},
        PressCase{"right", Qt::RightButton, "", {290, 264}, 530, 528, 0, {0, 0, 0}},
        PressCase{"leftTyped200", Qt::LeftButton, "200", {300, 5}, 530, 512, 200, {3, 135, 147}},
        PressCase{"leftAtZeroErases", Qt::LeftButton, "0", {17, 17}, 513, 513, 0, {0, 0, 0}},
        PressCase{"typed300PaintsTheClamped255", Qt::LeftButton, "300", {17, 17}, 513, 513, 255,
                  {36, 76, 143}},
        PressCase{"leftOfTheBoxFirstColumn", Qt::LeftButton, "", {-15, 0}, 512, 512, 1,
                  {224, 147, 4}}),
    [](const auto& info) { return info.param.name; });

// Follows one stroke whose buttons change on the way. With the left button held, alone or with the
// middle one, a move paints. The points 8, 40 and 56 lie in columns 512, 514 and 515.
TEST_F(MapEditorTest, DraggingPaintsErasesAndRedrawsCells) {
    openEditor();
    setTargetCode("191");
    QWidget* box = MapForm->ui().MapImg;
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, {8, 8});
    sendMove(box, {40, 8}, Qt::LeftButton);
    sendMove(box, {56, 8}, Qt::LeftButton | Qt::MiddleButton);
    EXPECT_EQ(session_.grid().at(512, 512), 191);
    EXPECT_EQ(session_.grid().at(514, 512), 191);
    EXPECT_EQ(session_.grid().at(515, 512), 191);
    EXPECT_TRUE(showsColour(514, 512, {35, 84, 106}));

    // The buttons held during the move decide, not the one that began the stroke: the right button
    // erases here, and below it also wins over a left button held with it.
    sendMove(box, {40, 8}, Qt::RightButton);
    EXPECT_EQ(session_.grid().at(514, 512), 0);
    EXPECT_TRUE(showsColour(514, 512, {0, 0, 0}));
    sendMove(box, {56, 8}, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(session_.grid().at(515, 512), 0);
    // The middle button alone does not paint on a move, although a click with it does in the cases
    // of PressTest.
    sendMove(box, {72, 8}, Qt::MiddleButton);
    EXPECT_EQ(session_.grid().at(516, 512), 0);
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, {72, 8});
    // The stroke joined its points: the cell skipped between 512 and 514 is painted too.
    EXPECT_EQ(session_.grid().at(513, 512), 191);

    // A move with no button changes nothing but redraws the cell under the pointer
    // (the bitmap is blanked after the cell changed, as if it had not been drawn).
    session_.paintCell(517, 513, 255);
    MapForm->ui().MapImg->picture().fill(Qt::black);
    sendMove(box, {80, 16}, Qt::NoButton);
    EXPECT_EQ(session_.grid().at(517, 513), 255);
    EXPECT_TRUE(showsColour(517, 513, {36, 76, 143}));
    // Three cells are left: 512 and 513 of the stroke, and 517 set directly. 514 and 515 were
    // erased, and 516 was never filled.
    EXPECT_EQ(session_.grid().countNonEmpty(), 3u);
}

TEST_F(MapEditorTest, DraggingOutOfThePicture) {
    openEditor();
    setTargetCode("220");
    QWidget* box = MapForm->ui().MapImg;
    // Every cell on the lines between the pointer's cells inside the map is
    // painted, however far apart the events are; checked against the lines
    // drawn cell by cell.
    std::set<std::pair<int, int>> want;
    karvell::CellPoint last{512, 512};
    // Builds the expected cells beside the real drag, so each move needs its own call, in the same
    // order. The end point is kept even when it is off the map, because the next line starts
    // there; only cells inside the map go into the set.
    auto line = [&](karvell::CellPoint to) {
        karvell::visitLine(last, to, [&](karvell::CellPoint c) {
            if (karvell::MapGrid::inMap(c.x, c.y)) want.insert({c.x, c.y});
        });
        last = to;
    };
    // Scans the whole grid, so a cell painted by mistake anywhere on the map fails the comparison
    // just as a missing one does.
    auto painted = [&] {
        std::set<std::pair<int, int>> cells;
        for (int x = 0; x < 1024; ++x)
            for (int y = 0; y < 1024; ++y)
                if (session_.grid().at(x, y) != 0) cells.insert({x, y});
        return cells;
    };
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, {8, 8});
    line({512, 512});
    // Up to 15 pixels left of the box the first visible column is painted.
    sendMove(box, {-15, 40}, Qt::LeftButton);
    line({512, 514});
    EXPECT_EQ(session_.grid().at(512, 514), 220);
    EXPECT_TRUE(showsColour(512, 514, {131, 20, 239}));
    // Farther out, cells left of the view: painted, not visible.
    const QImage before = bitmap();
    sendMove(box, {-16, 40}, Qt::LeftButton);
    sendMove(box, {-40, 60}, Qt::LeftButton);
    // From x -16 on the division gives -1, hence column 511. At x -40 it gives -2, hence 510.
    line({511, 514});
    line({510, 515});
    EXPECT_EQ(session_.grid().at(511, 514), 220);
    EXPECT_EQ(session_.grid().at(510, 515), 220);
    EXPECT_EQ(bitmap(), before);
    // Below and right of the view, up to the map's last row and column.
    sendMove(box, {400, 300}, Qt::LeftButton);
    line({537, 530});
    EXPECT_EQ(session_.grid().at(537, 530), 220);
    sendMove(box, {16 * 511 + 5, 16 * 511 + 5}, Qt::LeftButton);
    line({1023, 1023});
    EXPECT_EQ(session_.grid().at(1023, 1023), 220);
    // One column past the map's last, 512 + 512 = 1024. The part of the line inside the map still
    // has to be painted.
    sendMove(box, {16 * 512, 0}, Qt::LeftButton);
    line({1024, 512});
    sendMove(box, {0, 16 * 512}, Qt::LeftButton);
    line({512, 1024});
    EXPECT_EQ(painted(), want);

    // Cells at negative columns are left alone; the line towards them is painted up to column 0.
    MapForm->scrollTo(0, MapForm->viewTop());
    // The view moved while the button was still held. The stroke must go on from the last cell on
    // the map, (512, 1024), and not from the pixel where the pointer was.
    sendMove(box, {-16, 8}, Qt::LeftButton);
    line({-1, 512});
    EXPECT_EQ(painted(), want);
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, {-16, 8});
}

// Sends the events to the native window instead of the box, so Qt itself picks the receiver. It
// keeps giving moves to the widget that was pressed until the button is released, and the drag
// relies on that.
TEST_F(MapEditorTest, TheImplicitGrabKeepsADragGoingOutsideTheBox) {
    openEditor();
    setTargetCode("191");
    QWindow* window = MapForm->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint inBox = MapForm->ui().MapImg->mapTo(MapForm, QPoint(20, 20));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, inBox);
    // Over the vertical scroll bar, then outside the window to the left.
    QTest::mouseMove(window, MapForm->ui().ScrollBar2->mapTo(MapForm, QPoint(5, 20)));
    QTest::mouseMove(window, inBox - QPoint(40, 0));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, inBox - QPoint(40, 0));
    // The press at (20, 20) is cell 513. The point over the scroll bar is 291 + 5 = 296 pixels
    // across, column 530. The last is at 20 - 40 = -20, column 511.
    EXPECT_EQ(session_.grid().at(513, 513), 191);
    EXPECT_EQ(session_.grid().at(530, 513), 191);
    EXPECT_EQ(session_.grid().at(511, 513), 191);
}

// Runs once for each bar. The map's last 24 x 24 cells are filled, so any cell wrongly drawn,
// painted or erased shows in the bitmap or in the count of 576.
TEST_F(MapEditorTest, ScrollBarsAtTheirEndDrawAndPaintNothing) {
    for (QScrollBar* bar : {MapForm->ui().ScrollBar1, MapForm->ui().ScrollBar2}) {
        SCOPED_TRACE(bar == MapForm->ui().ScrollBar1 ? "ScrollBar1" : "ScrollBar2");
        session_.editMap();  // no source level: an empty grid
        for (int x = 1000; x < 1024; ++x)
            for (int y = 1000; y < 1024; ++y) session_.paintCell(x, y, 255);
        bar->setValue(512);
        openEditor();
        // QImage shares its pixels until one side writes, so this copy keeps the old picture when
        // the editor draws again.
        const QImage before = bitmap();
        bar->setValue(1024);
        EXPECT_EQ(bar == MapForm->ui().ScrollBar1 ? MapForm->viewLeft() : MapForm->viewTop(), 1024);
        EXPECT_EQ(bitmap(), before);
        QTest::mouseClick(MapForm->ui().MapImg, Qt::LeftButton, Qt::NoModifier, {8, 8});
        QTest::mouseClick(MapForm->ui().MapImg, Qt::RightButton, Qt::NoModifier, {100, 100});
        sendMove(MapForm->ui().MapImg, {200, 200}, Qt::LeftButton);
        EXPECT_EQ(session_.grid().countNonEmpty(), 24u * 24u);
        EXPECT_EQ(bitmap(), before);
        // The filled cells are unsaved, so closing asks what to do with them. The answer is set
        // again in each round, before that round's close.
        answers = {1};  // Discard
        MapForm->close();
    }
}

TEST_F(MapEditorTest, ColumnsPastTheMapKeepWhatTheyShowed) {
    for (int y = 0; y < 1024; ++y) {
        session_.paintCell(1010, y, 191);
        for (int x = 1014; x <= 1018; ++x) session_.paintCell(x, y, 255);
    }
    openEditor();
    MapForm->ui().ScrollBar2->setValue(0);
    MapForm->ui().ScrollBar1->setValue(1000);  // columns 1000-1018; 1014-1018 at x 224-303
    const QImage before = bitmap();
    // Goes straight into the grid and stays undrawn until the scroll on the next line. It will be
    // in the last column drawn, at x 208 to 223.
    session_.paintCell(1023, 0, 220);
    MapForm->ui().ScrollBar1->setValue(1010);  // columns 1010-1028: only 1010-1023 drawn
    EXPECT_EQ(MapForm->viewLeft(), 1010);
    EXPECT_TRUE(showsColour(1010, 3, {35, 84, 106}));
    EXPECT_TRUE(showsColour(1023, 0, {131, 20, 239}));
    EXPECT_TRUE(showsColour(1022, 0, {0, 0, 0}));
    // From column 1010 only 14 columns are left on the map, 14 x 16 = 224 pixels. The 80 pixels to
    // their right must still show columns 1014 to 1018 from the earlier position, while the left
    // part has changed.
    EXPECT_EQ(bitmap().copy(224, 0, 80, 272), before.copy(224, 0, 80, 272));
    EXPECT_NE(bitmap().copy(0, 0, 224, 272), before.copy(0, 0, 224, 272));
}

TEST_F(MapEditorTest, EachScrollBarSetsOnlyItsOwnCoordinate) {
    openEditor();
    MapForm->ui().ScrollBar1->setValue(300);
    MapForm->ui().ScrollBar2->setValue(700);
    EXPECT_EQ(MapForm->viewLeft(), 300);
    EXPECT_EQ(MapForm->viewTop(), 700);
    MapForm->close();

    // "Edit Map" resets the origin and puts the bars there with it.
    Form1->ui().EditSourceMap1->trigger();
    ASSERT_TRUE(MapForm->isVisible());
    EXPECT_EQ(MapForm->viewLeft(), 512);
    EXPECT_EQ(MapForm->viewTop(), 512);
    EXPECT_EQ(MapForm->ui().ScrollBar1->value(), 512);
    EXPECT_EQ(MapForm->ui().ScrollBar2->value(), 512);

    session_.paintCell(513, 512, 191);
    session_.paintCell(513, 511, 255);
    // The step right brings cell (513, 512) to the top left corner. The step up then puts (513,
    // 511) there and moves the first one down to y 16. Each step's redraw also shows the two cells
    // painted just before.
    MapForm->ui().ScrollBar1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(MapForm->viewLeft(), 513);
    EXPECT_EQ(MapForm->viewTop(), 512);
    EXPECT_EQ(colourOf(bitmap().pixel(0, 0)), (Colour{35, 84, 106}));
    MapForm->ui().ScrollBar2->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(MapForm->viewTop(), 511);
    EXPECT_EQ(colourOf(bitmap().pixel(0, 0)), (Colour{36, 76, 143}));
    EXPECT_EQ(colourOf(bitmap().pixel(0, 16)), (Colour{35, 84, 106}));

    // Undo leaves the view where it is.
    MapForm->ui().ScrollBar1->setValue(100);
    // Triggering a disabled action does nothing, so without this check the view could seem to
    // survive an undo that never ran.
    ASSERT_TRUE(session_.history().canUndo());
    MapForm->ui().Undo1->trigger();
    EXPECT_EQ(MapForm->viewLeft(), 100);
    EXPECT_EQ(MapForm->ui().ScrollBar1->value(), 100);
}

// The second trigger, with the source field empty, does load again: the grid becomes empty and the
// open window has to draw it.
TEST_F(MapEditorTest, EditMapOnAShownEditorOnlyRaisesIt) {
    const fs::path level = karvell::test::levelsDir() / "smallmap.lvl";
    Form1->ui().Edit1->setText(QString::fromStdString(level.string()));
    Form1->ui().EditSourceMap1->trigger();
    ASSERT_TRUE(MapForm->isVisible());
    const std::uint64_t loaded = session_.grid().countNonEmpty();
    // Makes sure the level has cells; otherwise the later count of 0 would prove nothing.
    EXPECT_GT(loaded, 0u);
    const QImage shown = bitmap();

    Form1->ui().Edit1->clear();
    Form1->ui().EditSourceMap1->trigger();
    EXPECT_EQ(session_.grid().countNonEmpty(), 0u);
    // The shown editor draws the map it now holds.
    EXPECT_NE(bitmap(), shown);
    EXPECT_TRUE(showsColour(512, 512, {0, 0, 0}));

    // Closing keeps the grid (here after Discard); showing again draws it.
    session_.paintCell(512, 512, 255);
    answers = {1};
    MapForm->close();
    EXPECT_FALSE(MapForm->editorActive());
    EXPECT_EQ(session_.grid().at(512, 512), 255);
    // Shows the window without loading a level, so the cell painted before closing is still there
    // to be drawn.
    MapForm->showFromEditMap();
    EXPECT_TRUE(MapForm->editorActive());
    EXPECT_TRUE(showsColour(512, 512, {36, 76, 143}));
}

// Calls the handlers directly, since a closed window gets no mouse input. The cell is painted
// after the close, so there is nothing to ask about, and a redraw let through by mistake would
// show it at the top left.
TEST_F(MapEditorTest, HandlersDoNothingWhileTheEditorIsClosed) {
    openEditor();
    MapForm->close();
    const QImage before = bitmap();
    // The session takes the cell whether or not the editor is open. It is the one cell counted
    // below; the press at (20, 20) would have added (513, 513).
    session_.paintCell(512, 512, 255);
    MapForm->MapImgMouseDown(Qt::LeftButton, Qt::NoModifier, 20, 20);
    MapForm->MapImgMouseMove(Qt::LeftButton, Qt::NoModifier, 40, 20);
    MapForm->ui().ScrollBar1->setValue(100);
    MapForm->redrawmap();
    MapForm->redrawtile(512, 512);
    EXPECT_EQ(session_.grid().countNonEmpty(), 1u);
    EXPECT_EQ(MapForm->viewLeft(), 512);
    EXPECT_EQ(bitmap(), before);
}

class MapSaveTest : public MapEditorTest {
protected:
    // The cells written come from the session's grid, not from the source named here: several
    // tests name an a.lvl that does not exist and still save.
    void save(const QString& source, const QString& target) {
        Form1->ui().Edit1->setText(source);
        Form1->ui().Edit2->setText(target);
        MapForm->ui().Save1->trigger();
    }
    QString statusText() const { return MapForm->statusText(); }
    // "Edit Map" of a level holding these records and no tileset: loaded cells.
    void loadCells(const std::vector<karvell::TileRecord>& records) {
        // The file is just the records, one after another, with no tileset in front. Reading it
        // through the session makes them cells of a loaded level, as a real source would.
        std::vector<std::uint8_t> bytes;
        for (const karvell::TileRecord& r : records) {
            const karvell::RecordBytes b = karvell::encodeRecord(r.x, r.y, r.code);
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        karvell::test::writeBytes(dir_ / "loaded.lvl", bytes);
        session_.setSourcePath((dir_ / "loaded.lvl").string());
        session_.editMap();
    }
};

// The records are given out of order on purpose. The saved file must list them by column and then
// by row: (0, 5), (3, 2), then the clicked cell, 512 + 97 / 16 = 518 and 512 + 81 / 16 = 517.
TEST_F(MapSaveTest, SavesThePaintedGridTranslatedInColumnOrder) {
    useTileset();
    loadCells({{3, 2, 9}, {0, 700, 5}, {0, 5, 191}});
    session_.setTableEntry(9, 44, false);
    session_.setTableEntry(5, 0, false);
    openEditor();
    setTargetCode("7");
    QTest::mouseClick(MapForm->ui().MapImg, Qt::LeftButton, Qt::NoModifier, {16 * 6 + 1, 16 * 5 + 1});
    const fs::path target = dir_ / "b.lvl";
    save("", QString::fromStdString(target.string()));

    // (0, 700) holds code 5, which the table sends to 0: dropped, as the swap drops it.
    const std::vector<karvell::TileRecord> want = {{0, 5, 191}, {3, 2, 44}, {518, 517, 7}};
    EXPECT_EQ(readRecords(target), want);
    karvell::LevelReader reader(target);
    karvell::RecordBytes bytes;
    reader.next(bytes);
    EXPECT_TRUE(reader.hadTileset());
    EXPECT_EQ(statusText(), QString("Saved 3 tiles to %1 (1 dropped). 1 wall tile is dropped")
                                .arg(QString::fromStdString(target.string())));
    EXPECT_EQ(Form1->ui().Edit2->text(), QString::fromStdString(target.string()));
    // The source and the target are the only files in the folder, so the save left no working file
    // behind.
    EXPECT_EQ(dir_.listing(), (std::vector<std::string>{"b.lvl", "loaded.lvl"}));
}

TEST_F(MapSaveTest, ReportsTheCountWithThousandsSeparators) {
    // Fills row 0 with 1,024 cells and row 1 with the other 212, just enough to need a separator
    // in the message.
    for (int i = 0; i < 1236; ++i) session_.paintCell(i % 1024, i / 1024, 1);
    openEditor();
    save("a.lvl", "maps.lvl");
    EXPECT_EQ(statusText(), "Saved 1,236 tiles to maps.lvl (0 dropped)");
    EXPECT_EQ(readRecords(dir_ / "maps.lvl").size(), 1236u);
}

TEST_F(MapSaveTest, SameSourceAndTargetReplacesTheSource) {
    const fs::path level = dir_ / "a.lvl";
    fs::copy_file(karvell::test::levelsDir() / "smallmap.lvl", level);
    const QString path = QString::fromStdString(level.string());
    Form1->ui().Edit1->setText(path);
    Form1->ui().EditSourceMap1->trigger();
    const std::uint64_t cells = session_.grid().countNonEmpty();
    // The cell has to be empty first, so that painting it adds exactly one record to the count
    // checked after the save.
    ASSERT_EQ(session_.grid().at(0, 0), 0);
    session_.paintCell(0, 0, 3);
    save(path, path);
    EXPECT_EQ(readRecords(level).size(), cells + 1);
    EXPECT_EQ(Form1->ui().Edit2->text(), path);
    EXPECT_EQ(dir_.listing(), std::vector<std::string>{"a.lvl"});
}

TEST_F(MapSaveTest, KeepsTheMetadataThatEditMapReadWithTheGrid) {
    useTileset();
    fs::copy_file(karvell::test::levelsDir() / "smallmape.lvl", dir_ / "a.lvl");
    Form1->ui().MRight->trigger();
    Form1->ui().Edit1->setText("a.lvl");
    Form1->ui().EditSourceMap1->trigger();
    save("a.lvl", "b.lvl");
    EXPECT_TRUE(statusText().endsWith(" to b.lvl (0 dropped; 1 region kept)")) << statusText().toStdString();
    // Reads the file back from disk, so the region is proved to be in the saved level and not just
    // in the status line.
    const std::vector<std::uint8_t> saved = karvell::test::readBytes(dir_ / "b.lvl");
    const karvell::LevelMetadata metadata = karvell::readMetadata(saved.data(), saved.size());
    ASSERT_TRUE(metadata.section);
    EXPECT_EQ(metadata.outcome.regions, 1u);

    // A level without metadata loaded next leaves none behind for the save.
    fs::copy_file(karvell::test::levelsDir() / "smallmap.lvl", dir_ / "c.lvl");
    Form1->ui().Edit1->setText("c.lvl");
    Form1->ui().Edit2->setText("d.lvl");  // Save writes the target named at Edit Map
    Form1->ui().EditSourceMap1->trigger();
    save("c.lvl", "d.lvl");
    EXPECT_TRUE(statusText().endsWith(" to d.lvl (0 dropped)")) << statusText().toStdString();
    const std::vector<std::uint8_t> plain = karvell::test::readBytes(dir_ / "d.lvl");
    EXPECT_FALSE(karvell::readMetadata(plain.data(), plain.size()).section);
}

TEST_F(MapSaveTest, FailuresReportAndLeaveNoFile) {
    // One cell on the map, so the saves below fail because of their target and not for want of
    // tiles.
    session_.paintCell(1, 1, 1);
    openEditor();

    save("a.lvl", "");
    EXPECT_EQ(statusText(), "Choose a target level first");
    EXPECT_TRUE(dir_.listing().empty());

    const std::string missing = (dir_ / "missing" / "b.lvl").string();
    save("a.lvl", QString::fromStdString(missing));
    // The missing folder is not created for the save, and the message has to name the full path
    // that failed.
    EXPECT_TRUE(dir_.listing().empty());
    EXPECT_TRUE(statusText().contains(QString::fromStdString(missing))) << statusText().toStdString();
    EXPECT_FALSE(statusText().startsWith("Saved"));
    EXPECT_EQ(Form1->ui().Edit2->text(), QString::fromStdString(missing));

    // A target that cannot be replaced (a folder of that name) stays as it was.
    fs::create_directory(dir_ / "c.lvl");
    save("a.lvl", "c.lvl");
    EXPECT_FALSE(statusText().startsWith("Saved")) << statusText().toStdString();
    EXPECT_TRUE(statusText().contains("c.lvl"));
    EXPECT_TRUE(fs::is_directory(dir_ / "c.lvl"));
    // Just the folder is there, so the failed save also left no half-written file beside it.
    EXPECT_EQ(dir_.listing(), std::vector<std::string>{"c.lvl"});
}

}  // namespace
