/*
 * Tests how the metadata section between a level's tileset and its records is read, transformed,
 * described in words and written back. Made-up files are built from the inside out: put32, chunk
 * and region make the parts, sectionOf puts a header before them, and levelWith sets the result
 * between a file header and one record. The reading tests run the same bytes through readMetadata
 * and through LevelReader and expect one answer. Many transform tests need no file: withChunks
 * builds a LevelMetadata by hand, transformMetadata returns a new one, and its section and outcome
 * are both checked. The writer tests go to disk and back.
 */
#include "level/metadata.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "level/level_file.h"
#include "level/level_test_util.h"
#include "level/region_tiles.h"
#include "tileset/bmp.h"

namespace karvell {
namespace {

using test::Bytes;
using test::TempDir;

using namespace test::flags;

// Appends the low byte first, whatever the byte order of the machine: 0x7FFFFFFC goes out as FC FF
// FF 7F.
void put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One encoded chunk: an 8-byte head of type and size, then the data, padded with extra bytes to a
// multiple of four. "Name=x" is 6 bytes, so its chunk takes 8 + 8 = 16.
Bytes chunk(const std::string& type, const Bytes& data) { return encodeChunks({{type, data}}); }

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// An "elvl" header with the given total size, then the bytes.
Bytes sectionOf(const Bytes& body, std::optional<std::uint32_t> total = std::nullopt) {
    // The header is 12 bytes: the mark, the total and a zero word. The total counts the header
    // too, so a 16-byte body gives 28. Passing `total` makes the header disagree with the body,
    // which is how the damaged rows are made.
    Bytes out = text("elvl");
    put32(out, total.value_or(static_cast<std::uint32_t>(12 + body.size())));
    put32(out, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// "BM", bytes 2-5 = where the records start, bytes 6-9 = `offset`, zeros up
// to the offset, the section, then one record.
Bytes levelWith(const Bytes& section, std::uint32_t offset = 16,
                std::optional<std::uint32_t> recordsStart = std::nullopt) {
    Bytes file{'B', 'M'};
    // Without an explicit start the records follow straight after the section: a 28-byte section
    // at offset 16 puts them at 44. An explicit value changes just this field; the record itself
    // still lands behind the section.
    put32(file, recordsStart.value_or(static_cast<std::uint32_t>(offset + section.size())));
    put32(file, offset);
    // At the default offset of 16 this adds six zero bytes to the ten written so far, so that the
    // section begins exactly where bytes 6-9 say.
    file.resize(offset, 0);
    file.insert(file.end(), section.begin(), section.end());
    const Bytes record = test::recordBytes({encodeRecord(1, 2, 3)});
    file.insert(file.end(), record.begin(), record.end());
    return file;
}

// Reads from memory, so a test can compare this answer with the one LevelReader gives for the same
// bytes on disk.
LevelMetadata read(const Bytes& file) { return readMetadata(file.data(), file.size()); }

// The tail is empty and the outcome is left at its defaults, so whatever a test finds in the
// outcome afterwards was put there by the transform.
LevelMetadata withChunks(std::vector<MetadataChunk> chunks) {
    LevelMetadata metadata;
    metadata.section = Metadata{std::move(chunks), {}};
    return metadata;
}

// Codes that aren't named keep their own value, since a fresh SwapTable changes nothing.
SwapTable tableOf(std::initializer_list<std::pair<int, int>> pairs) {
    SwapTable table;
    for (auto [from, to] : pairs) table.set(from, to);
    return table;
}

// An rTIL body that decodes without damage and comes out of a turn as the same two bytes, so tests
// about other parts of a region can expect it back unchanged.
const Bytes kEmptyTiles{0xA3, 0xFF};

// The body of a REGN chunk is itself a list of chunks, such as rNAM, rAWP and rTIL, so the same
// encoder serves both levels.
Bytes region(const std::vector<MetadataChunk>& parts) { return encodeChunks(parts); }

// ---- Reading the real levels -------------------------------------------------

struct RealRow {
    const char* file;
    bool present;
    // How many chunks of each kind are read; otherChunks is for types that are neither REGN nor
    // ATTR.
    std::uint64_t regions, attributes, otherChunks;
    // True when the section ends in bytes that don't form a whole chunk. Those are kept raw in
    // Metadata::tail.
    bool tail = false;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter. Without it
// a failure would print the row as raw bytes.
void PrintTo(const RealRow& row, std::ostream* os) { *os << row.file; }

std::vector<RealRow> realRows() {
    return {RealRow{"hockey.lvl", true, 12, 8, 1}, RealRow{"duelpub.lvl", true, 4, 6, 1},
            RealRow{"smallmape.lvl", true, 1, 0, 0}, RealRow{"bugbat.lvl", true, 0, 0, 4},
            RealRow{"balance.lvl", true, 0, 0, 3},
            // The DCLV chunk claims 16 bytes more than the section holds.
            RealRow{"pandora.lvl", true, 0, 0, 2, true}, RealRow{"byakko.lvl", true, 0, 0, 1},
            RealRow{"miniduel.lvl", true, 0, 0, 1}, RealRow{"flagging48b.lvl", true, 0, 0, 1},
            // Bytes 6-9 point at zeros.
            RealRow{"turfwars.lvl", false, 0, 0, 0}, RealRow{"tactical2.lvl", false, 0, 0, 0},
            RealRow{"bbase.lvl", false, 0, 0, 0}, RealRow{"smallmap.lvl", false, 0, 0, 0},
            RealRow{"afterburner.lvl", false, 0, 0, 0},
            // Its DCLV chunk, too, runs past the section's end.
            RealRow{"elim.lvl", true, 0, 0, 2, true}, RealRow{"zelda.lvl", true, 0, 0, 1},
            RealRow{"turretd.lvl", false, 0, 0, 0}};
}

class RealSections : public testing::TestWithParam<RealRow> {};

TEST_P(RealSections, ReadWithTheirChunksAndWriteBackByteForByte) {
    const RealRow& row = GetParam();
    const auto path = test::levelsDir() / row.file;
    const Bytes file = test::readBytes(path);
    const LevelMetadata metadata = read(file);
    // An assertion rather than an expectation, because the lines further down dereference the
    // section on the strength of row.present.
    ASSERT_EQ(metadata.section.has_value(), row.present);
    EXPECT_EQ(metadata.outcome.sectionDamage, "");
    EXPECT_EQ(metadata.outcome.keptOf("REGN"), row.regions);
    EXPECT_EQ(metadata.outcome.keptOf("ATTR"), row.attributes);
    EXPECT_EQ(metadata.outcome.otherChunks, row.otherChunks);
    EXPECT_TRUE(metadata.outcome.damaged.empty());
    // The level reader finds the same from the file.
    const LevelReader reader(path);
    EXPECT_EQ(reader.metadata().section, metadata.section);
    // A level without a section has nothing to encode, and dereferencing the empty optional below
    // would be undefined.
    if (!row.present) return;
    EXPECT_EQ(metadata.section->tail.empty(), !row.tail);
    // Covers the tail as well: a chunk that claims too much must come back with its wrong size
    // intact, not with a corrected one.
    EXPECT_EQ(encodeMetadataSection(*metadata.section), test::sectionBytes(file));
}

// GoogleTest takes only letters, digits and underscores in a test name, so the name is cut at the
// dot: "hockey.lvl" becomes "hockey".
INSTANTIATE_TEST_SUITE_P(Shared, RealSections, testing::ValuesIn(realRows()),
                         [](const testing::TestParamInfo<RealRow>& info) {
                             const std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// Keeps the table complete: a level added to the directory without a row fails here by name, where
// the parameterized test would simply not run for it.
TEST(RealSections, EveryLevelFileHasARow) {
    for (const auto& path : test::realLevels()) {
        const std::string name = path.filename().string();
        const auto rows = realRows();
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const RealRow& row) { return name == row.file; }))
            << name;
    }
}

// ---- Reading made-up sections -----------------------------------------------

enum class State { Absent, Damaged, Present };

struct SectionRow {
    std::string name;
    Bytes file;
    // Absent means no section and no complaint, Damaged means no section and a reason in
    // sectionDamage, and Present means a section and an empty sectionDamage.
    State state;
    std::vector<std::string> types = {};  // chunk types kept
    // Bytes left after the last whole chunk.
    std::size_t tail = 0;
    // The flag in each DamagedPart tells what became of the part: true when it was left out, false
    // when it was carried as it is.
    std::vector<DamagedPart> damaged = {};
    bool writesBack = true;  // the section encodes back to the bytes in the file
};

void PrintTo(const SectionRow& row, std::ostream* os) { *os << row.name; }

std::vector<SectionRow> sectionRows() {
    const Bytes attr = chunk("ATTR", text("Name=x"));
    const Bytes dcid = chunk("DCID", text("ABCD"));
    Bytes overrun = chunk("DCLV", Bytes(30, 7));
    // Byte 4 is the low byte of the size, which goes from 30 to 46. Padded, that asks for 48 bytes
    // where 32 are present, so the chunk can't be split off and its 8 + 32 bytes become the tail.
    overrun[4] += 16;  // the size claims 16 bytes the section does not hold
    // One byte on each side of the limit: a chunk of kLargestChunk bytes is still kept, one byte
    // more and it is left out.
    Bytes big(kLargestChunk + 1, 1), largest(kLargestChunk, 2);
    Bytes headerCutOff = levelWith({}, 16, 16);
    // Drops the record, then adds 8 bytes of section header. The file ends at 24, while a 12-byte
    // header at 16 would need 28.
    headerCutOff.resize(16);
    headerCutOff.insert(headerCutOff.end(), {'e', 'l', 'v', 'l', 0, 0, 0, 0});
    Bytes offsetPastTheEnd = levelWith(sectionOf(attr));
    // Byte 7 is the second byte of the offset, which goes from 16 to 0x4010 = 16400, far beyond
    // this 48-byte file.
    offsetPastTheEnd[7] = 0x40;
    Bytes noElvl = sectionOf(attr);
    // A mark that doesn't match exactly counts as no section rather than a damaged one, because
    // bytes 6-9 may hold something unrelated.
    noElvl[0] = 'E';
    // The section at 16 is 28 bytes long in most of the damaged rows, and each breaks one rule: a
    // total of 8 is below the 12-byte header, 22 isn't a multiple of four, 400 runs past the file,
    // and records said to start at 20 lie inside the section's 16 to 44. The 2 GiB row adds 16 to
    // 0x7FFFFFFC, a sum that no longer fits a signed 32-bit integer. An oversized chunk is dropped
    // on reading, so its row can't write the same bytes back.
    return {
        {"NoOffset", levelWith(sectionOf(attr), 0), State::Absent},
        {"NoElvlAtTheOffset", levelWith(noElvl), State::Absent},
        {"OffsetPastTheEnd", offsetPastTheEnd, State::Absent},
        {"RecordsStartInsideTheFileHeader", levelWith(sectionOf(attr), 16, 10), State::Absent},
        {"HeaderCutOffByTheEnd", headerCutOff, State::Damaged},
        {"TotalSmallerThanTheHeader", levelWith(sectionOf({}, 8)), State::Damaged},
        {"TotalNotAMultipleOfFour", levelWith(sectionOf(attr, 22), 16, 38), State::Damaged},
        {"TotalPastTheEndOfTheFile", levelWith(sectionOf(attr, 400), 16, 400), State::Damaged},
        {"TotalIntoTheRecords", levelWith(sectionOf(attr), 16, 20), State::Damaged},
        {"TotalOf2GiB", levelWith(sectionOf(attr, 0x7FFFFFFC), 16, 0x7FFFFFFF), State::Damaged},
        {"EmptySection", levelWith(sectionOf({})), State::Present},
        {"ChunksInOrder", levelWith(sectionOf(test::concat({dcid, attr, chunk("XYZW", {1, 2, 3})}))),
         State::Present, {"DCID", "ATTR", "XYZW"}},
        {"LastChunkRunsPastTheEnd", levelWith(sectionOf(test::concat({dcid, overrun}))), State::Present,
         {"DCID"}, 8 + 32},
        {"HalfAHeaderAtTheEnd", levelWith(sectionOf(test::concat({attr, text("ATTR")}))), State::Present,
         {"ATTR"}, 4},
        {"ChunkOfExactly128KiB", levelWith(sectionOf(chunk("TSET", largest))), State::Present, {"TSET"}},
        {"ChunkOver128KiBLeftOut", levelWith(sectionOf(test::concat({chunk("TSET", big), attr}))),
         State::Present, {"ATTR"}, 0, {{"a TSET chunk", true}}, false},
    };
}

class MadeUpSections : public testing::TestWithParam<SectionRow> {};

// Whatever state the metadata is in, the records must match the byte-by-byte oracle: damage in the
// section may cost the metadata but never a tile.
TEST_P(MadeUpSections, AreReadCheckedAndNeverStopTheRecords) {
    const SectionRow& row = GetParam();
    const LevelMetadata metadata = read(row.file);
    EXPECT_EQ(metadata.section.has_value(), row.state == State::Present);
    EXPECT_EQ(!metadata.outcome.sectionDamage.empty(), row.state == State::Damaged)
        << metadata.outcome.sectionDamage;

    // The same bytes go through a file, so that LevelReader's own way to the section is held to
    // the answer from memory, the outcome included.
    TempDir dir;
    const auto path = dir / "level.lvl";
    test::writeBytes(path, row.file);
    const LevelReader reader(path);
    EXPECT_EQ(reader.metadata().section, metadata.section);
    EXPECT_EQ(reader.metadata().outcome, metadata.outcome);
    EXPECT_EQ(test::readLevelRecords(path), test::recordsByBytes(row.file));
    // Absent and Damaged rows end here; the checks below need a section to look into.
    if (!metadata.section) return;

    std::vector<std::string> types;
    for (const MetadataChunk& c : metadata.section->chunks) types.push_back(c.type);
    EXPECT_EQ(types, row.types);
    EXPECT_EQ(metadata.section->tail.size(), row.tail);
    EXPECT_EQ(metadata.outcome.damaged, row.damaged);
    // Skipped where reading dropped a chunk, since the encoded section is then shorter than the
    // one in the file.
    if (row.writesBack) {
        EXPECT_EQ(encodeMetadataSection(*metadata.section), test::sectionBytes(row.file));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MadeUpSections, testing::ValuesIn(sectionRows()),
                         [](const testing::TestParamInfo<SectionRow>& info) { return info.param.name; });

// ---- Transforms ---------------------------------------------------------------

LevelMetadata realMetadata(const char* file) {
    const Bytes bytes = test::readBytes(test::levelsDir() / file);
    return read(bytes);
}

// Each of these must have a section. Two empty optionals compare equal, so a level without one
// would pass the tests below without testing anything.
std::vector<std::string> levelsWithMetadata() {
    return {"hockey.lvl", "duelpub.lvl", "smallmape.lvl", "bugbat.lvl",     "balance.lvl",
            "pandora.lvl", "byakko.lvl", "miniduel.lvl",  "flagging48b.lvl"};
}

TEST(TransformMetadata, IdentityKeepsEveryByteAndTellsNothingNew) {
    for (const std::string& file : levelsWithMetadata()) {
        const LevelMetadata source = realMetadata(file.c_str());
        const LevelMetadata same = transformMetadata(source, kNoFlags, SwapTable{});
        EXPECT_EQ(same.section, source.section) << file;
        // The outcome must be equal too: a transform that changes nothing may not add notes such
        // as "attributes carried unchanged".
        EXPECT_EQ(same.outcome, source.outcome) << file;
    }
}

TEST(TransformMetadata, FourTurnsOrTwoMirrorsGiveEveryByteBack) {
    for (const std::string& file : levelsWithMetadata()) {
        const LevelMetadata source = realMetadata(file.c_str());
        LevelMetadata turned = source;
        for (int i = 0; i < 4; ++i) turned = transformMetadata(turned, kRight, SwapTable{});
        // Just the section is compared. The outcome does change on the way, because a turn notes
        // that attributes were carried unchanged.
        EXPECT_EQ(turned.section, source.section) << file;
        for (OrientationFlags mirror : {kUpDown, kLeftRight}) {
            const LevelMetadata twice =
                transformMetadata(transformMetadata(source, mirror, {}), mirror, {});
            EXPECT_EQ(twice.section, source.section) << file;
        }
    }
}

// What the editor does in two steps (moved at load, translated at save) is
// what the swap does in one.
TEST(TransformMetadata, MovingThenTranslatingIsTheSwapsOneStep) {
    // Mixes plain swaps with a code that becomes 0, under a left turn combined with a
    // top-to-bottom mirror, so that moving and translating both have work to do.
    const SwapTable table = tableOf({{1, 2}, {0x3A, 0x3B}, {0x15, 0}, {0x4E, 7}});
    const OrientationFlags flags{false, true, true, false};
    for (const std::string& file : levelsWithMetadata()) {
        const LevelMetadata source = realMetadata(file.c_str());
        const LevelMetadata once = transformMetadata(source, flags, table);
        // The flags go first and the table second. A large object moves according to its code, so
        // translating before moving could shift it by the wrong size.
        const LevelMetadata twice = transformMetadata(transformMetadata(source, flags, {}), {}, table);
        EXPECT_EQ(twice.section, once.section) << file;
        EXPECT_EQ(twice.outcome, once.outcome) << file;
    }
}

// Lists the name and tiles of each REGN chunk in file order. The metadata must have a section and
// its regions must be sound: the results of splitting and decoding are unwrapped without a check.
// A region with no rNAM gets an empty name, and one with no rTIL a default RegionTiles.
std::vector<std::pair<std::string, RegionTiles>> regionsOf(const LevelMetadata& metadata) {
    std::vector<std::pair<std::string, RegionTiles>> regions;
    for (const MetadataChunk& c : metadata.section->chunks) {
        if (c.type != "REGN") continue;
        std::string name;
        RegionTiles tiles;
        const auto parts = splitChunks(c.data.data(), c.data.size());
        for (const MetadataChunk& part : parts.value()) {
            if (part.type == "rNAM") name.assign(part.data.begin(), part.data.end());
            if (part.type == "rTIL") tiles = *decodeRegionTiles(part.data.data(), part.data.size());
        }
        regions.emplace_back(name, tiles);
    }
    return regions;
}

TEST(TransformMetadata, ATurnMovesEveryTileOfEveryRegion) {
    const LevelMetadata source = realMetadata("hockey.lvl");
    const auto before = regionsOf(source);
    const auto after = regionsOf(transformMetadata(source, kRight, {}));
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Regions are matched by position, so this also checks that the turn keeps their order.
        EXPECT_EQ(after[i].first, before[i].first);
        EXPECT_TRUE(after[i].second == moveRegionTiles(before[i].second, kRight)) << before[i].first;
        // A turn maps the map's cells one to one, so no tile may vanish or merge. This holds
        // independently of moveRegionTiles, which the line above relies on.
        EXPECT_EQ(after[i].second.count(), before[i].second.count()) << before[i].first;
    }
}

struct WarpRow {
    std::string name;
    Bytes warp;
    OrientationFlags flags;
    std::optional<Bytes> want;  // empty: a damaged region, left out
};

void PrintTo(const WarpRow& row, std::ostream* os) { *os << row.name; }

// Builds an rAWP body: x and y as signed 16-bit values, low byte first, so -1 becomes FF FF. With
// `named` a 16-byte arena name follows, giving 20 bytes instead of 4.
Bytes warpAt(std::int16_t x, std::int16_t y, const std::string& arena = "", bool named = false) {
    Bytes out{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8),
              static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(y >> 8)};
    if (named) {
        Bytes name(16, 0);
        // The copy has no bounds check. An arena name may have at most 14 characters here, which
        // leaves a zero to end it before the last byte is set.
        std::copy(arena.begin(), arena.end(), name.begin());
        name[15] = 9;  // bytes after the name's end stay as they are
        out.insert(out.end(), name.begin(), name.end());
    }
    return out;
}

class AutoWarp : public testing::TestWithParam<WarpRow> {};

TEST_P(AutoWarp, MovesInThisArenaOnlyAndKeepsTheMarkerValues) {
    const WarpRow& row = GetParam();
    const LevelMetadata source = withChunks(
        {{"REGN", region({{"rNAM", text("Warp")}, {"rAWP", row.warp}, {"rTIL", kEmptyTiles}})}});
    const LevelMetadata moved = transformMetadata(source, row.flags, {});
    // A bad rAWP part costs the whole region, its name and tiles included, and the outcome names
    // the region by its rNAM.
    if (!row.want) {
        EXPECT_TRUE(moved.section->chunks.empty());
        EXPECT_EQ(moved.outcome.damaged, (std::vector<DamagedPart>{{"region \"Warp\"", true}}));
        return;
    }
    ASSERT_EQ(moved.section->chunks.size(), 1u);
    EXPECT_EQ(moved.section->chunks[0].data,
              region({{"rNAM", text("Warp")}, {"rAWP", *row.want}, {"rTIL", kEmptyTiles}}));
    EXPECT_TRUE(moved.outcome.damaged.empty());
}

// A right turn takes (x, y) to (1023 - y, x), so (453, 523) becomes (500, 453); a left-to-right
// mirror takes x to 1023 - x, so 453 becomes 570. The turn comes before the mirror: (10, 20) goes
// to (1003, 10) and then to (20, 10). The values -1 and 0 are markers, not positions, and are
// never subtracted from 1023; a turn just hands them to the other axis. A name that begins with a
// zero byte means this arena, so that warp still moves.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoWarp,
    testing::Values(
        WarpRow{"TurnedRight", warpAt(453, 523), kRight, warpAt(500, 453)},
        WarpRow{"MirroredLeftToRight", warpAt(453, 523), kLeftRight, warpAt(570, 523)},
        WarpRow{"KeepTheCoordinateStaysUnderAMirror", warpAt(-1, 100), {false, false, true, true},
                warpAt(-1, 923)},
        WarpRow{"DefaultStaysUnderAMirror", warpAt(0, 100), kLeftRight, warpAt(0, 100)},
        // A turn exchanges the axes: -1 and 0 go with theirs.
        WarpRow{"MarkerValuesChangeAxesOnATurn", warpAt(-1, 0), kRight, warpAt(0, -1)},
        WarpRow{"OneMarkerOneMovedOnATurn", warpAt(100, -1), kRight, warpAt(-1, 100)},
        WarpRow{"TurnAndMirrorOnlyExchange", warpAt(10, 20), {true, false, false, true}, warpAt(20, 10)},
        WarpRow{"EmptyArenaNameIsThisArena", warpAt(453, 523, "", true), kRight,
                warpAt(500, 453, "", true)},
        WarpRow{"AnotherArenaStays", warpAt(453, 523, "pub", true), kRight, warpAt(453, 523, "pub", true)},
        WarpRow{"NoFlagsNoChange", warpAt(453, 523), kNoFlags, warpAt(453, 523)},
        WarpRow{"WrongSizeIsDamaged", Bytes{1, 0, 2, 0, 0, 0}, kRight, std::nullopt},
        WarpRow{"PastTheMapIsDamaged", warpAt(1024, 5), kRight, std::nullopt},
        WarpRow{"BelowMinusOneIsDamaged", warpAt(5, -2), kUpDown, std::nullopt}),
    [](const testing::TestParamInfo<WarpRow>& info) { return info.param.name; });

struct TextTileRow {
    std::string name;
    // Pairs of a character and its tile code. A character without a pair has its default, for
    // example 1 for 'a', 3 for 'c' and 21 for 'u'.
    Bytes stored;
    SwapTable table;
    std::optional<Bytes> want;  // empty: damaged, left out
};

void PrintTo(const TextTileRow& row, std::ostream* os) { *os << row.name; }

class TextTiles : public testing::TestWithParam<TextTileRow> {};

TEST_P(TextTiles, StoreOnlyThePairsThatDifferFromTheDefaults) {
    const TextTileRow& row = GetParam();
    // The right turn is there to show that it has no effect on text tiles; only the table changes
    // them.
    const LevelMetadata out = transformMetadata(withChunks({{"DCTT", row.stored}}), kRight, row.table);
    if (!row.want) {
        EXPECT_TRUE(out.section->chunks.empty());
        EXPECT_EQ(out.outcome.damaged, (std::vector<DamagedPart>{{"the text tiles", true}}));
        return;
    }
    ASSERT_EQ(out.section->chunks.size(), 1u);
    EXPECT_EQ(out.section->chunks[0].data, *row.want);
}

// The table applies to the defaults as well as to the stored pairs, which is why an empty chunk
// can gain entries: with 1 changed to 5, 'a' no longer has its default and is stored as 5. A
// stored 0 means no tile and stays 0 even if the table changes 0 to 7. When the table does change
// something, the pairs are written anew in character order: 'A' (65), 'c' (99), 'z' (122).
INSTANTIATE_TEST_SUITE_P(
    Cases, TextTiles,
    testing::Values(
        // Even pairs that say the default, out of order, stay as they are.
        TextTileRow{"IdentityTableKeepsTheBytes", {'b', 2, 'a', 1, '!', 0}, {}, Bytes{'b', 2, 'a', 1, '!', 0}},
        TextTileRow{"DefaultLetterTranslated", {}, tableOf({{1, 5}}), Bytes{'a', 5}},
        TextTileRow{"StoredPairTranslated", {'!', 40}, tableOf({{40, 41}}), Bytes{'!', 41}},
        // 'n' goes back to its default; 'u', whose default is 21, now differs.
        TextTileRow{"BackToTheDefaultIsNotStored", {'n', 21}, tableOf({{21, 14}}), Bytes{'u', 14}},
        TextTileRow{"LetterTranslatedToZero", {}, tableOf({{3, 0}}), Bytes{'c', 0}},
        TextTileRow{"NoTileStaysNoTile", {'a', 0}, tableOf({{0, 7}}), Bytes{'a', 0}},
        TextTileRow{"PairsComeOutSorted", {'z', 3, 'A', 40}, tableOf({{3, 4}}),
                    Bytes{'A', 40, 'c', 4, 'z', 4}},
        TextTileRow{"OddSizeIsDamaged", {'a', 1, 'b'}, tableOf({{1, 2}}), std::nullopt}),
    [](const testing::TestParamInfo<TextTileRow>& info) { return info.param.name; });

TEST(TransformMetadata, WallTilesTranslateTheirCodesInPlace) {
    const Bytes walls{0, 0x3A, 0x3C, 0x47, 0x3B, 0x53, 0x48, 0x22, 0x3D, 0x34, 0x31, 0x10, 0x35, 0x0F, 0x23, 0x3A};
    // The entry for 0 is a trap: walls[0] is 0, which means unset, and must stay 0 instead of
    // becoming 5.
    const SwapTable table = tableOf({{0x3A, 0x90}, {0x10, 0}, {0, 5}});
    Bytes want = walls;
    want[1] = want[15] = 0x90;
    want[11] = 0;  // translated to 0: unset
    // The second set has 15 codes instead of 16, so it is damaged and left out while the sound one
    // beside it is still translated.
    const LevelMetadata out = transformMetadata(
        withChunks({{"DCWT", walls}, {"DCWT", Bytes(15, 1)}}), kNoFlags, table);
    ASSERT_EQ(out.section->chunks.size(), 1u);
    EXPECT_EQ(out.section->chunks[0], (MetadataChunk{"DCWT", want}));
    EXPECT_EQ(out.outcome.damaged, (std::vector<DamagedPart>{{"a wall-tile set", true}}));
    // Without a table change nothing reads them, damaged or not.
    EXPECT_EQ(transformMetadata(withChunks({{"DCWT", Bytes(15, 1)}}), kRight, {}).section->chunks.size(), 1u);
}

TEST(TransformMetadata, BookmarksMoveAndKeepTheirNumbers) {
    Bytes marks;
    // A bookmark is one 32-bit word: x in bits 0-11, y in bits 12-23 and its number in bits 24-31.
    // Turned right, (10, 20) becomes (1023 - 20, 10) = (1003, 10), and the corner (1023, 0)
    // becomes (1023, 1023).
    put32(marks, 10 | 20 << 12 | 3u << 24);
    put32(marks, 1023 | 0 << 12 | 255u << 24);
    Bytes want;
    put32(want, 1003 | 10 << 12 | 3u << 24);
    put32(want, 1023 | 1023 << 12 | 255u << 24);
    // The table changes 3 to 4 to show that bookmark number 3 isn't mistaken for a tile code.
    const LevelMetadata out = transformMetadata(withChunks({{"DCBM", marks}}), kRight, tableOf({{3, 4}}));
    EXPECT_EQ(out.section->chunks[0].data, want);

    Bytes outside;
    // 1024 fits the 12 bits but lies one past the map's last column, so there is no place to move
    // it to. One such mark costs the whole chunk.
    put32(outside, 1024 | 5 << 12);
    const LevelMetadata damaged = transformMetadata(withChunks({{"DCBM", outside}}), kRight, {});
    EXPECT_TRUE(damaged.section->chunks.empty());
    EXPECT_EQ(damaged.outcome.damaged, (std::vector<DamagedPart>{{"the bookmarks", true}}));
}

TEST(TransformMetadata, TileChunksMoveLikeRecordsAndDropCodeZero) {
    // Code 219 is a 6 x 6 object stored by its top left corner. Turned right, that corner is 1023
    // - 200 - 5 = 818, where a single tile would land on 823. The 9 at (7, 7) moves to (1016, 7)
    // and becomes 10, and the 3 is translated to 0 and disappears.
    const Bytes tiles = test::recordBytes({encodeRecord(100, 200, 219), encodeRecord(5, 5, 3), encodeRecord(7, 7, 9)});
    const LevelMetadata out =
        transformMetadata(withChunks({{"TILE", tiles}}), kRight, tableOf({{3, 0}, {9, 10}}));
    EXPECT_EQ(out.section->chunks[0].data,
              test::recordBytes({encodeRecord(818, 100, 219), encodeRecord(1016, 7, 10)}));
}

TEST(TransformMetadata, ADamagedRegionIsCarriedWhenNothingMovesItAndLeftOutOtherwise) {
    Bytes badTiles = region({{"rNAM", text("Goal")}, {"rTIL", {0xA3, 0xFE}}});
    Bytes cutOff = region({{"rCOL", {1, 2, 3, 0}}});
    // Byte 4 is the low byte of the part's size: it now claims 9 bytes where 4 follow.
    cutOff[4] = 9;  // its one part claims more than the region holds
    const LevelMetadata source = withChunks({{"REGN", region({{"rNAM", text("Fine")}, {"rTIL", kEmptyTiles}})},
                                             {"REGN", badTiles},
                                             {"REGN", cutOff},
                                             {"ATTR", text("a=b")}});

    // A table alone has nothing to change in a region, so even the unreadable ones go through byte
    // for byte and still count as kept. The second has a readable name; the third can't be split
    // into parts, so it is called by its place among the regions, counted from 1.
    const LevelMetadata kept = transformMetadata(source, kNoFlags, tableOf({{1, 2}}));
    EXPECT_EQ(kept.section, source.section);
    EXPECT_EQ(kept.outcome.damaged,
              (std::vector<DamagedPart>{{"region \"Goal\"", false}, {"region 3", false}}));
    EXPECT_EQ(kept.outcome.keptOf("REGN"), 3u);
    EXPECT_FALSE(kept.outcome.wasCarriedUnchanged("ATTR"));

    // A turn has to rewrite the tiles, which it can't do for a region it can't read. Both damaged
    // regions go, and the sound one and the attributes remain.
    const LevelMetadata turned = transformMetadata(source, kRight, {});
    ASSERT_EQ(turned.section->chunks.size(), 2u);
    EXPECT_EQ(turned.section->chunks[1].type, "ATTR");
    EXPECT_EQ(turned.outcome.damaged,
              (std::vector<DamagedPart>{{"region \"Goal\"", true}, {"region 3", true}}));
    EXPECT_EQ(turned.outcome.keptOf("REGN"), 1u);
    // Attributes may hold coordinates the transform doesn't understand, so a turn notes that they
    // were passed on as they were; the table alone, above, does not.
    EXPECT_TRUE(turned.outcome.wasCarriedUnchanged("ATTR"));
    EXPECT_EQ(describeMetadata(turned.outcome),
              "1 region, 1 attribute kept; attributes carried unchanged; region \"Goal\" is damaged and "
              "was left out; region 3 is damaged and was left out");

    // A later step still tells what an earlier one left out, and no more.
    const LevelMetadata later = transformMetadata(turned, kNoFlags, tableOf({{1, 2}}));
    // The damaged regions are no longer in `turned`, so the news of them can only come from the
    // outcome that travels along with the section.
    EXPECT_EQ(later.outcome, turned.outcome);
}

TEST(TransformMetadata, AnOverlongLastChunkIsCarriedUnlessTheTransformWouldChangeIt) {
    LevelMetadata source = withChunks({{"ATTR", text("a=b")}});
    // A DCLV chunk that claims 46 bytes but has 32. Neither a turn nor a table would change that
    // type, so its raw bytes can be carried.
    source.section->tail = test::concat({text("DCLV"), Bytes{46, 0, 0, 0}, Bytes(32, 1)});
    EXPECT_EQ(transformMetadata(source, kRight, tableOf({{1, 2}})).section, source.section);

    // Bookmarks do move on a turn, and a chunk that claims 40 bytes but has 8 can't be moved
    // reliably, so the tail is dropped and reported. With just a table it is carried again.
    source.section->tail = test::concat({text("DCBM"), Bytes{40, 0, 0, 0}, Bytes(8, 1)});
    const LevelMetadata turned = transformMetadata(source, kRight, {});
    EXPECT_TRUE(turned.section->tail.empty());
    EXPECT_EQ(turned.outcome.damaged, (std::vector<DamagedPart>{{"the bookmarks", true}}));
    EXPECT_EQ(transformMetadata(source, kNoFlags, tableOf({{1, 2}})).section, source.section);
}

struct DescribeRow {
    std::string name;
    MetadataOutcome outcome;
    std::string text;
};

void PrintTo(const DescribeRow& row, std::ostream* os) { *os << row.name; }

// A count of zero is still entered in `kept`, so the rows also check that the text passes over
// zeros instead of saying "0 regions".
MetadataOutcome outcomeOf(std::uint64_t regions, std::uint64_t attributes, std::uint64_t others) {
    MetadataOutcome o;
    o.kept = {{"REGN", regions}, {"ATTR", attributes}};
    o.otherChunks = others;
    return o;
}

// The rows cover the wording rules: singular for a count of one, "other chunk" beside regions or
// attributes but "metadata chunks" when there are no such entries, and notes joined by semicolons.
// Without any metadata the fragment is empty, so nothing is added to the status line.
std::vector<DescribeRow> describeRows() {
    MetadataOutcome turned = outcomeOf(4, 8, 0);
    turned.carriedUnchanged = {"ATTR"};
    MetadataOutcome carried = outcomeOf(1, 0, 0);
    carried.damaged = {{"region \"Goal\"", false}};
    MetadataOutcome noTileset;
    noTileset.noTargetTileset = true;
    MetadataOutcome damagedSection;
    damagedSection.sectionDamage = "it runs past the end of the file";
    return {
        {"NoMetadata", {}, ""},
        {"RegionsAndAttributes", outcomeOf(4, 8, 0), "4 regions, 8 attributes kept"},
        {"OneOfEach", outcomeOf(1, 1, 1), "1 region, 1 attribute, 1 other chunk kept"},
        {"OnlyOtherChunks", outcomeOf(0, 0, 4), "4 metadata chunks kept"},
        {"AttributesUnderATransform", turned, "4 regions, 8 attributes kept; attributes carried unchanged"},
        {"DamagedRegionCarried", carried, "1 region kept; region \"Goal\" is damaged and was carried as it is"},
        {"NoTargetTileset", noTileset, "metadata left out: the target tileset is empty"},
        {"DamagedSection", damagedSection,
         "metadata left out: its section is damaged (it runs past the end of the file)"},
    };
}

class DescribeMetadata : public testing::TestWithParam<DescribeRow> {};

TEST_P(DescribeMetadata, GivesAFragmentForTheStatusLine) {
    EXPECT_EQ(describeMetadata(GetParam().outcome), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, DescribeMetadata, testing::ValuesIn(describeRows()),
                         [](const testing::TestParamInfo<DescribeRow>& info) { return info.param.name; });

// ---- Writing ----------------------------------------------------------------------

TEST(LevelWriterMetadata, FollowsThePaddedImageAndPointsTheHeaderAtItAndTheRecords) {
    TempDir dir;
    const auto path = dir / "out.lvl";
    const Image tileset = test::smallTileset();
    const LevelMetadata metadata = realMetadata("hockey.lvl");
    const std::vector<RecordBytes> records{encodeRecord(1, 2, 3), encodeRecord(1023, 1023, 219)};
    LevelWriter writer(path, tileset, metadata);
    writer.appendBlock(records.data(), records.size());
    // The file is read back only after commit, which finishes it.
    writer.commit();

    const Bytes bmp = encodeBmp(tileset);
    const Bytes section = encodeMetadataSection(*metadata.section);
    const Bytes file = test::readBytes(path);
    // Rounds up to the next multiple of four, where the section begins: 1138 would give 1140, with
    // two zero bytes between.
    const std::size_t offset = (bmp.size() + 3) / 4 * 4;
    ASSERT_NE(offset, bmp.size()) << "the tileset should need padding here";
    // The last 8 bytes are the two records of four bytes each.
    ASSERT_EQ(file.size(), offset + section.size() + 8);
    EXPECT_EQ(test::le32At(file, 6), offset);
    EXPECT_EQ(test::le32At(file, 2), offset + section.size());
    // The comparison starts after the 14-byte file header, because bytes 2-5 and 6-9 there now
    // hold the start of the records and of the section instead of the plain bitmap's values.
    EXPECT_EQ(Bytes(file.begin() + 14, file.begin() + bmp.size()), Bytes(bmp.begin() + 14, bmp.end()));
    EXPECT_EQ(Bytes(file.begin() + bmp.size(), file.begin() + offset), Bytes(offset - bmp.size(), 0));
    EXPECT_EQ(test::sectionBytes(file), section);
    EXPECT_EQ(test::readLevelRecords(path), records);
    EXPECT_EQ(LevelReader(path).metadata().section, metadata.section);
    // The padding and the section must not disturb a bitmap reader: the tileset still loads from
    // the finished level as it was.
    EXPECT_EQ(loadBmp(path), tileset);
    EXPECT_EQ(writer.metadataOutcome(), metadata.outcome);
}

TEST(LevelWriterMetadata, AnEmptyTilesetWritesTheRecordsAloneAndSaysSo) {
    TempDir dir;
    const auto path = dir / "out.lvl";
    const std::vector<RecordBytes> records{encodeRecord(1, 2, 3)};
    LevelWriter writer(path, Image{}, realMetadata("duelpub.lvl"));
    writer.appendBlock(records.data(), records.size());
    writer.commit();
    // With no bitmap there is no file header to hold the section's offset, so the section is left
    // out and the file begins with the first record.
    EXPECT_EQ(test::readBytes(path), test::recordBytes(records));
    // Starts from a default outcome on purpose: the regions and attributes of the source must not
    // be reported as kept when none were written.
    MetadataOutcome want;
    want.noTargetTileset = true;
    EXPECT_EQ(writer.metadataOutcome(), want);
}

}  // namespace
}  // namespace karvell
