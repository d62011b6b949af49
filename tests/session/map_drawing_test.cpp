// The drawing tools' edits of the map document on a real level: each one
// named undo step that undo and redo take back and bring back cell for cell,
// and what each says.
#include "session/map_drawing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "map/shape_cells.h"
#include "map/twin_tileset.h"
#include "session/session.h"
#include "session/wall_steps.h"
#include "test_support.h"
#include "tileset/bmp.h"

namespace karvell {
namespace {

// hockey.lvl in the editor, drawn with its own tileset, with a wall set of
// codes 1-16 (slot i holds 1 + i) in set 1.
class MapDrawingTest : public ::testing::Test {
protected:
    // The slots are filled last because editMap brings in the level's own wall sets along with its
    // grid. Index 0 here is what the report texts call set 1. Slot 0 gets code 1 and slot 15 gets
    // code 16, so no slot holds 0, the code that stands for a missing tile.
    MapDrawingTest() {
        const auto hockey = test::levelsDir() / "hockey.lvl";
        session_.setTargetTileset(loadBmp(hockey));
        session_.setSourcePath(hockey.string());
        session_.editMap();
        std::vector<std::pair<int, std::uint8_t>> slots;
        for (int slot = 0; slot < kWallSlotCount; ++slot) slots.emplace_back(slot, static_cast<std::uint8_t>(1 + slot));
        map().setWallSlots(0, slots, table());
    }
    MapDocument& map() { return session_.map(); }
    const SwapTable& table() const { return session_.table(); }

    Session session_;
};

// One drawing tool as a test parameter. The rows are built before a session exists, so `draw` gets
// the document, table and tileset as arguments when the test runs.
struct DrawRow {
    // Also becomes the end of the gtest test name, so it must be unique among the rows and hold no
    // spaces or punctuation.
    const char* name;
    std::function<Report(MapDocument&, const SwapTable&, const Image&)> draw;
    std::string caption;  // the Undo item's: "Undo " + caption
};

// gtest finds this by argument-dependent lookup and prints the row's name in failures, in place of
// the raw bytes of the struct.
void PrintTo(const DrawRow& row, std::ostream* os) { *os << row.name; }

// gtest builds a new fixture per row, so a tool draws on the freshly loaded level and not on what
// another row left.
class EachTool : public MapDrawingTest, public ::testing::WithParamInterface<DrawRow> {};

TEST_P(EachTool, IsOneNamedStepThatUndoAndRedoTakeBackCellForCell) {
    const DrawRow& row = GetParam();
    const MapGrid before = session_.grid();
    // Compared as a difference, so the test doesn't depend on how many steps the fixture's own
    // setup put in the history.
    const std::size_t steps = map().history().undoSteps();
    const Report done = row.draw(map(), table(), session_.targetTileset());
    ASSERT_TRUE(done.ok) << done.text;
    const MapGrid after = session_.grid();
    // Without a real change the undo and redo comparisons below would hold trivially, so a row
    // must pick a place and code that alter hockey.lvl.
    ASSERT_FALSE(after == before) << done.text;
    EXPECT_EQ(map().history().undoSteps(), steps + 1);
    EXPECT_EQ(map().captions().undo, "Undo " + row.caption);
    const Report undone = map().undo();
    EXPECT_TRUE(session_.grid() == before);
    // rfind with position 0 tests for a prefix: the report may go on after the caption.
    EXPECT_EQ(undone.text.rfind("Undid " + row.caption, 0), 0u) << undone.text;
    map().redo();
    EXPECT_TRUE(session_.grid() == after);
    // A step holds what it changed, not copies of the whole map.
    EXPECT_LT(map().history().bytes(), std::size_t{9} << 20);
}

// 80 by 60 cells, since right and bottom are exclusive. The level must hold tiles here that a
// move, a turn and a replacement visibly change.
const CellMask& goalArea() {
    static const CellMask area = CellMask::rectangle({480, 480, 560, 540});
    return area;
}

// Rectangles exclude their right and bottom: {300, 300, 700, 650} is 400 by 350, the 140,000 cells
// in its caption. Captions are compared whole, so a changed wording or number format in a tool
// fails its row.
INSTANTIATE_TEST_SUITE_P(
    Tools, EachTool,
    ::testing::Values(
        DrawRow{"lineAcrossTheMap",
                [](MapDocument& m, const SwapTable& t, const Image&) { return drawLine(m, {0, 0}, {1023, 1000}, 9, t); },
                "Line"},
        DrawRow{"wallLine",
                [](MapDocument& m, const SwapTable& t, const Image&) { return drawWallLine(m, {400, 400}, {620, 470}, 0, t); },
                "Wall line"},
        DrawRow{"rectangleOutline",
                [](MapDocument& m, const SwapTable& t, const Image&) {
                    return drawShape(m, Shape::RectangleOutline, {0, 0, 1024, 1024}, 9, t);
                },
                "Rectangle outline"},
        DrawRow{"rectangle",
                [](MapDocument& m, const SwapTable& t, const Image&) { return drawShape(m, Shape::Rectangle, {300, 300, 700, 650}, 9, t); },
                "Rectangle of 140,000 cells"},
        DrawRow{"ellipseOutline",
                [](MapDocument& m, const SwapTable& t, const Image&) {
                    return drawShape(m, Shape::EllipseOutline, {0, 0, 1024, 1024}, 9, t);
                },
                "Ellipse outline"},
        DrawRow{"ellipse",
                [](MapDocument& m, const SwapTable& t, const Image&) { return drawShape(m, Shape::Ellipse, {0, 0, 1024, 1024}, 0, t); },
                "Ellipse"},
        DrawRow{"wallEllipseOutline",
                [](MapDocument& m, const SwapTable& t, const Image&) {
                    return drawWallShape(m, Shape::EllipseOutline, {350, 380, 700, 640}, 0, t);
                },
                "Wall ellipse outline"},
        DrawRow{"wallRectangle",
                [](MapDocument& m, const SwapTable& t, const Image&) {
                    return drawWallShape(m, Shape::Rectangle, {350, 380, 700, 640}, 0, t);
                },
                "Wall rectangle"},
        DrawRow{"deleteTheWandsCells",
                [](MapDocument& m, const SwapTable& t, const Image&) {
                    // The wand reads the grid before the erase starts. The cell at 450, 440 must
                    // lead it to cells holding tiles, or the delete would change nothing.
                    return eraseSelection(m, wandCells(m.grid(), t, 450, 440), "Delete");
                },
                "Delete"},
        DrawRow{"pasteAnEllipseOfTiles",
                [](MapDocument& m, const SwapTable& t, const Image&) {
                    return pasteBlock(m, copySelection(m, ellipseCells({470, 470, 560, 560}, true), t), {100, 100}, t);
                },
                "Paste"},
        DrawRow{"move",
                [](MapDocument& m, const SwapTable& t, const Image&) {
                    // The offset takes the area to 510-590 across and 280-340 down, clear of where
                    // it came from, so source and target don't overlap.
                    return moveSelection(m, goalArea(), 30, -200, t).report;
                },
                "Move"},
        DrawRow{"turnRightWithTwins",
                [](MapDocument& m, const SwapTable& t, const Image& tiles) {
                    // The twins must be worked out for the same turn as the one made below. They
                    // are passed by pointer and need to live just until turnSelection returns.
                    const TurnedTwins twins = turnedTwins(tiles, turnFlags(Turn::Right));
                    return turnSelection(m, goalArea(), Turn::Right, t, &twins).report;
                },
                "Turn selection right"},
        DrawRow{"mirrorTopToBottom",
                [](MapDocument& m, const SwapTable& t, const Image&) {
                    return turnSelection(m, CellMask::rectangle({400, 430, 470, 470}), Turn::MirrorTopBottom, t).report;
                },
                "Mirror selection top to bottom"},
        DrawRow{"replaceThroughATable",
                [](MapDocument& m, const SwapTable& t, const Image&) {
                    SwapTable swap;
                    // Codes trade places in pairs: 1 becomes 190 and 190 becomes 1. A cell has to
                    // be looked up once, as a second pass would bring its old code back. 191 is
                    // odd, so no code maps to itself.
                    for (int code = 1; code <= 190; ++code) swap.set(code, 191 - code);
                    return replaceInSelection(m, goalArea(), swap, t);
                },
                "Replace in selection"},
        DrawRow{"replaceEmptyCells",
                [](MapDocument& m, const SwapTable& t, const Image&) { return replaceInSelection(m, goalArea(), 0, 171, t); },
                "Replace in selection"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapDrawingTest, ALineOrAnOutlineAcrossTheMapKeepsOnlyTheCellsItChanged) {
    // Their bounds are the whole map; a copy of it before and after would be 4 MiB.
    for (const auto& draw : std::vector<std::function<Report()>>{
             [&] { return drawLine(map(), {0, 1023}, {1023, 0}, 9, table()); },
             [&] { return drawShape(map(), Shape::EllipseOutline, {0, 0, 1024, 1024}, 9, table()); },
             [&] { return drawWallShape(map(), Shape::EllipseOutline, {0, 0, 1024, 1024}, 0, table()); }}) {
        // Earlier draws stay in the history, so the growth is measured per draw. The limit of 64
        // KiB is a sixty-fourth of the 4 MiB that two copies would take.
        const std::size_t before = map().history().bytes();
        const Report report = draw();
        EXPECT_LT(map().history().bytes() - before, std::size_t{64} << 10) << report.text;
    }
}

TEST_F(MapDrawingTest, AnEditThatChangesNothingAddsNoStep) {
    drawLine(map(), {10, 10}, {40, 20}, 9, table());
    const std::size_t steps = map().history().undoSteps();
    // The same line from its other end: it must cover the same cells whichever way it is drawn, or
    // this would change some.
    EXPECT_EQ(drawLine(map(), {40, 20}, {10, 10}, 9, table()).text, "Line changed nothing");
    EXPECT_EQ(drawShape(map(), Shape::Ellipse, {-40, -40, -2, -2}, 9, table()).text, "Ellipse: nothing inside the map");
    EXPECT_EQ(replaceInSelection(map(), goalArea(), 250, 3, table()).text,
              "Replace in selection changed nothing: no cell of the selection holds code 250");
    // The reason given is the replacement itself, not a code that the selection lacks as in the
    // case before.
    EXPECT_EQ(replaceInSelection(map(), goalArea(), 3, 3, table()).text,
              "Replace in selection changed nothing: code 3 would stay itself");
    EXPECT_EQ(turnSelection(map(), CellMask{}, Turn::Left, table()).report.text, "Turn selection left: nothing selected");
    EXPECT_EQ(map().history().undoSteps(), steps);
}

// The expected counts need the level to have no 170 or 5 of its own inside the selection.
TEST_F(MapDrawingTest, ReplaceSaysHowManyCellsOfWhichKindsAndChangesNothingOutside) {
    // Two flags and three walls in a selection, one more flag outside it.
    for (const auto& [x, y, code] : {std::tuple{900, 900, 170}, std::tuple{901, 900, 170}, std::tuple{902, 900, 5},
                                     std::tuple{903, 900, 5}, std::tuple{904, 900, 6}, std::tuple{920, 900, 170}}) {
        session_.paintCell(x, y, static_cast<std::uint8_t>(code));
    }
    const MapGrid before = session_.grid();
    // The two entries form a chain, 170 to 5 and 5 to 0, to show that a cell is replaced once: a
    // flag that becomes 5 must not go on to 0.
    SwapTable replacement;
    replacement.set(170, 5);
    replacement.set(5, 0);
    // The selection takes in x 895 to 909, so the flag at 920 stays out. The two 170s and two 5s
    // make the 4 cells; the 6 has no entry and stays.
    const Report report = replaceInSelection(map(), CellMask::rectangle({895, 895, 910, 905}), replacement, table());
    EXPECT_EQ(report.text, "Replace in selection: 4 cells (2 wall tiles, 2 flags); 2 wall tiles are dropped; 2 flags become wall tiles");
    EXPECT_EQ(session_.savedCodeAt(900, 900), 5);
    EXPECT_EQ(session_.savedCodeAt(902, 900), 0);
    EXPECT_EQ(session_.savedCodeAt(904, 900), 6);
    // Compares whole cells, not saved codes, so a loaded cell outside that was turned into a
    // painted one would fail too. ASSERT stops at the first difference instead of reporting a
    // million cells.
    for (int x = 0; x < MapGrid::kMapSize; ++x)
        for (int y = 0; y < MapGrid::kMapSize; ++y)
            if (x < 895 || x >= 910 || y < 895 || y >= 905) ASSERT_EQ(session_.grid().cell(x, y), before.cell(x, y));
}

TEST_F(MapDrawingTest, TurnsSayWhichCellsHadNoTwin) {
    // Must come before turnedTwins, which reads the session's target tileset. In this one 10 has
    // 11 as its twin for a right turn, while 77 and 78 have none.
    session_.setTargetTileset(test::twinTileset());
    for (const auto& [x, y, code] : {std::tuple{50, 50, 10}, std::tuple{51, 50, 77}, std::tuple{52, 50, 78}}) {
        session_.paintCell(x, y, static_cast<std::uint8_t>(code));
    }
    const CellMask selection = CellMask::rectangle({50, 50, 53, 51});
    const TurnedTwins twins = turnedTwins(session_.targetTileset(), turnFlags(Turn::Right));
    const TurnOutcome turned = turnSelection(map(), selection, Turn::Right, table(), &twins);
    // The row of three turns about its middle cell: 50, 50 goes to 51, 49 and 52, 50 to 51, 51.
    // Two cells filled and two vacated make 4; the middle keeps 77 and isn't counted, though it is
    // one of the 2 without a twin.
    EXPECT_EQ(turned.report.text, "Turn selection right: 4 cells; 2 cells without a turned twin kept as they were");
    EXPECT_EQ(turned.withoutTwin, 2u);
    EXPECT_EQ(turned.selection, CellMask::rectangle({51, 49, 52, 52}));
    EXPECT_EQ(session_.savedCodeAt(51, 49), 11);
    EXPECT_EQ(session_.savedCodeAt(51, 51), 78);

    // Holds 11, 77, 78 from top to bottom, one cell wide and three high.
    MaskedBlock floating = copySelection(map(), turned.selection, table());
    CellPoint at{300, 300};
    const TurnedTwins back = turnedTwins(session_.targetTileset(), turnFlags(Turn::Left));
    // Changes the block and its position in place and isn't given the map. The twins are those of
    // the left turn, which take 11 back to 10.
    EXPECT_EQ(turnFloating(floating, at, Turn::Left, &back).text,
              "The copy turned left where it floats; 2 cells without a turned twin kept as they were");
    // The middle cell stays at 300, 301, so a block now three wide and one high starts one cell
    // further left and one further down.
    EXPECT_EQ(at, (CellPoint{299, 301}));
    EXPECT_EQ(floating.block.codes, (std::vector<std::uint8_t>{10, 77, 78}));
}

TEST_F(MapDrawingTest, WallsSayWhichSlotsTheSetLacksAndAnEmptySetCannotDraw) {
    // Code 0 empties the slot; the other fifteen keep their tiles, so the set can still draw.
    map().setWallSlots(0, {{0, 0}}, table());
    // A line from a point to itself is one cell. With no wall beside it, it wants slot 0, the one
    // just emptied.
    const Report line = drawWallLine(map(), {100, 100}, {100, 100}, 0, table());
    EXPECT_EQ(line.text, "Wall line changed nothing; set 1 has no tile for slot 0 (single): 1 cell left as it was");
    // An empty set is refused outright, with ok false, unlike a set that merely lacks some slots.
    EXPECT_FALSE(drawWallShape(map(), Shape::EllipseOutline, {10, 10, 30, 30}, 4, table()).ok);
    EXPECT_EQ(drawWallShape(map(), Shape::EllipseOutline, {10, 10, 30, 30}, 4, table()).text,
              emptyWallSetText(4));
    EXPECT_FALSE(drawWallLine(map(), {1, 1}, {2, 2}, 9, table()).ok);
}

}  // namespace
}  // namespace karvell
