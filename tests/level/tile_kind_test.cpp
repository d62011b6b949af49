/*
 * Pins down how the 256 tile codes fall into kinds, how those kinds are worded, and what a swap
 * table does to them. tileKind is the base: the first tests fix its ranges, names and counts. The
 * later ones pass a table and the counts of used codes to kindChanges, then turn its result into
 * one summed sentence and a list by code. The changesKind and changesKinds checks look at entries
 * alone, without counts, and must not contradict that result.
 */
#include "level/tile_kind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karvell {
namespace {

// Every code against the game's list, written out by ranges so that an edge
// off by one shows as the code it moved.
TEST(TileKinds, EveryCodeHasTheGamesKind) {
    // Both ends are included, so a kind with a single code has first equal to last.
    struct Range {
        int first, last;
        TileKind kind;
    };
    const std::vector<Range> ranges = {
        {0, 0, TileKind::Empty},           {1, 161, TileKind::Wall},
        {162, 165, TileKind::VerticalDoor}, {166, 169, TileKind::HorizontalDoor},
        {170, 170, TileKind::Flag},         {171, 171, TileKind::SafeZone},
        {172, 172, TileKind::Goal},         {173, 175, TileKind::FlyOver},
        {176, 190, TileKind::FlyUnder},     {191, 215, TileKind::NoPicture},
        {216, 216, TileKind::SmallAsteroid}, {217, 217, TileKind::BigAsteroid},
        {218, 218, TileKind::SmallAsteroid}, {219, 219, TileKind::SpaceStation},
        {220, 220, TileKind::Wormhole},     {221, 255, TileKind::NoPicture},
    };
    // The first code not yet covered. Each range has to start exactly there, so a gap or overlap
    // in the list stops the test before it can hide an unchecked code.
    int next = 0;
    for (const Range& range : ranges) {
        ASSERT_EQ(range.first, next);
        // The loop variable is an int because a std::uint8_t could never exceed 255, and the last
        // range would loop forever. It also makes a failure print a number, not a character.
        for (int code = range.first; code <= range.last; ++code)
            EXPECT_EQ(tileKind(static_cast<std::uint8_t>(code)), range.kind) << code;
        next = range.last + 1;
    }
    // Together with the check on each start, this proves that the list covers 0-255 once.
    EXPECT_EQ(next, 256);
}

TEST(TileKinds, EdgeCodesByName) {
    struct Row {
        int code;
        const char* name;
        const char* plural;
    };
    // Mostly the codes on either side of a border, such as 161 and 162 or 190 and 191, so a
    // shifted border shows up as a wrong name.
    for (const Row& row : {Row{1, "wall tile", "wall tiles"}, Row{161, "wall tile", "wall tiles"},
                           Row{162, "vertical door", "vertical doors"},
                           Row{169, "horizontal door", "horizontal doors"}, Row{170, "flag", "flags"},
                           Row{171, "safe-zone tile", "safe-zone tiles"}, Row{172, "goal", "goals"},
                           Row{175, "fly-over tile", "fly-over tiles"},
                           Row{176, "fly-under tile", "fly-under tiles"},
                           Row{190, "fly-under tile", "fly-under tiles"},
                           Row{191, "tile without a picture", "tiles without a picture"},
                           Row{215, "tile without a picture", "tiles without a picture"},
                           Row{216, "small asteroid", "small asteroids"},
                           Row{217, "big asteroid", "big asteroids"},
                           Row{218, "small asteroid", "small asteroids"},
                           Row{219, "space station", "space stations"}, Row{220, "wormhole", "wormholes"},
                           Row{221, "tile without a picture", "tiles without a picture"}}) {
        const TileKind kind = tileKind(static_cast<std::uint8_t>(row.code));
        EXPECT_STREQ(kindName(kind), row.name) << row.code;
        EXPECT_STREQ(kindPlural(kind), row.plural) << row.code;
    }
    // One takes the singular; larger counts take the plural and get commas between thousands.
    EXPECT_EQ(kindCount(TileKind::Flag, 1), "1 flag");
    EXPECT_EQ(kindCount(TileKind::SafeZone, 1234), "1,234 safe-zone tiles");
}

TEST(TileKinds, KindsAreCountedFromCodes) {
    // The braces set all counts to zero, which the zero expected for flags relies on.
    CodeCounts codes{};
    codes[1] = 10;
    codes[161] = 5;
    // 216 and 218 are the same kind although 217 between them is not, so small asteroids add up to
    // 2 + 3 = 5.
    codes[216] = 2;
    codes[218] = 3;
    codes[250] = 1;
    const auto kinds = countKinds(codes);
    EXPECT_EQ(kinds[static_cast<std::size_t>(TileKind::Wall)], 15u);
    EXPECT_EQ(kinds[static_cast<std::size_t>(TileKind::SmallAsteroid)], 5u);
    EXPECT_EQ(kinds[static_cast<std::size_t>(TileKind::NoPicture)], 1u);
    EXPECT_EQ(kinds[static_cast<std::size_t>(TileKind::Flag)], 0u);
}

// What a table does to the kinds of the codes a level uses, and how it is said.
TEST(KindChanges, SaidByKindAndListedByCode) {
    struct Row {
        const char* name;
        std::vector<std::pair<int, int>> table;  // source -> target
        std::vector<std::pair<int, std::uint64_t>> used;
        std::string sentence;
        std::vector<std::string> list;
    };
    // The summed row lists 171 before 170 and 177 before 176 on purpose: the output order must not
    // follow the order of entry. Fly-under 176 and 177 go to different walls, so the sentence
    // merges them into 2 + 5 = 7 tiles while the list keeps a line for each code.
    const std::vector<Row> rows = {
        {"wall to wall says nothing", {{1, 2}, {5, 161}}, {{1, 9}, {5, 3}}, "", {}},
        {"door to a door of its own kind says nothing", {{162, 165}}, {{162, 4}}, "", {}},
        {"small asteroids are one kind", {{216, 218}}, {{216, 4}}, "", {}},
        {"flag to wall", {{170, 12}}, {{170, 12}}, "12 flags become wall tiles", {"170 \u2192 12: 12 flags become wall tiles"}},
        {"one tile", {{170, 12}}, {{170, 1}}, "1 flag becomes a wall tile", {"170 \u2192 12: 1 flag becomes a wall tile"}},
        {"safe to 0", {{171, 0}}, {{171, 40}}, "40 safe-zone tiles are dropped", {"171 \u2192 0: 40 safe-zone tiles are dropped"}},
        {"one dropped", {{7, 0}}, {{7, 1}}, "1 wall tile is dropped", {"7 \u2192 0: 1 wall tile is dropped"}},
        {"unused codes are not told", {{170, 12}, {171, 0}}, {{1, 100}}, "", {}},
        {"summed by kinds, in kind order",
         {{171, 0}, {170, 12}, {177, 3}, {176, 4}},
         {{170, 12}, {171, 40}, {176, 2}, {177, 5}},
         "12 flags become wall tiles; 40 safe-zone tiles are dropped; 7 fly-under tiles become wall tiles",
         {"170 \u2192 12: 12 flags become wall tiles", "171 \u2192 0: 40 safe-zone tiles are dropped",
          "176 \u2192 4: 2 fly-under tiles become wall tiles", "177 \u2192 3: 5 fly-under tiles become wall tiles"}},
        {"a wall becomes an asteroid", {{3, 217}}, {{3, 2}}, "2 wall tiles become big asteroids", {"3 \u2192 217: 2 wall tiles become big asteroids"}},
        {"code 0 holds no tile", {{0, 5}}, {{0, 7}}, "", {}},
        {"thousands", {{1, 0}}, {{1, 12345}}, "12,345 wall tiles are dropped", {"1 \u2192 0: 12,345 wall tiles are dropped"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Built afresh for each row, so entries of one row can't leak into the next.
        SwapTable table;
        for (const auto& [source, target] : row.table) table.set(source, target);
        CodeCounts used{};
        for (const auto& [code, count] : row.used) used[static_cast<std::size_t>(code)] = count;
        const std::vector<KindChange> changes = kindChanges(used, table);
        EXPECT_EQ(kindChangeSentence(changes), row.sentence);
        EXPECT_EQ(kindChangeList(changes), row.list);
        // The quick test a swap makes before counting agrees with the table.
        if (!row.sentence.empty()) {
            // Checked in one direction only. changesKinds doesn't see the counts, so an empty
            // sentence may just mean that the changed codes are unused, as when flags become walls
            // in a level without flags.
            EXPECT_TRUE(changesKinds(table));
        }
    }
    EXPECT_FALSE(changesKinds(SwapTable{}));
    EXPECT_TRUE(changesKind(170, 12));
    // Dropping a tile counts as a change of kind, but 0 to 0 drops nothing.
    EXPECT_TRUE(changesKind(5, 0));
    EXPECT_FALSE(changesKind(0, 0));
    EXPECT_FALSE(changesKind(163, 162));
    SwapTable within;
    // First and last code of the walls, then of the fly-under tiles: moves across a whole range
    // still stay within the kind.
    within.set(1, 161);
    within.set(176, 190);
    EXPECT_FALSE(changesKinds(within));
}

// The note describes an entry whether or not a level uses it, so it takes no count and is worded
// in the plural. An empty note means there is nothing to add.
TEST(KindChanges, AnEntrySaysWhatItsTilesBecome) {
    const struct {
        int source, target;
        const char* note;
    } rows[] = {
        {171, 2, "safe-zone tiles become wall tiles"},
        {2, 170, "wall tiles become flags"},
        {216, 217, "small asteroids become big asteroids"},
        {1, 161, ""},    // wall to wall
        {162, 165, ""},  // within the vertical doors
        {170, 0, ""},    // dropping is said by the entry's own sentence
        {0, 5, ""},      // code 0 holds no tile
    };
    for (const auto& row : rows)
        EXPECT_EQ(kindChangeNote(static_cast<std::uint8_t>(row.source), static_cast<std::uint8_t>(row.target)),
                  row.note)
            << row.source << " -> " << row.target;
}

}  // namespace
}  // namespace karvell
