// The editor's tools through the window: the palette, Pick, fill, rectangle,
// selection with copy, paste and move, and the overview.

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>

#include <set>
#include <utility>
#include <vector>

#include "editor_window/tile_palette.h"
#include "map_form_fixture.h"
#include "editor/tool_controller.h"
#include "map/line_cells.h"

namespace karvell::test {
namespace {

class EditorToolsTest : public MapEditorTest {
protected:
    void SetUp() override {
        MapEditorTest::SetUp();
        useTileset();
        openEditor();
    }
    QWidget* box() const { return MapForm->ui().MapImg; }
    // The middle of a cell in the picture box at the current scale.
    QPoint at(int x, int y) const {
        const int p = MapForm->cellPixels();
        return {p * (x - MapForm->viewLeft()) + p / 2, p * (y - MapForm->viewTop()) + p / 2};
    }
    void click(int x, int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(box(), Qt::LeftButton, modifiers, at(x, y));
    }
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(box(), Qt::LeftButton, Qt::NoModifier, at(from.x(), from.y()));
        sendMove(box(), at(to.x(), to.y()), Qt::LeftButton);
        QTest::mouseRelease(box(), Qt::LeftButton, Qt::NoModifier, at(to.x(), to.y()));
    }
};

TEST_F(EditorToolsTest, ThePaletteChoosesTheBrushAndLeavesTheTableAlone) {
    session_.setTableEntry(5, 9, false);
    const SwapTable table = session_.table();
    MapForm->setToolPanelsShown(true);
    TilePalette* palette = MapForm->ui().Palette;
    QTest::mouseClick(palette, Qt::LeftButton, Qt::NoModifier, TilePalette::cellOrigin(170) + QPoint(5, 5));
    EXPECT_EQ(session_.paintCode(), 170);
    EXPECT_EQ(palette->brush(), 170);
    EXPECT_EQ(session_.table(), table);
    // The main window's target box shows the brush wherever it was set.
    EXPECT_EQ(Form1->ui().DestSpin->value(), 170);
    click(520, 520);
    EXPECT_EQ(session_.grid().at(520, 520), 170);
    // The main window's target box still sets the brush, and the palette follows.
    setTargetCode("42");
    EXPECT_EQ(palette->brush(), 42);
}

TEST_F(EditorToolsTest, PickTakesTheSavedCodeUnderThePointer) {
    session_.paintCell(515, 516, 33);
    const SwapTable table = session_.table();
    click(515, 516, Qt::AltModifier);
    EXPECT_EQ(session_.paintCode(), 33);
    EXPECT_EQ(session_.grid().countNonEmpty(), 1u);  // Alt+click paints nothing
    EXPECT_EQ(Form1->ui().DestSpin->value(), 33);
    EXPECT_EQ(session_.table(), table);
    MapForm->toolAction("pick")->trigger();
    click(600, 600);  // an empty cell
    EXPECT_EQ(session_.paintCode(), 0);
}

// Pointer events land far apart when the hand is fast: a stroke paints every
// cell on the lines between them, at every scale, as one undo step.
TEST_F(EditorToolsTest, AStrokeJoinsItsPointsAtEveryScale) {
    struct Stroke {
        std::vector<CellPoint> points;
    };
    const std::vector<Stroke> strokes = {
        {{{515, 515}, {530, 515}}},                           // along a row
        {{{515, 515}, {515, 527}, {527, 515}}},               // down, then back up across
        {{{514, 516}, {531, 523}, {520, 530}, {514, 516}}},   // shallow, steep, and closed
    };
    for (const int cellPixels : {16, 4, 1}) {
        for (const Stroke& stroke : strokes) {
            session_.editMap();  // an empty map
            MapForm->zoomTo(cellPixels, {0, 0});
            MapForm->scrollTo(510, 510);
            std::set<std::pair<int, int>> want;
            for (std::size_t i = 1; i < stroke.points.size(); ++i)
                visitLine(stroke.points[i - 1], stroke.points[i],
                          [&](CellPoint c) { want.insert({c.x, c.y}); });
            // Each cell is one 8-connected step from the last: no gaps.
            QTest::mousePress(box(), Qt::LeftButton, Qt::NoModifier, at(stroke.points[0].x, stroke.points[0].y));
            for (std::size_t i = 1; i < stroke.points.size(); ++i)
                sendMove(box(), at(stroke.points[i].x, stroke.points[i].y), Qt::LeftButton);
            QTest::mouseRelease(box(), Qt::LeftButton, Qt::NoModifier,
                                at(stroke.points.back().x, stroke.points.back().y));
            std::set<std::pair<int, int>> painted;
            for (int x = 500; x < 540; ++x)
                for (int y = 500; y < 540; ++y)
                    if (session_.grid().at(x, y) != 0) painted.insert({x, y});
            EXPECT_EQ(painted, want) << "at " << cellPixels << " pixels a cell";
            EXPECT_EQ(MapForm->statusText().toStdString(),
                      "Paint of " + std::to_string(want.size()) + " cells");
            MapForm->ui().Undo1->trigger();
            EXPECT_EQ(session_.grid().countNonEmpty(), 0u);
        }
    }
}

TEST_F(EditorToolsTest, FillAndRectangleAreOneStepEach) {
    for (int x = 510; x <= 520; ++x) session_.paintCell(x, 515, 5);  // a line across
    session_.setPaintCode(7);
    MapForm->toolAction("rectangle")->trigger();
    drag({522, 520}, {520, 518});  // dragged up and left: the same rectangle
    for (int x = 520; x <= 522; ++x)
        for (int y = 518; y <= 520; ++y) EXPECT_EQ(session_.grid().at(x, y), 7) << x << "," << y;
    EXPECT_EQ(MapForm->ui().Undo1->text(), "Undo Rectangle of 9 cells");

    MapForm->toolAction("fill")->trigger();
    session_.setPaintCode(5);
    click(515, 515);  // the line already holds 5: nothing happens
    EXPECT_EQ(MapForm->ui().Undo1->text(), "Undo Rectangle of 9 cells");
    session_.setPaintCode(9);
    click(515, 515);
    EXPECT_EQ(session_.grid().at(510, 515), 9);
    EXPECT_EQ(session_.grid().at(520, 515), 9);
    EXPECT_EQ(MapForm->ui().Undo1->text(), "Undo Fill of 11 cells");
    MapForm->ui().Undo1->trigger();
    EXPECT_EQ(session_.grid().at(510, 515), 5);
}

// Copy, then paste where the pointer is, at every scale the paste can be aimed at.
TEST_F(EditorToolsTest, APasteLandsWhereThePointerIsAtEveryScale) {
    session_.paintCell(512, 512, 11);
    session_.paintCell(513, 513, 12);
    MapForm->toolAction("select")->trigger();
    drag({512, 512}, {513, 513});
    EXPECT_EQ(MapForm->selection(), QRect(512, 512, 2, 2));
    MapForm->ui().Copy1->trigger();
    for (const int pixels : {16, 32, 8, 4}) {
        SCOPED_TRACE(pixels);
        MapForm->zoomTo(pixels, QPoint(0, 0));
        MapForm->scrollTo(500, 500);
        const QPoint target(520, 507);
        sendMove(box(), at(target.x(), target.y()), Qt::NoButton);
        MapForm->ui().Paste1->trigger();
        ASSERT_TRUE(MapForm->pasteFloating());
        sendMove(box(), at(target.x(), target.y()), Qt::NoButton);
        click(target.x(), target.y());
        EXPECT_FALSE(MapForm->pasteFloating());
        EXPECT_EQ(session_.grid().at(520, 507), 11);
        EXPECT_EQ(session_.grid().at(521, 508), 12);
        EXPECT_EQ(MapForm->ui().Undo1->text(), "Undo Paste");
        MapForm->ui().Undo1->trigger();
        EXPECT_EQ(session_.grid().countNonEmpty(), 2u);
    }
}

// A floating paste and a dragged selection show the tiles they would put
// down, over the map picture and never into it.
TEST_F(EditorToolsTest, PasteAndMoveShowTheirTilesBeforeTheyLand) {
    session_.paintCell(512, 512, 11);
    session_.paintCell(513, 512, 12);
    MapForm->toolAction("select")->trigger();
    drag({512, 512}, {513, 512});
    MapForm->ui().Copy1->trigger();
    // The cells as the map picture draws them, to compare the preview with,
    // inside the one-pixel frame drawn around both.
    const QImage source = MapForm->ui().MapImg->picture().copy(1, 1, 30, 14);
    const QImage picture = MapForm->ui().MapImg->picture();
    auto shownAt = [&](int x, int y) {
        return MapForm->ui().MapImg->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(
            16 * (x - MapForm->viewLeft()) + 1, 16 * (y - MapForm->viewTop()) + 1, 30, 14);
    };
    sendMove(box(), at(515, 518), Qt::NoButton);
    MapForm->ui().Paste1->trigger();
    sendMove(box(), at(515, 518), Qt::NoButton);
    EXPECT_EQ(shownAt(515, 518), source);
    EXPECT_EQ(MapForm->ui().MapImg->picture(), picture);  // the picture is what Save writes
    QTest::keyClick(MapForm, Qt::Key_Escape);
    EXPECT_TRUE(MapForm->statusText().startsWith("Rectangular select")) << MapForm->statusText().toStdString();

    // Dragging the selection: the tiles follow the pointer until the release.
    QTest::mousePress(box(), Qt::LeftButton, Qt::NoModifier, at(512, 512));
    sendMove(box(), at(514, 516), Qt::LeftButton);
    EXPECT_EQ(shownAt(514, 516), source);
    EXPECT_EQ(session_.grid().at(512, 512), 11);
    QTest::mouseRelease(box(), Qt::LeftButton, Qt::NoModifier, at(514, 516));
    EXPECT_EQ(session_.grid().at(514, 516), 11);
}

// The Tools menu and the tool bar offer the core's tools in its order, each
// on its key, said in its tooltip; choosing one says what it does.
TEST_F(EditorToolsTest, TheToolsMenuAndTheToolBarOfferEveryToolOnItsKey) {
    MapForm->setToolPanelsShown(true);
    MapForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(MapForm));
    ToolController tools(session_);
    const QList<QAction*> menu = MapForm->ui().ToolsMenu->actions();
    const QList<QAction*> bar = MapForm->ui().ToolBar1->actions();
    ASSERT_EQ(static_cast<std::size_t>(menu.size()), tools.tools().size());
    ASSERT_EQ(bar.size(), menu.size());
    // From the last: the first is in use already.
    for (int i = menu.size() - 1; i >= 0; --i) {
        const ToolInfo& info = tools.tools()[static_cast<std::size_t>(i)]->info();
        SCOPED_TRACE(info.id);
        QAction* action = MapForm->toolAction(info.id);
        EXPECT_EQ(menu[i], action);
        EXPECT_EQ(bar[i], action);
        EXPECT_EQ(action->text().toStdString(), info.caption);
        EXPECT_TRUE(action->toolTip().endsWith(QString(" (%1)").arg(QChar(info.key)))) << action->toolTip().toStdString();
        QTest::keyClick(MapForm, static_cast<Qt::Key>(info.key));
        EXPECT_EQ(MapForm->tool(), info.id);
        EXPECT_TRUE(action->isChecked());
        tools.setTool(info.id);
        EXPECT_EQ(MapForm->statusText().toStdString(), tools.hint());
    }
    EXPECT_EQ(MapForm->toolAction("lasso"), nullptr);
}

TEST_F(EditorToolsTest, TheStatusLineFollowsTheToolAndTheViewTogglesWork) {
    MapForm->toolAction("eraser")->trigger();
    EXPECT_TRUE(MapForm->statusText().startsWith("Eraser")) << MapForm->statusText().toStdString();
    MapForm->toolAction("select")->trigger();
    EXPECT_TRUE(MapForm->statusText().startsWith("Rectangular select"));
    for (const char* name : {"TilePalette1", "Overview1", "ToolBar1Shown"}) {
        QAction* toggle = MapForm->findChild<QAction*>(name);
        ASSERT_NE(toggle, nullptr) << name;
        EXPECT_TRUE(toggle->isEnabled()) << name;
    }
    QAction* palette = MapForm->findChild<QAction*>("TilePalette1");
    palette->trigger();
    EXPECT_TRUE(MapForm->ui().PaletteDock->isVisible());
    palette->trigger();
    EXPECT_FALSE(MapForm->ui().PaletteDock->isVisible());
}

TEST_F(EditorToolsTest, EscapeDropsAFloatingPaste) {
    session_.paintCell(512, 512, 11);
    MapForm->toolAction("select")->trigger();
    click(512, 512);
    MapForm->ui().Copy1->trigger();
    MapForm->ui().Paste1->trigger();
    ASSERT_TRUE(MapForm->pasteFloating());
    QTest::keyClick(box(), Qt::Key_Escape);
    EXPECT_FALSE(MapForm->pasteFloating());
    click(520, 520);
    EXPECT_EQ(session_.grid().countNonEmpty(), 1u);
}

TEST_F(EditorToolsTest, DraggingInsideTheSelectionMovesItAsOneStep) {
    session_.paintCell(512, 512, 11);
    session_.paintCell(514, 513, 12);
    const MapGrid before = session_.grid();
    MapForm->toolAction("select")->trigger();
    drag({512, 512}, {514, 513});
    drag({513, 512}, {516, 514});  // by (3, 2)
    EXPECT_EQ(session_.grid().at(515, 514), 11);
    EXPECT_EQ(session_.grid().at(517, 515), 12);
    EXPECT_EQ(session_.grid().countNonEmpty(), 2u);
    EXPECT_EQ(MapForm->selection(), QRect(515, 514, 3, 2));
    EXPECT_EQ(MapForm->ui().Undo1->text(), "Undo Move");
    MapForm->ui().Undo1->trigger();
    EXPECT_EQ(session_.grid(), before);

    // Cut and Delete are steps of their own too.
    MapForm->ui().SelectAll1->trigger();
    MapForm->ui().Cut1->trigger();
    EXPECT_EQ(session_.grid().countNonEmpty(), 0u);
    EXPECT_EQ(MapForm->ui().Undo1->text(), "Undo Cut");
}

TEST_F(EditorToolsTest, AClickOnTheOverviewMovesTheView) {
    MapForm->setToolPanelsShown(true);
    QTest::mouseClick(MapForm->ui().Overview, Qt::LeftButton, Qt::NoModifier, QPoint(100, 200));
    EXPECT_EQ(MapForm->viewLeft(), 100);
    EXPECT_EQ(MapForm->viewTop(), 200);
    // The overview shows the map: a painted cell in its tile's colour, the rest black.
    session_.paintCell(300, 301, 20);
    const QImage overview = MapForm->ui().Overview->picture();
    EXPECT_NE(overview.pixel(300, 301) & 0xFFFFFF, 0u);
    EXPECT_EQ(overview.pixel(301, 301) & 0xFFFFFF, 0u);
}

TEST_F(EditorToolsTest, ThePanelsMakeRoomBesideTheMapRatherThanHideIt) {
    // On an open editor, and on one not shown yet (as the program starts it).
    const QSize client = MapForm->clientArea()->size();
    MapForm->setToolPanelsShown(true);
    QApplication::processEvents();
    EXPECT_GE(MapForm->clientArea()->width(), client.width());
    EXPECT_GE(MapForm->clientArea()->height(), client.height());

    TMapForm fresh(session_);
    const QSize freshClient = fresh.clientArea()->size();
    fresh.setToolPanelsShown(true);
    fresh.show();
    QApplication::processEvents();
    EXPECT_GE(fresh.clientArea()->width(), freshClient.width());
    EXPECT_GE(fresh.clientArea()->height(), freshClient.height());
    EXPECT_TRUE(fresh.ui().PaletteDock->isVisible());
}

TEST_F(EditorToolsTest, TheOverviewKeepsTheViewInSight) {
    MapForm->setToolPanelsShown(true);
    QApplication::processEvents();
    const QScrollArea* scroller = MapForm->ui().OverviewScroller;
    for (const QPoint origin : {QPoint(900, 900), QPoint(0, 0), QPoint(40, 700)}) {
        MapForm->scrollTo(origin.x(), origin.y());
        const QRect shown(scroller->horizontalScrollBar()->value(), scroller->verticalScrollBar()->value(),
                          scroller->viewport()->width(), scroller->viewport()->height());
        const QRect view(MapForm->viewLeft(), MapForm->viewTop(), MapForm->viewCols(), MapForm->viewRows());
        EXPECT_TRUE(shown.contains(view)) << origin.x() << "," << origin.y();
    }
}

}  // namespace
}  // namespace karvell::test
