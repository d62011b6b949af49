// Wall-tile sets in the map document and the wall brush through the tool
// controller: what Edit Map reads, what Save writes, the undo steps, and the
// status line's words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/text.h"
#include "level/level_file.h"
#include "session/session.h"
#include "editor/tool_controller.h"
#include "map/line_cells.h"
#include "test_support.h"
#include "tileset/bmp.h"

namespace karvell {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const Bytes kBugbatFirst{0, 58, 60, 71, 59, 83, 72, 34, 61, 52, 49, 16, 53, 15, 35, 122};
const Bytes kBugbatSecond{150, 97, 129, 140, 99, 98, 142, 141, 91, 102, 110, 121, 104, 103, 123, 122};

Bytes savedSlots(const Session& session, int set) {
    const WallCodes codes = session.map().wallSets()[set].savedCodes(session.table());
    return Bytes(codes.begin(), codes.end());
}

LevelMetadata metadataOf(const fs::path& level) {
    const Bytes file = test::readBytes(level);
    return readMetadata(file.data(), file.size());
}

std::vector<Bytes> wallChunks(const fs::path& level) {
    std::vector<Bytes> chunks;
    const LevelMetadata metadata = metadataOf(level);
    for (const MetadataChunk& c : metadata.section->chunks)
        if (c.type == "DCWT") chunks.emplace_back(c.data);
    return chunks;
}

// bugbat.lvl in the editor, saved to out.lvl with its own tileset.
class WallSessionTest : public ::testing::Test {
protected:
    WallSessionTest() {
        const fs::path bugbat = test::levelsDir() / "bugbat.lvl";
        session_.setTargetTileset(loadBmp(bugbat));
        session_.setSourcePath(bugbat.string());
        session_.setTargetPath(out().string());
        session_.editMap();
    }
    fs::path out() const { return dir_ / "out.lvl"; }
    // What the first set's slots are on the map: slot i's code.
    std::uint8_t slot(int set, int i) const { return savedSlots(session_, set)[i]; }
    std::uint8_t at(int x, int y) const { return session_.savedCodeAt(x, y); }
    void drag(PointerButton button, CellPoint from, CellPoint to) {
        tools_.press(button, false, from);
        HeldButtons held;
        (button == PointerButton::Right ? held.right : held.left) = true;
        tools_.move(held, to);
        last_ = tools_.release({}, to);
    }

    test::TempDir dir_;
    Session session_;
    ToolController tools_{session_};
    ToolOutcome last_;
};

TEST_F(WallSessionTest, BugbatsSetsAreReadAndItsChunksWrittenBackByteForByte) {
    EXPECT_EQ(savedSlots(session_, 0), kBugbatFirst);
    EXPECT_EQ(savedSlots(session_, 1), kBugbatSecond);
    for (int set = 2; set < kWallSetCount; ++set) EXPECT_TRUE(session_.map().wallSets()[set].empty());
    ASSERT_TRUE(session_.saveMap().ok);
    EXPECT_EQ(metadataOf(out()), metadataOf(test::levelsDir() / "bugbat.lvl"));
}

TEST_F(WallSessionTest, AnEditedSetIsSavedReadBackAndCleared) {
    session_.map().setWallSlots(0, {{0, 7}}, session_.table());
    ASSERT_TRUE(session_.saveMap().ok);
    Bytes first = kBugbatFirst;
    first[0] = 7;
    EXPECT_EQ(wallChunks(out()), (std::vector<Bytes>{first, kBugbatSecond}));
    // The rest of the metadata is as it was, the sets where they stood.
    const LevelMetadata saved = metadataOf(out());
    const LevelMetadata source = metadataOf(test::levelsDir() / "bugbat.lvl");
    ASSERT_EQ(saved.section->chunks.size(), source.section->chunks.size());
    for (std::size_t i = 0; i < source.section->chunks.size(); ++i)
        EXPECT_EQ(saved.section->chunks[i].type, source.section->chunks[i].type) << i;

    session_.setSourcePath(out().string());
    session_.editMap();
    EXPECT_EQ(savedSlots(session_, 0), first);
    // A cleared first set is not saved: the second comes back first.
    EXPECT_EQ(session_.map().clearWallSet(0).text, "Set 1 cleared");
    ASSERT_TRUE(session_.saveMap().ok);
    EXPECT_EQ(wallChunks(out()), (std::vector<Bytes>{kBugbatSecond}));
    session_.editMap();
    EXPECT_EQ(savedSlots(session_, 0), kBugbatSecond);
    EXPECT_TRUE(session_.map().wallSets()[1].empty());
}

// A set read from the level holds source codes: it shows and saves through
// the table, as loaded cells do. A slot the user sets holds the code shown,
// saved as it is.
TEST_F(WallSessionTest, SetsShowAndSaveWhatTheTableMakesOfThemUntilASlotIsSet) {
    session_.setTableEntry(58, 90, false);
    session_.setTableEntry(150, 151, false);
    EXPECT_EQ(slot(0, 1), 90);
    EXPECT_EQ(slot(1, 0), 151);
    session_.map().setWallSlots(0, {{2, 5}}, session_.table());
    session_.setTableEntry(5, 6, false);
    EXPECT_EQ(slot(0, 2), 5) << "the user's code is not translated";
    ASSERT_TRUE(session_.saveMap().ok);
    Bytes first = kBugbatFirst, second = kBugbatSecond;
    first[1] = 90;
    first[2] = 5;
    second[0] = 151;
    EXPECT_EQ(wallChunks(out()), (std::vector<Bytes>{first, second}));
}

TEST_F(WallSessionTest, SetChangesAreUndoStepsAndEditMapsUndoBringsEditedSetsBack) {
    const WallSets loaded = session_.map().wallSets();
    EXPECT_EQ(session_.map().setWallSlots(3, {{9, 52}, {13, 53}, {11, 0}}, session_.table()).text,
              "Set 4: 2 slots set");
    EXPECT_EQ(session_.undoCaption(), "Undo Wall tiles");
    EXPECT_EQ(session_.map().setWallSlots(3, {{9, 52}}, session_.table()).text, "Set 4 holds those tiles already");
    EXPECT_EQ(session_.map().setWallSlots(0, {{5, 0}}, session_.table()).text, "Set 1, slot 5 (horizontal): emptied");
    EXPECT_EQ(session_.undo().text, "Undid Set 1, slot 5 (horizontal): emptied");
    EXPECT_EQ(session_.undo().text, "Undid Set 4: 2 slots set");
    EXPECT_EQ(session_.map().wallSets(), loaded);
    session_.redo();
    const WallSets edited = session_.map().wallSets();
    EXPECT_EQ(session_.map().clearWallSet(5).text, "Set 6 is empty already");
    // Edit Map reads the level's sets again; its undo brings the edited ones back.
    session_.editMap();
    EXPECT_EQ(session_.map().wallSets(), loaded);
    session_.undo();
    EXPECT_EQ(session_.map().wallSets(), edited);
    EXPECT_TRUE(session_.mapModified());
}

// A wall drawn across loaded walls: its undo gives back every cell, loaded
// ones as loaded, and its redo the same walls again.
TEST_F(WallSessionTest, AStrokeAndItsRedrawsUndoAndRedoExactly) {
    tools_.setTool("wall");
    // Through the level's own walls and back: cells of the set are redrawn around it.
    const MapGrid before = session_.grid();
    tools_.press(PointerButton::Left, false, {300, 300});
    tools_.move({true}, {700, 300});
    tools_.move({true}, {700, 700});
    last_ = tools_.release({}, {700, 700});
    ASSERT_TRUE(last_.report);
    const MapGrid after = session_.grid();
    ASSERT_FALSE(after == before);
    std::size_t changed = 0, outsideTheStroke = 0;
    for (int x = 0; x < 1024; ++x)
        for (int y = 0; y < 1024; ++y)
            if (!(before.cell(x, y) == after.cell(x, y))) {
                ++changed;
                const bool onStroke = (y == 300 && x >= 300 && x <= 700) || (x == 700 && y >= 300 && y <= 700);
                outsideTheStroke += !onStroke;
            }
    EXPECT_GT(outsideTheStroke, 0u) << "bugbat's walls beside the stroke were redrawn";
    EXPECT_EQ(last_.report->text.rfind("Wall of " + withThousands(changed) + " cells", 0), 0u) << last_.report->text;
    EXPECT_EQ(session_.undoCaption(), "Undo Wall");
    session_.undo();
    EXPECT_TRUE(session_.grid() == before);
    session_.redo();
    EXPECT_TRUE(session_.grid() == after);
}

TEST_F(WallSessionTest, AFastPointersPointsJoinAsALineWithItsEndsAndCorners) {
    tools_.setTool("wall");
    drag(PointerButton::Left, {610, 610}, {620, 610});
    ASSERT_TRUE(last_.report);
    EXPECT_EQ(last_.report->text, "Wall of 11 cells");
    EXPECT_EQ(at(610, 610), slot(0, 1));
    for (int x = 611; x < 620; ++x) EXPECT_EQ(at(x, 610), slot(0, 5)) << x;
    EXPECT_EQ(at(620, 610), slot(0, 4));
    // A diagonal drag goes by side steps: a staircase whose corners join.
    drag(PointerButton::Left, {640, 640}, {644, 644});
    int cells = 0;
    for (int x = 639; x <= 645; ++x)
        for (int y = 639; y <= 645; ++y) cells += at(x, y) != 0;
    EXPECT_EQ(cells, 9);
    EXPECT_EQ(at(640, 640), slot(0, 8)) << "the first step goes down";
    EXPECT_EQ(at(644, 644), slot(0, 4)) << "the last comes from the left";
}

TEST_F(WallSessionTest, AMissingSlotLeavesTheCellAndTheStatusLineNamesIt) {
    tools_.setTool("wall");
    // bugbat's first set has no single piece.
    tools_.press(PointerButton::Left, false, {605, 605});
    last_ = tools_.release({}, {605, 605});
    ASSERT_TRUE(last_.report);
    EXPECT_EQ(last_.report->text, "Set 1 has no tile for slot 0 (single): 1 cell left as it was");
    EXPECT_EQ(at(605, 605), 0);
    EXPECT_FALSE(session_.mapModified());
    // A set that lacks a corner: the box's corners keep what they held.
    session_.map().setWallSlots(2, {{1, 58}, {2, 60}, {4, 59}, {5, 83}, {8, 61}, {10, 49}}, session_.table());
    tools_.setWallSet(2);
    tools_.setWallShape(WallShape::Box);
    drag(PointerButton::Left, {630, 630}, {635, 634});
    EXPECT_EQ(last_.report->text,
              "Wall box of 14 cells; set 3 has no tiles for slots 3 (bottom-left corner), 6 (bottom-right corner), "
              "9 (top-left corner) and 12 (top-right corner): 4 cells left as they were");
}

TEST_F(WallSessionTest, AnEmptySetDrawsNothingAndSaysHowToFillIt) {
    tools_.setTool("wall");
    tools_.setWallSet(4);
    const ToolOutcome outcome = tools_.press(PointerButton::Left, false, {605, 605});
    tools_.release({}, {605, 605});
    ASSERT_TRUE(outcome.report);
    EXPECT_EQ(outcome.report->text,
              "Set 5 has no tiles: drop tiles from the palette on it in the Wall tiles panel");
    EXPECT_EQ(session_.history().undoName(), "Edit Map");
    tools_.selectAll();
    EXPECT_EQ(tools_.convertSelection(WallConvert::AllTiles).text,
              "Set 5 has no tiles: drop tiles from the palette on it in the Wall tiles panel");
}

TEST_F(WallSessionTest, TheRightButtonAndTheBoxShapeTakeWallsOutAndJoinWhatStays) {
    tools_.setTool("wall");
    tools_.setWallShape(WallShape::Box);
    drag(PointerButton::Left, {700, 700}, {710, 706});
    EXPECT_EQ(last_.report->text, "Wall box of 32 cells");
    EXPECT_EQ(at(700, 700), slot(0, 9));
    EXPECT_EQ(at(710, 706), slot(0, 6));
    // A gate in the top side: its sides become ends.
    drag(PointerButton::Right, {704, 699}, {706, 701});
    EXPECT_EQ(last_.report->text, "Wall erase of 5 cells");
    EXPECT_EQ(at(705, 700), 0);
    EXPECT_EQ(at(703, 700), slot(0, 4));
    EXPECT_EQ(at(707, 700), slot(0, 1));
    // The freehand right button: a piece out of the bottom side.
    tools_.setWallShape(WallShape::Freehand);
    drag(PointerButton::Right, {705, 706}, {705, 706});
    EXPECT_EQ(last_.report->text, "Wall erase of 3 cells");
    EXPECT_EQ(at(704, 706), slot(0, 4));
    EXPECT_EQ(at(706, 706), slot(0, 1));
}

TEST_F(WallSessionTest, WallsOfTheSelectionTurnItsTilesIntoJoinedWallsInOneStep) {
    EXPECT_EQ(tools_.convertSelection(WallConvert::AllTiles).text, "Nothing to turn into walls: select cells first (R)");
    for (int x = 800; x < 810; ++x) session_.paintCell(x, 800, 77);
    tools_.setTool("select");
    drag(PointerButton::Left, {800, 800}, {809, 800});
    const Report done = tools_.convertSelection(WallConvert::AllTiles);
    EXPECT_EQ(done.text, "Walls of the selection: 10 cells");
    EXPECT_EQ(at(800, 800), slot(0, 1));
    EXPECT_EQ(at(805, 800), slot(0, 5));
    EXPECT_EQ(session_.undoCaption(), "Undo Walls of the selection");
    EXPECT_EQ(tools_.convertSelection(WallConvert::ChosenSet).text, "Walls of the selection changed nothing");
}

TEST_F(WallSessionTest, AWalledArenaSurvivesSaveAndReopen) {
    tools_.setTool("wall");
    tools_.setWallShape(WallShape::Box);
    drag(PointerButton::Left, {800, 800}, {840, 830});
    tools_.setWallShape(WallShape::Freehand);
    drag(PointerButton::Left, {820, 800}, {820, 830});
    drag(PointerButton::Right, {820, 815}, {820, 816});
    session_.map().setWallSlots(7, {{15, 99}}, session_.table());
    const MapGrid edited = session_.grid();
    ASSERT_TRUE(session_.saveMap().ok);
    session_.setSourcePath(out().string());
    session_.editMap();
    for (int x = 795; x <= 845; ++x)
        for (int y = 795; y <= 835; ++y)
            ASSERT_EQ(at(x, y), edited.savedCode(x, y, SwapTable{})) << x << ", " << y;
    // The eighth set comes back third: empty sets are not saved.
    EXPECT_EQ(savedSlots(session_, 0), kBugbatFirst);
    EXPECT_EQ(savedSlots(session_, 1), kBugbatSecond);
    Bytes third(16, 0);
    third[15] = 99;
    EXPECT_EQ(savedSlots(session_, 2), third);
    for (int set = 3; set < kWallSetCount; ++set) EXPECT_TRUE(session_.map().wallSets()[set].empty());
}

// A box dragged past the map's edge: the sides inside the map are drawn, open
// where the edge cuts them, and each cell's piece is the one its neighbours on
// the box call for. Slot i of the set is code 100 + i, so a cell's code says
// which neighbours it was given.
TEST(WallBoxAtTheEdge, DrawsTheSidesInsideTheMapJoinedAsTheirCellsMeet) {
    struct Row {
        const char* name;
        CellPoint from, to;
    };
    const std::vector<Row> rows = {
        {"inside", {500, 500}, {505, 504}},
        {"onTheLeftEdge", {0, 500}, {5, 504}},
        {"cutOnTheLeft", {-3, 100}, {4, 106}},
        {"cutOnTheTop", {207, 3}, {200, -2}},
        {"cutOnTheRight", {1019, 300}, {1026, 305}},
        {"cutOnTheBottom", {400, 1020}, {406, 1030}},
        {"cutAtTheTopLeft", {-5, -5}, {2, 2}},
        {"cutAtTheBottomRight", {1100, 1100}, {1020, 1020}},
        {"cutOnBothSides", {-1, 600}, {1024, 603}},
        {"oneRowCutOnTheRight", {1021, 700}, {1030, 700}},
    };
    test::TempDir dir;
    saveMap(MapGrid(), SwapTable(), Image(), (dir / "empty.lvl").string());
    Session session;
    session.setSourcePath((dir / "empty.lvl").string());
    session.editMap();
    std::vector<std::pair<int, std::uint8_t>> slots;
    for (int i = 0; i < 16; ++i) slots.emplace_back(i, static_cast<std::uint8_t>(100 + i));
    ASSERT_TRUE(session.map().setWallSlots(0, slots, session.table()).ok);
    ToolController tools(session);
    tools.setTool("wall");
    tools.setWallShape(WallShape::Box);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int left = std::min(row.from.x, row.to.x), right = std::max(row.from.x, row.to.x);
        const int top = std::min(row.from.y, row.to.y), bottom = std::max(row.from.y, row.to.y);
        const auto onBox = [&](int x, int y) {
            return MapGrid::inMap(x, y) && x >= left && x <= right && y >= top && y <= bottom &&
                   (x == left || x == right || y == top || y == bottom);
        };
        tools.press(PointerButton::Left, false, row.from);
        tools.move({.left = true}, row.to);
        const ToolOutcome done = tools.release({}, row.to);
        int cells = 0;
        for (int x = std::max(left - 1, 0); x <= std::min(right + 1, 1023); ++x)
            for (int y = std::max(top - 1, 0); y <= std::min(bottom + 1, 1023); ++y) {
                const int mask = onBox(x + 1, y) | onBox(x, y - 1) << 1 | onBox(x - 1, y) << 2 | onBox(x, y + 1) << 3;
                cells += onBox(x, y);
                ASSERT_EQ(session.savedCodeAt(x, y), onBox(x, y) ? 100 + mask : 0) << x << ", " << y;
            }
        ASSERT_TRUE(done.report);
        EXPECT_EQ(done.report->text, "Wall box of " + withThousands(static_cast<std::uint64_t>(cells)) + " cells");
        session.map().undo();
    }
}

// A pointer's positions joined by side steps: each step one cell along one
// axis, the ends where they were, and no cell farther than a cell from the line.
TEST(VisitSideLine, JoinsItsEndsBySideSteps) {
    const std::vector<std::pair<CellPoint, CellPoint>> lines = {
        {{0, 0}, {0, 0}}, {{0, 0}, {9, 0}}, {{0, 0}, {0, -7}}, {{3, 3}, {10, 10}}, {{0, 0}, {13, 4}},
        {{5, -2}, {-20, 7}},
    };
    for (const auto& [a, b] : lines) {
        std::vector<CellPoint> cells;
        visitSideLine(a, b, [&](CellPoint c) { cells.push_back(c); });
        const int dx = b.x - a.x, dy = b.y - a.y;
        ASSERT_EQ(cells.size(), static_cast<std::size_t>(std::abs(dx) + std::abs(dy) + 1));
        EXPECT_EQ(cells.front(), a);
        EXPECT_EQ(cells.back(), b);
        for (std::size_t i = 1; i < cells.size(); ++i)
            EXPECT_EQ(std::abs(cells[i].x - cells[i - 1].x) + std::abs(cells[i].y - cells[i - 1].y), 1);
        for (const CellPoint c : cells) {
            const double cross = std::abs(double(dx) * (c.y - a.y) - double(dy) * (c.x - a.x));
            const double length = std::sqrt(double(dx) * dx + double(dy) * dy);
            if (length > 0) {
                EXPECT_LE(cross / length, 1.0);
            }
        }
    }
}

}  // namespace
}  // namespace karvell
