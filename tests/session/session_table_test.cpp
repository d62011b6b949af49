/*
 * Tests the translation side of a Session against real files: loading and saving the swap table,
 * matching tiles by picture, and counting the codes the source level uses. The tests act through
 * session_.translation() and the path setters, then check the Report, the table left behind and
 * the notices collected by a TableRecorder. Where set-up edits come first, the recorder is created
 * after them, so it hears only the step under test. Files go to a temporary directory that belongs
 * to the test; the levels in test::levelsDir() are read but not written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "level/table_file.h"
#include "session/session.h"
#include "test_support.h"
#include "tileset/bmp.h"

namespace karvell {
namespace {

namespace fs = std::filesystem;

// Writes down the table and usage notices, in order.
class TableRecorder : public SessionObserver {
public:
    // Registers its own address, so the recorder must not outlive the session. The tests keep it
    // as a local, which is destroyed before the fixture's session_.
    explicit TableRecorder(Session& session) : session_(session) { session_.addObserver(this); }
    ~TableRecorder() { session_.removeObserver(this); }

    std::vector<std::string> notices;

    // Reset, load and match pass kWholeTable in place of a code. A single edit of code 171 is
    // noted as "entry 171".
    void tableChanged(int source) override {
        notices.push_back(source == kWholeTable ? "table" : "entry " + std::to_string(source));
    }
    void usageChanged() override { notices.push_back("usage"); }

private:
    Session& session_;
};

using Notices = std::vector<std::string>;

class SessionTableFiles : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void write(const std::string& name, const std::string& text) {
        test::writeBytes(dir_ / name, {text.begin(), text.end()});
    }
    // Declared before session_, so the session is destroyed while the directory still exists.
    test::TempDir dir_;
    Session session_;
};

TEST_F(SessionTableFiles, LoadingReplacesTheWholeTableInOneNotice) {
    // Code 3 is edited here but not named in the file, so the load must put it back to itself.
    // Merging the file into the old table would leave 3 -> 4.
    session_.translation().setTableEntry(3, 4, true);
    session_.translation().setTableEntry(7, 8, true);
    write("t.txt", "# kept by hand\n7 70\n9 0\n");
    TableRecorder recorder(session_);
    const Report report = session_.translation().loadTable(path("t.txt"));
    EXPECT_TRUE(report.ok);
    // The count compares the new table with the identity, not with the old table: 7 and 9 make
    // two. Against the old table it would be three, since code 3 changes as well.
    EXPECT_EQ(report.text,
              "Loaded the translation table from " + path("t.txt") + " (2 changed codes)");
    SwapTable expected;
    expected.set(7, 70);
    expected.set(9, 0);
    EXPECT_EQ(session_.translation().table(), expected);
    EXPECT_EQ(recorder.notices, Notices{"table"});
}

TEST_F(SessionTableFiles, AFailedLoadChangesNothing) {
    session_.translation().setTableEntry(3, 4, true);
    const SwapTable before = session_.translation().table();
    write("bad.txt", "1 2\n\n5 300\n");
    TableRecorder recorder(session_);
    struct Row {
        std::string path, text;
    };
    for (const Row& row :
         {Row{path("bad.txt"), "The table stays as it was: " + path("bad.txt") +
                                   ", line 3: 300 is not a tile code (0-255)"},
          Row{path("missing.txt"), "The table stays as it was: cannot open translation table \"" +
                                       path("missing.txt") + "\": No such file or directory"},
          Row{"", "The table stays as it was: cannot open translation table \"\": the path is "
                  "empty"}}) {
        const Report report = session_.translation().loadTable(row.path);
        EXPECT_FALSE(report.ok);
        EXPECT_EQ(report.text, row.text);
    }
    EXPECT_EQ(session_.translation().table(), before);
    EXPECT_TRUE(recorder.notices.empty());
}

TEST_F(SessionTableFiles, SavingWritesTheTableAndSaysHowManyCodesChanged) {
    session_.translation().setTableEntry(5, 9, true);
    const Report report = session_.translation().saveTable(path("t.txt"));
    EXPECT_TRUE(report.ok);
    EXPECT_EQ(report.text, "Saved the translation table to " + path("t.txt") + " (1 changed code)");
    EXPECT_EQ(loadTable(dir_ / "t.txt"), session_.translation().table());

    // The directory "no" does not exist. The save must not create it or leave a partial file, as
    // the listing below shows.
    const Report failed = session_.translation().saveTable(path("no/t.txt"));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.text, "Cannot write translation table \"" + path("no/t.txt") +
                               "\": No such file or directory");
    EXPECT_EQ(dir_.listing(), std::vector<std::string>{"t.txt"});
}

// A table path is read as the level paths are: white space around it dropped.
TEST_F(SessionTableFiles, TablePathsAreTrimmedAsLevelPathsAre) {
    session_.translation().setTableEntry(5, 9, true);
    EXPECT_TRUE(session_.translation().saveTable("  " + path("t.txt") + " ").ok);
    EXPECT_EQ(dir_.listing(), std::vector<std::string>{"t.txt"});
    // Back to the identity, so the 9 checked below can come only from the file.
    session_.translation().resetTable();
    EXPECT_TRUE(session_.translation().loadTable(" " + path("t.txt")).ok);
    EXPECT_EQ(session_.translation().table()[5], 9);
}

TEST_F(SessionTableFiles, MatchingIsOneChangeOfTheWholeTableAndSaysWhatWasLeft) {
    const fs::path pandora = test::levelsDir() / "pandora.lvl";
    session_.acceptSourceLevel(pandora.string());
    // Must follow acceptSourceLevel, which fills both tilesets. In the other order Pandora would
    // be matched with itself.
    session_.translation().loadTargetTileset((test::levelsDir() / "bugbat.lvl").string());
    // Code 200 lies above 190, the last code with a picture, so it is stored with the check off.
    // Matching counts codes 1-190 only (9 + 70 + 96 + 15 = 190) and must leave this entry at 0.
    session_.translation().setTableEntry(200, 0, false);
    TableRecorder recorder(session_);
    const Report report = session_.translation().matchTiles();
    EXPECT_TRUE(report.ok);
    // Of the 96 codes left, Pandora's records use 53, 127, 128, 140, 145, 147,
    // 152, 170, 171 and 180-183 (counted apart from this code, once). 15 doors
    // and fly-under tiles look like Bugbat's walls only, and stay.
    EXPECT_EQ(report.text,
              "Matched 9 tiles exactly and 70 nearly; 96 left as they were, 13 of them used by "
              "the source level; 15 kept: their picture matches only tiles of another kind");
    EXPECT_EQ(recorder.notices, Notices{"table"});
    EXPECT_EQ(session_.translation().table()[11], 1);
    EXPECT_EQ(session_.translation().table()[200], 0);

    // Matching again changes nothing, so nobody is told.
    recorder.notices.clear();
    session_.translation().matchTiles();
    EXPECT_TRUE(recorder.notices.empty());
    // Reset undoes the whole match at once.
    session_.translation().resetTable();
    EXPECT_EQ(session_.translation().table(), SwapTable{});
}

TEST_F(SessionTableFiles, MatchingWithoutTilePicturesChangesNothing) {
    session_.translation().setTableEntry(3, 4, true);
    const SwapTable before = session_.translation().table();
    TableRecorder recorder(session_);
    // Both tilesets are still empty here; the source is the one reported first.
    EXPECT_EQ(session_.translation().matchTiles().text,
              "The source tileset has no tile pictures to match; the table stays as it was");
    session_.translation().setSourceTileset(loadBmp(test::levelsDir() / "bugbat.lvl"));
    // Not an empty image, but with a side of 15 pixels it cannot hold one whole 16-pixel tile.
    session_.translation().setTargetTileset(Image(15, 160, 24));
    const Report report = session_.translation().matchTiles();
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.text,
              "The target tileset has no tile pictures to match against; the table stays as it "
              "was");
    EXPECT_EQ(session_.translation().table(), before);
    EXPECT_TRUE(recorder.notices.empty());
}

TEST_F(SessionTableFiles, UsageFollowsTheFileAtTheSourcePath) {
    TableRecorder recorder(session_);
    EXPECT_FALSE(session_.translation().sourceUsage());
    const fs::path level = dir_ / "duelpub.lvl";
    // A byte copy: copy_file would keep the shared file's read-only mode, and
    // the swap below replaces it.
    test::writeBytes(level, test::readBytes(test::levelsDir() / "duelpub.lvl"));
    session_.acceptSourceLevel(level.string());
    // Reading an empty optional is undefined, so the test stops here if there are no counts.
    ASSERT_TRUE(session_.translation().sourceUsage());
    EXPECT_EQ(*session_.translation().sourceUsage(), countCodes(level));
    const std::uint64_t code171 = (*session_.translation().sourceUsage())[171];
    EXPECT_EQ(code171, 676u);

    // A swap that replaces the source changes what it holds.
    session_.setTargetPath(level.string());
    session_.translation().setTableEntry(171, 5, true);
    ASSERT_TRUE(session_.swap().ok);
    EXPECT_EQ((*session_.translation().sourceUsage())[171], 0u);
    // Counted in the shared original, because the copy has already been rewritten. Its own 5s stay
    // and the 676 former 171s join them.
    const std::uint64_t code5 = countCodes(test::levelsDir() / "duelpub.lvl")[5];
    EXPECT_EQ((*session_.translation().sourceUsage())[5], code5 + code171);

    // Typed paths that hold no level, and a cleared path, have no counts.
    for (const std::string& text : {path("missing.lvl"), dir_.path().string(), std::string()}) {
        // Starts again from a level with counts, so their absence below is due to the new path and
        // not to the round before.
        session_.setSourcePath(level.string());
        ASSERT_TRUE(session_.translation().sourceUsage());
        session_.setSourcePath(text);
        EXPECT_FALSE(session_.translation().sourceUsage()) << text;
    }
    // One "usage" comes from accepting the level and one from the swap. The loop adds five, not
    // six: its first round sets the path the session already has, which announces nothing.
    EXPECT_EQ(recorder.notices,
              (Notices{"usage", "entry 171", "usage", "usage", "usage", "usage", "usage", "usage"}));
}

}  // namespace
}  // namespace karvell
