/*
 * Tests checkMap, first on small arenas built by hand and then on real level files. A row's
 * function changes a fresh Arena, Arena::check runs checkMap on the input that points into it, and
 * the kinds found are compared without regard to order. Further tests look at the names of the
 * kinds, the places that LVZ problems point at, and scanLevelRecords, which reads its facts from
 * the file. The real levels are loaded into a CheckInput in the test itself and their findings
 * counted by kind.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "check/map_check.h"
#include "flight/play_fixture.h"
#include "level/level_file.h"
#include "lvz/lvz_pictures.h"
#include "test_support.h"

namespace karvell {
namespace {

using test::kWall;
using test::named;
using test::TestMap;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;

// A walled arena around the map's centre, where the game places ships
// without spawn settings; outside it, the open space up to the map's edge.
struct Arena {
    // The input points into map and lvz, so both have to stay alive and in place while it is
    // checked.
    TestMap map;
    CheckInput input;
    // A deque, because emplace_back leaves its elements where they are: addLvz keeps a pointer to
    // each file, and a growing vector would move them.
    std::deque<LvzFile> lvz;
    Arena() {
        // The arguments of box give the open inside, and the wall lies one cell further out:
        // columns and rows 400 to 623 are open, with walls at 399 and 624. The space beyond raises
        // no problem while it is empty, as the Clean row shows, but a goal at (100, 100) makes it
        // an unreachable area.
        map.box(400, 400, 224, 224);
        input.grid = map.grid.get();
        input.regions = &map.regions;
    }
    // One of the arena's LVZ files: its pictures, then its object section.
    void addLvz(const std::string& name, std::vector<std::pair<std::string, std::vector<std::uint8_t>>> pictures,
                std::vector<LvzImage> images = {}, std::vector<LvzObject> objects = {}) {
        LvzFile& file = lvz.emplace_back();
        for (auto& [picture, bytes] : pictures) file.sections.push_back(LvzSection::file(picture, 1, std::move(bytes)));
        // A file with pictures alone gets no object section.
        if (!images.empty() || !objects.empty()) {
            LvzSection section;
            // LvzObjectList takes the objects before the images, the other way round from this
            // function's parameters.
            section.objects = LvzObjectList{{'C', 'L', 'V', '2'}, std::move(objects), std::move(images), {}};
            file.sections.push_back(std::move(section));
        }
        input.lvz.push_back({name, &file});
    }
    std::vector<Problem> check() { return checkMap(input); }
};

// Takes pixels, 16 to a cell, so the map is 1024 * 16 = 16384 pixels wide. A frame 32 pixels wide
// at x = 16352 ends exactly at 16384 and is still inside; at x = 16370 it would end at 16402 and
// is reported. The image is an index into the file's image list.
LvzObject mapObject(std::int16_t x, std::int16_t y, std::uint8_t image) {
    LvzObject object;
    object.x = x;
    object.y = y;
    object.image = image;
    return object;
}

// Only the cleared mapObject flag sets it apart, so map edges do not concern it.
LvzObject screenObject(std::uint8_t image) {
    LvzObject object = mapObject(0, 0, image);
    object.mapObject = false;
    return object;
}

// An x of -1 keeps the ship's own column. A region over columns 500 to 504 that warps to (-1, 399)
// is therefore tested column by column, and all 5 land in the arena's top wall.
RegionProperties warpingTo(const std::string& name, std::int16_t x, std::int16_t y) {
    RegionProperties properties = named(name);
    properties.autoWarp = AutoWarp{x, y, std::nullopt};
    return properties;
}

struct CheckRow {
    const char* name;
    std::function<void(Arena&)> make;
    // The order does not matter but repeats do: a kind expected twice is listed twice. Empty means
    // that the check must stay silent.
    std::vector<ProblemKind> kinds;
    const char* sentence = "";  // part of the first problem's sentence
};

class MapCheckRules : public ::testing::TestWithParam<CheckRow> {};

TEST_P(MapCheckRules, EachFaultIsFoundAndNothingElse) {
    const CheckRow& row = GetParam();
    Arena arena;
    row.make(arena);
    const std::vector<Problem> problems = arena.check();
    std::vector<ProblemKind> kinds;
    for (const Problem& problem : problems) kinds.push_back(problem.kind);
    // Compares the whole collection, so an extra problem fails the row just as a missing one does.
    EXPECT_THAT(kinds, UnorderedElementsAreArray(row.kinds));
    if (!problems.empty()) {
        // Looks at the first problem only, so in a row with several kinds the sentence has to
        // belong to the one checkMap reports first.
        EXPECT_THAT(problems[0].sentence, HasSubstr(row.sentence));
    }
    for (const Problem& problem : problems) EXPECT_FALSE(problem.sentence.empty());
}

// Starts from the svs settings and overwrites the radii of the first ships in order; ships past
// the end of the list keep theirs. The list must not be longer than settings.ships.
const ArenaSettings radii(std::initializer_list<int> of) {
    ArenaSettings settings = ArenaSettings::svs();
    std::size_t i = 0;
    for (const int radius : of) settings.ships[i++].radius = radius;
    return settings;
}

// The rows with no kinds matter as much as the others: they hold what the check must not complain
// about, such as a room behind a door or one that a warp leads into.
INSTANTIATE_TEST_SUITE_P(
    Faults, MapCheckRules,
    ::testing::Values(
        CheckRow{"Clean", [](Arena&) {}, {}},
        CheckRow{"LargeObjectsOverlap",
                 [](Arena& a) {
                     // The station covers 6 x 6 cells, columns and rows 450 to 455, so the
                     // asteroid's corner at (454, 455) lies on its bottom row.
                     a.map.grid->set(450, 450, 219);
                     a.map.grid->set(454, 455, 217);
                     a.map.grid->set(480, 480, 220);
                     a.map.grid->set(486, 480, 220);  // beside it, not over it
                 },
                 {ProblemKind::LargeObjectsOverlap},
                 "The space station at (450, 450) and the big asteroid at (454, 455) overlap"},
        CheckRow{"LargeObjectPastEdge", [](Arena& a) { a.map.grid->set(1020, 100, 219); },
                 {ProblemKind::LargeObjectPastEdge},
                 "The space station at (1020, 100) (6 x 6 cells) reaches past the map's right edge"},
        CheckRow{"Records",
                 [](Arena& a) { a.input.records = RecordFacts{3, PlayMap::Cell{1500, 2}, 2, PlayMap::Cell{410, 411}}; },
                 {ProblemKind::RecordsOutsideMap, ProblemKind::RecordsOnOneCell},
                 "3 records of the level lie outside the map (the first at (1500, 2))"},
        CheckRow{"RegionWithoutTiles", [](Arena& a) { a.map.addRegion(named("Empty"), RegionTiles{}); },
                 {ProblemKind::RegionWithoutTiles},
                 "The region \"Empty\" has no tiles"},
        CheckRow{"RegionNameTwice",
                 [](Arena& a) {
                     // Names are compared without regard to case. The two regions lie apart, so
                     // the name is all they share, and the sentence quotes the later spelling.
                     a.map.addRegion(named("Goal"), 410, 410, 3, 3);
                     a.map.addRegion(named("GOAL"), 420, 410, 3, 3);
                 },
                 {ProblemKind::RegionNameTwice},
                 "Regions 1 and 2 are both named \"GOAL\""},
        CheckRow{"AutoWarpIntoAWall", [](Arena& a) { a.map.addRegion(warpingTo("Trap", 399, 500), 500, 500, 5, 5); },
                 {ProblemKind::AutoWarpIntoWall},
                 "warps ships to (399, 500), which is a wall tile"},
        CheckRow{"AutoWarpKeepingTheColumnIntoAWall",
                 [](Arena& a) { a.map.addRegion(warpingTo("Trap", -1, 399), 500, 500, 5, 5); },
                 {ProblemKind::AutoWarpIntoWall},
                 "from 5 of its 5 columns that lands in a solid cell"},
        CheckRow{"AutoWarpOffTheMap", [](Arena& a) { a.map.addRegion(warpingTo("Out", 2000, 500), 500, 500, 5, 5); },
                 {ProblemKind::AutoWarpOffMap},
                 "warps ships to (2000, 500), outside the map"},
        CheckRow{"TooManyRegionOverlaps",
                 [](Arena& a) {
                     // Nine regions, each cell of a block in a set of its own.
                     for (int bit = 0; bit < 9; ++bit) {
                         RegionTiles tiles;
                         // Bit n of k says whether region n holds cell k, so each k from 1 to 511
                         // gives a different set of regions. For example, k = 5 is binary 101: the
                         // cell (415, 410) lies in R0 and R2. That makes 511 sets, well over 255.
                         // Zero is left out, as its cell would be in no region. With 200 cells to
                         // a row, the block ends at column 609, inside the arena.
                         for (int k = 1; k < 512; ++k)
                             if (k >> bit & 1) tiles.set(410 + k % 200, 410 + k / 200);
                         a.map.addRegion(named("R" + std::to_string(bit)), tiles);
                     }
                 },
                 {ProblemKind::TooManyRegionOverlaps},
                 "asss holds 255"},
        CheckRow{"AttributeKeysByCase",
                 [](Arena& a) {
                     // Gives two findings: NAME and Name differ by case, while ZONE comes twice in
                     // the same spelling with different values.
                     a.input.attributes = {{"NAME", "a"}, {"ZONE", "z"}, {"Name", "b"}, {"ZONE", "y"}};
                 },
                 {ProblemKind::AttributeKeyTwice, ProblemKind::AttributeKeyTwice},
                 "The attribute keys NAME and Name differ only by case"},
        CheckRow{"SpawnInAWall",
                 [](Arena& a) {
                     // The wall covers 449 to 451 both ways with the spawn place in its middle, so
                     // the place is a wall and has no room for a ship either: two problems.
                     a.map.fill(449, 449, 3, 3, kWall);
                     a.input.settings.spawns = {{0, 450, 450, 0}};
                 },
                 {ProblemKind::SpawnInWall, ProblemKind::SpawnNoRoom},
                 "Team 0's spawn place (450, 450) is a wall tile"},
        CheckRow{"SpawnWithNoRoom",
                 [](Arena& a) {
                     a.map.fill(449, 449, 3, 3, kWall);
                     // Opening the middle cell takes away the wall problem and leaves the lack of
                     // room.
                     a.map.grid->set(450, 450, 0);
                     a.input.settings.spawns = {{0, 450, 450, 0}};
                 },
                 {ProblemKind::SpawnNoRoom},
                 "No ship fits at team 0's spawn place (450, 450)"},
        CheckRow{"ASealedRoomWithAFlag",
                 [](Arena& a) {
                     a.map.box(430, 430, 10, 10);
                     // The flag lies in the sealed room, and the one finding for the area covers
                     // it: no UnreachableFlag is expected beside it.
                     a.map.grid->set(435, 435, 170);
                 },
                 {ProblemKind::UnreachableArea},
                 "An open area of 100 cells from (430, 430) to (439, 439) that no ship can reach"},
        CheckRow{"ASealedRoomIsSaidOnceForShipsOfEverySize",
                 [](Arena& a) {
                     a.map.box(430, 430, 10, 10);
                     // Four ships get different radii, yet the room must give one finding, not one
                     // for each size.
                     a.input.settings = radii({6, 14, 20, 30});
                 },
                 {ProblemKind::UnreachableArea},
                 "that no ship can reach"},
        CheckRow{"ARoomBehindAGapOnlySmallShipsPass",
                 [](Arena& a) {
                     a.map.box(430, 430, 10, 10);
                     // Opens one cell of the top wall, a gap 16 pixels wide. A ship of radius 8 is
                     // 16 pixels across and just passes; one of radius 14 needs 28.
                     a.map.grid->set(435, 429, 0);
                     // The first ship is the small one, so the sentence names the other seven.
                     a.input.settings = radii({8, 14, 14, 14, 14, 14, 14, 14});
                 },
                 {ProblemKind::UnreachableArea},
                 "that ships of radius 14 or more (Javelin, Spider, Leviathan, Terrier, Weasel, Lancaster and "
                 "Shark) cannot reach"},
        CheckRow{"AFlagInANookNoSquareReaches",
                 [](Arena& a) {
                     // Together with the two cells below, this walls the flag's cell in from above
                     // and from both sides. It stays open downwards, so this is no sealed room,
                     // and the flag is reported by itself.
                     a.map.fill(449, 449, 3, 1, kWall);
                     a.map.grid->set(449, 450, kWall);
                     a.map.grid->set(451, 450, kWall);
                     a.map.grid->set(450, 450, 170);
                 },
                 {ProblemKind::UnreachableFlag},
                 "The flag at (450, 450) lies where no ship can reach"},
        CheckRow{"ASealedRoomAnAutoWarpLeadsInto",
                 [](Arena& a) {
                     a.map.box(430, 430, 10, 10);
                     // The region lies outside the room, at 470 to 472, and warps ships to the
                     // middle of it, which is enough to count the room as reachable.
                     a.map.addRegion(warpingTo("In", 435, 435), 470, 470, 3, 3);
                 },
                 {}},
        CheckRow{"ARoomBehindADoor",
                 [](Arena& a) {
                     a.map.box(430, 430, 10, 10);
                     // Replaces three cells of the room's top wall with door tiles, which the
                     // check takes as a way in.
                     a.map.fill(434, 429, 3, 1, 166);
                 },
                 {}},
        CheckRow{"AHollowInsideAThickWall", [](Arena& a) { a.map.box(430, 430, 30, 3); }, {}},
        CheckRow{"TheSpaceOutsideTheWallsHoldingAGoal", [](Arena& a) { a.map.grid->set(100, 100, 172); },
                 {ProblemKind::UnreachableArea},
                 "; it holds 1 goal"},
        CheckRow{"LvzFilesPastWhatAServerSends",
                 [](Arena& a) {
                     // Makes f0 to f16, 17 files. The sixteen up to f15 are within the limit, so
                     // f16 and the file added next are the ones left out.
                     for (int i = 0; i < 17; ++i) a.addLvz("f" + std::to_string(i) + ".lvz", {});
                     // This name has 18 characters, which gives the second kind of problem.
                     a.addLvz("a-name-past-16.lvz", {});
                 },
                 {ProblemKind::TooManyLvzFiles, ProblemKind::LvzNameTooLong},
                 "18 LVZ files are open for the arena: a server sends at most 16, and leaves out \"f16.lvz\", "
                 "\"a-name-past-16.lvz\""},
        CheckRow{"MapObjectsPastTheEdge",
                 [](Arena& a) {
                     // A 32 x 32 picture at the right edge, one of 2 x 1 frames (32 x 16) above the top, one inside.
                     a.addLvz("objects.lvz", {{"sign.bmp", test::bmpPicture(32, 32)}, {"anim.bmp", test::bmpPicture(64, 16)}},
                              {{1, 1, 0, "sign.bmp"}, {2, 1, 0, "anim.bmp"}},
                              {mapObject(100, 100, 0), mapObject(16370, 200, 0), mapObject(40, -5, 1),
                               mapObject(16352, 40, 1), screenObject(0)});
                 },
                 {ProblemKind::MapObjectOffMap},
                 "2 map objects of \"objects.lvz\" reach past the map's edge (the first at pixel (16370, 200), "
                 "showing \"sign.bmp\")"},
        CheckRow{"PicturesNoOpenFileHolds",
                 [](Arena& a) {
                     // The images are numbered from 0 in list order. Three findings are expected:
                     // gone.png, blank.png, whose data is empty, and number 7, which is past the
                     // end of the list. The objects that show number 0 are one on the map and one
                     // on the screen, as the sentence counts them.
                     a.addLvz("a.lvz", {{"blank.png", {}}},
                              {{1, 1, 0, "gone.png"}, {1, 1, 0, "other.bmp"}, {1, 1, 0, "blank.png"}},
                              {mapObject(320, 320, 0), screenObject(0), mapObject(10, 10, 1), mapObject(20, 20, 2),
                               mapObject(30, 30, 7)});
                     // Another of the arena's files holds one of them; the empty one stands for a picture elsewhere.
                     a.addLvz("b.lvz", {{"other.bmp", test::bmpPicture(8, 8)}});
                 },
                 {ProblemKind::LvzPictureMissing, ProblemKind::LvzPictureMissing, ProblemKind::LvzPictureMissing},
                 "The picture \"gone.png\" that 1 map object and 1 screen object of \"a.lvz\" show is in none of the "
                 "open LVZ files"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MapCheck, EveryProblemKindHasItsJsonName) {
    std::set<std::string> names;
    // Counts on LvzPictureMissing being the last kind and on the values running from 0 without
    // gaps. A kind added after it has to take its place here and below, or its name goes untested.
    for (int kind = 0; kind <= static_cast<int>(ProblemKind::LvzPictureMissing); ++kind)
        names.insert(problemKindName(static_cast<ProblemKind>(kind)));
    // The set drops repeats, so two kinds with the same name leave it too small.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(ProblemKind::LvzPictureMissing) + 1);
    EXPECT_EQ(names.count("problem"), 0u);
}

// Where the LVZ problems point: the cells of the first object's picture that
// lie on the map, the cell of the first map object that shows a missing
// picture, and nowhere for what concerns the files alone.
TEST(MapCheck, LvzProblemsPointAtTheFirstObjectOnTheMap) {
    Arena a;
    a.addLvz("objects.lvz", {{"sign.bmp", test::bmpPicture(32, 32)}}, {{1, 1, 0, "sign.bmp"}, {1, 1, 0, "gone.png"}},
             {mapObject(16370, 200, 0), mapObject(-100, -100, 1), mapObject(320, 330, 1)});
    std::vector<Problem> problems = a.check();
    ASSERT_EQ(problems.size(), 2u);
    // The object whose picture no file holds is a point, and that point is off the map too.
    EXPECT_EQ(problems[0].kind, ProblemKind::MapObjectOffMap);
    EXPECT_THAT(problems[0].sentence, HasSubstr("2 map objects"));
    // Pixel 16370 is in column 1023, the last one, so the part beyond is cut off and one column
    // remains. The picture's rows run from pixel 200 to 231, which is cells 12 to 14.
    EXPECT_EQ(problems[0].place, (CellArea{1023, 12, 1, 3}));
    EXPECT_EQ(problems[1].kind, ProblemKind::LvzPictureMissing);
    // The object at (-100, -100) shows the same missing picture and comes first, but it is off the
    // map, so the place comes from the next one: pixel (320, 330) is in cell (20, 20).
    EXPECT_EQ(problems[1].place, (CellArea{20, 20, 1, 1}));
    // A picture only an empty file of its name stands for is missing too, said so.
    Arena blank;
    blank.addLvz("blank.lvz", {{"blank.png", {}}}, {{1, 1, 0, "blank.png"}}, {mapObject(16, 16, 0)});
    problems = blank.check();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_THAT(problems[0].sentence, HasSubstr("is empty in the open LVZ files"));
    // Wholly off the map, the first object has no place there.
    Arena off;
    // The picture spans x from -100 to -69, so no part of it reaches the map.
    off.addLvz("off.lvz", {{"sign.bmp", test::bmpPicture(32, 32)}}, {{1, 1, 0, "sign.bmp"}}, {mapObject(-100, 5, 0)});
    problems = off.check();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].place, std::nullopt);
    EXPECT_EQ(cellAreaText({1023, 12, 1, 3}), "(1023, 12), 1 x 3 cells");
    // A single cell is written without its size.
    EXPECT_EQ(cellAreaText({5, 6, 1, 1}), "(5, 6)");
}

TEST(MapCheck, RecordsOutsideTheMapAndOnOneCellAreCountedFromTheFile) {
    test::TempDir dir;
    const test::Bytes records = {
        10, 0x40, 0x01, 5,    // (10, 20)
        10, 0x40, 0x01, 6,    // (10, 20) again
        10, 0x40, 0x01, 7,    // and again: one cell
        0xFF, 0x0F, 0x01, 1,  // (4095, 16): outside
        11, 0x40, 0x01, 0,    // (11, 20)
        11, 0x40, 0x01, 0,    // (11, 20) again, with code 0
    };
    test::writeBytes(dir / "r.lvl", records);
    // One record lies outside. Two cells are held more than once: three records on (10, 20) count
    // as one cell, and (11, 20) counts although its code is 0. The cells given are the first of
    // each sort in the file.
    EXPECT_EQ(scanLevelRecords(dir / "r.lvl"), (RecordFacts{1, PlayMap::Cell{4095, 16}, 2, PlayMap::Cell{10, 20}}));
}

struct RealLevelRow {
    const char* level;
    // Findings by the kind's JSON name. A kind with no findings is absent, so an empty map means
    // that nothing was found.
    std::map<std::string, int> kinds;
};

class RealLevelCheck : public ::testing::TestWithParam<RealLevelRow> {};

// What the check says of the shared levels with svs's settings, kind by kind:
// a change here is a change of what map makers are told.
TEST_P(RealLevelCheck, FindsWhatItFoundBefore) {
    const RealLevelRow& row = GetParam();
    const std::filesystem::path path = test::levelsDir() / row.level;
    MapGrid grid;
    // Has to come before the regions and attributes are read, since both come from the metadata it
    // returns.
    const MapLoadResult loaded = loadMapFile(grid, path, {});
    MapRegions regions;
    regions.read(loaded.metadata);
    CheckInput input;
    input.grid = &grid;
    input.regions = &regions;
    for (const AttributeEntry& entry : readAttributes(loaded.metadata)) input.attributes.push_back(entry.attribute);
    // Read from the file again, because a grid keeps one tile for a cell and can no longer tell
    // how many records named it.
    input.records = scanLevelRecords(path);
    const std::vector<Problem> problems = checkMap(input);
    std::map<std::string, int> kinds;
    for (const Problem& problem : problems) ++kinds[problemKindName(problem.kind)];
    EXPECT_EQ(kinds, row.kinds);
    // A second run on the same input must give the same problems in the same order, so the check
    // may neither change its input nor depend on an earlier run.
    EXPECT_EQ(checkMap(input), problems);
}

INSTANTIATE_TEST_SUITE_P(Levels, RealLevelCheck,
                         ::testing::Values(
                      RealLevelRow{"afterburner.lvl", {}},
                      RealLevelRow{"balance.lvl", {{"unreachable-area", 1}}},
                      RealLevelRow{"bbase.lvl", {{"records-on-one-cell", 1}, {"unreachable-area", 4}}},
                      RealLevelRow{"bugbat.lvl", {{"unreachable-area", 2}}},
                      RealLevelRow{"byakko.lvl", {{"unreachable-area", 4}}},
                      RealLevelRow{"duelpub.lvl", {{"unreachable-area", 17}}},
                      RealLevelRow{"elim.lvl", {{"unreachable-area", 20}}},
                      RealLevelRow{"flagging48b.lvl", {}},
                      RealLevelRow{"hockey.lvl", {{"unreachable-area", 35}}},
                      RealLevelRow{"miniduel.lvl", {}},
                      RealLevelRow{"pandora.lvl", {{"unreachable-area", 7}}},
                      RealLevelRow{"smallmap.lvl", {{"unreachable-area", 2}}},
                      RealLevelRow{"smallmape.lvl", {{"unreachable-area", 1}}},
                      RealLevelRow{"tactical2.lvl", {{"unreachable-area", 1}}},
                      RealLevelRow{"turfwars.lvl", {{"unreachable-area", 6}}},
                      RealLevelRow{"turretd.lvl", {{"unreachable-area", 3}}},
                      RealLevelRow{"zelda.lvl", {{"unreachable-area", 67}}}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the name stops before the dot: "elim.lvl" becomes "elim".
                             std::string name = info.param.level;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace karvell
