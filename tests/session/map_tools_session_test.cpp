#include <gtest/gtest.h>

#include <string>

#include "session/session.h"
#include "test_support.h"

namespace karvell {
namespace {

// The editor's tools through the session: each edit is one named undo step
// that undoes exactly, and nothing lands outside the map.
class SessionToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int x = 100; x < 110; ++x) session_.map().paintCell(x, 200, 5);  // a wall
        session_.map().paintCell(104, 203, 7);
        before_ = session_.map().grid();
    }
    Session session_;
    MapGrid before_;
};

TEST_F(SessionToolsTest, FillIsOneStepNamedByItsSize) {
    session_.map().fillCells(104, 201, 3, session_.translation().table());  // below the wall: the open rest of the map
    EXPECT_EQ(session_.map().grid().at(0, 0), 3);
    EXPECT_EQ(session_.map().grid().at(104, 200), 5);  // the wall stays
    EXPECT_EQ(session_.map().grid().at(104, 203), 7);
    EXPECT_EQ(session_.map().captions().undo, "Undo Fill of 1,048,565 cells");
    session_.map().undo();
    EXPECT_EQ(session_.map().grid(), before_);

    // A fill with the code the area already has changes nothing and adds no step.
    const std::string caption = session_.map().captions().undo;
    session_.map().fillCells(104, 200, 5, session_.translation().table());
    EXPECT_EQ(session_.map().captions().undo, caption);
    EXPECT_EQ(session_.map().grid(), before_);
}

TEST_F(SessionToolsTest, AFillOfMixedRawCellsUndoesAndRedoesExactly) {
    // Loaded 5s and 9s (the table makes the 9s 5s too) beside painted 5s: one
    // area whose cells save alike but are stored three ways.
    test::TempDir dir;
    MapGrid level;
    for (int x = 10; x < 40; ++x)
        for (int y = 50; y < 60; ++y)
            if ((x + y) % 3 != 0) level.set(x, y, (x + 2 * y) % 2 ? 5 : 9);
    level.set(60, 50, 9);  // apart from the area
    saveMap(level, SwapTable(), Image(), (dir / "a.lvl").string());
    session_.setSourcePath((dir / "a.lvl").string());
    session_.editMap();
    session_.translation().setTableEntry(9, 5, false);
    for (int x = 10; x < 40; x += 3)
        for (int y = 50; y < 60; ++y)
            if ((x + y) % 3 == 0) session_.map().paintCell(x, y, 5);
    const MapGrid before = session_.map().grid();
    ASSERT_EQ(before.cell(10, 50), MapGrid::paintedCell(5));
    ASSERT_EQ(before.cell(11, 50), (MapGrid::Cell{5, false}));
    ASSERT_EQ(before.cell(12, 50), (MapGrid::Cell{9, false}));

    session_.map().fillCells(11, 50, 3, session_.translation().table());
    const MapGrid filled = session_.map().grid();
    for (int x = 10; x < 13; ++x) EXPECT_EQ(filled.cell(x, 50), MapGrid::paintedCell(3)) << x;
    EXPECT_EQ(filled.cell(60, 50), before.cell(60, 50));
    session_.map().undo();
    EXPECT_EQ(session_.map().grid(), before);
    session_.map().redo();
    EXPECT_EQ(session_.map().grid(), filled);
    session_.map().undo();
    EXPECT_EQ(session_.map().grid(), before);
}

TEST_F(SessionToolsTest, RectangleAndDeleteClipToTheMap) {
    session_.map().fillRectangle({1020, 1020, 1030, 1030}, 9);
    EXPECT_EQ(session_.map().grid().at(1023, 1023), 9);
    EXPECT_EQ(session_.map().grid().countNonEmpty(), before_.countNonEmpty() + 16);
    EXPECT_EQ(session_.map().captions().undo, "Undo Rectangle of 16 cells");
    session_.map().eraseCells({1022, 1022, 1024, 1024}, "Delete");
    EXPECT_EQ(session_.map().grid().at(1023, 1023), 0);
    EXPECT_EQ(session_.map().captions().undo, "Undo Delete");
    session_.map().undo();
    session_.map().undo();
    EXPECT_EQ(session_.map().grid(), before_);
}

TEST_F(SessionToolsTest, CopyAndPasteNearTheEdgeClips) {
    const CellBlock wall = session_.map().copyCells({100, 200, 110, 201}, session_.translation().table());
    ASSERT_EQ(wall.width, 10);
    session_.map().pasteCells(wall, 1020, 5);
    for (int x = 1020; x < 1024; ++x) EXPECT_EQ(session_.map().grid().at(x, 5), 5) << x;
    EXPECT_EQ(session_.map().grid().countNonEmpty(), before_.countNonEmpty() + 4);
    EXPECT_EQ(session_.map().captions().undo, "Undo Paste");
    // The pasted cells are painted: Save writes them as they are, whatever the table.
    session_.translation().setTableEntry(5, 0, false);
    EXPECT_EQ(session_.map().savedCodeAt(1021, 5, session_.translation().table()), 5);
    session_.map().undo();
    EXPECT_EQ(session_.map().grid(), before_);
}

TEST_F(SessionToolsTest, AMoveIsOneStepThatUndoesExactly) {
    // Overlapping its old place: cells of the block land over cells it left.
    session_.map().moveCells({100, 199, 110, 204}, 103, 201, session_.translation().table());
    EXPECT_EQ(session_.map().grid().at(100, 200), 0);
    EXPECT_EQ(session_.map().grid().at(103, 202), 5);
    EXPECT_EQ(session_.map().grid().at(112, 202), 5);
    EXPECT_EQ(session_.map().grid().at(107, 205), 7);
    EXPECT_EQ(session_.map().grid().at(104, 203), 0);
    EXPECT_EQ(session_.map().captions().undo, "Undo Move");
    const MapGrid moved = session_.map().grid();
    session_.map().undo();
    EXPECT_EQ(session_.map().grid(), before_);
    session_.map().redo();
    EXPECT_EQ(session_.map().grid(), moved);
}

TEST_F(SessionToolsTest, PickTakesTheSavedCode) {
    test::TempDir dir;
    MapGrid grid;
    grid.set(3, 4, 9);
    saveMap(grid, SwapTable(), Image(), (dir / "a.lvl").string());
    session_.setSourcePath((dir / "a.lvl").string());
    session_.editMap();
    session_.translation().setTableEntry(9, 40, false);
    EXPECT_EQ(session_.map().savedCodeAt(3, 4, session_.translation().table()), 40);
    EXPECT_EQ(session_.map().savedCodeAt(-1, 4, session_.translation().table()), 0);
}

}  // namespace
}  // namespace karvell
