// The wall brush in the window: the "Wall tiles" panel with the level's sets,
// tiles dropped on it from the palette, W, and Map > "Walls of the selection".

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QDropEvent>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <set>
#include <utility>

#include "editor_window/tile_palette.h"
#include "editor_window/wall_sets_panel.h"
#include "map_form_fixture.h"
#include "editor/tool_controller.h"
#include "tileset/bmp.h"
#include "widgets/qt_image.h"

namespace karvell::test {
namespace {

// The palette lays the tiles out as the tileset draws them, so that a block
// chosen there is a block of the tileset; 0 and the codes without a picture follow.
TEST(TilePaletteLayout, EveryCodeHasOnePlaceAndTheTilesetsBlocksStayBlocks) {
    std::set<std::pair<int, int>> places;
    for (int code = 0; code < 256; ++code) {
        const QPoint place = TilePalette::placeOf(code);
        EXPECT_EQ(TilePalette::codeAtPlace(place.x(), place.y()), code);
        EXPECT_EQ(TilePalette::codeAt(TilePalette::cellOrigin(code) + QPoint(9, 9)), code);
        places.insert({place.x(), place.y()});
    }
    EXPECT_EQ(places.size(), 256u);
    for (int code = 1; code <= karvell::kTileCount; ++code) {
        const karvell::Rect tile = karvell::TileRect(code);
        EXPECT_EQ(TilePalette::placeOf(code), QPoint(tile.left / 16, tile.top / 16)) << code;
    }
    EXPECT_EQ(TilePalette::placeOf(0), QPoint(0, 10));
    EXPECT_EQ(TilePalette::placeOf(191), QPoint(1, 10));
    EXPECT_EQ(TilePalette::codeAtPlace(8, 13), 255);
    EXPECT_EQ(TilePalette::codeAtPlace(9, 13), -1);
    EXPECT_EQ(TilePalette::codeAtPlace(19, 0), -1);
}

class WallToolsTest : public MapEditorTest {
protected:
    void SetUp() override {
        MapEditorTest::SetUp();
        const std::filesystem::path bugbat = levelsDir() / "bugbat.lvl";
        session_.setTargetTileset(loadBmp(bugbat));
        session_.setSourcePath(bugbat.string());
        Form1->ui().EditSourceMap1->trigger();
        MapForm->setToolPanelsShown(true);
        MapForm->ui().WallSetsDock->show();
        QApplication::processEvents();
        // Where bugbat has no tiles.
        MapForm->scrollTo(600, 600);
    }
    WallSetsPanel* panel() const { return MapForm->ui().WallSets; }
    QWidget* box() const { return MapForm->ui().MapImg; }
    QPoint at(int x, int y) const { return {16 * (x - MapForm->viewLeft()) + 8, 16 * (y - MapForm->viewTop()) + 8}; }

    // The view of a set shows a code's picture at a place of its grid.
    ::testing::AssertionResult setShows(int set, int column, int row, int code) {
        const QImage shown = panel()->setView(set)->grab().toImage();
        const QImage want = panel()->tileImage(static_cast<std::uint8_t>(code));
        const QPoint origin(2 + column * WallSetView::kCell + 1, 2 + row * WallSetView::kCell + 1);
        for (int dy = 0; dy < 16; ++dy)
            for (int dx = 0; dx < 16; ++dx)
                if (shown.pixel(origin + QPoint(dx, dy)) != want.pixel(dx, dy))
                    return ::testing::AssertionFailure() << "set " << set + 1 << " at (" << column << ", " << row
                                                         << ") is not the picture of code " << code;
        return ::testing::AssertionSuccess();
    }

    // The data dragged onto a set's grid place and dropped there.
    void drop(int set, QPoint place, const QMimeData* data) {
        WallSetView* view = panel()->setView(set);
        const QPoint point(2 + place.x() * WallSetView::kCell + 5, 2 + place.y() * WallSetView::kCell + 5);
        QDragEnterEvent enter(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
        QDragMoveEvent move(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QDropEvent event(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }
};

TEST_F(WallToolsTest, ThePanelShowsTheLevelsSetsAsSaveWritesThem) {
    // Set 1: slot 9 (the top-left place) is 52, slot 0 (the bottom-right) unused.
    EXPECT_TRUE(setShows(0, 0, 0, 52));
    EXPECT_TRUE(setShows(0, 2, 0, 53));  // slot 12
    EXPECT_TRUE(setShows(1, 3, 3, 150));  // set 2's slot 0
    // The table sends 52 elsewhere: the set shows what Save would write.
    session_.setTableEntry(52, 7, false);
    EXPECT_TRUE(setShows(0, 0, 0, 7));
    // A new tileset shows at once.
    karvell::Image other = patternTileset();
    session_.setTargetTileset(other);
    EXPECT_TRUE(setShows(0, 2, 0, 53));
    EXPECT_EQ(panel()->tileImage(53).pixel(0, 0), toQImage(other).pixel(karvell::TileRect(53).left,
                                                                         karvell::TileRect(53).top));
}

TEST_F(WallToolsTest, ABlockChosenInThePaletteAndDroppedSetsSlotsAsOneStep) {
    TilePalette* palette = MapForm->ui().Palette;
    std::unique_ptr<QMimeData> dragged;
    palette->setDragStarter([&](QMimeData* data) { dragged.reset(data); });
    // 52 and the tile below it, 71, with their right neighbours: a 2 x 2 block of the tileset.
    QTest::mouseClick(palette, Qt::LeftButton, Qt::NoModifier, TilePalette::cellOrigin(52) + QPoint(5, 5));
    QTest::mouseClick(palette, Qt::LeftButton, Qt::ShiftModifier, TilePalette::cellOrigin(72) + QPoint(5, 5));
    EXPECT_EQ(palette->block(), (TileBlock{2, 2, {52, 53, 71, 72}}));
    EXPECT_EQ(session_.paintCode(), 52);
    // A drag from inside the block carries it.
    const QPoint inside = TilePalette::cellOrigin(71) + QPoint(5, 5);
    QTest::mousePress(palette, Qt::LeftButton, Qt::NoModifier, inside);
    sendMove(palette, inside + QPoint(30, 30), Qt::LeftButton);
    QTest::mouseRelease(palette, Qt::LeftButton, Qt::NoModifier, inside + QPoint(30, 30));
    ASSERT_TRUE(dragged);

    // On set 3 at the top-left: slots 9, 13 / 11, 15.
    drop(2, {0, 0}, dragged.get());
    EXPECT_EQ(MapForm->statusText(), "Set 3: 4 slots set");
    const WallCodes codes = session_.map().wallSets()[2].savedCodes(session_.table());
    EXPECT_EQ(codes[9], 52);
    EXPECT_EQ(codes[13], 53);
    EXPECT_EQ(codes[11], 71);
    EXPECT_EQ(codes[15], 72);
    EXPECT_TRUE(setShows(2, 1, 1, 72));
    EXPECT_EQ(MapForm->ui().Undo1->text(), "Undo Wall tiles");
    // At the grid's last column only the block's first column fits.
    drop(3, {3, 3}, dragged.get());
    EXPECT_EQ(MapForm->statusText(), "Set 4, slot 0 (single): code 52");

    // One tile dragged straight from the palette; the empty code empties a slot.
    QTest::mousePress(palette, Qt::LeftButton, Qt::NoModifier, TilePalette::cellOrigin(0) + QPoint(5, 5));
    sendMove(palette, TilePalette::cellOrigin(0) + QPoint(25, 5), Qt::LeftButton);
    QTest::mouseRelease(palette, Qt::LeftButton, Qt::NoModifier, TilePalette::cellOrigin(0) + QPoint(25, 5));
    drop(2, {1, 1}, dragged.get());
    EXPECT_EQ(MapForm->statusText(), "Set 3, slot 15 (centre): emptied");

    MapForm->ui().Undo1->trigger();
    MapForm->ui().Undo1->trigger();
    MapForm->ui().Undo1->trigger();
    EXPECT_TRUE(session_.map().wallSets()[2].empty());
    panel()->clearButton(0)->click();
    EXPECT_EQ(MapForm->statusText(), "Set 1 cleared");
    EXPECT_EQ(MapForm->ui().Undo1->text(), "Undo Clear wall set");
    EXPECT_TRUE(session_.map().wallSets()[0].empty());
    MapForm->ui().Undo1->trigger();
    EXPECT_TRUE(setShows(0, 0, 0, 52));
}

TEST_F(WallToolsTest, WChoosesTheWallBrushWhichDrawsJoinedWalls) {
    MapForm->ui().WallSetsDock->hide();
    QTest::keyClick(MapForm, Qt::Key_W);
    EXPECT_EQ(MapForm->tool(), "wall");
    EXPECT_TRUE(MapForm->ui().WallSetsDock->isVisible());
    // The second set, chosen by its grid.
    QTest::mouseClick(panel()->setView(1), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(panel()->chooseButton(1)->isChecked());
    QTest::mousePress(box(), Qt::LeftButton, Qt::NoModifier, at(603, 603));
    sendMove(box(), at(608, 603), Qt::LeftButton);
    QTest::mouseRelease(box(), Qt::LeftButton, Qt::NoModifier, at(608, 603));
    EXPECT_EQ(MapForm->statusText(), "Wall of 6 cells");
    EXPECT_EQ(session_.savedCodeAt(603, 603), 97);  // set 2's left end
    EXPECT_EQ(session_.savedCodeAt(605, 603), 98);  // horizontal
    EXPECT_TRUE(showsTile(603, 603, 97));
    // The box shape, from its button.
    panel()->boxButton()->click();
    QTest::mousePress(box(), Qt::LeftButton, Qt::NoModifier, at(603, 606));
    sendMove(box(), at(607, 609), Qt::LeftButton);
    QTest::mouseRelease(box(), Qt::LeftButton, Qt::NoModifier, at(607, 609));
    EXPECT_EQ(MapForm->statusText(), "Wall box of 14 cells");
    EXPECT_TRUE(showsTile(603, 606, 102));  // slot 9
}

TEST_F(WallToolsTest, WallsOfTheSelectionComeFromTheMapMenu) {
    for (int x = 602; x < 606; ++x) session_.paintCell(x, 602, 99);
    MapForm->ui().WallsAllTiles1->trigger();
    EXPECT_EQ(MapForm->statusText(), "Nothing to turn into walls: select cells first (R)");
    MapForm->toolAction("select")->trigger();
    QTest::mousePress(box(), Qt::LeftButton, Qt::NoModifier, at(601, 601));
    sendMove(box(), at(606, 603), Qt::LeftButton);
    QTest::mouseRelease(box(), Qt::LeftButton, Qt::NoModifier, at(606, 603));
    MapForm->ui().WallsAllTiles1->trigger();
    EXPECT_EQ(MapForm->statusText(), "Walls of the selection: 4 cells");
    EXPECT_TRUE(showsTile(602, 602, 58));
    EXPECT_TRUE(showsTile(603, 602, 83));
    EXPECT_EQ(MapForm->ui().Undo1->text(), "Undo Walls of the selection");
}

}  // namespace
}  // namespace karvell::test
