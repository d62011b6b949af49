/*
 * Checks the way between "DCWT" metadata chunks of 16 codes and the array of wall sets, in both
 * directions. readWallSets fills the sets from the chunks in order, and savedMetadata turns sets
 * back into chunks, sending loaded slots through a SwapTable. Sets that still match their metadata
 * must save exactly as transformMetadata would, while edited sets are written anew with the empty
 * ones skipped. Apart from the bugbat case, the metadata is built in memory by the small helpers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/level_file.h"
#include "map/wall_sets.h"
#include "test_support.h"

namespace karvell {
namespace {

using Bytes = std::vector<std::uint8_t>;

LevelMetadata withChunks(std::vector<MetadataChunk> chunks) {
    LevelMetadata metadata;
    metadata.section = Metadata{std::move(chunks), {}};
    return metadata;
}

// Sixteen consecutive codes, so a shifted or swapped slot shows up: slotsFrom(20) gives 20 to 35.
Bytes slotsFrom(std::uint8_t first) {
    Bytes bytes(16);
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

// The false marks each cell as loaded rather than painted, which is what lets the table translate
// it. `codes` must hold at least 16 bytes.
WallSet loadedSet(const Bytes& codes) {
    WallSet set;
    for (int i = 0; i < 16; ++i) set.entries[i] = {codes[i], false};
    return set;
}

// Reads the section without a check, so the metadata passed in must have one.
std::vector<std::string> typesOf(const LevelMetadata& metadata) {
    std::vector<std::string> types;
    for (const MetadataChunk& c : metadata.section->chunks) types.emplace_back(c.type);
    return types;
}

TEST(WallSetsTest, BugbatHoldsTwoSetsInItsChunkOrder) {
    const Bytes file = test::readBytes(test::levelsDir() / "bugbat.lvl");
    const WallSets sets = readWallSets(readMetadata(file.data(), file.size()));
    EXPECT_EQ(sets[0], loadedSet({0, 58, 60, 71, 59, 83, 72, 34, 61, 52, 49, 16, 53, 15, 35, 122}));
    EXPECT_EQ(sets[1], loadedSet({150, 97, 129, 140, 99, 98, 142, 141, 91, 102, 110, 121, 104, 103, 123, 122}));
    for (int i = 2; i < kWallSetCount; ++i) EXPECT_TRUE(sets[i].empty()) << i;
}

TEST(WallSetsTest, ChunksOfAnotherSizeArePassedOverAndOnlyEightAreRead) {
    // The 15-byte chunk stands first: if it used up a set, every later set would be off by one.
    std::vector<MetadataChunk> chunks{{"DCWT", Bytes(15, 9)}};
    // Nine full chunks start at 1, 11, 21 and so on to 81. The one at 81 is the ninth and finds no
    // set to go into.
    for (int i = 0; i < 9; ++i) chunks.emplace_back("DCWT", slotsFrom(static_cast<std::uint8_t>(10 * i + 1)));
    const WallSets sets = readWallSets(withChunks(chunks));
    for (int i = 0; i < kWallSetCount; ++i) EXPECT_EQ(sets[i], loadedSet(slotsFrom(static_cast<std::uint8_t>(10 * i + 1))));
    // Metadata without a section reads as empty sets.
    EXPECT_TRUE(readWallSets({})[0].empty());
}

// A slot read from the level follows the table, as a loaded cell does; a slot
// the user set is written as it is.
TEST(WallSetsTest, SavedCodesTranslateLoadedSlotsAndKeepSetOnes) {
    WallSet set = loadedSet(slotsFrom(1));
    set.entries[3] = MapGrid::paintedCell(200);
    set.entries[4] = {};
    SwapTable table;
    table.set(1, 90);   // slot 0's loaded code
    table.set(200, 7);  // slot 3's set code: not translated
    table.set(3, 0);    // slot 2 goes to no tile
    const WallCodes codes = set.savedCodes(table);
    EXPECT_EQ(codes[0], 90);
    EXPECT_EQ(codes[2], 0);
    EXPECT_EQ(codes[3], 200);
    EXPECT_EQ(codes[4], 0);
    // Slot 5 holds loaded code 6, which the table has no entry for, so it keeps its code.
    EXPECT_EQ(codes[5], 6);
}

TEST(WallSetsTest, UnchangedSetsLeaveTheMetadataAsTheTranslationMakesIt) {
    // A damaged chunk and a ninth set are carried too while nothing changed.
    std::vector<MetadataChunk> chunks{{"ATTR", Bytes{'A', '=', '1'}}, {"DCWT", slotsFrom(1)}, {"DCWT", Bytes(15, 9)}};
    for (int i = 0; i < 8; ++i) chunks.emplace_back("DCWT", slotsFrom(static_cast<std::uint8_t>(20 + i)));
    const LevelMetadata metadata = withChunks(chunks);
    SwapTable table;
    // Code 2 occurs only in the first chunk (codes 1 to 16); the later ones start at 20 or above.
    table.set(2, 40);
    for (const SwapTable& t : {SwapTable{}, table})
        EXPECT_EQ(savedMetadata(metadata, readWallSets(metadata), t), transformMetadata(metadata, {}, t));
}

struct PlaceRow {
    const char* name;
    std::vector<std::string> before;  // chunk types; "DCWT" is a set of codes 1-16
    std::vector<std::string> after;
};

void PrintTo(const PlaceRow& row, std::ostream* os) { *os << row.name; }

class WallSetsPlaceTest : public ::testing::TestWithParam<PlaceRow> {};

// The edited sets, two of them, stand where the first old set stood, or
// where the game's editors write them.
TEST_P(WallSetsPlaceTest, EditedSetsReplaceTheOldChunksInTheirPlace) {
    const PlaceRow& row = GetParam();
    std::vector<MetadataChunk> chunks;
    for (const std::string& type : row.before) chunks.emplace_back(type, type == "DCWT" ? slotsFrom(1) : Bytes{1});
    WallSets sets{};
    // Sets 2 and 5 are used and the ones between stay empty, so the reading back below can show
    // the gaps closing.
    sets[2] = loadedSet(slotsFrom(100));
    sets[5].entries[0] = MapGrid::paintedCell(7);
    const LevelMetadata saved = savedMetadata(withChunks(chunks), sets, SwapTable{});
    EXPECT_EQ(typesOf(saved), row.after);
    const WallSets back = readWallSets(saved);
    EXPECT_EQ(back[0], loadedSet(slotsFrom(100))) << "an empty set is skipped: the sets close up";
    // The slot was painted before saving but comes back as loaded, since a chunk holds only codes.
    EXPECT_EQ(back[1].entries[0], (MapGrid::Cell{7, false}));
    EXPECT_TRUE(back[2].empty());
}

// In the first row the three old sets give way to two, both at the first one's place; the later
// old ones go.
const PlaceRow kPlaces[] = {
    {"where_the_first_stood", {"ATTR", "DCWT", "DCTT", "DCWT", "DCWT"}, {"ATTR", "DCWT", "DCWT", "DCTT"}},
    {"after_the_editors_earlier_chunks", {"ATTR", "REGN", "DCID", "DCBM", "DCTT", "DCLV"},
     {"ATTR", "REGN", "DCID", "DCBM", "DCWT", "DCWT", "DCTT", "DCLV"}},
    {"first_when_nothing_comes_before", {"DCTT", "XYZW"}, {"DCWT", "DCWT", "DCTT", "XYZW"}},
};

INSTANTIATE_TEST_SUITE_P(Places, WallSetsPlaceTest, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WallSetsTest, EditedSetsWriteTheCodesSaveShowsAndSayWhatTheyLeftOut) {
    std::vector<MetadataChunk> chunks{{"DCWT", slotsFrom(1)}, {"DCWT", Bytes(15, 9)}};
    for (int i = 0; i < 8; ++i) chunks.emplace_back("DCWT", slotsFrom(static_cast<std::uint8_t>(20 + i)));
    const LevelMetadata metadata = withChunks(chunks);
    WallSets sets = readWallSets(metadata);
    // This one edit is enough to have the sets written anew instead of carried over.
    sets[0].entries[1] = MapGrid::paintedCell(2);  // the user's 2, which the table would send to 40
    SwapTable table;
    table.set(1, 50);
    table.set(2, 40);
    const LevelMetadata saved = savedMetadata(metadata, sets, table);
    // Ten chunks went in: nine full sets and a damaged one. The check must stop the test here, as
    // chunk 0 is read below.
    ASSERT_EQ(saved.section->chunks.size(), 8u);
    Bytes first = slotsFrom(1);
    // Loaded code 1 goes through the table to 50, while the painted 2 in the next slot stays 2.
    first[0] = 50;
    first[1] = 2;
    EXPECT_EQ(saved.section->chunks[0].data, first);
    EXPECT_EQ(describeMetadata(saved.outcome),
              "8 metadata chunks kept; a wall-tile set is damaged and was left out; 1 wall-tile set past the eighth "
              "left out");
}

TEST(WallSetsTest, SetsDefinedForALevelWithoutMetadataMakeItsSection) {
    WallSets sets{};
    // A single painted slot, even the last, makes the set count as defined.
    sets[0].entries[15] = MapGrid::paintedCell(9);
    const LevelMetadata saved = savedMetadata({}, sets, SwapTable{});
    ASSERT_TRUE(saved.section);
    EXPECT_EQ(typesOf(saved), (std::vector<std::string>{"DCWT"}));
    EXPECT_EQ(describeMetadata(saved.outcome), "1 metadata chunk kept");
    // Cleared again: no section is made for nothing.
    EXPECT_FALSE(savedMetadata({}, WallSets{}, SwapTable{}).section);
}

}  // namespace
}  // namespace karvell
