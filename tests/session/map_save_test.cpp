#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/pointer_line.h"
#include "level/level_file.h"
#include "map/map_grid.h"
#include "session/session.h"
#include "test_support.h"

namespace karvell {
namespace {

namespace fs = std::filesystem;

class SessionMapSave : public ::testing::Test {
protected:
    // a.lvl holds (10, 10) = 7 and (11, 10) = 8, loaded into the editor.
    SessionMapSave() {
        MapGrid grid;
        grid.set(10, 10, 7);
        grid.set(11, 10, 8);
        saveMap(grid, SwapTable(), Image(), (dir_ / "a.lvl").string());
        session_.setSourcePath((dir_ / "a.lvl").string());
        session_.editMap();
        session_.setTargetPath((dir_ / "out.lvl").string());
    }
    std::vector<TileRecord> saved() const {
        std::vector<TileRecord> records;
        for (const RecordBytes& r : test::readLevelRecords(dir_ / "out.lvl")) records.push_back(decodeRecord(r));
        return records;
    }

    test::TempDir dir_;
    Session session_;
};

// A loaded cell is saved (and drawn) through the table; a painted one as painted.
TEST_F(SessionMapSave, LoadedCellsFollowTheTablePaintedCellsKeepTheirCode) {
    session_.paintCell(12, 10, 7);
    session_.paintCell(11, 10, 0);
    session_.setTableEntry(7, 20, true);
    EXPECT_EQ(session_.grid().savedCode(10, 10, session_.table()), 20);
    EXPECT_EQ(session_.grid().savedCode(12, 10, session_.table()), 7);
    EXPECT_EQ(pointerLine(session_, {10, 10}, 16), "x 10, y 10 \u00B7 code 7, saved as 20 \u00B7 wall tile \u00B7 1x");
    EXPECT_EQ(pointerLine(session_, {12, 10}, 16), "x 12, y 10 \u00B7 code 7 \u00B7 wall tile \u00B7 1x");

    EXPECT_EQ(session_.saveMap().text, "Saved 2 tiles to " + (dir_ / "out.lvl").string() + " (0 dropped)");
    EXPECT_EQ(saved(), (std::vector<TileRecord>{{10, 10, 20}, {12, 10, 7}}));

    // Undo brings back the loaded cell, which follows the table again.
    session_.undo();
    session_.undo();
    EXPECT_EQ(session_.grid().cell(11, 10), (MapGrid::Cell{8, false}));
    EXPECT_EQ(session_.grid().cell(12, 10), (MapGrid::Cell{0, false}));
    session_.setTableEntry(8, 0, true);
    EXPECT_EQ(session_.saveMap().text,
              "Saved 1 tile to " + (dir_ / "out.lvl").string() + " (1 dropped). 1 wall tile is dropped");
    // The cell the table empties is dropped, as the swap drops it: no code-0 record.
    EXPECT_EQ(saved(), (std::vector<TileRecord>{{10, 10, 20}}));
}

TEST_F(SessionMapSave, AnEmptyMapOverALevelWithTilesIsAskedAbout) {
    struct Row {
        const char* name;
        const char* level;  // copied to the target, or nothing
        bool emptyMap;
        std::string question;
    };
    const std::vector<Row> rows = {
        {"hockey", "hockey.lvl", true,
         "The map is empty. Saving replaces out.lvl (13,054 tiles, 12 regions) with a level without tiles."},
        {"noRegions", "smallmap.lvl", true,
         "The map is empty. Saving replaces out.lvl (1,236 tiles) with a level without tiles."},
        {"aMapWithTiles", "hockey.lvl", false, ""},
        {"noTargetYet", nullptr, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(dir_ / "out.lvl");
        if (row.level) {
            fs::copy_file(test::levelsDir() / row.level, dir_ / "out.lvl");
            // The shared levels are read-only; a read-only copy cannot be removed on Windows.
            fs::permissions(dir_ / "out.lvl", fs::perms::owner_write, fs::perm_options::add);
        }
        if (row.emptyMap) {
            session_.setSourcePath((dir_ / "missing.lvl").string());
            session_.editMap();
        } else {
            session_.paintCell(1, 1, 1);
        }
        EXPECT_EQ(session_.emptyMapQuestion(), row.question);
    }
}

}  // namespace
}  // namespace karvell
