/*
 * Tests undo and redo for the translation: table edits, tileset loads and changes to the target
 * tiles all go into one history. The tests run steps through a Session and compare snapshots from
 * stateOf taken before and after. They also check that a call which changes nothing adds no step,
 * that a new step discards the redos, and that a full history forgets its oldest steps.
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
    // Held by value, so a snapshot stays as it was while later steps change the session.
    SwapTable table;
    Image source, target;
    friend bool operator==(const Translation&, const Translation&) = default;
};

Translation stateOf(const Session& session) {
    return {session.translation().table(), session.translation().sourceTileset(), session.translation().targetTileset()};
}

class TranslationSteps : public ::testing::Test {
protected:
    // Both pictures and the table file must be written before start() and the steps read them.
    TranslationSteps() {
        saveBmp(tiles_, dir_ / "tiles.bmp");
        saveBmp(other_, dir_ / "other.bmp");
        test::writeBytes(dir_ / "table.txt", {'5', ' ', '9', '\n'});
        session_.translation().start(dir_ / "tiles.bmp");
        session_.translation().setTableEntry(3, 4, true);  // a table that is not the identity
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
        // Returns void because the ASSERT macros need that. A failed one leaves only the lambda,
        // not the test around it.
        std::function<void(Session&)> step;
    };
    const std::vector<Row> rows = {
        {"Code 1 \u2192 86", [](Session& s) { s.translation().setTableEntry(1, 86, true); }},
        {"Reset", [](Session& s) { s.translation().resetTable(); }},
        {"Load table", [this](Session& s) { ASSERT_TRUE(s.translation().loadTable(path("table.txt")).ok); }},
        {"Match tiles by picture", [](Session& s) { ASSERT_TRUE(s.translation().matchTiles().ok); }},
        {"Mirror tiles top to bottom", [](Session& s) { s.translation().transformTargetTiles(TileTransform::MirrorTopBottom); }},
        {"Mirror tiles left to right", [](Session& s) { s.translation().transformTargetTiles(TileTransform::MirrorLeftRight); }},
        {"Turn tiles left", [](Session& s) { s.translation().transformTargetTiles(TileTransform::RotateLeft); }},
        {"Turn tiles right", [](Session& s) { s.translation().transformTargetTiles(TileTransform::RotateRight); }},
        {"Copy tile 5 to 9", [](Session& s) { s.translation().copyTile(5, 9); }},
        {"Load target tileset", [this](Session& s) { ASSERT_TRUE(s.translation().loadTargetTileset(path("other.bmp")).ok); }},
        {"Load source tileset", [this](Session& s) { ASSERT_TRUE(s.translation().loadSourceTileset(path("other.bmp")).ok); }},
        {"Load both tilesets", [this](Session& s) { ASSERT_TRUE(s.acceptSourceLevel(path("other.bmp")).ok); }},
    };
    // The rows share one session and each ends with its redo, so their effects add up and their
    // order matters. Reset, for instance, clears both 3 -> 4 and the first row's 1 -> 86.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.caption);
        // Without this turn the last row would change nothing, since the two rows before it have
        // already loaded other.bmp into each tileset.
        session_.translation().transformTargetTiles(TileTransform::RotateRight);  // tilesets that differ
        const Translation before = stateOf(session_);
        row.step(session_);
        const Translation after = stateOf(session_);
        // A step that changed nothing would not be recorded, and the undo below would then take
        // back the turn above instead.
        ASSERT_FALSE(after == before);
        EXPECT_EQ(session_.translation().captions().undo, std::string("Undo ") + row.caption);
        EXPECT_EQ(session_.translation().undo().text, std::string("Undid ") + row.caption);
        EXPECT_TRUE(stateOf(session_) == before);
        EXPECT_EQ(session_.translation().captions().redo, std::string("Redo ") + row.caption);
        session_.translation().redo();
        EXPECT_TRUE(stateOf(session_) == after);
    }
}

TEST_F(TranslationSteps, WhatChangesNothingIsNoStepAndANewStepDropsTheRedos) {
    // Not zero: the fixture's own edit of code 3 is already in the history.
    const std::size_t steps = session_.translation().history().undoSteps();
    session_.translation().setTableEntry(3, 4, true);             // the entry it already holds
    session_.translation().setTableEntry(200, 7, true);           // refused
    EXPECT_FALSE(session_.translation().loadTable(path("missing.txt")).ok);
    session_.translation().copyTile(5, 200);                      // no target cell
    EXPECT_EQ(session_.translation().history().undoSteps(), steps);

    session_.translation().setTableEntry(1, 2, true);
    session_.translation().undo();
    ASSERT_TRUE(session_.translation().history().canRedo());
    // Made while 1 -> 2 waits to be redone. That redo must go, because it belongs to a state that
    // no longer follows.
    session_.translation().setTableEntry(1, 3, true);
    EXPECT_FALSE(session_.translation().history().canRedo());
    EXPECT_EQ(session_.translation().undo().text, "Undid Code 1 \u2192 3");
    // Back to the identity and not to 2, as 1 -> 2 was undone before 1 -> 3 was stored.
    EXPECT_EQ(session_.translation().table()[1], 1);
}

TEST(TranslationHistoryBound, TheOldestStepsGoFirst) {
    // The limit reached here is the 10 steps. Twelve edits are made, so those of codes 1 and 2
    // fall out.
    Session session(MapHistory::Limits{}, TranslationHistory::Limits{std::size_t{64} << 20, 10});
    for (int i = 1; i <= 12; ++i) session.translation().setTableEntry(i, i + 1, false);
    EXPECT_EQ(session.translation().history().undoSteps(), 10u);
    while (session.translation().history().canUndo()) session.translation().undo();
    // Dropping a step takes away only the means to undo it; its effect stays. Codes 1 and 2
    // therefore keep their edits, while code 3, the oldest step still held, returns to itself.
    EXPECT_EQ(session.translation().table()[1], 2);  // the first two steps were dropped
    EXPECT_EQ(session.translation().table()[2], 3);
    EXPECT_EQ(session.translation().table()[3], 3);
}

}  // namespace
}  // namespace karvell
