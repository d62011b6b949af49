/*
 * Checks that a region's metadata parts are read into properties, edited and written back without
 * disturbing what the edit leaves alone. The tests build part lists in memory, join them with
 * encodeChunks and read them with readRegionChunk; edits go through withProperties or withTiles,
 * and the outcome is compared by part order or by encoded bytes. Comparing bytes is what catches a
 * part that is moved, dropped or rewritten without need. The last tests cover the name checks and
 * the key=value map attributes.
 */
#include "level/region_chunk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/map_attributes.h"
#include "level/metadata.h"

namespace karvell {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Both coordinates are stored low byte first: 512 (0x0200) becomes 00 02, 300 (0x012C) becomes 2C
// 01, and -1 becomes FF FF.
Bytes warp(std::int16_t x, std::int16_t y) {
    return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8), static_cast<std::uint8_t>(y),
            static_cast<std::uint8_t>(y >> 8)};
}

// The long form is the 4 coordinate bytes followed by a 16-byte arena field padded with zeros. The
// resize has to come before the copy, which writes into existing bytes; an arena of more than 16
// characters would run past the end.
Bytes warpTo(std::int16_t x, std::int16_t y, const std::string& arena) {
    Bytes out = warp(x, y);
    out.resize(20, 0);
    std::copy(arena.begin(), arena.end(), out.begin() + 4);
    return out;
}

const Bytes kNoTiles{0xA3, 0xFF};

// Keeps the order given and accepts a type more than once, which the tests on order and on
// repeated parts rely on.
std::vector<MetadataChunk> parts(std::initializer_list<std::pair<const char*, Bytes>> list) {
    std::vector<MetadataChunk> out;
    for (const auto& [type, data] : list) out.emplace_back(type, ChunkBytes(data));
    return out;
}

// Reduces a list to its order of types, for checks where the data is compared elsewhere or does
// not matter.
std::vector<std::string> typesOf(const std::vector<MetadataChunk>& chunks) {
    std::vector<std::string> types;
    for (const MetadataChunk& c : chunks) types.emplace_back(c.type);
    return types;
}

// A region as DCME writes one, with a script and a sub-chunk no program here knows.
std::vector<MetadataChunk> fullRegion() {
    // rNWP carries no data: its presence alone turns noWeapons on. rPYC and zZZZ have no matching
    // property, so they are the two expected in `kept`.
    return parts({{"rNAM", text("Goal")}, {"rTIL", kNoTiles}, {"rAWP", warp(512, 300)}, {"rNWP", {}},
                  {"rPYC", text("def enter(p): pass")}, {"zZZZ", {1, 2, 3}}, {"rCOL", {0x10, 0x20, 0x30, 0}}});
}

TEST(RegionChunk, ReadsWhatEachPartSaysAndListsWhatItKeeps) {
    const std::optional<RegionChunk> read = readRegionChunk(ChunkBytes(encodeChunks(fullRegion())));
    ASSERT_TRUE(read);
    RegionProperties want;
    want.name = "Goal";
    want.noWeapons = true;
    want.autoWarp = AutoWarp{512, 300, std::nullopt};
    // The colour bytes 10 20 30 read as 0x102030, first byte highest; the fourth byte is not part
    // of the value.
    want.colour = 0x102030;
    EXPECT_EQ(read->properties, want);
    EXPECT_EQ(read->kept, (std::vector<std::string>{"rPYC", "zZZZ"}));
    ASSERT_TRUE(read->tiles);
    EXPECT_EQ(*read->tiles, kNoTiles);
    // `parts` holds the whole region in its stored order, including those already read into
    // properties or tiles, so an edit can start from it.
    EXPECT_EQ(typesOf(read->parts), typesOf(fullRegion()));
    // Parts that do not fill the data exactly: a damaged region.
    Bytes cut = encodeChunks(fullRegion());
    // One byte less leaves the last part, rCOL, with 3 of its 4 bytes. The whole region is then
    // refused, not read up to the damage.
    cut.pop_back();
    EXPECT_FALSE(readRegionChunk(ChunkBytes(cut)));
}

// Each property turned on and off again over a region that has every other
// part: the part comes and goes in its place, and nothing else moves.
TEST(RegionChunk, EachPropertyOnAndOffKeepsEveryOtherPartAsItWas) {
    struct Row {
        const char* name;
        void (*set)(RegionProperties&);
        // The full order once the property is on, so a part added in the wrong place fails as
        // surely as a missing one.
        std::vector<std::string> typesWhenOn;
    };
    // The flags and the warp are expected straight after rTIL and before rPYC, while the colour
    // goes to the very end, past the unknown zZZZ.
    const std::vector<Row> rows = {
        {"base", [](RegionProperties& p) { p.base = true; }, {"rNAM", "rTIL", "rBSE", "rPYC", "zZZZ"}},
        {"noAntiwarp", [](RegionProperties& p) { p.noAntiwarp = true; }, {"rNAM", "rTIL", "rNAW", "rPYC", "zZZZ"}},
        {"noWeapons", [](RegionProperties& p) { p.noWeapons = true; }, {"rNAM", "rTIL", "rNWP", "rPYC", "zZZZ"}},
        {"noFlagDrops", [](RegionProperties& p) { p.noFlagDrops = true; }, {"rNAM", "rTIL", "rNFL", "rPYC", "zZZZ"}},
        {"noReceiveAntiwarp", [](RegionProperties& p) { p.noReceiveAntiwarp = true; },
         {"rNAM", "rTIL", "rNRA", "rPYC", "zZZZ"}},
        {"noReceiveWeapons", [](RegionProperties& p) { p.noReceiveWeapons = true; },
         {"rNAM", "rTIL", "rNRW", "rPYC", "zZZZ"}},
        {"autoWarp", [](RegionProperties& p) { p.autoWarp = AutoWarp{10, 20, std::nullopt}; },
         {"rNAM", "rTIL", "rAWP", "rPYC", "zZZZ"}},
        // The map editors write the colour last among the parts they know.
        {"colour", [](RegionProperties& p) { p.colour = 0xABCDEF; }, {"rNAM", "rTIL", "rPYC", "zZZZ", "rCOL"}},
    };
    // Holds none of the parts in the table, so switching a property on must add exactly one part.
    const std::vector<MetadataChunk> plain =
        parts({{"rNAM", text("Goal")}, {"rTIL", kNoTiles}, {"rPYC", text("x")}, {"zZZZ", {7}}});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starting from what was read keeps the name as it is; a default RegionProperties would
        // also ask for the name to change.
        RegionProperties on = readRegionChunk(ChunkBytes(encodeChunks(plain)))->properties;
        row.set(on);
        const std::vector<MetadataChunk> withIt = withProperties(plain, on);
        EXPECT_EQ(typesOf(withIt), row.typesWhenOn);
        EXPECT_EQ(readRegionChunk(ChunkBytes(encodeChunks(withIt)))->properties, on);
        // The untouched properties, applied to the edited list, must take the added part out again
        // and give the first bytes back.
        const RegionProperties off = readRegionChunk(ChunkBytes(encodeChunks(plain)))->properties;
        EXPECT_EQ(encodeChunks(withProperties(withIt, off)), encodeChunks(plain));
    }
}

TEST(RegionChunk, AutoWarpInBothFormsReadsBackAndAnUnchangedOneKeepsItsBytes) {
    struct Row {
        const char* name;
        AutoWarp warp;
        Bytes bytes;
    };
    const auto to = [](std::int16_t x, std::int16_t y, std::optional<std::string> arena) {
        AutoWarp w;
        w.x = x;
        w.y = y;
        w.arena = std::move(arena);
        return w;
    };
    // Without an arena the warp takes 4 bytes, with one it takes 20. kShipsOwn is written as -1,
    // and the 15-letter arena leaves one zero at the end of its 16-byte field.
    const std::vector<Row> rows = {
        {"here", to(512, 300, std::nullopt), warp(512, 300)},
        {"shipsOwnX", to(AutoWarp::kShipsOwn, 1024, std::nullopt), warp(-1, 1024)},
        {"otherArena", to(1, 2, "duel"), warpTo(1, 2, "duel")},
        {"longestArena", to(5, 6, "abcdefghijklmno"), warpTo(5, 6, "abcdefghijklmno")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RegionProperties p;
        p.name = "W";
        p.autoWarp = row.warp;
        const std::vector<MetadataChunk> written = withProperties(parts({{"rNAM", text("W")}}), p);
        // Stops the row here if no warp was added, since the next line reads written[1].
        ASSERT_EQ(written.size(), 2u);
        EXPECT_EQ(written[1].data, row.bytes);
        EXPECT_EQ(readRegionChunk(ChunkBytes(encodeChunks(written)))->properties.autoWarp, row.warp);
    }
    // A 20-byte warp into this arena (an empty name) is the same warp as the
    // 4-byte one: left as it stands.
    const std::vector<MetadataChunk> long20 = parts({{"rNAM", text("W")}, {"rAWP", warpTo(3, 4, "")}});
    RegionProperties p = readRegionChunk(ChunkBytes(encodeChunks(long20)))->properties;
    // Makes the edit say "no arena" even if the reader reported an empty name. withProperties has
    // to see the two as equal; otherwise it would shrink the part to 4 bytes.
    p.autoWarp->arena.reset();
    EXPECT_EQ(encodeChunks(withProperties(long20, p)), encodeChunks(long20));
}

// A region that lacks the name or the tiles an edit gives it gets the part
// where the map editors write it; every other part keeps its place and bytes.
TEST(RegionChunk, AMissingNameOrTilingIsPutWhereTheEditorsWriteIt) {
    const Bytes oneTile{0x81, 0x04, 0x40, 0x23, 0xF9, 0xA3, 0xFC};
    const Bytes colour{1, 2, 3, 0};

    // The unknown part stands first on purpose: the name must go directly before rTIL, not simply
    // to the front of the list.
    const std::vector<MetadataChunk> nameless = parts({{"zZZZ", {7}}, {"rTIL", kNoTiles}, {"rAWP", warp(1, 2)}});
    RegionProperties named = readRegionChunk(ChunkBytes(encodeChunks(nameless)))->properties;
    named.name = "Goal";
    EXPECT_EQ(encodeChunks(withProperties(nameless, named)),
              encodeChunks(parts({{"zZZZ", {7}}, {"rNAM", text("Goal")}, {"rTIL", kNoTiles}, {"rAWP", warp(1, 2)}})));

    // With a name but no tiles, rTIL must land between rNAM and rAWP.
    const std::vector<MetadataChunk> untiled = parts({{"rNAM", text("Goal")}, {"rAWP", warp(1, 2)}, {"rCOL", colour}});
    const std::vector<MetadataChunk> tiled = withTiles(untiled, ChunkBytes(oneTile));
    EXPECT_EQ(encodeChunks(tiled),
              encodeChunks(parts({{"rNAM", text("Goal")}, {"rTIL", oneTile}, {"rAWP", warp(1, 2)}, {"rCOL", colour}})));
    EXPECT_EQ(*readRegionChunk(ChunkBytes(encodeChunks(tiled)))->tiles, oneTile);
    // A region that has tiles has them replaced in place, the first of two.
    const std::vector<MetadataChunk> twice = parts({{"rTIL", kNoTiles}, {"rNAM", text("Goal")}, {"rTIL", kNoTiles}});
    EXPECT_EQ(encodeChunks(withTiles(twice, ChunkBytes(oneTile))),
              encodeChunks(parts({{"rTIL", oneTile}, {"rNAM", text("Goal")}, {"rTIL", kNoTiles}})));
}

TEST(RegionChunk, RepeatedPartsAreKeptAndOnlyTheFirstIsEdited) {
    const std::vector<MetadataChunk> twice =
        parts({{"rNAM", text("A")}, {"rNAM", text("B")}, {"rAWP", warp(1, 1)}, {"rAWP", warp(2, 2)}});
    const RegionChunk read = *readRegionChunk(ChunkBytes(encodeChunks(twice)));
    EXPECT_EQ(read.properties.name, "A");
    // The first of each type feeds the properties; the second is listed by its type as something
    // kept but not read.
    EXPECT_EQ(read.kept, (std::vector<std::string>{"rNAM", "rAWP"}));
    RegionProperties renamed = read.properties;
    renamed.name = "C";
    // Only the name differs from what was read. The warp still equals the first rAWP, (1, 1), so
    // neither warp part is rewritten.
    const std::vector<MetadataChunk> out = withProperties(twice, renamed);
    EXPECT_EQ(out[0].data, text("C"));
    EXPECT_EQ(out[1].data, text("B"));
    EXPECT_EQ(out[2].data, warp(1, 1));
    EXPECT_EQ(out[3].data, warp(2, 2));
}

TEST(RegionChunk, NamesAndArenasAreChecked) {
    EXPECT_EQ(regionNameProblem(""), "A region needs a name");
    EXPECT_EQ(regionNameProblem("   "), "A region needs a name");
    // The last letter is the two UTF-8 bytes C3 A9, both outside ASCII.
    EXPECT_NE(regionNameProblem("caf\xC3\xA9"), "");
    EXPECT_EQ(regionNameProblem("Base 1"), "");
    EXPECT_EQ(arenaNameProblem("abcdefghijklmno"), "");
    // Sixteen letters would fill the 16-byte arena field and leave no closing zero; fifteen is the
    // longest accepted.
    EXPECT_NE(arenaNameProblem("abcdefghijklmnop"), "");
    EXPECT_TRUE(sameRegionName("NoWeapons", "noweapons"));
    EXPECT_FALSE(sameRegionName("Base1", "Base2"));
}

TEST(MapAttributes, SplitAtTheFirstEqualsAndChecksWhatItWrites) {
    EXPECT_EQ(readAttribute(ChunkBytes(text("NAME=Hockey"))), (MapAttribute{"NAME", "Hockey"}));
    EXPECT_EQ(readAttribute(ChunkBytes(text("A=b=c"))), (MapAttribute{"A", "b=c"}));
    EXPECT_EQ(readAttribute(ChunkBytes(text("EMPTY="))), (MapAttribute{"EMPTY", ""}));
    EXPECT_FALSE(readAttribute(ChunkBytes(text("no equals"))));
    EXPECT_EQ(attributeData({"ZONE", "SSCU"}), text("ZONE=SSCU"));

    // The number ties an edited entry to the one it was read from, and std::nullopt marks a new
    // entry. That link lets an old value containing "=" pass while it is unchanged and be refused
    // once it is altered.
    const std::vector<AttributeEntry> read = {{0, {"Name", "x=y"}}, {1, {"ZONE", "a"}}};
    // What the file holds goes back as it is, even a value with "=" in it.
    EXPECT_EQ(attributeEditProblem({{0, {"Name", "x=y"}}, {1, {"ZONE", "b"}}}, read), "");
    EXPECT_NE(attributeEditProblem({{0, {"Name", "x=z"}}}, read), "");
    EXPECT_NE(attributeEditProblem({{std::nullopt, {"A=B", "c"}}}, read), "");
    EXPECT_NE(attributeEditProblem({{std::nullopt, {"", "c"}}}, read), "");
    EXPECT_NE(attributeEditProblem({{std::nullopt, {std::string(64, 'K'), "c"}}}, read), "");
    // Keys are compared without regard to case, so Name and NAME clash; the message quotes the
    // later spelling.
    EXPECT_EQ(attributeEditProblem({{0, {"Name", "x=y"}}, {std::nullopt, {"NAME", "z"}}}, read),
              "The key NAME is given twice: the servers read one entry a key");
}

}  // namespace
}  // namespace karvell
