// Regions and attributes edited in the map document and written by Save:
// real levels keep their metadata byte for byte, painted regions read back
// cell for cell as a plain mask painted the slow way says, properties and
// attributes read back, and every edit undoes and redoes exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "level/level_file.h"
#include "level/map_attributes.h"
#include "level/region_chunk.h"
#include "level/region_tiles.h"
#include "session/session.h"
#include "editor/tool_controller.h"
#include "test_support.h"
#include "tileset/bmp.h"

namespace karvell {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
// The map's width and height in cells, 1,024. Rectangles below are half-open, so a right or bottom
// edge may equal it while a cell's x or y may not.
constexpr int kSize = RegionTiles::kSize;

// The section of a level file as it stands, or nothing.
std::optional<Metadata> sectionOf(const fs::path& path) {
    // The whole file is read into memory, as the metadata reader works on a buffer and its length.
    const Bytes file = test::readBytes(path);
    return readMetadata(file.data(), file.size()).section;
}

// Copies the region chunks in file order. Tests rely on that order: the chunk at position i
// belongs to the region at position i of the map's list.
std::vector<MetadataChunk> regionChunks(const Metadata& section) {
    std::vector<MetadataChunk> out;
    for (const MetadataChunk& c : section.chunks)
        if (c.type == "REGN") out.push_back(c);
    return out;
}

// A session with a temporary directory to save into. Tests open a level, edit it through map(),
// save, and then judge the result from the file on disk and not from the session's own state.
class RegionEdit : public ::testing::Test {
protected:
    // The level opened as a map maker would: its tileset, then Edit Map, saving to out.lvl.
    void open(const fs::path& level) {
        // Taking the level first sets both the tileset and the source path that Edit Map then
        // reads. The target is moved to out.lvl so that saving does not write over the shared test
        // levels. Calling open() again on the same session replaces the map, which the loops over
        // levels depend on.
        session_.acceptSourceLevel(level.string());
        session_.editMap();
        session_.setTargetPath(out().string());
    }
    fs::path out() const { return dir_ / "out.lvl"; }
    MapDocument& map() { return session_.map(); }
    // Checks success itself, so callers may ignore the report. It uses EXPECT because GoogleTest's
    // ASSERT macros work only in functions that return void.
    Report save() {
        const Report report = session_.saveMap();
        EXPECT_TRUE(report.ok) << report.text;
        return report;
    }
    // The saved level's region of that name, as its chunk reads.
    RegionChunk savedRegion(const std::string& name) {
        const std::optional<Metadata> section = sectionOf(out());
        EXPECT_TRUE(section);
        // Chunks that cannot be read as a region are passed over; the first readable one with the
        // name is returned.
        for (const MetadataChunk& chunk : regionChunks(*section)) {
            std::optional<RegionChunk> region = readRegionChunk(chunk.data);
            if (region && region->properties.name == name) return *region;
        }
        // Marks the test as failed but lets it run on with an empty region, since a value has to
        // be returned.
        ADD_FAILURE() << "no region " << name << " in the saved level";
        return {};
    }

    // Declared before the session, so it is destroyed after it: the directory is still there while
    // the session is torn down.
    test::TempDir dir_;
    Session session_;
};

// Each of these must hold at least one region, because the rename test takes the last index as
// size minus one, which would wrap round on an empty list.
std::vector<fs::path> levelsWithRegions() {
    return {test::levelsDir() / "hockey.lvl", test::levelsDir() / "duelpub.lvl", test::levelsDir() / "smallmape.lvl"};
}

TEST_F(RegionEdit, EditMapThenSaveKeepsEveryMetadataSectionByteForByte) {
    for (const fs::path& level : test::realLevels()) {
        SCOPED_TRACE(level.filename().string());
        const std::optional<Metadata> before = sectionOf(level);
        // A level without a metadata section has nothing to compare.
        if (!before) continue;
        open(level);
        save();
        const Bytes file = test::readBytes(level), saved = test::readBytes(out());
        // Both sections are read from disk and encoded again, so one comparison covers the chunks'
        // types, order and data.
        EXPECT_EQ(encodeMetadataSection(*sectionOf(out())), encodeMetadataSection(*before));
    }
}

TEST_F(RegionEdit, TheRealLevelsRegionsAreListedWithTheirTiles) {
    open(test::levelsDir() / "hockey.lvl");
    const MapRegions& regions = map().regions().list();
    // Stops the test here if the count is wrong, because the loop indexes the chunks by the
    // regions' positions.
    ASSERT_EQ(regions.size(), 12u);
    const std::vector<MetadataChunk> chunks = regionChunks(*session_.map().metadata().section);
    for (std::size_t i = 0; i < regions.size(); ++i) {
        EXPECT_EQ(regions[i].state, MapRegions::State::Held);
        const RegionChunk read = *readRegionChunk(chunks[i].data);
        EXPECT_EQ(regions[i].properties, read.properties);
        // The list's count is checked against a separate scan of the coded tile data.
        EXPECT_EQ(regions[i].count, scanRegionTiles(read.tiles->data(), read.tiles->size())->tiles);
    }
}

TEST_F(RegionEdit, ARenameChangesOnlyThatRegionsName) {
    for (const fs::path& level : levelsWithRegions()) {
        SCOPED_TRACE(level.filename().string());
        open(level);
        // Renaming the last region rather than the first shows that the index reaches the right
        // chunk among the others.
        const std::size_t last = map().regions().list().size() - 1;
        const std::string old = map().regions().list()[last].properties.name;
        ASSERT_TRUE(map().regions().rename(last, "Renamed").ok);
        save();
        const Metadata before = *sectionOf(level), after = *sectionOf(out());
        ASSERT_EQ(after.chunks.size(), before.chunks.size());
        std::size_t changed = 0;
        // Compares chunk by chunk at the same position, so a reordered section would count as
        // several changes and fail the check for exactly one.
        for (std::size_t i = 0; i < before.chunks.size(); ++i) {
            if (after.chunks[i] == before.chunks[i]) continue;
            ++changed;
            // A region chunk's data is itself a run of chunks. Splitting both versions lets the
            // name part be held to its new value and the other parts to their old bytes.
            const std::vector<MetadataChunk> was = *splitChunks(before.chunks[i].data);
            const std::vector<MetadataChunk> now = *splitChunks(after.chunks[i].data);
            ASSERT_EQ(now.size(), was.size());
            for (std::size_t k = 0; k < was.size(); ++k) {
                if (was[k].type == "rNAM") {
                    // Seven letters and nothing more: the name is stored without a terminating
                    // zero.
                    EXPECT_EQ(now[k].data, Bytes({'R', 'e', 'n', 'a', 'm', 'e', 'd'}));
                } else {
                    EXPECT_EQ(now[k], was[k]);
                }
            }
        }
        EXPECT_EQ(changed, 1u);
        // An empty answer means the name can be used: the old name is free again once the region
        // has given it up.
        EXPECT_TRUE(map().regions().nameProblem(old).empty());
    }
}

TEST_F(RegionEdit, NamesMustBeGivenAndNotUsedAlready) {
    open(test::levelsDir() / "hockey.lvl");
    const std::string first = map().regions().list()[0].properties.name;
    std::string shouted = first;
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which a plain char may hold.
    for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Refused edits must leave the history alone, so the number of steps is taken before the three
    // attempts and compared after them.
    const std::size_t steps = session_.map().history().undoSteps();
    EXPECT_FALSE(map().regions().add("").ok);
    // Names are compared without regard to case, so the capitals of a name in use are refused too.
    // The line after tries the same clash through a rename, from region 1 to region 0's name.
    EXPECT_FALSE(map().regions().add(shouted).ok);
    EXPECT_FALSE(map().regions().rename(1, first).ok);
    EXPECT_EQ(session_.map().history().undoSteps(), steps);
    // A region may keep its own name in another case.
    EXPECT_TRUE(map().regions().rename(0, shouted).ok);
}

// A plain mask painted the slow way, cell by cell.
struct Mask {
    // Row by row, 1,024 times 1,024 or 1,048,576 cells, with cell (x, y) at y * kSize + x.
    std::vector<bool> cells = std::vector<bool>(static_cast<std::size_t>(kSize) * kSize, false);
    // The right and bottom edges are left out and the rectangle is clipped to the map; one with
    // its edges reversed paints nothing.
    void rectangle(Rect r, bool add) {
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, kSize); ++y)
            for (int x = std::max(r.left, 0); x < std::min(r.right, kSize); ++x) cells[static_cast<std::size_t>(y) * kSize + x] = add;
    }
    // Makes no range check, so x and y must both lie within 0 to 1,023.
    bool at(int x, int y) const { return cells[static_cast<std::size_t>(y) * kSize + x]; }
};

// Shapes painted in every way the editor has, each saved and read back.
TEST_F(RegionEdit, PaintedShapesReadBackCellForCellAsTheSlowMaskSays) {
    using Paint = std::function<void(ToolController&, Mask&)>;
    // Builds a step that makes the same change twice, once through the region tool and once on the
    // plain mask. The rectangle is captured by value because the step runs long after this call
    // has returned.
    const auto drag = [](Rect r, bool add) -> Paint {
        return [r, add](ToolController& tools, Mask& mask) {
            tools.setTool("region");
            // The left button adds to the region and the right one takes out.
            tools.press(add ? PointerButton::Left : PointerButton::Right, KeyModifiers{}, {r.left, r.top});
            // The held buttons must agree with the one pressed. The pointer names the last cell
            // inside, while the rectangle's edge lies one beyond it: {10, 10, 20, 20} is dragged
            // from (10, 10) to (19, 19) and covers 100 cells.
            tools.move({add, false, !add}, {r.right - 1, r.bottom - 1});
            tools.release({}, {r.right - 1, r.bottom - 1});
            mask.rectangle(r, add);
        };
    };
    // Takes out with the left button and Shift, dragging from the bottom right corner up to the
    // top left, with no move in between. It covers reversed corners and a release that has to
    // supply the end point by itself.
    const auto shiftDrag = [](Rect r) -> Paint {
        return [r](ToolController& tools, Mask& mask) {
            tools.setTool("region");
            tools.press(PointerButton::Left, KeyModifiers{false, true, false}, {r.right - 1, r.bottom - 1});
            tools.release({}, {r.left, r.top});
            mask.rectangle(r, false);
        };
    };
    // Goes by way of the selection: the rectangle is selected first, then a command adds it to, or
    // takes it from, the region the tools were given.
    const auto selection = [](Rect r, bool add) -> Paint {
        return [r, add](ToolController& tools, Mask& mask) {
            tools.setTool("select");
            tools.press(PointerButton::Left, KeyModifiers{}, {r.left, r.top});
            tools.release({}, {r.right - 1, r.bottom - 1});
            add ? tools.addSelectionToRegion() : tools.removeSelectionFromRegion();
            mask.rectangle(r, add);
        };
    };
    struct Row {
        const char* name;
        std::vector<Paint> paints;
    };
    // The rows aim at different patterns in the coded tiles. In "paintedAndTakenOut" the second
    // rectangle covers the first completely, so nothing is left. In "identicalRowsRepeat" rows 100
    // to 399 are alike except for 150 to 159, which have a gap of 10 cells and so break the
    // repetition.
    const std::vector<Row> rows = {
        {"empty", {}},
        {"paintedAndTakenOut", {drag({10, 10, 20, 20}, true), drag({5, 5, 30, 30}, false)}},
        {"fullRow", {drag({0, 700, kSize, 701}, true)}},
        {"wholeMap", {selection({0, 0, kSize, kSize}, true)}},
        {"corners",
         {drag({0, 0, 1, 1}, true), drag({1023, 0, 1024, 1}, true), drag({0, 1023, 1, 1024}, true),
          drag({1023, 1023, 1024, 1024}, true)}},
        // Runs of every length class: 1 and 32 short, 33 and 1,024 long, with gaps alike.
        {"runLengths",
         {drag({0, 3, 1, 4}, true), drag({2, 3, 34, 4}, true), drag({67, 3, 100, 4}, true),
          drag({0, 5, 1024, 6}, true), drag({500, 9, 501, 40}, true), drag({100, 50, 133, 90}, true)}},
        {"identicalRowsRepeat", {drag({100, 100, 300, 400}, true), shiftDrag({150, 150, 160, 160})}},
        {"selectionTakesOut", {drag({0, 0, 64, 64}, true), selection({10, 10, 20, 100}, false)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Opening the level again drops the region added by the row before, so the new one is
        // always at index 12, after the level's own 12.
        open(test::levelsDir() / "hockey.lvl");
        ASSERT_TRUE(map().regions().add(row.name).ok);
        ToolController tools(session_);
        // The tools hold a region by its key, while the document's edits take its index in the
        // list.
        tools.setRegion(map().regions().list()[12].key);
        Mask mask;
        for (const Paint& paint : row.paints) paint(tools, mask);
        save();
        const RegionChunk saved = savedRegion(row.name);
        // The tile data must be present even when nothing was painted.
        ASSERT_TRUE(saved.tiles);
        const std::optional<RegionTiles> tiles = decodeRegionTiles(saved.tiles->data(), saved.tiles->size());
        ASSERT_TRUE(tiles);
        // Compares all cells of the map, not just those near the shape, so stray tiles are found
        // as well. ASSERT stops at the first difference instead of printing up to a million.
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) ASSERT_EQ(tiles->test(x, y), mask.at(x, y)) << x << ", " << y;
        // Written the one way the map editors write it.
        EXPECT_EQ(*saved.tiles, encodeRegionTiles(*tiles));
        // The name is a plain character pointer, so it is made a string first; comparing it
        // directly with the literal would compare addresses.
        if (std::string(row.name) == "empty") {
            EXPECT_EQ(*saved.tiles, Bytes({0xA3, 0xFF}));
        }
    }
}

// The wand takes the bucket fill's area: cells of the clicked cell's saved
// code connected to it, through the table.
TEST_F(RegionEdit, TheWandAddsAndTakesOutTheBucketFillsArea) {
    MapGrid grid;
    for (int x = 100; x < 140; ++x) grid.set(x, 100, 7);    // a wall of 7 ...
    for (int y = 100; y < 120; ++y) grid.set(140, y, 8);    // ... then 8, which the table makes 7
    grid.set(200, 100, 7);                                  // 7 too, but not connected
    // The grid goes through a file so that its cells arrive as loaded ones, which follow the
    // table. Painted cells would keep their own code, and the 8s would not join the 7s.
    saveMap(grid, SwapTable(), Image(), (dir_ / "a.lvl").string());
    // This level is saved without a tileset, so the source path is set directly instead of using
    // open(), which would also take the tileset.
    session_.setSourcePath((dir_ / "a.lvl").string());
    session_.editMap();
    session_.translation().setTableEntry(8, 7, false);
    ASSERT_TRUE(map().regions().add("Wall").ok);
    ToolController tools(session_);
    tools.setTool("region");
    tools.setRegion(map().regions().list()[0].key);
    // The third modifier is Ctrl, which turns a click of the region tool into the wand. The work
    // is done on the press, so the report comes back without a release.
    const ToolOutcome added = tools.press(PointerButton::Left, KeyModifiers{false, false, true}, {120, 100});
    ASSERT_TRUE(added.report);
    // The row gives 40 cells, x 100 to 139, and the column 20, y 100 to 119. They meet at (139,
    // 100) and (140, 100), which makes 60.
    EXPECT_EQ(added.report->text, "Added 60 cells to region \"Wall\" (60 tiles)");
    const RegionTiles& tiles = *map().regions().list()[0].tiles;
    EXPECT_TRUE(tiles.test(100, 100) && tiles.test(139, 100) && tiles.test(140, 119));
    EXPECT_FALSE(tiles.test(200, 100));
    EXPECT_FALSE(tiles.test(141, 100));
    // Ctrl+Shift takes the area out again; on the empty area the wand takes every empty cell.
    tools.press(PointerButton::Left, KeyModifiers{false, true, true}, {140, 110});
    // The click landed on an 8, yet the 7s went as well: the area is the same from whichever end
    // it is started.
    EXPECT_EQ(map().regions().list()[0].count, 0u);
    tools.press(PointerButton::Left, KeyModifiers{false, false, true}, {0, 0});
    // The 61 cells left out are the 60 of the wall and the single 7 at (200, 100), which leaves
    // 1,048,515. The empty cells reach around the wall, so they form one area.
    EXPECT_EQ(map().regions().list()[0].count, std::uint64_t{kSize} * kSize - 61);
    EXPECT_EQ(session_.map().captions().undo, "Undo Add to region \"Wall\"");
}

TEST_F(RegionEdit, EachPropertyOnAndOffReadsBackAndUnknownPartsStay) {
    // A level of one region with a script and a part nobody knows.
    LevelMetadata metadata;
    // Built by hand because the editor has no way here to add a script or an unknown part. The
    // tile part is the coding of an empty region.
    metadata.section.emplace().chunks.emplace_back(
        "REGN", ChunkBytes(encodeChunks({{"rNAM", ChunkBytes({'S', 'a', 'f', 'e'})},
                                         {"rTIL", ChunkBytes({0xA3, 0xFF})},
                                         {"rPYC", ChunkBytes({'p', 'y'})},
                                         {"zZZZ", ChunkBytes({1, 2, 3, 4, 5})}})));
    MapGrid grid;
    grid.set(1, 1, 1);
    // A tileset is passed along because metadata is left out of a level saved without one. A level
    // file can be read as a bitmap here since it begins with its tileset.
    saveMap(grid, SwapTable(), loadBmp(test::levelsDir() / "hockey.lvl"), (dir_ / "a.lvl").string(), metadata);
    open(dir_ / "a.lvl");
    // Parts the editor does not turn into properties are listed by type, in the order they were
    // read.
    EXPECT_EQ(map().regions().list()[0].kept, (std::vector<std::string>{"rPYC", "zZZZ"}));

    std::vector<RegionProperties> settings;
    // One setting for each flag, with that flag alone on, so two flags mixed up in writing or
    // reading would show.
    for (const RegionFlag flag : kRegionFlags) {
        RegionProperties p;
        p.name = "Safe";
        flagOf(p, flag) = true;
        settings.push_back(p);
    }
    RegionProperties everything;
    everything.name = "Safe";
    for (const RegionFlag flag : kRegionFlags) flagOf(everything, flag) = true;
    // A warp with one coordinate left to the ship and no arena name, alongside the flags and a
    // colour, to see that the properties can stand together.
    everything.autoWarp = AutoWarp{512, AutoWarp::kShipsOwn, std::nullopt};
    everything.colour = 0x123456;
    settings.push_back(everything);
    RegionProperties otherArena;
    otherArena.name = "Safe";
    // 1 and 1,024 are the lowest and highest coordinates accepted: warps count from 1, unlike
    // cells, which count from 0.
    otherArena.autoWarp = AutoWarp{1, 1024, "duel"};
    settings.push_back(otherArena);
    // Kept as the last setting, because the byte comparison after the loop needs the region back
    // with nothing but its name.
    RegionProperties none;
    none.name = "Safe";
    settings.push_back(none);
    // The settings are applied one after another to the same region, so each also has to clear
    // what the one before had switched on.
    for (const RegionProperties& p : settings) {
        SCOPED_TRACE(propertiesInShort(p));
        ASSERT_TRUE(map().regions().setProperties(0, p).ok);
        save();
        const RegionChunk saved = savedRegion("Safe");
        EXPECT_EQ(saved.properties, p);
        EXPECT_EQ(saved.kept, (std::vector<std::string>{"rPYC", "zZZZ"}));
        // The list of kept types shows only that the unknown part is there; this checks its bytes
        // as well.
        for (const MetadataChunk& part : saved.parts)
            if (part.type == "zZZZ") {
                EXPECT_EQ(part.data, Bytes({1, 2, 3, 4, 5}));
            }
    }
    // Back to none: the region's bytes are those it was read with.
    EXPECT_EQ(regionChunks(*sectionOf(out()))[0].data, metadata.section->chunks[0].data);
    // Warps outside the map and long arena names are refused.
    RegionProperties bad = none;
    // The refused values sit just outside the limits: 0 and 1,025 for the coordinate, and an arena
    // name of 16 characters.
    bad.autoWarp = AutoWarp{0, 5, std::nullopt};
    EXPECT_FALSE(map().regions().setProperties(0, bad).ok);
    bad.autoWarp = AutoWarp{1025, 5, std::nullopt};
    EXPECT_FALSE(map().regions().setProperties(0, bad).ok);
    bad.autoWarp = AutoWarp{5, 5, "sixteen-letters!"};
    EXPECT_FALSE(map().regions().setProperties(0, bad).ok);
}

TEST_F(RegionEdit, AttributesAreEditedInPlaceWithTheirKeysAsWritten) {
    open(test::levelsDir() / "duelpub.lvl");
    // A copy, since the edit further down changes the document's own list.
    const std::vector<AttributeEntry> read = map().attributes().list();
    ASSERT_EQ(read.size(), 6u);
    ASSERT_EQ(read[0].attribute.key, "Name");
    std::vector<AttributeEdit> edits;
    // The place ties an edit to the entry it came from. An edit without a place is a new
    // attribute, and an entry whose place is missing from the edits is removed.
    for (const AttributeEntry& e : read) edits.push_back({e.place, e.attribute});
    edits[0].attribute.value = "Duel pub";         // changed in place, its key as it was
    // Leaving the third entry out is all it takes to remove it. With one added as well, the total
    // stays at 6.
    edits.erase(edits.begin() + 2);                // removed
    edits.push_back({std::nullopt, {"freq0boxX", "505"}});  // added after the last
    const Report report = map().attributes().set(edits);
    EXPECT_EQ(report.text, "Map properties: 1 changed, 1 added, 1 removed");
    EXPECT_EQ(session_.map().captions().undo, "Undo Map properties");
    save();
    // The expected texts are built from the edits in their order, so the comparison covers keys,
    // values and positions, with the new attribute last.
    std::vector<std::string> want;
    for (const AttributeEdit& e : edits) want.push_back(e.attribute.key + "=" + e.attribute.value);
    std::vector<std::string> got;
    const Metadata saved = *sectionOf(out()), before = *sectionOf(test::levelsDir() / "duelpub.lvl");
    for (const MetadataChunk& c : saved.chunks)
        if (c.type == "ATTR") got.emplace_back(c.data.begin(), c.data.end());
    EXPECT_EQ(got, want);
    // The other chunks kept their order and bytes.
    EXPECT_EQ(regionChunks(saved), regionChunks(before));
    // The same again changes nothing and adds no step.
    const std::size_t steps = session_.map().history().undoSteps();
    // Hands back exactly what the list holds now, which includes the attribute just added with the
    // place it was given.
    std::vector<AttributeEdit> same;
    for (const AttributeEntry& e : map().attributes().list()) same.push_back({e.place, e.attribute});
    EXPECT_EQ(map().attributes().set(same).text, "The map's properties are as they were");
    EXPECT_EQ(session_.map().history().undoSteps(), steps);
}

// Every kind of region and attribute edit, then all undone and all redone:
// each state's metadata and regions come back exactly.
TEST_F(RegionEdit, EveryEditUndoesAndRedoesExactly) {
    open(test::levelsDir() / "hockey.lvl");
    ToolController tools(session_);
    tools.setTool("region");
    // A snapshot of the encoded metadata and of what the list derives from it. Comparing both
    // catches an undo that restores the bytes but leaves a stale count or old tiles behind.
    struct State {
        Bytes section;
        std::vector<std::uint64_t> counts;
        std::vector<RegionTiles> tiles;
    };
    const auto state = [&] {
        State s;
        s.section = encodeMetadataSection(*session_.map().metadata().section);
        for (std::size_t i = 0; i < map().regions().list().size(); ++i) {
            s.counts.push_back(map().regions().list()[i].count);
            // Reads the tiles of each region, so this works only for levels whose regions are all
            // held by the editor.
            s.tiles.push_back(*map().regions().list()[i].tiles);
        }
        return s;
    };
    const auto same = [&](const State& want) {
        const State got = state();
        return got.section == want.section && got.counts == want.counts && got.tiles == want.tiles;
    };
    // The first entry is the state before any edit, so states[i] is the map after i edits.
    std::vector<State> states{state()};
    // The order matters, as the indexes follow from the edits before: region 12 exists only once
    // "Safe" has been added to the 12 of the level.
    const std::vector<std::function<Report()>> edits = {
        [&] { return map().regions().add("Safe"); },
        [&] {
            // The key is looked up when the edit runs, not when the list is built, because the
            // region is not there yet at that time.
            tools.setRegion(map().regions().list()[12].key);
            tools.press(PointerButton::Left, KeyModifiers{}, {400, 400});
            // A drag becomes one edit when the button is released, so the report is taken from the
            // release.
            return *tools.release({}, {450, 420}).report;
        },
        [&] { return map().regions().wand(12, 600, 600, true, session_.translation().table()); },
        [&] { return map().regions().rectangle(12, {410, 0, 420, 1024}, false); },
        [&] { return map().regions().rename(12, "Safer"); },
        [&] {
            RegionProperties p = map().regions().list()[12].properties;
            p.noWeapons = true;
            p.autoWarp = AutoWarp{512, 512, std::nullopt};
            return map().regions().setProperties(12, p);
        },
        [&] { return map().regions().rectangle(0, {0, 0, 1024, 1024}, true); },
        [&] {
            std::vector<AttributeEdit> edits;
            for (const AttributeEntry& e : map().attributes().list()) edits.push_back({e.place, e.attribute});
            // Removes the first attribute and adds another in the same edit, so that a single undo
            // has to bring back both.
            edits.erase(edits.begin());
            edits.push_back({std::nullopt, {"NAME", "Hockey"}});
            return map().attributes().set(edits);
        },
        [&] { return map().regions().remove(0); },
        [&] { return map().regions().remove(11); },  // the painted one, now 12th
    };
    for (const auto& edit : edits) {
        const Report report = edit();
        ASSERT_TRUE(report.ok) << report.text;
        states.push_back(state());
        // Each edit must change something; otherwise the checks below could pass without the undo
        // having done any work.
        ASSERT_FALSE(same(states[states.size() - 2])) << report.text;
    }
    // Walks back from the last state: undoing edit i has to give states[i - 1], down to the state
    // the level was opened in.
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        SCOPED_TRACE(session_.map().captions().undo);
        session_.map().undo();
        ASSERT_TRUE(same(states[i - 1]));
    }
    // With all steps undone the map counts as unmodified again, though nothing has been saved in
    // between.
    EXPECT_FALSE(session_.mapModified());
    for (std::size_t i = 1; i < states.size(); ++i) {
        SCOPED_TRACE(session_.map().captions().redo);
        session_.map().redo();
        ASSERT_TRUE(same(states[i]));
    }
}

// Regions and wall-tile sets share the metadata Save writes: each edit and
// its undo leaves the other's chunks as they are.
TEST_F(RegionEdit, RegionsAndWallSetsAreSavedSideBySide) {
    const fs::path bugbat = test::levelsDir() / "bugbat.lvl";
    open(bugbat);
    // Collects the data of one type of chunk in file order, so that wall sets can be compared
    // without looking at the regions beside them.
    const auto chunksOf = [](const fs::path& level, const char* type) {
        std::vector<Bytes> out;
        const std::optional<Metadata> section = sectionOf(level);
        for (const MetadataChunk& c : section->chunks)
            if (c.type == type) out.emplace_back(c.data.begin(), c.data.end());
        return out;
    };
    // Counts the tiles in the saved file, not in the editor; a region without tile data counts as
    // 0.
    const auto savedTiles = [&](const std::string& name) {
        const RegionChunk region = savedRegion(name);
        return region.tiles ? scanRegionTiles(region.tiles->data(), region.tiles->size())->tiles : 0;
    };
    const std::vector<Bytes> walls = chunksOf(bugbat, "DCWT");
    ASSERT_FALSE(walls.empty());
    // Remembered before the edit, so that undoing it can be checked in the editor as well as in
    // the file.
    const std::uint8_t firstSlot = map().walls().sets()[0].entries[0].code;
    ASSERT_TRUE(map().regions().add("Walled").ok);
    // 10 by 10 cells, hence the 100 tiles expected below. The new region is at index 0, as the
    // level brings none of its own.
    ASSERT_TRUE(map().regions().rectangle(0, {10, 10, 20, 20}, true).ok);
    ASSERT_TRUE(map().walls().setSlots(0, {{0, 7}}, session_.translation().table()).ok);
    save();
    EXPECT_EQ(savedTiles("Walled"), 100u);
    const std::vector<Bytes> saved = chunksOf(out(), "DCWT");
    ASSERT_EQ(saved.size(), walls.size());
    // The first byte of the first set's chunk is the code in its slot 0, which the edit set to 7.
    EXPECT_EQ(saved[0][0], 7);

    // The steps come off in reverse order, so the wall edit goes first while the region and its
    // rectangle stay.
    session_.map().undo();  // the wall slot
    EXPECT_EQ(map().walls().sets()[0].entries[0].code, firstSlot);
    EXPECT_EQ(map().regions().list()[0].count, 100u);
    save();
    EXPECT_EQ(chunksOf(out(), "DCWT"), walls);
    EXPECT_EQ(savedTiles("Walled"), 100u);
    session_.map().undo();  // the rectangle
    session_.map().undo();  // the new region
    save();
    // With the region gone as well, the complete section has to match the original level's again,
    // not only its wall sets.
    EXPECT_EQ(encodeMetadataSection(*sectionOf(out())), encodeMetadataSection(*sectionOf(bugbat)));
}

// Undoing an Edit Map brings back the regions as they were edited.
TEST_F(RegionEdit, UndoingEditMapBringsBackEditedRegions) {
    open(test::levelsDir() / "hockey.lvl");
    ASSERT_TRUE(map().regions().add("Mine").ok);
    // Columns and rows 1 to 4, which makes 16 tiles.
    ASSERT_TRUE(map().regions().rectangle(12, {1, 1, 5, 5}, true).ok);
    session_.setSourcePath((test::levelsDir() / "duelpub.lvl").string());
    // Edit Map is a step in the same history. It replaces the regions with those of the other
    // level, and the edits made before it can still be undone.
    session_.editMap();
    EXPECT_EQ(map().regions().list().size(), 4u);
    session_.map().undo();
    // The 12 regions of the first level and "Mine".
    ASSERT_EQ(map().regions().list().size(), 13u);
    EXPECT_EQ(map().regions().list()[12].count, 16u);
    // The history goes on past the Edit Map: this takes back the rectangle, leaving "Mine" in
    // place without tiles.
    session_.map().undo();
    EXPECT_EQ(map().regions().list()[12].count, 0u);
}

TEST_F(RegionEdit, AMapWithoutATilesetAsksBeforeEditedMetadataWouldBeLeftOut) {
    open(test::levelsDir() / "hockey.lvl");
    const Image none;
    const Image& tileset = session_.translation().targetTileset();
    // An empty answer means there is nothing to ask. It depends on two things together, whether
    // metadata was edited and whether the tileset is missing, so both tilesets are tried after the
    // changes below.
    EXPECT_EQ(map().editsLostWithoutTileset(none), "");  // nothing edited: Save says what it left out
    EXPECT_EQ(map().editsLostWithoutTileset(tileset), "");
    ASSERT_TRUE(map().regions().rectangle(0, {0, 0, 2, 2}, true).ok);
    EXPECT_EQ(map().editsLostWithoutTileset(none), "regions and attributes");
    EXPECT_EQ(map().editsLostWithoutTileset(tileset), "");
    // Edited wall sets would be lost as well, though they are not in the metadata until Save.
    const std::vector<std::pair<int, std::uint8_t>> slots{{0, 5}, {1, 6}};
    const SwapTable& table = session_.translation().table();
    ASSERT_TRUE(map().walls().setSlots(2, slots, table).ok);
    EXPECT_EQ(map().editsLostWithoutTileset(none), "regions, attributes and wall sets");
    session_.map().undo();
    EXPECT_EQ(map().editsLostWithoutTileset(none), "regions and attributes");
    EXPECT_EQ(map().editsLostWithoutTileset(tileset), "");
    // Takes back the rectangle too. With no edit left standing the question goes away, so it
    // follows the present state and not whether something was ever edited.
    session_.map().undo();
    EXPECT_EQ(map().editsLostWithoutTileset(none), "");
    ASSERT_TRUE(map().walls().setSlots(2, slots, table).ok);
    EXPECT_EQ(map().editsLostWithoutTileset(none), "wall sets");
}

// A damaged region, and one past the most the editor holds, are kept as they
// are: each edit of them is refused, says why and changes nothing; they can
// only be deleted. With the most held, New Region waits until one goes.
TEST_F(RegionEdit, DamagedAndNotHeldRegionsRefuseEditsAndNewRegionWaitsForRoom) {
    LevelMetadata metadata;
    Metadata& section = metadata.section.emplace();
    const std::string brokenName = "Broken";
    // A tile part of this single byte cannot be decoded, which is what makes the region damaged
    // while its name can still be read.
    section.chunks.emplace_back("REGN", ChunkBytes(encodeChunks({{"rNAM", ChunkBytes(Bytes(brokenName.begin(), brokenName.end()))},
                                                                 {"rTIL", ChunkBytes({0x40})}})));
    // Runs one past the limit on purpose: R0 to R256 are 257 regions, of which the last does not
    // fit. With "Broken" in front the file holds 258.
    for (std::size_t i = 0; i <= MapRegions::kMostHeld; ++i)
        section.chunks.emplace_back("REGN", newRegionData("R" + std::to_string(i), ChunkBytes({0xA3, 0xFF}), 0x808080u));
    // The level is written directly, without the editor, which could not produce a damaged region
    // or one beyond its limit.
    LevelWriter writer(dir_ / "many.lvl", levelTileset(test::levelsDir() / "hockey.lvl"), metadata);
    writer.commit();
    open(dir_ / "many.lvl");
    // "Broken" takes index 0 and moves the others up by one, so R256 is at index 257.
    const std::size_t broken = 0, notHeld = MapRegions::kMostHeld + 1;
    ASSERT_EQ(map().regions().list().size(), MapRegions::kMostHeld + 2);
    ASSERT_EQ(map().regions().list()[broken].state, MapRegions::State::Damaged);
    ASSERT_EQ(map().regions().list()[notHeld].state, MapRegions::State::NotHeld);

    const std::string damaged = "region \"Broken\" is damaged; it is kept as it is, and can only be deleted";
    const std::string past = "region \"R256\" is kept as it is: the editor holds 256 regions at most";
    RegionProperties noWeapons;
    noWeapons.name = "R256";
    noWeapons.noWeapons = true;
    struct Row {
        const char* name;
        std::function<Report()> edit;
        std::string text;
    };
    // The prefix of each refusal names the edit that was tried. In "noSuchRegion" the index is
    // 258, equal to the size of the list and so just past its end, and the answer asks for a
    // region to be chosen.
    const std::vector<Row> rows = {
        {"renameDamaged", [&] { return map().regions().rename(broken, "Mended"); }, "Rename region: " + damaged},
        {"propertiesOfDamaged", [&] { return map().regions().setProperties(broken, noWeapons); },
         "Region properties: " + damaged},
        {"addToDamaged", [&] { return map().regions().rectangle(broken, {0, 0, 4, 4}, true); }, "Add to region: " + damaged},
        {"wandOutOfDamaged", [&] { return map().regions().wand(broken, 0, 0, false, session_.translation().table()); },
         "Remove from region: " + damaged},
        {"renameNotHeld", [&] { return map().regions().rename(notHeld, "Mended"); }, "Rename region: " + past},
        {"propertiesOfNotHeld", [&] { return map().regions().setProperties(notHeld, noWeapons); },
         "Region properties: " + past},
        {"removeFromNotHeld", [&] { return map().regions().rectangle(notHeld, {0, 0, 4, 4}, false); },
         "Remove from region: " + past},
        {"wandIntoNotHeld", [&] { return map().regions().wand(notHeld, 0, 0, true, session_.translation().table()); },
         "Add to region: " + past},
        {"noSuchRegion", [&] { return map().regions().rename(notHeld + 1, "Mended"); }, "Rename region: choose a region first"},
        {"newWithTheMostHeld", [&] { return map().regions().add("Another"); }, "The editor holds 256 regions at most"},
    };
    // Taken once before the loop: since no row may change anything, the same bytes and the same
    // step count hold after each of them.
    const Bytes before = encodeMetadataSection(*map().metadata().section);
    const std::size_t steps = map().history().undoSteps();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Report report = row.edit();
        EXPECT_FALSE(report.ok);
        EXPECT_EQ(report.text, row.text);
        EXPECT_EQ(encodeMetadataSection(*map().metadata().section), before);
        EXPECT_EQ(map().history().undoSteps(), steps);
    }

    EXPECT_EQ(map().regions().remove(broken).text, "Deleted region \"Broken\" (0 tiles)");
    // Deleting the damaged region frees no room, as the count is of held regions and still stands
    // at 256.
    EXPECT_FALSE(map().regions().add("Another").ok) << "a damaged region was never held";
    // Index 0 is now R0, a held region, so deleting it does make room for one. R256 does not move
    // into the gap by itself: the new region gets it, and the limit is reached again.
    ASSERT_TRUE(map().regions().remove(0).ok);
    EXPECT_TRUE(map().regions().add("Another").ok);
    EXPECT_EQ(map().regions().add("One more").text, "The editor holds 256 regions at most");
}

TEST_F(RegionEdit, ARegionTooLargeForTheGameIsRefusedAndChangesNothing) {
    // A comb: a spine along row 0 and a tooth down every other column, each
    // longer than the last, so that hardly two rows are alike. Its coding
    // takes far more than the 128 KiB the game reads in a region.
    MapGrid grid;
    // Row 0 joins the teeth, so the wand can reach all of them from a single click at (0, 0).
    for (int x = 0; x < kSize; ++x) grid.set(x, 0, 1);
    // The tooth at x reaches down to row x, so lower rows hold ever fewer cells: row 1,000 has
    // only the 12 teeth from 1,000 to 1,022. Rows that keep changing leave little to repeat in the
    // coding.
    for (int x = 0; x < kSize; x += 2)
        for (int y = 1; y <= x; ++y) grid.set(x, y, 1);
    saveMap(grid, SwapTable(), Image(), (dir_ / "comb.lvl").string());
    session_.setSourcePath((dir_ / "comb.lvl").string());
    session_.editMap();
    ASSERT_TRUE(map().regions().add("Comb").ok);
    // Taken after the region was added, so only the wand's own effect is measured.
    const Bytes section = encodeMetadataSection(*session_.map().metadata().section);
    const std::size_t steps = session_.map().history().undoSteps();
    const Report report = map().regions().wand(0, 0, 0, true, session_.translation().table());
    EXPECT_FALSE(report.ok);
    // The message carries other figures as well, so only the part with the limit is looked for;
    // 131,072 is 128 times 1,024.
    EXPECT_NE(report.text.find("more than the game reads in a region (131,072)"), std::string::npos) << report.text;
    EXPECT_EQ(encodeMetadataSection(*session_.map().metadata().section), section);
    EXPECT_EQ(map().regions().list()[0].count, 0u);
    // The coverage records which regions lie over a cell. It is kept beside the count and the
    // metadata, so a refused edit must leave it without the new region too.
    EXPECT_TRUE(map().regions().list().coverage().regions(map().regions().list().coverage().at(0, 0)).empty());
    EXPECT_EQ(session_.map().history().undoSteps(), steps);
}

}  // namespace
}  // namespace karvell
