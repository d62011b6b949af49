/*
 * Checks the undo history of a session's translation, which is its code table and its source and
 * target tilesets. A fixture writes two tilesets and a table into a temporary folder and starts a
 * session on the first; snapshots taken before and after each step are then compared with what
 * undo and redo bring back. The steps run on one session in turn, so each begins from what the
 * last redo left. The rest covers calls that change nothing, redo steps dropped by a new step, and
 * the limit on the number of steps.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "session/session.h"
#include "test_support.h"
#include "tileset/bmp.h"
#include "tileset/tileset_test_util.h"

namespace karvell {
namespace {

// The table and both tilesets, as undo and redo must bring them back.
struct Translation {
    SwapTable table;
    Image source, target;
    friend bool operator==(const Translation&, const Translation&) = default;
};

// The members are values, so the snapshot is a copy that stays as it was while the session goes on
// changing.
Translation stateOf(const Session& session) {
    return {session.table(), session.sourceTileset(), session.targetTileset()};
}

class TranslationSteps : public ::testing::Test {
protected:
    TranslationSteps() {
        saveBmp(tiles_, dir_ / "tiles.bmp");
        saveBmp(other_, dir_ / "other.bmp");
        test::writeBytes(dir_ / "table.txt", {'5', ' ', '9', '\n'});
        session_.start(dir_ / "tiles.bmp");
        session_.setTableEntry(3, 4, true);  // a table that is not the identity
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }

    Image tiles_ = test::patternedImage({"bpp8", 8, false, {}, BmpHeader::Windows, 256}, 304, 160);
    Image other_ = test::patternedImage({"bpp24", 24}, 304, 160);
    test::TempDir dir_;
    Session session_;
};

// Each kind of step: undo restores the table and both tilesets byte for byte,
// redo brings the step back, and the captions name it.
TEST_F(TranslationSteps, EachStepUndoesAndRedoesExactly) {
    struct Row {
        const char* caption;
        // Returns void because a fatal assertion inside a step leaves its function with a plain
        // return. That ends the step alone, and the loop goes on to the checks.
        std::function<void(Session&)> step;
    };
    const std::vector<Row> rows = {
        {"Code 1 \u2192 86", [](Session& s) { s.setTableEntry(1, 86, true); }},
        {"Reset", [](Session& s) { s.resetTable(); }},
        {"Load table", [this](Session& s) { ASSERT_TRUE(s.loadTable(path("table.txt")).ok); }},
        {"Match tiles by picture", [](Session& s) { ASSERT_TRUE(s.matchTiles().ok); }},
        {"Mirror tiles top to bottom", [](Session& s) { s.transformTargetTiles(TileTransform::MirrorTopBottom); }},
        {"Mirror tiles left to right", [](Session& s) { s.transformTargetTiles(TileTransform::MirrorLeftRight); }},
        {"Turn tiles left", [](Session& s) { s.transformTargetTiles(TileTransform::RotateLeft); }},
        {"Turn tiles right", [](Session& s) { s.transformTargetTiles(TileTransform::RotateRight); }},
        {"Copy tile 5 to 9", [](Session& s) { s.copyTile(5, 9); }},
        {"Load target tileset", [this](Session& s) { ASSERT_TRUE(s.loadTargetTileset(path("other.bmp")).ok); }},
        {"Load source tileset", [this](Session& s) { ASSERT_TRUE(s.loadSourceTileset(path("other.bmp")).ok); }},
        {"Load both tilesets", [this](Session& s) { ASSERT_TRUE(s.acceptSourceLevel(path("other.bmp")).ok); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.caption);
        // This turn is a step of its own, taken before the snapshot, so the undo below must stop
        // at the turned tiles and not go past them.
        session_.transformTargetTiles(TileTransform::RotateRight);  // tilesets that differ
        const Translation before = stateOf(session_);
        row.step(session_);
        const Translation after = stateOf(session_);
        ASSERT_FALSE(after == before);
        EXPECT_EQ(session_.translationUndoCaption(), std::string("Undo ") + row.caption);
        EXPECT_EQ(session_.undoTranslation().text, std::string("Undid ") + row.caption);
        EXPECT_TRUE(stateOf(session_) == before);
        EXPECT_EQ(session_.translationRedoCaption(), std::string("Redo ") + row.caption);
        session_.redoTranslation();
        EXPECT_TRUE(stateOf(session_) == after);
    }
}

TEST_F(TranslationSteps, WhatChangesNothingIsNoStepAndANewStepDropsTheRedos) {
    // The fixture's own table entry is already a step, so the count is compared with this one and
    // not with zero.
    const std::size_t steps = session_.translationHistory().undoSteps();
    session_.setTableEntry(3, 4, true);             // the entry it already holds
    session_.setTableEntry(200, 7, true);           // refused
    EXPECT_FALSE(session_.loadTable(path("missing.txt")).ok);
    session_.copyTile(5, 200);                      // no target cell
    EXPECT_EQ(session_.translationHistory().undoSteps(), steps);

    session_.setTableEntry(1, 2, true);
    session_.undoTranslation();
    ASSERT_TRUE(session_.translationHistory().canRedo());
    session_.setTableEntry(1, 3, true);
    EXPECT_FALSE(session_.translationHistory().canRedo());
    EXPECT_EQ(session_.undoTranslation().text, "Undid Code 1 \u2192 3");
    // Undo goes back to the identity, 1, and not to the 2 of the dropped step.
    EXPECT_EQ(session_.table()[1], 1);
}

TEST(TranslationHistoryBound, TheOldestStepsGoFirst) {
    Session session(MapHistory::Limits{}, TranslationHistory::Limits{std::size_t{64} << 20, 10});
    // Twelve steps set entry i to i + 1, and just the last ten, for i = 3 to 12, can be undone.
    // Entries 1 and 2 therefore keep 2 and 3, while entry 3 returns to itself.
    for (int i = 1; i <= 12; ++i) session.setTableEntry(i, i + 1, false);
    EXPECT_EQ(session.translationHistory().undoSteps(), 10u);
    while (session.translationHistory().canUndo()) session.undoTranslation();
    EXPECT_EQ(session.table()[1], 2);  // the first two steps were dropped
    EXPECT_EQ(session.table()[2], 3);
    EXPECT_EQ(session.table()[3], 3);
}

}  // namespace
}  // namespace karvell
