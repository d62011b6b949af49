/*
 * Tests loading a level into a MapGrid and saving the grid as a level again. A load clears the
 * grid, moves the records by the orientation flags and stores their codes untranslated; the swap
 * table acts at save time, when a cell whose code becomes zero is dropped. Results are checked as
 * whole grids or as raw file bytes. Metadata returned by a load reaches the new file only when the
 * caller passes it on to the save.
 */
#include "map/map_grid.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "common/error.h"
#include "common/file_io.h"
#include "level/level_file.h"
#include "level/level_test_util.h"
#include "level/swap.h"
#include "tileset/bmp.h"

namespace karvell {
namespace {

using test::Bytes;
using test::TempDir;

using namespace test::flags;

// Gives the four bytes a cell takes up in a level file: twelve bits of x, twelve of y, then the
// code. Coordinates up to 4095 therefore fit in a record although the map ends at 1023.
RecordBytes rec(std::int32_t x, std::int32_t y, std::uint8_t code) {
    return encodeRecord(x, y, code);
}

// A grid with something in it, to show that a load starts from a clear grid.
MapGrid paintedGrid() {
    // Three cells are set, two of them in opposite corners of the map, so a clear that misses
    // either end leaves something behind.
    MapGrid grid;
    grid.set(0, 0, 1);
    grid.set(512, 512, 2);
    grid.set(1023, 1023, 3);
    return grid;
}

struct LoadRow {
    std::string name;
    Bytes file;
    OrientationFlags flags;
    // List each cell once and with a code other than zero: the test compares the length of this
    // list with countNonEmpty().
    std::vector<RecordBytes> cells;  // code at x, y expected in the grid
    // Counts whole records found in the file, including those skipped or overwritten later.
    std::uint64_t read;
};

// With a "BM" head the records start at the offset in its size field, otherwise at byte 0. An
// offset of 5000 in a short file leaves no records, so read is 0. The two bytes {1, 2} after three
// records are too few for a fourth and are ignored. A right turn takes x, y to 1023 - y, x, so the
// 1 at 8, 1023 lands at 0, 8. In the last row code 10 replaces 9, and the closing 0 empties cell
// 6, 6 again.
std::vector<LoadRow> loadRows() {
    return {
        {"TilesetOnly", test::bmHead(50, 50), {}, {}, 0},
        {"SizeFieldPastTheEnd",
         test::concat({test::bmHead(5000, 10), test::recordBytes({rec(1, 1, 1)})}), {}, {}, 0},
        {"RecordsStoredUntranslated",
         test::concat({test::bmHead(10, 10),
                       test::recordBytes({rec(0, 0, 5), rec(1023, 1023, 255), rec(300, 517, 219)}),
                       {1, 2}}),
         {}, {rec(0, 0, 5), rec(1023, 1023, 255), rec(300, 517, 219)}, 3},
        {"OutsideTheMapSkipped",
         test::recordBytes({rec(1024, 5, 1), rec(5, 1024, 2), rec(4095, 4095, 3), rec(7, 7, 4)}),
         {}, {rec(7, 7, 4)}, 4},
        // Rotated right, a 219 at row 1023 lands at column -5; a 1 at column 0.
        {"RightTurnSkipsObjectsPastTheEdge", test::recordBytes({rec(7, 1023, 219), rec(8, 1023, 1)}),
         kRight, {rec(0, 8, 1)}, 2},
        {"LastRecordForACellWins",
         test::recordBytes({rec(4, 4, 9), rec(4, 4, 10), rec(6, 6, 11), rec(6, 6, 0)}), {},
         {rec(4, 4, 10)}, 4},
    };
}

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in place
// of a dump of its bytes.
void PrintTo(const LoadRow& row, std::ostream* os) { *os << row.name; }

// The plain TESTs below use the same suite name without this fixture. The instantiated tests run
// as Fixtures/MapLoad, so the two kinds do not clash.
class MapLoad : public testing::TestWithParam<LoadRow> {};

TEST_P(MapLoad, ClearsTheGridAndStoresRecordsInsideTheMap) {
    const LoadRow& row = GetParam();
    TempDir dir;
    const std::string path = (dir / "map.lvl").string();
    test::writeBytes(path, row.file);
    MapGrid grid = paintedGrid();
    const MapLoadResult result = loadMap(grid, path, row.flags);

    // The expected grid goes through decodeRecord, so rows can state cells in the same form as the
    // file's records.
    MapGrid want;
    for (const RecordBytes& cell : row.cells) {
        const TileRecord r = decodeRecord(cell);
        want.set(r.x, r.y, r.code);
    }
    EXPECT_TRUE(grid == want);
    EXPECT_EQ(grid.countNonEmpty(), row.cells.size());
    EXPECT_EQ(result.read, row.read);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MapLoad, testing::ValuesIn(loadRows()),
                         [](const testing::TestParamInfo<LoadRow>& info) { return info.param.name; });

TEST(MapLoad, AFailedLoadLeavesAnEmptyGrid) {
    TempDir dir;
    // Three bytes break off inside the size field, which takes up bytes 2 to 5.
    test::writeBytes(dir / "short.lvl", {'B', 'M', 1});
    struct Row {
        std::string path, message;
    };
    for (const Row& row :
         {Row{"", "Choose a source level first"},
          Row{(dir / "missing.lvl").string(),
              "cannot open source level \"" + (dir / "missing.lvl").string() +
                  "\": No such file or directory"},
          Row{(dir / "short.lvl").string(), "cannot read source level \"" +
                                                (dir / "short.lvl").string() +
                                                "\": the file ends inside its header"}}) {
        // Each row gets a fresh painted grid, because the failure before it has already emptied
        // the last one.
        MapGrid grid = paintedGrid();
        try {
            loadMap(grid, row.path, {});
            ADD_FAILURE() << "loaded " << row.path;
        } catch (const KarvellError& e) {
            EXPECT_EQ(std::string(e.what()), row.message);
        }
        // Checked after the catch: the three painted cells must be gone even though the load
        // threw.
        EXPECT_EQ(grid.countNonEmpty(), 0u) << row.path;
    }
}

TEST(MapLoad, LoadingTwiceGivesTheSameGrid) {
    const std::string path = (test::levelsDir() / "bbase.lvl").string();
    MapGrid first, second;
    loadMap(first, path, kRight);
    second.set(100, 100, 42);  // painting is discarded by the reload
    // The second of these two loads would show a turn applied on top of an earlier one, or records
    // added to old cells.
    loadMap(second, path, kRight);
    loadMap(second, path, kRight);
    EXPECT_TRUE(first == second);
    // Two empty grids would be equal as well, so the level has to yield some cells.
    EXPECT_GT(first.countNonEmpty(), 0u);
}

class MapSave : public testing::Test {
protected:
    std::string path(const char* name) const { return (dir / name).string(); }
    TempDir dir;
    // A default table leaves the codes as they are; tests that want a translation set entries
    // first.
    SwapTable table;
    MapGrid grid;
};

TEST_F(MapSave, AnEmptyGridWritesTheTilesetAlone) {
    const Image tileset = test::smallTileset();
    const MapSaveResult result = saveMap(grid, table, tileset, path("out.lvl"));
    // Equality of the whole file shows that nothing follows the bitmap when there are no cells.
    EXPECT_EQ(test::readBytes(path("out.lvl")), encodeBmp(tileset));
    EXPECT_EQ(result.written, 0u);
    EXPECT_EQ(result.writtenPath, path("out.lvl"));
}

TEST_F(MapSave, CellsInColumnOrderTranslatedAndThoseSentToZeroDropped) {
    // The cells are set out of order on purpose of the check below: the save must sort by x and
    // then y, whatever order they were painted in.
    grid.set(3, 2, 9);
    grid.set(0, 700, 5);
    grid.set(0, 5, 6);
    grid.set(300, 517, 7);
    grid.set(1023, 1023, 219);
    grid.set(1024, 3, 8);  // storage beyond the map is never saved
    grid.set(3, 1024, 8);
    table.set(5, 0);
    table.set(9, 200);
    // An empty Image puts no bitmap in front, so the file consists of records alone.
    const MapSaveResult result = saveMap(grid, table, Image{}, path("out.lvl"));
    // Column 0 comes first, where 5 at row 700 turns into 0 and is dropped; then 3, 2 with 9
    // turned into 200. The third record is spelled out by hand: x 300 is 0x12C and y 517 is 0x205,
    // giving 0x2C, then 0x51 with the low digit of y above the high digit of x, then 0x20 and code
    // 7. The two cells beyond the map count neither as written nor as dropped.
    EXPECT_EQ(test::readBytes(path("out.lvl")),
              test::recordBytes({rec(0, 5, 6), rec(3, 2, 200), {0x2C, 0x51, 0x20, 0x07}, rec(1023, 1023, 219)}));
    EXPECT_EQ(result.written, 4u);
    EXPECT_EQ(result.dropped, 1u);
}

TEST_F(MapSave, EqualPathsReplaceTheSourceAndLeaveNoTemporaryFile) {
    test::writeBytes(path("a.lvl"), test::readBytes(test::levelsDir() / "duelpub.lvl"));
    loadMap(grid, path("a.lvl"), {});
    grid.set(1, 1, 33);
    const MapSaveResult result = saveMap(grid, table, Image{}, path("a.lvl"));
    // The listing has to be exact, so a leftover file under any other name fails the test.
    EXPECT_EQ(dir.listing(), std::vector<std::string>{"a.lvl"});
    MapGrid back;
    loadMap(back, path("a.lvl"), {});
    EXPECT_TRUE(back == grid);
}

TEST_F(MapSave, SavingTwiceWritesIdenticalFiles) {
    loadMap(grid, (test::levelsDir() / "tactical2.lvl").string(), kRight);
    table.set(1, 2);
    saveMap(grid, table, test::smallTileset(), path("a.lvl"));
    saveMap(grid, table, test::smallTileset(), path("b.lvl"));
    EXPECT_EQ(test::readBytes(path("a.lvl")), test::readBytes(path("b.lvl")));
}

class RealMapRoundTrip : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(RealMapRoundTrip, LoadSaveLoadKeepsEveryCell) {
    TempDir dir;
    MapGrid grid, back;
    const MapLoadResult loaded = loadMap(grid, GetParam().string(), {});
    const std::string out = (dir / "out.lvl").string();
    const MapSaveResult saved = saveMap(grid, SwapTable{}, test::smallTileset(), out);
    // This holds because the default table sends no code to zero. Several records for one cell end
    // up as one, so fewer may be written than were stored.
    EXPECT_EQ(saved.written, grid.countNonEmpty());
    EXPECT_LE(saved.written, loaded.stored);
    loadMap(back, out, {});
    EXPECT_TRUE(back == grid);
}

INSTANTIATE_TEST_SUITE_P(Shared, RealMapRoundTrip, testing::ValuesIn(test::realLevels()),
                         [](const testing::TestParamInfo<std::filesystem::path>& info) {
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores, so the stems of the shared levels must keep to that.
                             return info.param.stem().string();
                         });

// The editor carries a map's metadata as the swap does: moved by the flags at
// load time, its codes translated at save time.
TEST(MapMetadata, LoadThenSaveWritesTheSectionTheSwapWrites) {
    TempDir dir;
    SwapTable translating;
    translating.set(0x3A, 0x90);
    translating.set(21, 40);
    for (const char* file : {"hockey.lvl", "bugbat.lvl", "balance.lvl", "smallmape.lvl", "pandora.lvl"}) {
        const auto level = test::levelsDir() / file;
        const Image tileset = loadBmp(level);
        // Two tables times two sets of flags give four runs per level, each comparing the two-step
        // path of load and save with the single swap.
        for (const SwapTable& table : {SwapTable{}, translating}) {
            for (const OrientationFlags flags : {OrientationFlags{}, kRight}) {
                MapGrid grid;
                const MapLoadResult loaded = loadMap(grid, level.string(), flags);
                const std::string saved = (dir / "saved.lvl").string();
                const std::string swapped = (dir / "swapped.lvl").string();
                // The flags were already applied by the load, so the save receives only the table,
                // while swapLevel below takes both.
                const MapSaveResult save = saveMap(grid, table, tileset, saved, loaded.metadata);
                const SwapResult swap = swapLevel({level.string(), swapped, tileset, table, flags});
                const Bytes section = test::sectionBytes(test::readBytes(saved));
                EXPECT_EQ(section, test::sectionBytes(test::readBytes(swapped))) << file;
                EXPECT_EQ(save.metadata, swap.metadata) << file;
                // Only with no turn and no translation must the section match the source level
                // byte for byte.
                if (!flags.any() && table == SwapTable{}) {
                    EXPECT_EQ(section, test::sectionBytes(test::readBytes(level))) << file;
                    // The records still start where bytes 2-5 say.
                    MapGrid back;
                    loadMap(back, saved, {});
                    EXPECT_TRUE(back == grid) << file;
                }
            }
        }
    }
}

TEST(MapMetadata, WithoutMetadataTheSaveWritesTheTilesetAndTheRecords) {
    TempDir dir;
    MapGrid grid;
    const MapLoadResult loaded = loadMap(grid, (test::levelsDir() / "hockey.lvl").string(), kRight);
    EXPECT_EQ(describeMetadata(loaded.metadata.outcome),
              "12 regions, 8 attributes, 1 other chunk kept; attributes carried unchanged");
    const std::string out = (dir / "out.lvl").string();
    // The metadata argument is left out here, although the load did return some, and the section
    // is then absent from the file.
    const MapSaveResult saved = saveMap(grid, SwapTable{}, test::smallTileset(), out);
    EXPECT_EQ(test::sectionBytes(test::readBytes(out)), Bytes{});
    // Four bytes per record directly after the bitmap leave no room for padding or a section.
    EXPECT_EQ(test::readBytes(out).size(), encodeBmp(test::smallTileset()).size() + 4 * saved.written);
    EXPECT_EQ(describeMetadata(saved.metadata), "");
}

TEST(MapSaveFailures, ChangeNoFileAndLeaveNoTemporaryFile) {
    TempDir dir;
    // Makes the folder current, so the rows can use relative targets and the messages quote them
    // unchanged.
    test::WorkingDir cwd(dir.path());
    const Bytes old = test::recordBytes({rec(1, 1, 1)});
    test::writeBytes("old.lvl", old);
    // Fills 40,000 cells with codes from 1 to 100, none of them zero, which makes 160,000 bytes of
    // records. The save has to need more than one write for the fault below to strike.
    MapGrid full;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 400; ++y) full.set(x, y, static_cast<std::uint8_t>(1 + y % 100));
    struct Row {
        std::string name, target, message;
        bool faultHalfway;
    };
    for (const Row& row :
         {Row{"empty target", "", "Choose a target level first", false},
          Row{"missing folder", "nowhere/out.lvl",
              "cannot write target level \"nowhere/out.lvl\": No such file or directory", false},
          Row{"write fails halfway", "old.lvl",
              "cannot write target level \"old.lvl\": the write stopped short", true}}) {
        const auto before = test::snapshot(dir);
        // Lets a write through while nothing has been written and refuses once some bytes are out,
        // so the failure comes after a partial write.
        const FileFaults fault{.write = [](std::uint64_t written) { return written == 0; }};
        try {
            saveMap(full, SwapTable{}, test::smallTileset(), row.target, {}, row.faultHalfway ? &fault : nullptr);
            ADD_FAILURE() << row.name << ": the save did not fail";
        } catch (const KarvellError& e) {
            EXPECT_EQ(std::string(e.what()), row.message) << row.name;
        }
        // The snapshot covers the whole folder: old.lvl must keep its contents and no half-written
        // file may remain.
        EXPECT_EQ(test::snapshot(dir), before) << row.name;
    }
}

}  // namespace
}  // namespace karvell
