/*
 * Checks what a swap or a map save reports when the translation table turns tiles of one kind into
 * another, and how turned tiles are remapped to their twins. The fixture gives a session a source
 * level and an output path; tests change the table, call swap() or saveMap(), and compare the
 * report or the bytes written. For remapping, the expected file is produced by calling swapLevel()
 * directly with the same inputs as the session. The last test needs no session and feeds
 * hand-filled results to the functions that word the reports.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "level/code_usage.h"
#include "level/swap.h"
#include "level/tile_kind.h"
#include "level/tile_match.h"
#include "session/report.h"
#include "session/session.h"
#include "test_support.h"
#include "tileset/bmp.h"

namespace karvell {
namespace {

namespace fs = std::filesystem;

// tactical2.lvl: 29 flags (170), 540 safe-zone tiles (171), many walls.
class SessionKinds : public ::testing::Test {
protected:
    SessionKinds() {
        fs::copy_file(test::levelsDir() / "tactical2.lvl", dir_ / "source.lvl");
        fs::permissions(dir_ / "source.lvl", fs::perms::owner_write, fs::perm_options::add);
        session_.acceptSourceLevel(source());
        // No map is opened here, so a test that saves one has to call editMap() itself.
        session_.setTargetPath(target());
    }
    std::string source() const { return (dir_ / "source.lvl").string(); }
    std::string target() const { return (dir_ / "out.lvl").string(); }

    test::TempDir dir_;
    Session session_;
};

TEST_F(SessionKinds, ASwapSaysWhatTheTableDoesToKindsInASecondSentence) {
    // Each row lists the table entries to set, the kind sentence they should lead to, and one
    // detail line for each entry that changes a kind. Going from 1 to 2 and from 4 to 161 stays
    // among walls, so that row expects neither a sentence nor details.
    struct Row {
        const char* name;
        std::vector<std::pair<int, int>> table;
        std::string sentence;  // after the swap's own; empty: none
        std::vector<std::string> details;
    };
    const std::vector<Row> rows = {
        {"flag to wall", {{170, 12}}, "29 flags become wall tiles", {"170 \u2192 12: 29 flags become wall tiles"}},
        {"safe to 0", {{171, 0}}, "540 safe-zone tiles are dropped", {"171 \u2192 0: 540 safe-zone tiles are dropped"}},
        {"both",
         {{170, 12}, {171, 0}},
         "29 flags become wall tiles; 540 safe-zone tiles are dropped",
         {"170 \u2192 12: 29 flags become wall tiles", "171 \u2192 0: 540 safe-zone tiles are dropped"}},
        {"wall to wall", {{1, 2}, {4, 161}}, "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Entries would otherwise pile up from row to row, and the flag change of the first row
        // would still show in the second.
        session_.translation().resetTable();
        for (const auto& [source, target] : row.table) session_.translation().setTableEntry(source, target, false);
        // Told before the swap too, from the source level's counts.
        EXPECT_EQ(kindChangeSentence(session_.translation().tableKindChanges()), row.sentence);

        const Report report = session_.swap();
        ASSERT_TRUE(report.ok) << report.text;
        // The swap's own sentence ends at the first closing bracket, so the text is cut just after
        // it. What follows must be ". " and the kind sentence, or nothing at all when the row has
        // none.
        const std::string own = report.text.substr(0, report.text.find(')') + 1);
        EXPECT_EQ(report.text, row.sentence.empty() ? own : own + ". " + row.sentence);
        EXPECT_EQ(report.details, row.details);
        // Nothing is refused: the level is written as the table says.
        EXPECT_TRUE(fs::exists(target()));
    }
}

TEST_F(SessionKinds, SaveTellsLoadedCellsNotPaintedOnes) {
    session_.editMap();
    // Painted flags are saved as they are, whatever the table does with loaded ones.
    session_.map().paintCell(1000, 1000, 170);
    session_.translation().setTableEntry(170, 12, false);
    // Counts the flags that came from the level. The one painted at 1000, 1000 is left out by
    // painted(), since the table does not apply to it and the report must not include it.
    std::uint64_t flags = 0;
    for (int x = 0; x < MapGrid::kMapSize; ++x)
        for (int y = 0; y < MapGrid::kMapSize; ++y)
            flags += session_.map().grid().at(x, y) == 170 && !session_.map().grid().painted(x, y);
    // More than one is needed because the expected text below uses the plural.
    ASSERT_GT(flags, 1u);
    const Report report = session_.saveMap();
    ASSERT_TRUE(report.ok) << report.text;
    EXPECT_EQ(report.text.substr(report.text.find(')') + 1), ". " + std::to_string(flags) + " flags become wall tiles");
    EXPECT_EQ(report.details.size(), 1u);

    // With the table reset, loaded flags stay flags, so there is no change of kind left to list.
    session_.translation().resetTable();
    EXPECT_TRUE(session_.saveMap().details.empty());
}

TEST_F(SessionKinds, RemapTurnedTilesIsOffUntilChosenAndAppliesAfterTheTable) {
    EXPECT_FALSE(session_.translation().remapTurnedTiles());
    // Miniduel's tileset holds a turned twin of every code it uses.
    session_.acceptSourceLevel((test::levelsDir() / "miniduel.lvl").string());
    session_.translation().toggleRotateRight();
    // A real table change is set along with the turn, so that the result depends on the table and
    // the twins being applied in the right order.
    session_.translation().setTableEntry(1, 2, false);

    // Off: the turned map keeps every code, as without this setting.
    ASSERT_TRUE(session_.swap().ok);
    const OrientationFlags right{true, false, false, false};
    const Image& tileset = session_.translation().targetTileset();
    // The expected file comes from the plain table and the turn alone; equal bytes show that the
    // session added no remapping of its own.
    swapLevel({session_.sourcePath(), (dir_ / "plain.lvl").string(), tileset, session_.translation().table(), right});
    EXPECT_EQ(test::readBytes(target()), test::readBytes(dir_ / "plain.lvl"));

    session_.translation().toggleRemapTurnedTiles();
    EXPECT_TRUE(session_.translation().remapTurnedTiles());
    const Report report = session_.swap();
    ASSERT_TRUE(report.ok) << report.text;
    const TurnedTwins twins = turnedTwins(tileset, right);
    // thenTurnedTwins() looks up the twin of the table's result, not of the source code: a cell
    // with code 1 first becomes 2 and then the twin of 2.
    swapLevel({session_.sourcePath(), (dir_ / "remapped.lvl").string(), tileset,
               thenTurnedTwins(session_.translation().table(), twins), right});
    EXPECT_EQ(test::readBytes(target()), test::readBytes(dir_ / "remapped.lvl"));
    const TwinRemap remap = twinRemapOf(countCodes(session_.sourcePath()), session_.translation().table(), twins);
    // Guards the text check below: with nothing remapped the report would carry a different
    // phrase, and the test would say little about remapping.
    ASSERT_GT(remap.remapped, 0);
    EXPECT_NE(report.text.find("(turned right, " + twinRemapDone(remap) + "; "), std::string::npos) << report.text;

    // Without a turn there is nothing to remap and the sentence says nothing of it.
    session_.translation().toggleRotateRight();
    EXPECT_EQ(session_.swap().text.find("remapped"), std::string::npos);
}

TEST(Reports, RemapAndOtherKindParts) {
    // A fresh result has nothing remapped and no code without a twin, which gives the shortest
    // phrase.
    TwinRemap remap;
    EXPECT_EQ(twinRemapDone(remap), "no code remapped to a turned picture");
    remap.remapped = 1;
    EXPECT_EQ(twinRemapDone(remap), "remapped 1 code to its turned picture");
    remap.remapped = 23;
    // The number before "without a turned twin" is the length of this list, and the codes follow
    // it: {12} gives 1 and {12, 45} gives 2.
    remap.withoutTwin = {12};
    EXPECT_EQ(twinRemapDone(remap), "remapped 23 codes to their turned pictures; 1 without a turned twin kept: 12");
    remap.withoutTwin = {12, 45};
    EXPECT_EQ(twinRemapDone(remap), "remapped 23 codes to their turned pictures; 2 without a turned twin kept: 12, 45");

    // What the window's status bar and the page say before a swap; no turn, nothing to remap.
    OrientationFlags flags;
    // The second argument says whether remapping is on. It is left out of the label here because
    // no turn or mirror is set.
    EXPECT_EQ(orientationLabel(flags, true), "No turn or mirror");
    flags.rotateRight = true;
    EXPECT_EQ(orientationLabel(flags, false), "Turn right");
    flags.mirrorLeftRight = true;
    EXPECT_EQ(orientationLabel(flags, true), "Turn right \u00B7 Mirror left to right \u00B7 Remap turned tiles");

    // left is not set, so it reads as "none left as they were" in the first sentence and as "2
    // left" once it is set below.
    TileMatchResult result;
    result.exact = 180;
    result.near = 7;
    result.otherKind = 3;
    EXPECT_EQ(matchSentence(result, nullptr),
              "Matched 180 tiles exactly and 7 nearly; none left as they were; 3 kept: their picture matches "
              "only tiles of another kind");
    // One tile of another kind switches the wording from "their picture matches" to "its picture
    // matches".
    result.otherKind = 1;
    result.left = 2;
    EXPECT_EQ(matchSentence(result, nullptr),
              "Matched 180 tiles exactly and 7 nearly; 2 left as they were; 1 kept: its picture matches only "
              "tiles of another kind");
}

}  // namespace
}  // namespace karvell
