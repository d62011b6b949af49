/*
 * Runs whole swaps on level files and checks what becomes of the metadata section. It must be
 * copied byte for byte when nothing turns, have its region tiles moved by a turn and its wall and
 * text tile codes translated by the swap table, or be left out with a stated reason. Each test
 * writes to a temporary folder, reads the result back and compares it with the source, then checks
 * the report in SwapResult through describeMetadata. The shared level files have to be present,
 * and several expected texts depend on their contents.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "level/level_test_util.h"
#include "level/metadata.h"
#include "level/region_tiles.h"
#include "level/swap.h"
#include "tileset/bmp.h"

namespace karvell {
namespace {

using test::Bytes;
using test::TempDir;

using namespace test::flags;

// The default table maps each code to itself, so without a table or flags the records are copied
// unchanged, apart from those with code 0.
SwapResult runSwap(const std::filesystem::path& source, const std::filesystem::path& target,
                   const Image& tileset, const SwapTable& table = {}, OrientationFlags flags = {}) {
    return swapLevel(SwapRequest{source.string(), target.string(), tileset, table, flags});
}

SwapTable tableOf(std::initializer_list<std::pair<int, int>> pairs) {
    SwapTable table;
    for (auto [from, to] : pairs) table.set(from, to);
    return table;
}

// What an identity swap writes: byte 3 of a record is its tile code, and records with code 0 are
// dropped.
std::vector<RecordBytes> keptRecords(const Bytes& level) {
    std::vector<RecordBytes> records = test::recordsByBytes(level);
    std::erase_if(records, [](const RecordBytes& r) { return r[3] == 0; });
    return records;
}

// Returns a reference into `metadata`, so the caller has to keep that object alive. Because of the
// short circuit, nth counts down only on chunks of the wanted type: nth = 1 skips the first match
// and returns the second. A level without a section throws at value().
const MetadataChunk& chunkOf(const LevelMetadata& metadata, const std::string& type, int nth = 0) {
    for (const MetadataChunk& c : metadata.section.value().chunks)
        if (c.type == type && nth-- == 0) return c;
    throw std::runtime_error("no " + type + " chunk");
}

struct LevelRow {
    const char* file;
    std::string kept;  // the status fragment of an identity swap
};

// Makes a failure name the level file instead of dumping the row's bytes.
void PrintTo(const LevelRow& row, std::ostream* os) { *os << row.file; }

class SwapKeepsMetadata : public testing::TestWithParam<LevelRow> {
protected:
    std::filesystem::path level() const { return test::levelsDir() / GetParam().file; }
    TempDir dir;
};

TEST_P(SwapKeepsMetadata, OntoItsOwnTilesetTheSectionComesOutByteForByte) {
    const Bytes source = test::readBytes(level());
    // A level begins with its own tileset bitmap, so the same file serves as source and as
    // tileset.
    const Image tileset = loadBmp(level());
    const auto copy = dir / "copy.lvl";
    const SwapResult result = runSwap(level(), copy, tileset);
    const Bytes out = test::readBytes(copy);
    EXPECT_EQ(test::sectionBytes(out), test::sectionBytes(source));
    EXPECT_EQ(test::readLevelRecords(copy), keptRecords(source));
    EXPECT_EQ(describeMetadata(result.metadata), GetParam().kept);
    // Without metadata the level is what it always was.
    if (test::sectionBytes(source).empty()) {
        EXPECT_EQ(out, test::concat({encodeBmp(tileset), test::recordBytes(keptRecords(source))}));
    }
    EXPECT_EQ(loadBmp(copy), tileset);
}

TEST_P(SwapKeepsMetadata, FourTurnsOrTwoMirrorsGiveTheSectionBack) {
    const Bytes source = test::readBytes(level());
    const Image tileset = loadBmp(level());
    struct Chain {
        const char* name;
        std::vector<OrientationFlags> steps;
    };
    // Each chain adds up to no movement: four quarter turns make a full circle, and a mirror
    // undoes itself.
    for (const Chain& chain : {Chain{"four right turns", {kRight, kRight, kRight, kRight}},
                               Chain{"mirrored twice top to bottom", {kUpDown, kUpDown}},
                               Chain{"mirrored twice left to right", {kLeftRight, kLeftRight}}}) {
        std::filesystem::path from = level();
        for (std::size_t i = 0; i < chain.steps.size(); ++i) {
            // Each step reads the file written by the step before, so errors add up instead of
            // hiding. Within a chain no step writes the file it reads; the next chain starts again
            // from the level and overwrites these files.
            const auto to = dir / (std::to_string(i) + ".lvl");
            runSwap(from, to, tileset, {}, chain.steps[i]);
            from = to;
        }
        const Bytes back = test::readBytes(from);
        EXPECT_EQ(test::sectionBytes(back), test::sectionBytes(source)) << chain.name;
        // The source is filtered because the first step has already dropped its code 0 records.
        EXPECT_EQ(test::recordsByBytes(back), keptRecords(source)) << chain.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shared, SwapKeepsMetadata,
    testing::Values(LevelRow{"hockey.lvl", "12 regions, 8 attributes, 1 other chunk kept"},
                    LevelRow{"duelpub.lvl", "4 regions, 6 attributes, 1 other chunk kept"},
                    LevelRow{"smallmape.lvl", "1 region kept"},
                    LevelRow{"bugbat.lvl", "4 metadata chunks kept"},
                    LevelRow{"balance.lvl", "3 metadata chunks kept"},
                    LevelRow{"pandora.lvl", "2 metadata chunks kept"},
                    LevelRow{"byakko.lvl", "1 metadata chunk kept"},
                    LevelRow{"miniduel.lvl", "1 metadata chunk kept"},
                    LevelRow{"flagging48b.lvl", "1 metadata chunk kept"},
                    LevelRow{"turfwars.lvl", ""}),
    [](const testing::TestParamInfo<LevelRow>& info) {
        // Test names may not contain a dot, so "hockey.lvl" becomes "hockey".
        const std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

// Goes down two levels: the section's REGN chunks, then the rTIL parts inside each. A region
// without tiles adds nothing and one with two adds two; damaged data makes value() throw, which
// fails the test.
std::vector<RegionTiles> regionTiles(const Bytes& level) {
    const LevelMetadata metadata = readMetadata(level.data(), level.size());
    std::vector<RegionTiles> regions;
    for (const MetadataChunk& c : metadata.section.value().chunks) {
        if (c.type != "REGN") continue;
        const auto parts = splitChunks(c.data.data(), c.data.size());
        for (const MetadataChunk& part : parts.value())
            if (part.type == "rTIL") regions.push_back(decodeRegionTiles(part.data.data(), part.data.size()).value());
    }
    return regions;
}

TEST(SwapMetadata, ATurnedSwapMovesEveryTileOfEveryRegion) {
    TempDir dir;
    for (const char* file : {"hockey.lvl", "duelpub.lvl", "smallmape.lvl"}) {
        const auto level = test::levelsDir() / file;
        const auto out = dir / file;
        const SwapResult result = runSwap(level, out, loadBmp(level), {}, kLeft);
        const std::vector<RegionTiles> before = regionTiles(test::readBytes(level));
        const std::vector<RegionTiles> after = regionTiles(test::readBytes(out));
        // Has to stop here on a difference, as the loop indexes both lists with the same i.
        ASSERT_EQ(after.size(), before.size()) << file;
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_TRUE(after[i] == moveRegionTiles(before[i], kLeft)) << file << " region " << i + 1;
        // The count of regions equals the count of tilings only because each region in these
        // levels has exactly one rTIL.
        EXPECT_EQ(result.metadata.keptOf("REGN"), before.size());
        EXPECT_TRUE(result.metadata.damaged.empty());
    }
}

TEST(SwapMetadata, TurningAMapWithAttributesSaysTheyWereCarriedUnchanged) {
    TempDir dir;
    const auto level = test::levelsDir() / "hockey.lvl";
    const SwapResult result = runSwap(level, dir / "out.lvl", loadBmp(level), {}, kRight);
    // The ending after the semicolon appears because the map was turned; the same level swapped
    // without a turn is described without it.
    EXPECT_EQ(describeMetadata(result.metadata),
              "12 regions, 8 attributes, 1 other chunk kept; attributes carried unchanged");
    // The attributes themselves, zone positions included, are as they were.
    const Bytes source = test::readBytes(level), out = test::readBytes(dir / "out.lvl");
    const LevelMetadata before = readMetadata(source.data(), source.size());
    const LevelMetadata after = readMetadata(out.data(), out.size());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(chunkOf(after, "ATTR", i), chunkOf(before, "ATTR", i));
}

TEST(SwapMetadata, WallAndTextTilesComeOutTranslated) {
    TempDir dir;
    const auto level = test::levelsDir() / "bugbat.lvl";
    // Each pair aims at one stored code: 0x3A in the first DCWT chunk and 21 in DCTT. The other
    // chunks compared below must come out unchanged.
    const SwapTable table = tableOf({{0x3A, 0x90}, {21, 40}});
    runSwap(level, dir / "out.lvl", loadBmp(level), table);
    const Bytes source = test::readBytes(level), out = test::readBytes(dir / "out.lvl");
    const LevelMetadata before = readMetadata(source.data(), source.size());
    const LevelMetadata after = readMetadata(out.data(), out.size());

    Bytes walls(chunkOf(before, "DCWT").data);
    // Makes sure the level still holds the code that the table replaces; otherwise the expected
    // bytes would prove nothing.
    ASSERT_EQ(walls[1], 0x3A);
    walls[1] = 0x90;
    EXPECT_EQ(chunkOf(after, "DCWT").data, walls);
    EXPECT_EQ(chunkOf(after, "DCWT", 1), chunkOf(before, "DCWT", 1));
    // 'n' is stored as 21; 'u', whose default is 21, is stored as 28 and stays.
    Bytes text(chunkOf(before, "DCTT").data);
    ASSERT_EQ(text[2], 'n');
    ASSERT_EQ(text[3], 21);
    text[3] = 40;
    EXPECT_EQ(chunkOf(after, "DCTT").data, text);
    EXPECT_EQ(chunkOf(after, "DCID"), chunkOf(before, "DCID"));
}

TEST(SwapMetadata, AnEmptyTargetTilesetLeavesTheMetadataOutAndSaysSo) {
    TempDir dir;
    const auto level = test::levelsDir() / "hockey.lvl";
    const SwapResult result = runSwap(level, dir / "out.lvl", Image{}, {}, kRight);
    EXPECT_TRUE(result.metadata.noTargetTileset);
    EXPECT_EQ(describeMetadata(result.metadata), "metadata left out: the target tileset is empty");
    // An empty tileset writes no bytes either, so the file must be 4 bytes per record; anything
    // longer would be stray metadata.
    EXPECT_EQ(test::readBytes(dir / "out.lvl").size(), result.written * 4);
}

TEST(SwapMetadata, TheTargetLevelsOwnMetadataIsNotCarried) {
    TempDir dir;
    const auto target = dir / "hockey.lvl";
    test::writeBytes(target, test::readBytes(test::levelsDir() / "hockey.lvl"));
    // Has to be loaded before the swap, which replaces this very file.
    const Image tileset = loadBmp(target);
    const auto source = test::levelsDir() / "tactical2.lvl";
    const SwapResult result = runSwap(source, target, tileset);
    EXPECT_EQ(test::readBytes(target),
              test::concat({encodeBmp(tileset), test::recordBytes(keptRecords(test::readBytes(source)))}));
    EXPECT_EQ(describeMetadata(result.metadata), "");
}

TEST(SwapMetadata, ADamagedSectionIsLeftOutAndTheSwapGoesOn) {
    TempDir dir;
    Bytes source = test::readBytes(test::levelsDir() / "duelpub.lvl");
    // Bytes 6 to 9 of the bitmap header hold the offset of the metadata section.
    const std::size_t offset = test::le32At(source, 6);
    // Byte 5 is the second byte of the little-endian size at bytes 4 to 7, so 0x10 there adds
    // 0x1000, or 4096.
    source[offset + 5] += 0x10;  // a total size 4 KiB larger: into the records
    test::writeBytes(dir / "source.lvl", source);
    const SwapResult result = runSwap(dir / "source.lvl", dir / "out.lvl", test::smallTileset());
    EXPECT_EQ(describeMetadata(result.metadata),
              "metadata left out: its section is damaged (it runs into the tile records)");
    const Bytes out = test::readBytes(dir / "out.lvl");
    EXPECT_EQ(out, test::concat({encodeBmp(test::smallTileset()), test::recordBytes(keptRecords(source))}));
}

TEST(SwapMetadata, ReplacingTheSourceInPlaceKeepsItsMetadata) {
    TempDir dir;
    const auto path = dir / "a.lvl";
    const Bytes source = test::readBytes(test::levelsDir() / "smallmape.lvl");
    test::writeBytes(path, source);
    const SwapResult result = runSwap(path, path, loadBmp(path), {}, kRight);
    EXPECT_EQ(result.metadata.keptOf("REGN"), 1u);
    // Reads the file that the first swap wrote, tileset included. A left turn undoes the right
    // one, so the section must be back to its first bytes.
    runSwap(path, path, loadBmp(path), {}, kLeft);
    EXPECT_EQ(test::sectionBytes(test::readBytes(path)), test::sectionBytes(source));
}

}  // namespace
}  // namespace karvell
