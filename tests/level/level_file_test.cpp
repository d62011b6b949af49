/*
 * Checks reading and writing of levels by putting known bytes into a temporary folder and
 * comparing what comes back, down to the wording of errors and warnings. Tables of rows drive the
 * parameterized suites: a row pairs input with the expected result, and its name becomes the
 * test's name. A LevelReader looks at the head when it is constructed and may throw there;
 * nextBlock or forEachBlock then hands out the four-byte records in file order. A LevelWriter goes
 * the other way: records are appended and reach the target only at commit. The tests share only
 * constants, apart from the home folder variable, which one fixture-like class changes and
 * restores.
 */
#include "level/level_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <random>

#include "common/error.h"
#include "level/level_test_util.h"
#include "level/metadata.h"
#include "map/map_grid.h"
#include "tileset/bmp.h"

namespace karvell {
namespace {

using test::Bytes;
using test::TempDir;

// Turns a call into the text of its KarvellError, so a test can compare the message in one line. A
// call that returns normally gives "no failure", which then shows up in the failed comparison. An
// exception of another type passes through and fails the test by itself.
template <typename Call>
std::string failureOf(Call&& call) {
    try {
        call();
    } catch (const KarvellError& e) {
        return e.what();
    }
    return "no failure";
}

// Gives count * 4 bytes, the low byte of one draw each. The generator and the seed are fixed, so a
// failing run can be repeated with the same bytes.
Bytes randomRecords(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(count * 4);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

struct ReadRow {
    std::string name;
    Bytes file;
    std::optional<std::size_t> records;  // empty: the read fails
    // True as soon as the file starts with "BM" and has a full header, even when the size field is
    // useless.
    bool tileset = false;
    // Part of the expected message, looked at only when records is empty.
    std::string error = {};
};

// Neither record starts with 'B' (0x42), so a file that begins with one of them cannot be mistaken
// for a level with a tileset. Rows that use both rely on this.
const RecordBytes kA{0x0A, 0x40, 0x01, 0xDB};
const RecordBytes kB{0x2C, 0x51, 0x20, 0x07};

// In bmHead the first number is the size field and the second the count of bytes made. The size
// field says where records start: bmHead(10, 10) plus two records gives 2, while 18 points at the
// end of the same file and gives 0. A field of 0 after 8 head bytes reads all 16 bytes as 4
// records, and a field of 3 leaves 19 - 3 = 16 bytes, also 4. Without "BM" records start at byte
// 0, so 'B', 'N', 0, 0 is itself a record and the row expects 3.
std::vector<ReadRow> readRows() {
    const Bytes ab = test::recordBytes({kA, kB});
    return {
        {"Empty", {}, std::nullopt, false, "the file ends inside its header"},
        {"OneByte", {'B'}, std::nullopt, false, "the file ends inside its header"},
        {"BMAndThreeBytes", {'B', 'M', 1, 2, 3}, std::nullopt, false,
         "the file ends inside its header"},
        {"SizeFieldOf2GiB", test::bmHead(0x80000000u, 12), std::nullopt, false, "2 GiB"},
        {"SizeFieldAllOnes", test::bmHead(0xFFFFFFFFu, 12), std::nullopt, false, "2 GiB"},
        {"TwoBytesNoTileset", {0x0A, 0x40}, 0},
        {"ThreeBytesNoTileset", {0x0A, 0x40, 0x01}, 0},
        {"RecordsFromTheFirstByte", ab, 2},
        {"BThenNotM", test::concat({{'B', 'N', 0, 0}, ab}), 3},
        {"BMWithSixBytesOnly", test::bmHead(6, 6), 0, true},
        {"RecordsAfterTileset", test::concat({test::bmHead(10, 10), ab}), 2, true},
        {"OneByteTail", test::concat({test::bmHead(10, 10), ab, {9}}), 2, true},
        {"TwoByteTail", test::concat({ab, {9, 9}}), 2},
        {"ThreeByteTail", test::concat({test::bmHead(10, 10), ab, {9, 9, 9}}), 2, true},
        {"SizeFieldPastTheEnd", test::concat({test::bmHead(1000, 10), ab}), 0, true},
        {"SizeFieldAtTheEnd", test::concat({test::bmHead(18, 10), ab}), 0, true},
        {"SizeFieldZeroReadsTheHeaderAsRecords", test::concat({test::bmHead(0, 8), ab}), 4, true},
        {"SizeFieldInsideTheHeader", test::concat({test::bmHead(3, 11), ab}), 4, true},
        // An odd offset makes records straddle every read buffer boundary.
        {"ManyRecordsAtAnOddOffset",
         test::concat({test::bmHead(7, 7), randomRecords(50001, 1), {1, 2}}), 50001, true},
        {"ManyRecordsNoTileset", test::concat({{0, 0}, randomRecords(20000, 2)}), 20000},
    };
}

// GoogleTest finds this by the row's namespace when it prints a parameter. Without it a failing
// row would be shown as a dump of its raw bytes.
void PrintTo(const ReadRow& row, std::ostream* os) { *os << row.name; }

class ReadingRules : public testing::TestWithParam<ReadRow> {};

TEST_P(ReadingRules, TakeTheRecordsTheByteRulesTake) {
    const ReadRow& row = GetParam();
    TempDir dir;
    const auto path = dir / "level.lvl";
    test::writeBytes(path, row.file);
    // Rows without a record count must fail. The message is checked in two pieces, the prefix with
    // the quoted path and the row's reason, so the text around the reason may vary.
    if (!row.records) {
        try {
            test::readLevelRecords(path);
            FAIL() << "read did not fail";
        } catch (const KarvellError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("cannot read source level \"" + path.string() + "\": "),
                      std::string::npos)
                << message;
            EXPECT_NE(message.find(row.error), std::string::npos) << message;
        }
        return;
    }
    const std::vector<RecordBytes> records = test::readLevelRecords(path);
    // The count is written by hand in the table, so it still catches a mistake that
    // readLevelRecords and recordsByBytes might share.
    EXPECT_EQ(records.size(), *row.records);
    EXPECT_EQ(records, test::recordsByBytes(row.file));
    EXPECT_EQ(LevelReader(path).hadTileset(), row.tileset);
}

// The row's name becomes part of the test name, so it has to be unique in the table and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Files, ReadingRules, testing::ValuesIn(readRows()),
                         [](const testing::TestParamInfo<ReadRow>& info) { return info.param.name; });

// A level's own tileset, or none, is the same whether it is read alone or by
// the level's reader on its way to the records, which it leaves as they are.
struct OwnTilesetRow {
    std::string name;
    Bytes file;
    std::optional<Image> tileset;  // none: the level has no tileset
    std::string error = {};        // the tileset reader's reason when it fails
};

void PrintTo(const OwnTilesetRow& row, std::ostream* os) { *os << row.name; }

// A file too short for a header counts here as having no tileset, not as an error, because
// readLevelTileset is expected to return nothing for it. Only a head that says "BM" and then holds
// no usable image carries an error text.
std::vector<OwnTilesetRow> ownTilesetRows() {
    const Bytes ab = test::recordBytes({kA, kB});
    const Bytes image = encodeBmp(test::smallTileset());
    return {
        {"Empty", {}, std::nullopt},
        {"OneByte", {'B'}, std::nullopt},
        {"RecordsFromTheFirstByte", ab, std::nullopt},
        {"BThenNotM", test::concat({{'B', 'N', 0, 0}, ab}), std::nullopt},
        {"TilesetThenRecords", test::concat({image, ab}), test::smallTileset()},
        {"TilesetAlone", image, test::smallTileset()},
        {"BMHeadThatIsNoImage", test::concat({test::bmHead(10, 10), ab}), std::nullopt,
         "it ends inside its info header"},
    };
}

class OwnTileset : public testing::TestWithParam<OwnTilesetRow> {};

TEST_P(OwnTileset, IsTheSameReadAloneAndByTheLevelsReader) {
    const OwnTilesetRow& row = GetParam();
    TempDir dir;
    const auto path = dir / "level.lvl";
    test::writeBytes(path, row.file);
    const std::string failure = "cannot read a tileset from \"" + path.string() + "\": " + row.error;
    // ASSERT_EQ returns from this lambda only, not from the test. That is enough to keep the image
    // comparison from reading a tileset that one side lacks.
    auto expectTileset = [&](const std::optional<BmpRead>& read, const char* how) {
        ASSERT_EQ(read.has_value(), row.tileset.has_value()) << how;
        if (read) {
            EXPECT_EQ(read->image, *row.tileset) << how;
        }
    };

    // Both ways of reading must fail with exactly the same text, so a caller can switch from one
    // to the other without changing what the user sees.
    if (!row.error.empty()) {
        try {
            readLevelTileset(path);
            ADD_FAILURE() << "read alone: no failure";
        } catch (const KarvellError& e) {
            EXPECT_EQ(std::string(e.what()), failure);
        }
        try {
            LevelReader reader(path, LevelReader::Tileset::Read);
            ADD_FAILURE() << "read by the level's reader: no failure";
        } catch (const KarvellError& e) {
            EXPECT_EQ(std::string(e.what()), failure);
        }
    } else {
        expectTileset(readLevelTileset(path), "read alone");
        // levelTileset tells "no tileset" by an empty Image instead of an empty optional, hence
        // the value_or.
        EXPECT_EQ(levelTileset(path), row.tileset.value_or(Image()));
    }
    // Too short for a header, or a tileset that cannot be read: the reader fails as before.
    std::optional<LevelReader> skipping;
    try {
        skipping.emplace(path);
    } catch (const KarvellError&) {
        return;
    }
    // A row with an error has been checked in full above. Going on would construct the reading
    // reader again, outside any try block, and its exception would fail the test.
    if (!row.error.empty()) return;
    LevelReader reading(path, LevelReader::Tileset::Read);
    expectTileset(reading.tileset(), "read by the level's reader");
    // A skipping reader still knows from the head that there was a tileset, but holds no image:
    // tileset() is empty while hadTileset() agrees with the other reader.
    EXPECT_FALSE(skipping->tileset().has_value());
    EXPECT_EQ(reading.hadTileset(), skipping->hadTileset());
    std::vector<RecordBytes> read, skipped;
    reading.forEachBlock([&](const RecordBytes* block, std::size_t n) { read.insert(read.end(), block, block + n); });
    skipping->forEachBlock([&](const RecordBytes* block, std::size_t n) { skipped.insert(skipped.end(), block, block + n); });
    EXPECT_EQ(read, skipped);
    EXPECT_EQ(read, test::recordsByBytes(row.file));
}

INSTANTIATE_TEST_SUITE_P(Files, OwnTileset, testing::ValuesIn(ownTilesetRows()),
                         [](const testing::TestParamInfo<OwnTilesetRow>& info) { return info.param.name; });

// This plain test can share the name ReadingRules with the fixture, since the parameterized tests
// are listed under the prefix "Files/".
TEST(ReadingRules, BlocksOfAnySizeTakeTheSameRecordsAsSingleReads) {
    TempDir dir;
    const auto path = dir / "level.lvl";
    const Bytes file = test::concat({test::bmHead(9, 9), randomRecords(40000, 3), {7, 7, 7}});
    test::writeBytes(path, file);
    const std::vector<RecordBytes> expected = test::recordsByBytes(file);
    // The sizes cover one record at a time, blocks that do not divide the total (40,000 = 13,333 *
    // 3 + 1, so the last block of three holds one), the exact total, and a block larger than the
    // whole file. A new reader is made for each size because reading moves it forward.
    for (std::size_t blockSize : {std::size_t{1}, std::size_t{3}, std::size_t{4096},
                                  std::size_t{16384}, std::size_t{40000}, std::size_t{100000}}) {
        LevelReader reader(path);
        std::vector<RecordBytes> block(blockSize);
        std::vector<RecordBytes> records;
        // Only the first n entries are taken, as the rest of the block may hold records of an
        // earlier round. Zero is the sole end mark; a short block is not treated as the end.
        while (std::size_t n = reader.nextBlock(block.data(), block.size()))
            records.insert(records.end(), block.begin(), block.begin() + n);
        // Asking again after the end must give zero again, not an error or old records.
        EXPECT_EQ(reader.nextBlock(block.data(), block.size()), 0u);
        EXPECT_EQ(records, expected) << "block of " << blockSize;
    }
}

// Whoever sets the flag (a signal handler, another thread), the walk ends at
// its next block rather than at the end of the file.
TEST(ReadingRules, AStopRequestEndsTheWalkAtTheNextBlock) {
    TempDir dir;
    const auto path = dir / "level.lvl";
    // Three times kRecordBlock and five more records, so plenty is left to read after a first
    // block of that size.
    test::writeBytes(path, randomRecords(3 * kRecordBlock + 5, 4));
    // Declared before the reader, which is given its address, so the flag is destroyed after the
    // reader.
    std::atomic<bool> stop{false};
    LevelReader reader(path, LevelReader::Tileset::Skip, &stop);
    std::size_t blocks = 0;
    try {
        reader.forEachBlock([&](const RecordBytes*, std::size_t) {
            ++blocks;
            // Set from inside the first block's callback. That callback still finishes; the reader
            // has to notice the flag before it hands out a second block, which the count of 1
            // below confirms.
            stop = true;
        });
        FAIL() << "read to the end";
    } catch (const StopRequested& e) {
        EXPECT_EQ(std::string(e.what()), "stopped reading \"" + path.string() + "\": asked to stop");
    }
    EXPECT_EQ(blocks, 1u);
}

TEST(ReadingRules, MissingSourceNamesThePathAndTheReason) {
    TempDir dir;
    const auto path = dir / "missing.lvl";
    try {
        LevelReader reader(path);
        FAIL() << "opened a missing file";
    } catch (const KarvellError& e) {
        // The whole message is compared, so changing its wording, the quotes around the path or
        // the system's reason breaks this test.
        EXPECT_EQ(std::string(e.what()),
                  "cannot open source level \"" + path.string() + "\": No such file or directory");
    }
}

TEST(ReadingRules, AReadOnlySourceCanBeRead) {
    TempDir dir;
    const auto path = dir / "level.lvl";
    test::writeBytes(path, test::recordBytes({kA, kB}));
    // permissions() replaces the old mode unless told otherwise, so this takes write permission
    // away from the owner too. A reader that opened its source for writing as well would fail here
    // for an ordinary user.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read);
    EXPECT_EQ(test::readLevelRecords(path), (std::vector<RecordBytes>{kA, kB}));
}

// What "Target tiles..." and --tileset take, and what "Source lvl..." and
// "Target lvl.." read of a level's head: an empty file is no tileset.
struct HeadRow {
    const char* name;
    Bytes file;
    // The test looks at the first character of this text, so a row uses "" and never a null
    // pointer.
    const char* targetRefusal;  // after the quoted path; empty: taken as a target tileset
    bool tileset;               // readLevelHead finds one
    const char* headWarning;    // its first warning; empty: none
};

void PrintTo(const HeadRow& row, std::ostream* out) { *out << row.name; }

class TilesetHeads : public testing::TestWithParam<HeadRow> {};

TEST_P(TilesetHeads, AnEmptyFileIsNoTileset) {
    const HeadRow& row = GetParam();
    TempDir dir;
    const auto path = dir / "file.lvl";
    test::writeBytes(path, row.file);

    // Choosing a target tileset and reading a level's head differ in strictness: a file of records
    // only is refused by the first, but is a plain level without a tileset, and without a warning,
    // to the second.
    if (*row.targetRefusal == '\0') {
        EXPECT_FALSE(readTargetTileset(path).image.empty());
    } else {
        try {
            readTargetTileset(path);
            FAIL() << "took it as a target tileset";
        } catch (const KarvellError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "cannot read a tileset from \"" + path.string() + "\": " + row.targetRefusal);
        }
    }
    const LevelHead head = readLevelHead(path);
    EXPECT_EQ(head.tileset.has_value(), row.tileset);
    if (head.tileset) {
        EXPECT_FALSE(head.tileset->empty());
    }
    // Only the first warning is compared, and front() is reached only when there is one. A level
    // with no warnings matches a row's "".
    EXPECT_EQ(head.warnings.empty() ? std::string() : head.warnings.front().text, row.headWarning);
}

INSTANTIATE_TEST_SUITE_P(
    Files, TilesetHeads,
    testing::Values(
        HeadRow{"Empty", {}, "the file is empty", false, "the file is empty"},
        HeadRow{"RecordsOnly", test::recordBytes({kA, kB}), "it has no tileset image", false, ""},
        HeadRow{"TilesetAndRecords", test::concat({encodeBmp(test::smallTileset()), test::recordBytes({kA})}), "",
                true, ""},
        HeadRow{"TilesetAlone", encodeBmp(test::smallTileset()), "", true,
                "it holds a tileset and no tiles; is this a level?"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LevelWriter, WritesTheTilesetThenTheRecordsAndReadsBack) {
    // Records of all zeros and all ones are included so that no byte pattern can act as an end
    // mark or be left out.
    const std::vector<RecordBytes> records{kA, kB, {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}};
    // For the empty image the checks below hold only if encodeBmp adds no bytes: the file then
    // starts with the first record, and hadTileset is false.
    for (const Image& tileset : {Image{}, test::smallTileset()}) {
        TempDir dir;
        const auto path = dir / "out.lvl";
        LevelWriter writer(path, tileset);
        for (const RecordBytes& r : records) writer.append(r);
        // The checks below read the target while the writer is still alive, so commit itself has
        // to finish the file and remove the temporary one; nothing may be left to the destructor.
        writer.commit();
        const Bytes bmp = encodeBmp(tileset);
        EXPECT_EQ(test::readBytes(path), test::concat({bmp, test::recordBytes(records)}));
        EXPECT_EQ(test::readLevelRecords(path), records);
        EXPECT_EQ(LevelReader(path).hadTileset(), !tileset.empty());
        EXPECT_EQ(dir.listing(), std::vector<std::string>{"out.lvl"});
    }
}

TEST(LevelWriter, AnUncommittedWriteLeavesTheTargetAndNoTemporaryFile) {
    TempDir dir;
    const auto path = dir / "out.lvl";
    const Bytes old = test::recordBytes({kB});
    test::writeBytes(path, old);
    {
        // The inner scope ends the writer without a commit. Its destructor must delete the
        // temporary file and leave the old target bytes alone.
        LevelWriter writer(path, test::smallTileset());
        writer.append(kA);
        // Shows that a temporary file was really there; without this the listing below would also
        // pass for a writer that never made one.
        EXPECT_TRUE(std::filesystem::exists(writer.tempPath()));
    }
    EXPECT_EQ(test::readBytes(path), old);
    EXPECT_EQ(dir.listing(), std::vector<std::string>{"out.lvl"});
}

struct RealLevel {
    const char* file;
    std::size_t records;
    bool tileset;
};

void PrintTo(const RealLevel& level, std::ostream* os) { *os << level.file; }

class RealLevels : public testing::TestWithParam<RealLevel> {};

TEST_P(RealLevels, ReadWithTheRightRecordsInFileOrder) {
    const RealLevel& level = GetParam();
    const auto path = test::levelsDir() / level.file;
    const std::vector<RecordBytes> records = test::readLevelRecords(path);
    EXPECT_EQ(records.size(), level.records);
    // The count alone would not notice records that are swapped or shifted, so the contents are
    // compared in file order too.
    EXPECT_EQ(records, test::recordsByBytes(test::readBytes(path)));
    EXPECT_EQ(LevelReader(path).hadTileset(), level.tileset);
}

// The reader that takes the tileset on its way (large, compressed and
// extended levels among them) reads it as the tileset reader does, and then
// the same records and metadata.
TEST_P(RealLevels, ReadTheirOwnTilesetOnTheWayToTheSameRecords) {
    const auto path = test::levelsDir() / GetParam().file;
    LevelReader reader(path, LevelReader::Tileset::Read);
    ASSERT_EQ(reader.tileset().has_value(), GetParam().tileset);
    if (reader.tileset()) {
        // loadBmp is given the level itself: the image stands at the start of the file, and the
        // records behind it must not disturb the reading.
        EXPECT_EQ(reader.tileset()->image, loadBmp(path));
    }
    EXPECT_TRUE(reader.metadata() == LevelReader(path).metadata());
    std::vector<RecordBytes> records;
    reader.forEachBlock([&](const RecordBytes* block, std::size_t n) { records.insert(records.end(), block, block + n); });
    EXPECT_EQ(records, test::readLevelRecords(path));
}

INSTANTIATE_TEST_SUITE_P(
    Shared, RealLevels,
    testing::Values(RealLevel{"afterburner.lvl", 61, false}, RealLevel{"bbase.lvl", 4257, true},
                    RealLevel{"byakko.lvl", 2912, true}, RealLevel{"duelpub.lvl", 8876, true},
                    RealLevel{"flagging48b.lvl", 29913, true},
                    RealLevel{"miniduel.lvl", 1084, true}, RealLevel{"smallmap.lvl", 1236, false},
                    RealLevel{"smallmape.lvl", 1236, true},
                    RealLevel{"tactical2.lvl", 18331, true}),
    [](const testing::TestParamInfo<RealLevel>& info) {
        std::string name = info.param.file;
        // Cuts the name at its first dot, "bbase.lvl" to "bbase", because a test name may not
        // contain a dot.
        return name.substr(0, name.find('.'));
    });

TEST(RealLevels, TheSameRecordsBehindATilesetAndWithout) {
    EXPECT_EQ(test::readLevelRecords(test::levelsDir() / "smallmape.lvl"),
              test::readLevelRecords(test::levelsDir() / "smallmap.lvl"));
}

// A level put together from its parts: bytes 6-9 point at the section (when
// there is one) and bytes 2-5 at the records.
Bytes levelOf(const Bytes& image, const Bytes& before, const Bytes& section, const Bytes& after,
              const Bytes& records, const Bytes& tail = {}) {
    // The parts are only joined; none is checked. A row may therefore pass bytes that are no
    // metadata as the section, and bytes 6-9 will still point at them.
    Bytes file = test::concat({image, before, section, after, records, tail});
    // Writes the lowest byte first, as a bitmap header stores its numbers: 1,300 (0x0514) becomes
    // 14 05 00 00. The image has to be at least ten bytes long, or these writes would hit the
    // parts behind it or run past the end.
    const auto put32 = [&](std::size_t at, std::size_t value) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    // The tail is not counted: it stands behind the records and does not move their start.
    put32(2, image.size() + before.size() + section.size() + after.size());
    put32(6, section.empty() ? 0 : image.size() + before.size());
    return file;
}

// Makes a section with a single ATTR chunk that holds the text's bytes without a closing zero.
Bytes sectionOf(const std::string& attribute) {
    return encodeMetadataSection(Metadata{{MetadataChunk{"ATTR", Bytes(attribute.begin(), attribute.end())}}, {}});
}

// Bytes that belong to no part of a level are told, with how many and that
// a new level leaves them out: between the tileset and the records (zeros
// there are padding), and a tail too short for a record. Reading the tileset
// or skipping it tells the same.
struct StrayRow {
    const char* name;
    Bytes file;
    // The exact texts in the order they are told: bytes between the parts first, then the tail.
    std::vector<std::string> warnings;
    bool damagedSection = false;
};

void PrintTo(const StrayRow& row, std::ostream* os) { *os << row.name; }

std::vector<StrayRow> strayRows() {
    const Bytes image = encodeBmp(test::smallTileset());
    const Bytes records = test::recordBytes({kA, kB});
    const Bytes section = sectionOf("NAME=stray");
    Bytes damaged = section;
    // Eight is more than the four 'x' bytes that the damaged row puts after the section, so the
    // claimed end passes them.
    damaged[4] += 8;  // its size field runs into the records
    const std::string oneBetween =
        "1 byte between its tileset and its records is neither metadata nor tiles: it is dropped from the new level";
    // Used for counts above one; a single byte has its own sentence above, with "is" and "it".
    const auto between = [](int n) {
        return std::to_string(n) +
               " bytes between its tileset and its records are neither metadata nor tiles: they are dropped from the "
               "new level";
    };
    const std::string oneTail = "it ends in 1 byte too few for a record: it is dropped from the new level";
    const auto tail = [](int n) {
        return "it ends in " + std::to_string(n) + " bytes too few for a record: they are dropped from the new level";
    };
    // Each gap is judged by itself. A gap of zeros only is padding, but one other byte makes the
    // whole gap count, zeros included: 0 0 5 0 0 0 is told as 6. Two zeros before a section and a
    // 9 after it give 1, not 3, while 3 and 5 stray bytes on its two sides are added up to 8 in
    // one warning. A tail gets no such allowance: two zeros at the end are told as 2.
    return {
        {"NoneAfterATileset", levelOf(image, {}, {}, {}, records), {}},
        {"NoneAroundASection", levelOf(image, {}, section, {}, records), {}},
        {"OneByteTail", test::concat({records, {9}}), {oneTail}},
        {"TwoByteTail", test::concat({records, {9, 9}}), {tail(2)}},
        {"ThreeByteTailAfterATileset", levelOf(image, {}, {}, {}, records, {9, 9, 9}), {tail(3)}},
        {"ZeroTailIsStillATail", levelOf(image, {}, {}, {}, records, {0, 0}), {tail(2)}},
        {"OneByteBeforeTheRecords", levelOf(image, {7}, {}, {}, records), {oneBetween}},
        {"SixBytesSomeOfThemZero", levelOf(image, {0, 0, 5, 0, 0, 0}, {}, {}, records), {between(6)}},
        {"ZerosBeforeTheRecordsArePadding", levelOf(image, Bytes(190, 0), {}, {}, records), {}},
        {"BytesBeforeTheSection", levelOf(image, {'j', 'u', 'n', 'k'}, section, {}, records), {between(4)}},
        {"BytesAfterTheSection", levelOf(image, {}, section, Bytes(8, 0xFF), records), {between(8)}},
        {"BytesOnBothSidesOfTheSection", levelOf(image, {1, 2, 3}, section, {4, 5, 6, 7, 8}, records),
         {between(8)}},
        {"PaddingBeforeTheSectionAndAByteAfter", levelOf(image, {0, 0}, section, {9}, records), {oneBetween}},
        {"BytesWhereNoSectionStands", levelOf(image, {}, Bytes(12, 'x'), {}, records), {between(12)}},
        // Told by the metadata's warning already.
        {"ADamagedSection", levelOf(image, {}, damaged, Bytes(4, 'x'), records), {}, true},
        {"BytesBetweenAndATail", levelOf(image, {1}, {}, {}, records, {2, 2}), {oneBetween, tail(2)}},
    };
}

class StrayBytes : public testing::TestWithParam<StrayRow> {};

TEST_P(StrayBytes, AreToldWithTheirCount) {
    const StrayRow& row = GetParam();
    TempDir dir;
    const auto path = dir / "level.lvl";
    test::writeBytes(path, row.file);
    for (const LevelReader::Tileset tileset : {LevelReader::Tileset::Skip, LevelReader::Tileset::Read}) {
        LevelReader reader(path, tileset);
        std::vector<RecordBytes> records;
        // The walk goes to the end before the warnings are asked for, so the tail has been met by
        // then.
        reader.forEachBlock(
            [&](const RecordBytes* block, std::size_t n) { records.insert(records.end(), block, block + n); });
        EXPECT_EQ(records, test::recordsByBytes(row.file));
        EXPECT_EQ(!reader.metadata().outcome.sectionDamage.empty(), row.damagedSection);
        std::vector<std::string> texts;
        for (const Warning& warning : reader.strayByteWarnings()) {
            EXPECT_EQ(warning.kind, WarningKind::StrayBytes);
            texts.push_back(warning.text);
        }
        // Comparing whole lists also catches a warning too many, as in the damaged section's row,
        // where none may be added to the metadata's own.
        EXPECT_EQ(texts, row.warnings) << (tileset == LevelReader::Tileset::Read ? "reading" : "skipping")
                                       << " the tileset";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, StrayBytes, testing::ValuesIn(strayRows()),
                         [](const testing::TestParamInfo<StrayRow>& info) { return info.param.name; });

// Real levels hold none, a zero-filled gap where no metadata stands among them (turfwars.lvl).
TEST(StrayBytes, RealLevelsHaveNone) {
    for (const auto& path : test::realLevels()) {
        SCOPED_TRACE(path.filename().string());
        LevelReader reader(path, LevelReader::Tileset::Read);
        // The records are not needed here; the empty callback just takes the reader to the end, as
        // in the table's test.
        reader.forEachBlock([](const RecordBytes*, std::size_t) {});
        EXPECT_TRUE(reader.strayByteWarnings().empty()) << joinedWarnings(reader.strayByteWarnings());
    }
}

// An 8-bit image `width` pixels wide whose header promises `rows` rows (its
// stored size 0, so all of them are wanted), cut or padded to `fileSize` bytes.
Bytes promising(int width, int rows, std::size_t fileSize) {
    // One row is enough, since the header is changed afterwards. The full palette of 256 colours
    // takes 1,024 bytes, which with 54 bytes of headers puts the pixels at byte 1,078.
    Image image(width, 1, 8);
    image.palette.resize(256);
    Bytes bytes = encodeBmp(image);
    for (int i = 0; i < 4; ++i) {
        // Bytes 22-25 of a bitmap hold its height and bytes 34-37 the stored size of its pixels,
        // lowest byte first. 5,000 rows (0x1388) are written as 88 13 00 00.
        bytes[22 + i] = static_cast<std::uint8_t>(rows >> (8 * i));
        bytes[34 + i] = 0;
    }
    // Works both ways: a longer size adds zeros as pixels, a shorter one cuts the file, even
    // inside its colour table when 1,024 bytes are asked for.
    bytes.resize(fileSize, 0);
    return bytes;
}

// A header that promises far more than its file holds is refused, with both
// sizes, by everything that reads a level or a tileset; up to sixteen times
// more is a tileset cut short, read as before.
struct PromiseRow {
    const char* name;
    Bytes file;
    const char* refusal;  // after the quoted path; empty: read, cut short
};

void PrintTo(const PromiseRow& row, std::ostream* os) { *os << row.name; }

class TilesetPromises : public testing::TestWithParam<PromiseRow> {};

TEST_P(TilesetPromises, BeyondTheBoundAreRefusedByEveryReader) {
    const PromiseRow& row = GetParam();
    TempDir dir;
    const auto path = dir / "lying.lvl";
    test::writeBytes(path, row.file);
    // Each entry opens the path anew, so no reader profits from what another has found. A new
    // function that reads a tileset belongs in this list to be held to the same bound.
    const std::pair<const char*, std::function<void()>> readers[] = {
        {"readTargetTileset", [&] { readTargetTileset(path); }},
        {"readLevelHead", [&] { readLevelHead(path); }},
        {"LevelReader skipping the tileset", [&] { LevelReader reader(path); }},
        {"LevelReader reading the tileset", [&] { LevelReader reader(path, LevelReader::Tileset::Read); }},
        {"loadMapFile", [&] {
             MapGrid grid;
             loadMapFile(grid, path, {});
         }},
    };
    for (const auto& [name, read] : readers) {
        SCOPED_TRACE(name);
        if (*row.refusal == '\0') {
            EXPECT_NO_THROW(read());
        } else {
            // If the reader accepts the file, failureOf gives "no failure" and the comparison
            // shows which reader let it through.
            EXPECT_EQ(failureOf(read), "cannot read a tileset from \"" + path.string() + "\": " + row.refusal);
        }
    }
    if (*row.refusal == '\0') {
        const LevelHead head = readLevelHead(path);
        ASSERT_FALSE(head.warnings.empty());
        EXPECT_EQ(head.warnings.front().kind, WarningKind::TilesetCutShort);
    }
}

// The bound is exact: 16 * 1,318 = 21,088 covers the promised 21,078 bytes, but 16 * 1,317 =
// 21,072 does not. 64 MiB is 67,108,864 bytes, so 8,200 * 8,200 = 67,240,000 is over it although
// the file, at 4,482,666 bytes, is large enough for the sixteenfold rule. The kilobyte file breaks
// both rules, and its text shows that the 64 MiB one is reported.
INSTANTIATE_TEST_SUITE_P(
    Headers, TilesetPromises,
    testing::Values(
        // 1,078 bytes of headers and colour table, then 4 x 5,000 pixels: 21,078 bytes.
        PromiseRow{"SixteenTimesTheFile", promising(4, 5000, 1318), ""},
        PromiseRow{"MoreThanSixteenTimesTheFile", promising(4, 5000, 1317),
                   "its header promises 21,078 bytes (4 x 5,000 pixels at 8 bits per pixel), more than 16 "
                   "times the 1,317 bytes the file holds"},
        PromiseRow{"HugeImageInAKilobyte", promising(16384, 16384, 1024),
                   "its header promises 268,435,456 bytes of pixels (16,384 x 16,384 pixels at 8 bits per "
                   "pixel), more than 64 MiB; the file holds 1,024 bytes"},
        // Within sixteen times the file, but larger than any tileset.
        PromiseRow{"MoreThan64MiBOfPixels", promising(8200, 8200, 8200 * 8200 / 15),
                   "its header promises 67,240,000 bytes of pixels (8,200 x 8,200 pixels at 8 bits per "
                   "pixel), more than 64 MiB; the file holds 4,482,666 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets the home folder a leading "~/" names for one test, and puts it back.
class HomeFolder {
public:
    explicit HomeFolder(const std::string& value) {
        // The value is copied into a string before set(), because changing the environment may
        // make the pointer from getenv invalid.
        if (const char* old = std::getenv(kVariable)) old_ = old;
        set(value.c_str());
    }
    // An empty old_ means the variable did not exist, so it is removed again instead of being left
    // as an empty text.
    ~HomeFolder() { old_ ? set(old_->c_str()) : unset(); }
    // A copy would restore the variable a second time, perhaps in the middle of another test.
    HomeFolder(const HomeFolder&) = delete;
    HomeFolder& operator=(const HomeFolder&) = delete;

private:
#ifdef _WIN32
    static constexpr const char* kVariable = "USERPROFILE";
    static void set(const char* value) { _putenv_s(kVariable, value); }
    // On Windows, setting a variable to an empty text removes it.
    static void unset() { _putenv_s(kVariable, ""); }
#else
    static constexpr const char* kVariable = "HOME";
    // The last argument allows overwriting; with 0 an existing HOME would stay and the test would
    // use the real folder.
    static void set(const char* value) { setenv(kVariable, value, 1); }
    static void unset() { unsetenv(kVariable); }
#endif
    std::optional<std::string> old_;
};

struct PathTextRow {
    std::string name;
    std::string text;
    std::optional<std::filesystem::path> want;  // empty: "Choose a ... level first"
};

void PrintTo(const PathTextRow& row, std::ostream* os) { *os << row.name; }

// Built from parts so that it has the platform's own separator. The folder need not exist: the
// tests compare paths and open nothing.
const std::filesystem::path kHome = std::filesystem::path("home") / "mapper";

class PathText : public testing::TestWithParam<PathTextRow> {};

TEST_P(PathText, BothBoxesReadTheTextTheSameWay) {
    const PathTextRow& row = GetParam();
    // Has to live until the end of the test, as "~/" is looked up during the calls below.
    HomeFolder home(kHome.string());
    if (row.want) {
        EXPECT_EQ(sourceLevelPath(row.text), *row.want);
        EXPECT_EQ(targetLevelPath(row.text), *row.want);
    } else {
        EXPECT_EQ(failureOf([&] { sourceLevelPath(row.text); }), "Choose a source level first");
        EXPECT_EQ(failureOf([&] { targetLevelPath(row.text); }), "Choose a target level first");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PathText,
    testing::Values(PathTextRow{"Empty", "", std::nullopt},
                    PathTextRow{"ThreeSpaces", "   ", std::nullopt},
                    PathTextRow{"TabAndNewline", "\t\r\n", std::nullopt},
                    PathTextRow{"TrailingSpace", "t6.lvl ", "t6.lvl"},
                    PathTextRow{"WhiteSpaceAround", " \tmaps/t6.lvl\n", "maps/t6.lvl"},
                    PathTextRow{"InnerSpacesKept", " my maps/t 6.lvl ", "my maps/t 6.lvl"},
                    PathTextRow{"HomeFolder", "~/maps/a.lvl", kHome / "maps/a.lvl"},
                    PathTextRow{"HomeFolderAfterSpaces", "  ~/a.lvl ", kHome / "a.lvl"},
                    PathTextRow{"TildeAlone", "~", "~"},
                    PathTextRow{"TildeAndAName", "~mapper/a.lvl", "~mapper/a.lvl"},
                    PathTextRow{"TildeInsideThePath", "maps/~/a.lvl", "maps/~/a.lvl"}),
    [](const testing::TestParamInfo<PathTextRow>& info) { return info.param.name; });

}  // namespace
}  // namespace karvell
