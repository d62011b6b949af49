// What the editor's Save writes and where, and when the map counts as
// modified: the level named at Edit Map, whatever the target box says later;
// Save As into another level; a table or tileset that changes what Save
// would write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "level/level_file.h"
#include "level/tile_kind.h"
#include "map/map_grid.h"
#include "session/session.h"
#include "test_support.h"
#include "tileset/bmp.h"

namespace karvell {
namespace {

namespace fs = std::filesystem;

// Every test starts with duelpub.lvl accepted as source and open as the map, and with edit.lvl as
// the level Edit Map named. edit.lvl does not exist until a test saves, while other.lvl stands for
// a level already on disk.
class SaveTarget : public ::testing::Test {
protected:
    // The target path has to be set before editMap(), because Save keeps to the path that was
    // named when the map was opened.
    SaveTarget() {
        fs::copy_file(test::levelsDir() / "duelpub.lvl", dir_ / "duelpub.lvl");
        fs::copy_file(test::levelsDir() / "smallmap.lvl", dir_ / "other.lvl");
        // copy_file can carry a read-only permission over from the level it copies. Tests save
        // onto other.lvl, so it is made writable; duelpub.lvl is only read and needs no such step.
        fs::permissions(dir_ / "other.lvl", fs::perms::owner_write, fs::perm_options::add);
        session_.acceptSourceLevel(path("duelpub.lvl"));
        session_.setTargetPath(path("edit.lvl"));
        session_.editMap();
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Declared before the session, so it is destroyed after it: the session is gone by the time
    // the folder's owner is.
    test::TempDir dir_;
    Session session_;
};

TEST_F(SaveTarget, SaveKeepsToTheLevelNamedAtEditMap) {
    const auto other = test::readBytes(dir_ / "other.lvl");
    // Only the target box changes here, with no new editMap(), so the save below must still go to
    // edit.lvl and leave the bytes of other.lvl as they were read above.
    session_.setTargetPath(path("other.lvl"));
    session_.map().paintCell(1, 1, 5);
    EXPECT_EQ(session_.mapSavePath(), path("edit.lvl"));
    const Report saved = session_.saveMap();
    ASSERT_TRUE(saved.ok) << saved.text;
    EXPECT_TRUE(saved.text.find(path("edit.lvl")) != std::string::npos) << saved.text;
    EXPECT_EQ(test::readBytes(dir_ / "other.lvl"), other);
    // The next Edit Map takes the new target.
    session_.editMap();
    EXPECT_EQ(session_.mapSavePath(), path("other.lvl"));
}

TEST_F(SaveTarget, WithoutANamedTargetSaveTakesTheBoxAndKeepsToIt) {
    // The fixture's session already has edit.lvl named, so this case needs a fresh one. The order
    // is the reverse of the fixture's: editMap() comes first, the target path after it.
    Session session;
    session.setSourcePath(path("duelpub.lvl"));
    session.editMap();
    session.setTargetPath(path("first.lvl"));
    EXPECT_EQ(session.mapSavePath(), path("first.lvl"));
    ASSERT_TRUE(session.saveMap().ok);
    // After the save, first.lvl is the map's level, and a later change of the box no longer moves
    // it.
    session.setTargetPath(path("other.lvl"));
    EXPECT_EQ(session.mapSavePath(), path("first.lvl"));
}

TEST_F(SaveTarget, SaveAsAsksBeforeReplacingAndThenSaveWritesThere) {
    // An empty question means there is nothing to ask, as no new.lvl exists yet.
    EXPECT_EQ(session_.map().replaceQuestion(path("new.lvl")), "");
    EXPECT_EQ(session_.map().replaceQuestion(path("other.lvl")), "Replace other.lvl (1,236 tiles) with this map?");
    // These two bytes are no level, so the question can still name the file but has no tile count
    // to give.
    test::writeBytes(dir_ / "text.lvl", std::vector<std::uint8_t>{'h', 'i'});
    EXPECT_EQ(session_.map().replaceQuestion(path("text.lvl")), "Replace text.lvl with this map?");

    ASSERT_TRUE(session_.saveMapAs(path("other.lvl")).ok);
    EXPECT_EQ(session_.mapSavePath(), path("other.lvl"));
    // The same path now reports 8,876 tiles and 4 regions in place of 1,236 tiles, so the question
    // counts what the file holds now, which is the map just saved over it.
    EXPECT_EQ(session_.map().replaceQuestion(path("other.lvl")),
              "Replace other.lvl (8,876 tiles, 4 regions) with this map?");
    // A failed Save As leaves Save where it was.
    EXPECT_FALSE(session_.saveMapAs(path("no such folder/x.lvl")).ok);
    EXPECT_EQ(session_.mapSavePath(), path("other.lvl"));
}

TEST_F(SaveTarget, ModifiedMeansSaveWouldWriteSomethingElse) {
    // Opening a map does not count as a modification, even though edit.lvl has not been written
    // yet.
    EXPECT_FALSE(session_.mapModified());
    // Code 171 (safe zone) is used by loaded cells: Save would write other codes.
    session_.translation().setTableEntry(171, 1, false);
    EXPECT_TRUE(session_.mapModified());
    session_.translation().undo();
    EXPECT_FALSE(session_.mapModified());
    // A code no loaded cell holds changes nothing Save writes.
    session_.translation().setTableEntry(250, 3, false);
    EXPECT_FALSE(session_.mapModified());
    // Another target tileset goes at the head of the saved level.
    session_.translation().transformTargetTiles(TileTransform::RotateRight);
    EXPECT_TRUE(session_.mapModified());
    session_.translation().undo();
    EXPECT_FALSE(session_.mapModified());
    // Saved with a changed table: unmodified until the table changes again.
    session_.translation().setTableEntry(171, 1, false);
    ASSERT_TRUE(session_.saveMap().ok);
    EXPECT_FALSE(session_.mapModified());
    // Undo brings the table back to its state at Edit Map, yet the map is modified: the saved file
    // was written with 171 turned into 1, and Save would now write 171 again. The comparison is
    // with the last save, not with the first state of the table.
    session_.translation().undo();
    EXPECT_TRUE(session_.mapModified());
}

TEST_F(SaveTarget, ANewSourceLevelSaysWhatAChangedTableDoesToIt) {
    session_.translation().setTableEntry(171, 1, false);
    session_.translation().setTableEntry(250, 3, false);
    // Accepting a level does not reset the table. Both entries count as changed, but only 171
    // shows up in the tile part: 676 cells of this level hold it and none hold 250.
    const Report report = session_.acceptSourceLevel(path("duelpub.lvl"));
    EXPECT_TRUE(report.text.ends_with(". The table keeps 2 changed entries; on duelpub.lvl 676 safe-zone tiles "
                                      "become wall tiles"))
        << report.text;
    // Mapping a code to itself makes its entry unchanged, so the count drops from 2 to 1. The one
    // left is 250 to 3, which touches no cell, hence the 0 tiles.
    session_.translation().setTableEntry(171, 171, false);
    EXPECT_TRUE(session_.acceptSourceLevel(path("duelpub.lvl"))
                    .text.ends_with(". The table keeps 1 changed entry; they change 0 tiles of duelpub.lvl"));
    session_.translation().resetTable();
    // With no changed entry left the sentence about the table goes away, so the whole text can be
    // compared and not just its end.
    EXPECT_EQ(session_.acceptSourceLevel(path("duelpub.lvl")).text,
              "Loaded the tileset of " + path("duelpub.lvl") + " into both tilesets");
}

TEST_F(SaveTarget, SourceLevelKeepsAChosenTargetTilesetWhenAskedTo) {
    // Mirroring makes the target tileset differ from the one in duelpub.lvl, which is what makes
    // it a chosen tileset that loading the level could lose.
    session_.translation().transformTargetTiles(TileTransform::MirrorLeftRight);
    // Held by value, so that it still shows the mirrored picture after the session loads levels
    // again.
    const Image chosen = session_.translation().targetTileset();
    ASSERT_TRUE(session_.translation().levelWouldReplaceChosenTileset(path("duelpub.lvl")));
    EXPECT_FALSE(session_.translation().levelWouldReplaceChosenTileset(path("other.lvl")));  // no tileset
    const Report kept = session_.acceptSourceLevel(path("duelpub.lvl"), Session::TilesetChoice::KeepCurrent);
    EXPECT_EQ(kept.text, "Loaded the tileset of " + path("duelpub.lvl") +
                             " into the source tileset; the target tileset is kept");
    EXPECT_EQ(session_.translation().targetTileset(), chosen);
    EXPECT_EQ(session_.translation().sourceTileset(), loadBmp(dir_ / "duelpub.lvl"));
    // Without the second argument the level's tileset goes into the target as well, and the
    // mirrored one is replaced.
    session_.acceptSourceLevel(path("duelpub.lvl"));
    EXPECT_EQ(session_.translation().targetTileset(), loadBmp(dir_ / "duelpub.lvl"));
}

TEST_F(SaveTarget, ALevelThatCannotBeReadIsNamedAsALevelAndThePathGoesBack) {
    // A folder with a level's name exists but cannot be opened as a level, so it gets its own
    // reason in the message, unlike a missing file.
    fs::create_directory(dir_ / "folder.lvl");
    struct Row {
        std::string typed, says;
    };
    const std::vector<Row> rows = {
        {path("missing.lvl"), "Cannot open source level \"" + path("missing.lvl") + "\""},
        {path("folder.lvl"), "Cannot open source level \"" + path("folder.lvl") + "\": it is a folder"},
    };
    // A good level has to be accepted first, so that there is a path for each failed attempt to go
    // back to.
    ASSERT_TRUE(session_.acceptSourceLevel(path("duelpub.lvl")).ok);
    for (const Row& row : rows) {
        const Report report = session_.acceptSourceLevel(row.typed);
        EXPECT_FALSE(report.ok);
        EXPECT_TRUE(report.text.starts_with(row.says)) << report.text;
        EXPECT_EQ(session_.sourcePath(), path("duelpub.lvl"));
    }
    // The target box follows the same rule: a failed level leaves the last accepted path in place.
    ASSERT_TRUE(session_.acceptTargetLevel(path("other.lvl")).ok);
    const Report target = session_.acceptTargetLevel(path("folder.lvl"));
    EXPECT_TRUE(target.text.starts_with("Cannot open target level")) << target.text;
    EXPECT_EQ(session_.targetPath(), path("other.lvl"));
}

}  // namespace
}  // namespace karvell
