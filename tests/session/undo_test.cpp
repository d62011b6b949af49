/*
 * Runs scripted edits against a Session and checks the grid, the undo and redo captions and the
 * modified flag they leave behind. The first suite turns rows of operations into calls on the
 * session's map, and each row starts from a fresh Session, so its captions depend on that row's
 * steps alone. Later tests listen to the notices sent to observers, push the history past its
 * limits on steps and bytes, and weigh the step that a full reload leaves. The last suite packs
 * grids of different shapes and unpacks them again, checking both the content and the packed size.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "map/map_grid.h"
#include "map/packed_grid.h"
#include "session/session.h"
#include "test_support.h"

namespace karvell {
namespace {

using Cell = std::tuple<int, int, int>;  // x, y, code

// One scripted step. The kind decides which other field is read: undo, redo and save use neither,
// so the rows leave them at their defaults.
struct Op {
    // OpenStroke begins a stroke and leaves it open, which lets a row undo, or read the modified
    // flag, in the middle of a drag.
    enum Kind { Stroke, OpenStroke, Paint, Reload, Undo, Redo, Save } kind;
    std::vector<Cell> cells = {};  // painted in this order (Stroke, OpenStroke, Paint)
    std::string level = {};        // Reload: a level of the fixture, or a missing one
};

struct UndoRow {
    const char* name;
    std::vector<Op> ops;
    // Only the listed cells are compared. An empty list checks none, as in the rows that are about
    // the captions and the modified flag.
    std::vector<Cell> want;  // cells that must hold these codes afterwards
    std::string undoCaption, redoCaption;
    // Whether the map then differs from the one last loaded or saved.
    std::optional<bool> modified = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of dumping the bytes of the struct.
void PrintTo(const UndoRow& row, std::ostream* out) { *out << row.name; }

class UndoScenario : public ::testing::TestWithParam<UndoRow> {
protected:
    // a.lvl holds (10, 10) = 7 and (11, 10) = 8.
    UndoScenario() {
        MapGrid grid;
        // Two neighbouring cells with different codes let a row tell the loaded level from an
        // empty grid and from a painted one.
        grid.set(10, 10, 7);
        grid.set(11, 10, 8);
        saveMap(grid, SwapTable(), Image(), (dir_ / "a.lvl").string());
    }

    // Applies one step to the session. It returns void because ASSERT_TRUE needs that, and a
    // failed save therefore leaves only this function: the test goes on with the next step.
    void run(Session& session, const Op& op) {
        switch (op.kind) {
            case Op::Stroke:
            case Op::OpenStroke:
                session.map().beginStroke();
                for (const auto& [x, y, code] : op.cells)
                    session.map().paintCell(x, y, static_cast<std::uint8_t>(code));
                // Without this call the stroke stays open, and whatever step comes next in the row
                // has to cope with it.
                if (op.kind == Op::Stroke) session.map().endStroke();
                break;
            case Op::Paint:
                // No stroke is open in the rows that use this, so each cell becomes a step of its
                // own: painting (1, 1) and (2, 2) and undoing once clears only (2, 2).
                for (const auto& [x, y, code] : op.cells)
                    session.map().paintCell(x, y, static_cast<std::uint8_t>(code));
                break;
            case Op::Reload:
                session.setSourcePath((dir_ / op.level).string());
                // The report is ignored on purpose, since a row may name a level that does not
                // exist and then check that the failed load can be undone.
                session.editMap();
                break;
            case Op::Undo: session.map().undo(); break;
            case Op::Redo: session.map().redo(); break;
            case Op::Save:
                // The save goes to a separate file, so a.lvl keeps the codes the rows expect from
                // it.
                session.setTargetPath((dir_ / "saved.lvl").string());
                ASSERT_TRUE(session.saveMap().ok);
                break;
        }
    }

    test::TempDir dir_;
};

TEST_P(UndoScenario, LeavesTheGridAndTheCaptions) {
    const UndoRow& row = GetParam();
    Session session;
    for (const Op& op : row.ops) run(session, op);
    for (const auto& [x, y, code] : row.want)
        EXPECT_EQ(session.map().grid().at(x, y), code) << "cell (" << x << ", " << y << ")";
    EXPECT_EQ(session.map().captions().undo, row.undoCaption);
    EXPECT_EQ(session.map().captions().redo, row.redoCaption);
    // Tests the optional itself, not the flag in it: a row that expects false is still checked,
    // and one that gives no value is skipped.
    if (row.modified) {
        EXPECT_EQ(session.mapModified(), *row.modified);
    }
}

// Captions tell how much history is left: a bare "Undo" or "Redo" means there is no step in that
// direction. Take aReloadThatChangesNothingIsNoStep: the first reload turns the empty grid into
// a.lvl and is a step, the second finds the same content and adds none. One undo thus goes back to
// the empty grid, with (10, 10) at 0, "Undo" bare and "Redo Edit Map" waiting. Had the second
// reload counted, (10, 10) would still hold 7.
INSTANTIATE_TEST_SUITE_P(
    Rows, UndoScenario,
    ::testing::Values(
        UndoRow{"aStrokeIsOneStep",
                {{Op::Stroke, {{1, 1, 5}, {2, 1, 5}, {3, 1, 5}}}, {Op::Undo}},
                {{1, 1, 0}, {2, 1, 0}, {3, 1, 0}}, "Undo", "Redo Paint"},
        UndoRow{"redoPaintsTheStrokeAgain",
                {{Op::Stroke, {{1, 1, 5}, {2, 1, 5}}}, {Op::Undo}, {Op::Redo}},
                {{1, 1, 5}, {2, 1, 5}}, "Undo Paint", "Redo"},
        UndoRow{"aCellPaintedTwiceInAStrokeComesBackAsItWas",
                {{Op::Paint, {{1, 1, 4}}}, {Op::Stroke, {{1, 1, 5}, {1, 1, 9}, {2, 2, 3}}}, {Op::Undo}},
                {{1, 1, 4}, {2, 2, 0}}, "Undo Paint", "Redo Paint"},
        UndoRow{"aStrokeThatEmptiesCellsIsAnErase",
                {{Op::Stroke, {{1, 1, 4}}}, {Op::Stroke, {{1, 1, 0}}}},
                {{1, 1, 0}}, "Undo Erase", "Redo"},
        UndoRow{"aStrokeThatEndsAsItBeganKeepsTheRedoSteps",
                {{Op::Stroke, {{1, 1, 5}}}, {Op::Undo}, {Op::Stroke, {{2, 2, 6}, {2, 2, 0}}}},
                {{1, 1, 0}, {2, 2, 0}}, "Undo", "Redo Paint"},
        UndoRow{"aNewStrokeDropsTheRedoSteps",
                {{Op::Stroke, {{1, 1, 5}}}, {Op::Undo}, {Op::Stroke, {{2, 2, 6}}}, {Op::Redo}},
                {{1, 1, 0}, {2, 2, 6}}, "Undo Paint", "Redo"},
        UndoRow{"undoInTheMiddleOfAStrokeEndsItFirst",
                {{Op::Stroke, {{1, 1, 5}}}, {Op::OpenStroke, {{2, 2, 6}, {3, 3, 6}}}, {Op::Undo}},
                {{1, 1, 5}, {2, 2, 0}, {3, 3, 0}}, "Undo Paint", "Redo Paint"},
        UndoRow{"paintingOutsideAStrokeIsAStepPerCell",
                {{Op::Paint, {{1, 1, 5}, {2, 2, 6}}}, {Op::Undo}},
                {{1, 1, 5}, {2, 2, 0}}, "Undo Paint", "Redo Paint"},
        UndoRow{"undoingAReloadBringsTheEditsBack",
                {{Op::Stroke, {{10, 10, 99}, {500, 500, 3}}}, {Op::Reload, {}, "a.lvl"}, {Op::Undo}},
                {{10, 10, 99}, {500, 500, 3}, {11, 10, 0}}, "Undo Paint", "Redo Edit Map"},
        UndoRow{"redoingAReloadLoadsItAgain",
                {{Op::Stroke, {{500, 500, 3}}}, {Op::Reload, {}, "a.lvl"}, {Op::Undo}, {Op::Redo}},
                {{10, 10, 7}, {11, 10, 8}, {500, 500, 0}}, "Undo Edit Map", "Redo"},
        UndoRow{"aFailedReloadCanBeUndone",
                {{Op::Stroke, {{3, 3, 3}}}, {Op::Reload, {}, "missing.lvl"}, {Op::Undo}},
                {{3, 3, 3}}, "Undo Paint", "Redo Edit Map"},
        UndoRow{"aReloadThatChangesNothingIsNoStep",
                {{Op::Reload, {}, "a.lvl"}, {Op::Reload, {}, "a.lvl"}, {Op::Undo}},
                {{10, 10, 0}, {11, 10, 0}}, "Undo", "Redo Edit Map"},
        UndoRow{"savingIsNoStepAndKeepsTheHistory",
                {{Op::Stroke, {{1, 1, 5}}}, {Op::Save}, {Op::Stroke, {{2, 2, 6}}}, {Op::Save},
                 {Op::Undo}},
                {{1, 1, 5}, {2, 2, 0}}, "Undo Paint", "Redo Paint"},
        UndoRow{"undoWithNothingLeftChangesNothing",
                {{Op::Stroke, {{1, 1, 5}}}, {Op::Undo}, {Op::Undo}, {Op::Redo}, {Op::Redo}},
                {{1, 1, 5}}, "Undo Paint", "Redo"},
        UndoRow{"paintingALoadedCellWithItsOwnCodeIsAStep",
                {{Op::Reload, {}, "a.lvl"}, {Op::Stroke, {{10, 10, 7}}}},
                {{10, 10, 7}}, "Undo Paint", "Redo", true},
        UndoRow{"anEditMakesTheMapModified",
                {{Op::Stroke, {{1, 1, 5}}}}, {}, "Undo Paint", "Redo", true},
        UndoRow{"anOpenStrokeIsAModification",
                {{Op::Reload, {}, "a.lvl"}, {Op::OpenStroke, {{1, 1, 5}}}}, {}, "Undo Edit Map", "Redo", true},
        UndoRow{"aStrokeThatEndsAsItBeganIsNone",
                {{Op::Reload, {}, "a.lvl"}, {Op::Stroke, {{1, 1, 5}, {1, 1, 0}}}}, {}, "Undo Edit Map", "Redo", false},
        UndoRow{"aReloadIsUnmodified",
                {{Op::Stroke, {{1, 1, 5}}}, {Op::Reload, {}, "a.lvl"}}, {}, "Undo Edit Map", "Redo", false},
        UndoRow{"undoingAReloadIsAModification",
                {{Op::Stroke, {{1, 1, 5}}}, {Op::Reload, {}, "a.lvl"}, {Op::Undo}}, {}, "Undo Paint",
                "Redo Edit Map", true},
        UndoRow{"undoingBackToTheLoadedMapIsUnmodified",
                {{Op::Reload, {}, "a.lvl"}, {Op::Stroke, {{1, 1, 5}}}, {Op::Undo}}, {}, "Undo Edit Map",
                "Redo Paint", false},
        UndoRow{"redoingAwayFromItIsModifiedAgain",
                {{Op::Reload, {}, "a.lvl"}, {Op::Stroke, {{1, 1, 5}}}, {Op::Undo}, {Op::Redo}}, {},
                "Undo Paint", "Redo", true},
        UndoRow{"savingMakesTheMapUnmodified",
                {{Op::Stroke, {{1, 1, 5}}}, {Op::Save}}, {}, "Undo Paint", "Redo", false},
        UndoRow{"undoingPastTheSaveIsAModification",
                {{Op::Stroke, {{1, 1, 5}}}, {Op::Save}, {Op::Undo}}, {}, "Undo", "Redo Paint", true},
        UndoRow{"undoingPastTheSaveAndBackIsUnmodified",
                {{Op::Stroke, {{1, 1, 5}}}, {Op::Save}, {Op::Undo}, {Op::Redo}}, {}, "Undo Paint", "Redo",
                false},
        UndoRow{"aNewStepAfterUndoingPastTheSaveLosesTheSavedMap",
                {{Op::Stroke, {{1, 1, 5}}}, {Op::Save}, {Op::Undo}, {Op::Stroke, {{2, 2, 6}}}, {Op::Undo}},
                {{1, 1, 0}, {2, 2, 0}}, "Undo", "Redo Paint", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes down the grid notices of undo and redo.
class Recorder : public SessionObserver {
public:
    // Kept in order of arrival, so a comparison checks the sequence as well as the content. The
    // test clears it before each phase it wants to look at alone.
    std::vector<std::string> notices;
    void cellChanged(int x, int y) override {
        notices.push_back("cell " + std::to_string(x) + "," + std::to_string(y));
    }
    void cellsChanged(const Rect& r) override {
        notices.push_back("cells " + std::to_string(r.left) + "," + std::to_string(r.top) + " to " +
                          std::to_string(r.right) + "," + std::to_string(r.bottom));
    }
    // Loading a level and undoing that load are told apart: the first arrives here, the second as
    // gridReplaced.
    void gridReloaded() override { notices.push_back("reloaded"); }
    void gridReplaced() override { notices.push_back("replaced"); }
    void historyChanged() override { notices.push_back("history"); }
};

TEST(Undo, TellsTheViewsWhatToRedraw) {
    test::TempDir dir;
    Session session;
    Recorder recorder;
    // The session is given the address of a local that is destroyed before the session is, so the
    // observer has to be removed before the test ends.
    session.addObserver(&recorder);
    session.map().beginStroke();
    session.map().paintCell(4, 9, 1);
    session.map().paintCell(7, 2, 1);
    session.map().paintCell(7, 2, 1);  // unchanged: no notice
    session.map().endStroke();
    // The history notice comes once for the whole stroke, after the notices of its cells.
    EXPECT_EQ(recorder.notices, (std::vector<std::string>{"cell 4,9", "cell 7,2", "history"}));

    recorder.notices.clear();
    const Report undone = session.map().undo();
    EXPECT_EQ(undone.text, "Undid Paint of 2 cells");
    // The undo sends one rectangle around both cells, with right and bottom exclusive. Cells (4,
    // 9) and (7, 2) give left 4 and top 2, then right 7 + 1 = 8 and bottom 9 + 1 = 10.
    EXPECT_EQ(recorder.notices, (std::vector<std::string>{"cells 4,2 to 8,10", "history"}));

    recorder.notices.clear();
    session.setSourcePath((dir / "missing.lvl").string());
    session.editMap();  // nothing to lose: the grid was already empty
    EXPECT_EQ(recorder.notices, (std::vector<std::string>{"reloaded"}));
    // The load above added no step and so left the redo of the stroke in place. Redoing it fills
    // two cells, which gives the next load something to lose and makes it a step.
    session.map().redo();
    session.editMap();
    recorder.notices.clear();
    EXPECT_EQ(session.map().undo().text, "Undid Edit Map");
    EXPECT_EQ(recorder.notices, (std::vector<std::string>{"replaced", "history"}));
    EXPECT_EQ(session.map().grid().at(7, 2), 1);
    session.removeObserver(&recorder);
}

TEST(UndoBound, AThousandStepsTheOldestDroppedFirst) {
    Session session;
    // Runs 1,001 times, outside a stroke, so it makes one step more than the history keeps. Every
    // cell lies in row 0, as i stays below 1,024.
    for (int i = 0; i <= 1000; ++i) session.map().paintCell(i % 1024, i / 1024, 1);
    EXPECT_EQ(session.map().history().undoSteps(), 1000u);
    while (session.map().history().canUndo()) session.map().undo();
    // The step that painted (0, 0) was the oldest and has been dropped, so undoing everything else
    // leaves that one cell painted.
    EXPECT_EQ(session.map().grid().at(0, 0), 1);
    EXPECT_EQ(session.map().grid().countNonEmpty(), 1u);
}

TEST(UndoBound, TheBytesTheOldestDroppedFirst) {
    // Strokes of 1,000 cells, about 8 KB each: three fit under 30,000 bytes.
    Session session(MapHistory::Limits{30000, 1000});
    // Five strokes fill rows 0 to 4. The step limit of 1,000 is far away, so only the byte limit
    // can drop any of them.
    for (int stroke = 0; stroke < 5; ++stroke) {
        session.map().beginStroke();
        for (int x = 0; x < 1000; ++x) session.map().paintCell(x, stroke, 9);
        session.map().endStroke();
        EXPECT_LE(session.map().history().bytes(), 30000u);
    }
    EXPECT_EQ(session.map().history().undoSteps(), 3u);
    while (session.map().history().canUndo()) session.map().undo();
    // Strokes 0 and 1 were dropped and can no longer be undone, which leaves their two rows of
    // 1,000 cells. The next two checks look at both sides of the border: the last cell of row 1
    // and the first of row 2.
    EXPECT_EQ(session.map().grid().countNonEmpty(), 2000u);
    EXPECT_EQ(session.map().grid().at(999, 1), 9);
    EXPECT_EQ(session.map().grid().at(0, 2), 0);
}

TEST(UndoBound, AReloadOfAFullMapIsStoredPackedOnce) {
    test::TempDir dir;
    MapGrid full;
    for (int x = 0; x < MapGrid::kMapSize; ++x)
        for (int y = 0; y < MapGrid::kMapSize; ++y)
            full.set(x, y, static_cast<std::uint8_t>(1 + (x * 31 + y) % 255));
    saveMap(full, SwapTable(), Image(), (dir / "full.lvl").string());
    Session session;
    session.setSourcePath((dir / "full.lvl").string());
    session.editMap();
    // The grid before was empty: the step weighs about one grid, not two or a cell list.
    EXPECT_LT(session.map().history().bytes(), MapGrid::kBytes * 11 / 10);
    // The lower bound shows that the pattern really does not compress. Its codes run from 1 to
    // 255, so no cell is empty, and neighbours along y always differ.
    EXPECT_GT(session.map().history().bytes(), MapGrid::kBytes * 9 / 10);
    session.map().undo();
    EXPECT_EQ(session.map().grid().countNonEmpty(), 0u);
    session.map().redo();
    EXPECT_TRUE(session.map().grid() == full);
}

struct PackRow {
    const char* name;
    void (*fill)(MapGrid&);
    // Upper bound on the packed size, so a row fails when a grid stops compressing even if it
    // still unpacks correctly.
    std::size_t maxBytes;
};

void PrintTo(const PackRow& row, std::ostream* out) { *out << row.name; }

class PackedGridRoundTrip : public ::testing::TestWithParam<PackRow> {};

TEST_P(PackedGridRoundTrip, UnpacksToTheSameGrid) {
    MapGrid grid;
    GetParam().fill(grid);
    const PackedGrid packed = PackedGrid::pack(grid);
    EXPECT_LE(packed.bytes(), GetParam().maxBytes);
    MapGrid back;
    // This matters most for the empty row: an unpacker that skipped empty cells would leave the 77
    // standing and fail the comparison.
    back.set(5, 5, 77);  // unpacking overwrites every cell
    packed.unpackInto(back);
    EXPECT_TRUE(back == grid);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, PackedGridRoundTrip,
    ::testing::Values(
        PackRow{"empty", [](MapGrid&) {}, 16},
        PackRow{"firstAndLastCells",
                [](MapGrid& g) {
                    // The two opposite corners catch a first or last cell that gets lost, and the
                    // small limit requires the long empty stretch between them to cost next to
                    // nothing.
                    g.set(0, 0, 1);
                    g.set(1023, 1023, 2);
                },
                64},
        // No two neighbours alike: all literals.
        PackRow{"everyCellDifferentFromTheNext",
                [](MapGrid& g) {
                    // The code rises by one along y and wraps from 255 to 1: in column 0, y = 254
                    // gives 255 and y = 255 gives 1. The limit lies above the raw size because
                    // literals need some bookkeeping of their own.
                    for (int x = 0; x < 1024; ++x)
                        for (int y = 0; y < 1024; ++y)
                            g.set(x, y, static_cast<std::uint8_t>(1 + (x * 31 + y) % 255));
                },
                MapGrid::kBytes + 4096},
        // Runs just below, at and above the shortest packed run, between literals.
        PackRow{"runsOfEveryShortLength",
                [](MapGrid& g) {
                    int y = 0;
                    // Lays runs end to end down column 3: one cell of code 1, two of code 2, three
                    // of code 3, starting at y = 0, 1 and 3. Neighbouring runs have different
                    // codes and cannot merge. The last has length 44 and ends at y = 989, as 45
                    // more would pass the edge.
                    for (int length = 1; y + length < 1024; ++length) {
                        for (int i = 0; i < length; ++i) g.set(3, y + i, static_cast<std::uint8_t>(length));
                        y += length;
                    }
                },
                MapGrid::kBytes / 50},
        PackRow{"wholeColumnsOfOneCode",
                [](MapGrid& g) {
                    // Full and empty columns alternate, so equal codes form runs of 1,024 along y
                    // but only single cells along x.
                    for (int x = 0; x < 1024; x += 2)
                        for (int y = 0; y < 1024; ++y) g.set(x, y, 255);
                },
                MapGrid::kBytes / 100},
        // Painted and loaded cells of the same code: the marks come back too.
        PackRow{"paintedAmongLoadedCells",
                [](MapGrid& g) {
                    for (int y = 0; y < 1024; ++y) {
                        g.set(7, y, 9);
                        // Same code as the loaded column beside it, so only the painted mark tells
                        // them apart. Every third cell is painted, with two empty ones between,
                        // which breaks the column into short pieces.
                        if (y % 3 == 0) g.paint(8, y, 9);
                    }
                },
                4096}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace karvell
