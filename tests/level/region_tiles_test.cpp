/*
 * Pins the run coding of a region's tiles from both sides: fixed byte strings are decoded, fixed
 * bitmaps are encoded, and codings from real levels and random shapes make the round trip. A
 * coding must fill 1024 rows of 1024 tiles with runs of empty tiles, tiles, empty rows and
 * repeated rows. Bitmaps are also moved under sixteen flag sets and compared with what
 * transformPosition does to each cell. The last test sends several shapes through the same two
 * bitmaps, so a bit left by an earlier shape would show.
 */
#include "level/region_tiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <ostream>
#include <random>
#include <utility>

#include "level/level_test_util.h"
#include "level/metadata.h"

namespace karvell {
namespace {

using test::Bytes;

using namespace test::flags;

std::optional<RegionTiles> decode(const Bytes& bytes) {
    return decodeRegionTiles(bytes.data(), bytes.size());
}

RegionTiles tilesAt(std::initializer_list<std::pair<int, int>> cells) {
    RegionTiles tiles;
    for (auto [x, y] : cells) tiles.set(x, y);
    return tiles;
}

RegionTiles fullMap() {
    RegionTiles tiles;
    for (int y = 0; y < RegionTiles::kSize; ++y) tiles.setRun(0, y, RegionTiles::kSize);
    return tiles;
}

// Every rTIL chunk of the real levels, named by file and region.
std::vector<std::pair<std::string, Bytes>> realRegionCodings() {
    std::vector<std::pair<std::string, Bytes>> codings;
    for (const auto& path : test::realLevels()) {
        const Bytes file = test::readBytes(path);
        const LevelMetadata metadata = readMetadata(file.data(), file.size());
        if (!metadata.section) continue;
        int region = 0;
        for (const MetadataChunk& chunk : metadata.section->chunks) {
            if (chunk.type != "REGN") continue;
            // Counted before the split can fail, so the number is the region's place in its file
            // even when an earlier region was skipped.
            ++region;
            const auto parts = splitChunks(chunk.data.data(), chunk.data.size());
            if (!parts) continue;
            for (const MetadataChunk& part : *parts)
                if (part.type == "rTIL")
                    codings.emplace_back(path.stem().string() + " region " + std::to_string(region), part.data);
        }
    }
    return codings;
}

TEST(RegionTiles, EveryRealRegionDecodesAndEncodesBackByteForByte) {
    // The exact count matters: if no coding were found, the loop below would pass without checking
    // anything.
    const auto codings = realRegionCodings();
    // hockey 12, duelpub 4, smallmape 1.
    ASSERT_EQ(codings.size(), 17u);
    for (const auto& [name, coding] : codings) {
        const std::optional<RegionTiles> tiles = decode(coding);
        ASSERT_TRUE(tiles) << name;
        EXPECT_FALSE(tiles->empty()) << name;
        EXPECT_EQ(encodeRegionTiles(*tiles), coding) << name;
    }
}

TEST(RegionTiles, ARealRegionHoldsTheTilesItsRunsSay) {
    // hockey's freq0goal: 502 empty rows, then 20 rows of 6 tiles from x = 373.
    const Bytes coding{0xA1, 0xF5, 0x21, 0x74, 0x45, 0x22, 0x84, 0xD2, 0xA1, 0xF5};
    // 0xA1 0xF5 gives 0x1F5 + 1 = 502 empty rows. In the first row of tiles 0x21 0x74 is 373 empty
    // tiles, 0x45 is 6 tiles and 0x22 0x84 is 645 empty ones, together 1024. 0xD2 repeats that row
    // 19 times, which makes 20, and 502 + 20 + 502 = 1024 rows.
    RegionTiles want;
    for (int y = 502; y < 522; ++y) want.setRun(373, y, 6);
    EXPECT_EQ(decode(coding), want);
}

struct DecodeRow {
    std::string name;
    Bytes coding;
    std::optional<RegionTiles> tiles;  // empty: a damaged region
};

// GoogleTest finds this by argument-dependent lookup and shows the name in a failure; without it
// the struct would be printed as raw bytes.
void PrintTo(const DecodeRow& row, std::ostream* os) { *os << row.name; }

// The top two bits of a run choose its kind: 0x00 empty tiles, 0x40 tiles, 0x80 empty rows, 0xC0
// repeats of a row. The low five bits hold the length minus one, for 1 to 32. With 0x20 set the
// length has ten bits, two from this byte and eight from the next, so 0xA3 0xFF is 1024 empty
// rows.
std::vector<DecodeRow> decodeRows() {
    Bytes emptyShortRows(32, 0x9F);  // 32 runs of 32 empty rows
    // Lengths must add up to 1024 both across and down. RowTooLong has 1023 + 2 tiles, and
    // RepeatPastTheLastRow has one row and 1024 repeats. RepeatAfterEmptyRows is row 0, an empty
    // row 1, row 2 copied from row 0, and 1021 empty rows.
    return {
        {"EmptyRegion", {0xA3, 0xFF}, RegionTiles{}},
        {"EmptyInShortRuns", emptyShortRows, RegionTiles{}},
        {"EmptyRowAsATileRun", {0x23, 0xFF, 0xA3, 0xFE}, RegionTiles{}},
        {"FirstCell", {0x40, 0x23, 0xFE, 0xA3, 0xFE}, tilesAt({{0, 0}})},
        {"LastCell", {0xA3, 0xFE, 0x23, 0xFE, 0x40}, tilesAt({{1023, 1023}})},
        {"WholeMap", {0x63, 0xFF, 0xE3, 0xFE}, fullMap()},
        // After empty rows a repeat copies the last row of tiles, as the servers do.
        {"RepeatAfterEmptyRows", {0x40, 0x23, 0xFE, 0x80, 0xC0, 0xA3, 0xFC}, tilesAt({{0, 0}, {0, 2}})},
        {"RepeatWithNoRowOfTilesBefore", {0x80, 0xC0, 0xA3, 0xFD}, RegionTiles{}},
        {"NoBytes", {}, std::nullopt},
        {"RowTooLong", {0x63, 0xFE, 0x41}, std::nullopt},
        {"RowShortBeforeEmptyRows", {0x5F, 0xA3, 0xFE}, std::nullopt},
        {"RepeatInsideARow", {0x40, 0xC0}, std::nullopt},
        {"RepeatOnRowZero", {0xC0, 0xA3, 0xFE}, std::nullopt},
        {"RowsMissing", {0xA3, 0xFE}, std::nullopt},
        {"EmptyRowsPastTheLastRow", {0xA3, 0xFE, 0x81}, std::nullopt},
        {"RepeatPastTheLastRow", {0x63, 0xFF, 0xE3, 0xFF}, std::nullopt},
        {"BytesAfterTheLastRow", {0xA3, 0xFF, 0x00}, std::nullopt},
        {"LongFormCutOff", {0xA3}, std::nullopt},
        {"LongFormWithReservedBits", {0xA7, 0xFF}, std::nullopt},
    };
}

class RegionCoding : public testing::TestWithParam<DecodeRow> {};

TEST_P(RegionCoding, DecodesValidCodingsAndRefusesDamagedOnes) {
    const DecodeRow& row = GetParam();
    const std::optional<RegionTiles> tiles = decode(row.coding);
    ASSERT_EQ(tiles.has_value(), row.tiles.has_value());
    if (!tiles) return;
    EXPECT_TRUE(*tiles == *row.tiles);
    // Whatever coding it came in, it encodes to one that decodes the same.
    EXPECT_EQ(decode(encodeRegionTiles(*tiles)), tiles);
}

// GoogleTest takes the returned text as part of the test's name, so row names must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Codings, RegionCoding, testing::ValuesIn(decodeRows()),
                         [](const testing::TestParamInfo<DecodeRow>& info) { return info.param.name; });

struct EncodeRow {
    std::string name;
    RegionTiles tiles;
    Bytes coding;
};

void PrintTo(const EncodeRow& row, std::ostream* os) { *os << row.name; }

std::vector<EncodeRow> encodeRows() {
    RegionTiles run32, run33, twoRows, splitRows;
    run32.setRun(0, 0, 32);
    run33.setRun(0, 0, 33);
    twoRows.setRun(5, 1, 2);
    twoRows.setRun(5, 2, 2);
    splitRows.set(7, 0);
    splitRows.set(7, 2);
    // IdenticalRowsRepeat in numbers: 0x80 is the empty row 0, then 5 empty tiles, 2 tiles and
    // 1017 empty ones fill row 1, 0xC0 repeats it as row 2, and 0xA3 0xFC is the last 1021 rows.
    return {
        {"EmptyRegion", RegionTiles{}, {0xA3, 0xFF}},
        {"ThirtyTwoUseTheShortForm", run32, {0x5F, 0x23, 0xDF, 0xA3, 0xFE}},
        {"ThirtyThreeUseTheLongForm", run33, {0x60, 0x20, 0x23, 0xDE, 0xA3, 0xFE}},
        {"NoTrailingRunAfterTheLastColumn", tilesAt({{1023, 0}}), {0x23, 0xFE, 0x40, 0xA3, 0xFE}},
        {"IdenticalRowsRepeat", twoRows, {0x80, 0x04, 0x41, 0x23, 0xF8, 0xC0, 0xA3, 0xFC}},
        // Never a repeat right after empty rows: the row is written again.
        {"NoRepeatAfterEmptyRows", splitRows, {0x06, 0x40, 0x23, 0xF7, 0x80, 0x06, 0x40, 0x23, 0xF7, 0xA3, 0xFC}},
        {"WholeMap", fullMap(), {0x63, 0xFF, 0xE3, 0xFE}},
    };
}

class RegionEncoding : public testing::TestWithParam<EncodeRow> {};

TEST_P(RegionEncoding, WritesTheEditorsCoding) {
    const EncodeRow& row = GetParam();
    EXPECT_EQ(encodeRegionTiles(row.tiles), row.coding);
    EXPECT_EQ(decode(row.coding), row.tiles);
}

INSTANTIATE_TEST_SUITE_P(Codings, RegionEncoding, testing::ValuesIn(encodeRows()),
                         [](const testing::TestParamInfo<EncodeRow>& info) { return info.param.name; });

// Random shapes: scattered cells, runs across word boundaries, copied rows.
RegionTiles randomTiles(std::mt19937& random) {
    RegionTiles tiles;
    const int shapes = static_cast<int>(random() % 40);
    for (int i = 0; i < shapes; ++i) {
        const int x = static_cast<int>(random() % 1024), y = static_cast<int>(random() % 1024);
        // The cap keeps a shape inside the map: at x = 1000 the width is 1 to 24. The height is
        // capped in the same way.
        const int width = 1 + static_cast<int>(random() % std::min(200, 1024 - x));
        const int height = 1 + static_cast<int>(random() % std::min(50, 1024 - y));
        for (int k = 0; k < height; ++k) {
            // Every third shape ignores its width and becomes a column one tile wide.
            if (i % 3 == 0)
                tiles.set(x, y + k);
            else
                tiles.setRun(x, y + k, width);
        }
    }
    return tiles;
}

TEST(RegionTiles, RandomShapesSurviveTheRoundTrip) {
    // The standard fixes the output of mt19937 for a given seed, so a failing shape comes back on
    // every run.
    std::mt19937 random(11);
    for (int i = 0; i < 60; ++i) {
        const RegionTiles tiles = randomTiles(random);
        EXPECT_EQ(decode(encodeRegionTiles(tiles)), tiles) << "shape " << i;
    }
}

TEST(RegionTiles, MovingTakesEveryTileWhereTransformPositionPutsIt) {
    std::mt19937 random(5);
    const RegionTiles tiles = randomTiles(random);
    for (int bits = 0; bits < 16; ++bits) {
        // Counting from 0 to 15 gives each combination of the four flags once; bits = 5 sets the
        // first and the third.
        const OrientationFlags flags{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
        RegionTiles want;
        for (int y = 0; y < RegionTiles::kSize; ++y)
            for (int x = 0; x < RegionTiles::kSize; ++x)
                if (tiles.test(x, y)) {
                    // transformPosition changes its arguments, so it gets copies and the loop
                    // counters stay intact.
                    std::int32_t nx = x, ny = y;
                    transformPosition(nx, ny, 0, flags);
                    want.set(nx, ny);
                }
        const RegionTiles moved = moveRegionTiles(tiles, flags);
        EXPECT_TRUE(moved == want) << "flags " << bits;
        // If two tiles landed on one cell, both bitmaps could still agree; the count would then be
        // too low.
        EXPECT_EQ(moved.count(), tiles.count()) << "flags " << bits;
    }
}

TEST(RegionTiles, FourRightTurnsGiveTheRegionBack) {
    std::mt19937 random(9);
    const RegionTiles tiles = randomTiles(random);
    RegionTiles turned = tiles;
    for (int i = 0; i < 4; ++i) {
        turned = moveRegionTiles(turned, kRight);
        // The first three turns must change the region, or a move that does nothing would pass.
        // This needs a seed whose shape has no turning symmetry.
        if (i < 3) {
            EXPECT_FALSE(turned == tiles);
        }
    }
    EXPECT_TRUE(turned == tiles);
}

// Every cell of the whole bitmap, box or not: a stale bit left outside the
// box by an earlier shape shows here and nowhere else.
std::vector<std::pair<int, int>> everyCell(const RegionTiles& tiles) {
    std::vector<std::pair<int, int>> cells;
    // Bit b of word w is column w * 64 + b. word & (word - 1) clears the lowest set bit, so the
    // inner loop runs once per tile: 0b1010 gives columns 1 and 3.
    for (int y = 0; y < RegionTiles::kSize; ++y)
        for (int w = 0; w < RegionTiles::kWordsPerRow; ++w)
            for (std::uint64_t word = tiles.row(y)[w]; word != 0; word &= word - 1)
                cells.emplace_back(w * 64 + std::countr_zero(word), y);
    // Cells are gathered row by row but pairs sort by x first, so expected lists must be sorted
    // the same way before comparing.
    std::sort(cells.begin(), cells.end());
    return cells;
}

// Shapes that take the few-tiles path and the whole-block path of a move, at
// the map's corners and across block edges, one after another through the
// same bitmaps, as the transforms reuse them.
TEST(RegionTiles, BitmapsDecodedAndMovedIntoAgainHoldOnlyTheLatestShape) {
    std::vector<std::pair<std::string, RegionTiles>> shapes;
    RegionTiles block;  // a large box for the later shapes to clear
    for (int y = 600; y < 800; ++y) block.setRun(500, y, 300);
    shapes.emplace_back("300 x 200 tiles", block);
    shapes.emplace_back("one tile", tilesAt({{700, 300}}));
    shapes.emplace_back("corners", tilesAt({{0, 0}, {1023, 0}, {0, 1023}, {1023, 1023}}));
    RegionTiles dense;  // 33 tiles in one block: more than the few-tiles path takes
    // Each i has its own x, so these are 33 different tiles, spread over rows 130 to 132.
    for (int i = 0; i < 33; ++i) dense.set(64 + i, 130 + i % 3);
    shapes.emplace_back("33 tiles in a block", dense);
    RegionTiles sparse;  // 32 tiles in one block, then a run across two blocks
    // Eight columns by four rows: 32 different tiles. The run after them covers x = 60 to 69 and
    // so crosses x = 64.
    for (int i = 0; i < 32; ++i) sparse.set(128 + i % 8, 200 + i / 8);
    sparse.setRun(60, 900, 10);
    shapes.emplace_back("32 tiles and a run across blocks", sparse);
    shapes.emplace_back("empty", RegionTiles());

    // These must stay outside both loops: each shape has to replace what the one before it left,
    // and on the next flag set the large block follows the empty shape.
    RegionTiles decoded, moved;
    for (int bits = 0; bits < 16; ++bits) {
        const OrientationFlags flags{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
        for (const auto& [name, shape] : shapes) {
            const Bytes coding = encodeRegionTiles(shape);
            ASSERT_TRUE(decodeRegionTilesInto(coding.data(), coding.size(), decoded)) << name;
            EXPECT_EQ(everyCell(decoded), everyCell(shape)) << name;
            moveRegionTilesInto(decoded, flags, moved);
            std::vector<std::pair<int, int>> want;
            for (auto [x, y] : everyCell(shape)) {
                std::int32_t nx = x, ny = y;
                transformPosition(nx, ny, 0, flags);
                want.emplace_back(nx, ny);
            }
            std::sort(want.begin(), want.end());
            EXPECT_EQ(everyCell(moved), want) << name << ", flags " << bits;
            // The reused bitmap must also encode like one moved afresh, not just hold the same
            // cells.
            EXPECT_EQ(encodeRegionTiles(moved), encodeRegionTiles(moveRegionTiles(shape, flags))) << name;
        }
    }
}

}  // namespace
}  // namespace karvell
