/*
 * Drives swapLevel from file to file: records are read from a source level, moved by the
 * orientation flags, translated through a SwapTable and written after the target tileset, while
 * those whose code maps to 0 are dropped. Small rows fix exact bytes, a seeded random run compares
 * every flag combination with the single-record functions, and real levels show that a turn can be
 * undone. The rest covers warnings, one file named as both source and target, a source that must
 * be kept, and failures, which have to leave the folder as it was. Results are read back from
 * disk, so the bytes on file count and not only the returned SwapResult.
 */
#include "level/swap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <ostream>
#include <random>

#include "common/error.h"
#include "common/file_io.h"
#include "common/warning.h"
#include "level/level_test_util.h"
#include "tileset/bmp.h"

namespace karvell {
namespace {

using test::Bytes;
using test::TempDir;

using namespace test::flags;

RecordBytes rec(std::int32_t x, std::int32_t y, std::uint8_t code) {
    return encodeRecord(x, y, code);
}

// The defaults give the simplest swap: codes unchanged, no turn, no tileset bytes in the target,
// no injected fault and nothing that can stop it.
SwapResult runSwap(const std::string& source, const std::string& target,
                   const SwapTable& table = {}, OrientationFlags flags = {},
                   const Image& tileset = Image{}, const FileFaults* faults = nullptr,
                   const std::atomic<bool>* stop = nullptr) {
    SwapRequest request{source, target, tileset, table, flags, faults};
    // Set by name because the warnings and the strict setting come between `faults` and this
    // member when a request is filled by position.
    request.stop = stop;
    return swapLevel(request);
}

// Codes not listed keep their own value. The entries are independent, so {5, 9} together with {9,
// 5} is an exchange.
SwapTable tableOf(std::initializer_list<std::pair<int, int>> pairs) {
    SwapTable table;
    for (auto [from, to] : pairs) table.set(from, to);
    return table;
}

struct SwapRow {
    std::string name;
    Bytes source;
    SwapTable table;
    OrientationFlags flags;
    std::vector<RecordBytes> want;
    // Whole records found in the source, dropped ones included; a tail of one to three bytes does
    // not count.
    std::uint64_t read;
};

std::vector<SwapRow> swapRows() {
    // The second record has code 0, which maps to 0 by default. That is why the rows using this
    // list expect entries 0, 2, 3 and 4 but a read count of 5.
    const std::vector<RecordBytes> mixed{rec(10, 20, 219), rec(1, 2, 0), rec(4095, 4095, 255),
                                         rec(300, 517, 7), rec(1024, 0, 3)};
    const Bytes withTileset = test::concat({test::bmHead(30, 30), test::recordBytes(mixed)});
    // A right turn takes (x, y) to (1023 - y - E, x), where E is 5 for the 6 x 6 object 219 and 0
    // for a single tile: (100, 200) goes to (818, 100), while code 5 at (10, 20) goes to (1003,
    // 10). In the row past the edge, flipping y 1020 gives 1023 - 1020 - 5 = -2; it is not
    // clamped, and its bytes E0 00 read back as y 14. Each code is looked up once, by its source
    // value, so exchanged pairs do not chain.
    return {
        {"IdentityCopiesEveryRecordButCodeZero", withTileset, {}, kNoFlags,
         {mixed[0], mixed[2], mixed[3], mixed[4]}, 5},
        {"SourceWithoutTileset", test::recordBytes(mixed), {}, kNoFlags,
         {mixed[0], mixed[2], mixed[3], mixed[4]}, 5},
        {"PairsExchangedInOneSwap",
         test::recordBytes({rec(1, 1, 5), rec(2, 2, 9), rec(3, 3, 5), rec(4, 4, 7)}),
         tableOf({{5, 9}, {9, 5}}), kNoFlags,
         {rec(1, 1, 9), rec(2, 2, 5), rec(3, 3, 9), rec(4, 4, 7)}, 4},
        {"FirstRecordMappedToZeroDropped",
         test::recordBytes({rec(1, 1, 5), rec(2, 2, 6), rec(3, 3, 5), rec(4, 4, 6)}),
         tableOf({{5, 0}}), kNoFlags, {rec(2, 2, 6), rec(4, 4, 6)}, 4},
        {"EveryRecordDropped", test::recordBytes({rec(1, 1, 5), rec(2, 2, 5)}), tableOf({{5, 0}}),
         kNoFlags, {}, 2},
        {"EntryZeroWrittenKeepsCodeZeroRecords", test::recordBytes({rec(6, 6, 0)}),
         tableOf({{0, 8}}), kNoFlags, {rec(6, 6, 8)}, 1},
        {"OneByteTailNotCopied", test::concat({test::recordBytes({rec(1, 1, 1)}), {1}}), {},
         kNoFlags, {rec(1, 1, 1)}, 1},
        {"TwoByteTailNotCopied", test::concat({test::recordBytes({rec(1, 1, 1)}), {1, 2}}), {},
         kNoFlags, {rec(1, 1, 1)}, 1},
        {"ThreeByteTailNotCopied", test::concat({withTileset, {1, 2, 3}}), {}, kNoFlags,
         {mixed[0], mixed[2], mixed[3], mixed[4]}, 5},
        {"ObjectPastTheEdgeEncodedUnclamped", test::recordBytes({rec(3, 1020, 219)}), {}, kUpDown,
         {{0x03, 0xE0, 0x00, 0xDB}}, 1},
        // The correction follows the source code: 219 keeps E = 5 although it becomes 5.
        {"CorrectionUsesTheSourceCode",
         test::recordBytes({rec(100, 200, 219), rec(10, 20, 5)}), tableOf({{219, 5}, {5, 219}}),
         kRight, {rec(818, 100, 5), rec(1003, 10, 219)}, 2},
        {"DroppedAfterTheTransform", test::recordBytes({rec(0, 0, 217), rec(0, 0, 216)}),
         tableOf({{217, 0}}), kLeft, {rec(0, 1023, 216)}, 2},
        {"EmptySource", test::bmHead(6, 6), {}, kRight, {}, 0},
    };
}

// Keeps failure output to the row's name instead of its byte lists.
void PrintTo(const SwapRow& row, std::ostream* os) { *os << row.name; }

class SwapRecords : public testing::TestWithParam<SwapRow> {};

TEST_P(SwapRecords, WritesTheKeptRecordsInSourceOrder) {
    const SwapRow& row = GetParam();
    TempDir dir;
    const std::string source = (dir / "source.lvl").string();
    const std::string target = (dir / "target.lvl").string();
    test::writeBytes(source, row.source);
    test::writeBytes(target, {1, 2, 3, 4, 5});  // an old target is replaced whole
    const SwapResult result = runSwap(source, target, row.table, row.flags);
    // An empty tileset writes no bytes: the target is the records alone.
    EXPECT_EQ(test::readBytes(target), test::recordBytes(row.want));
    // The source must still hold its first bytes: a swap to another file only reads it.
    EXPECT_EQ(test::readBytes(source), row.source);
    EXPECT_EQ(result.read, row.read);
    EXPECT_EQ(result.written, row.want.size());
    // Each record read is either written or dropped, so the three counts have to agree.
    EXPECT_EQ(result.dropped, row.read - row.want.size());
    EXPECT_EQ(result.writtenPath, target);
    // The exact listing also catches a temporary file left beside the target, whatever its name.
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"source.lvl", "target.lvl"}));
}

// The row names become test names, so they have to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, SwapRecords, testing::ValuesIn(swapRows()),
                         [](const testing::TestParamInfo<SwapRow>& info) { return info.param.name; });

// Every combination of the four flags, on records from the whole 0-4095 range
// and every code, against decode, transformPosition and encode one by one.
TEST(Swap, EveryFlagCombinationMovesRecordsAsTheTransformSays) {
    TempDir dir;
    const auto source = dir / "source.lvl";
    // A fixed seed gives the same records on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<RecordBytes> records;
    for (int i = 0; i < 6000; ++i) {
        // Going round all 256 codes gives each one at least 23 records, at varying positions.
        const auto code = static_cast<std::uint8_t>(i % 256);
        // Mostly near the edges, where the object correction crosses 0 and 1023.
        const std::int32_t x = i % 3 == 0 ? static_cast<std::int32_t>(random() % 4096)
                                          : static_cast<std::int32_t>(1018 + random() % 12);
        // One record in five lies at y 0 to 7, the others at 0 to 1029, so flips cross both the
        // top and the bottom edge.
        const std::int32_t y = i % 5 == 0 ? static_cast<std::int32_t>(random() % 8)
                                          : static_cast<std::int32_t>(random() % 1030);
        records.push_back(rec(x, y, code));
    }
    test::writeBytes(source, test::recordBytes(records));
    // Covers an exchange, two codes that are dropped, and code 0 turned into 3 so that its records
    // are kept.
    const SwapTable table = tableOf({{219, 5}, {5, 219}, {217, 0}, {0, 3}, {100, 0}});
    // One bit for each flag: the values 0 to 15 cover every combination.
    for (int bits = 0; bits < 16; ++bits) {
        const OrientationFlags flags{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0,
                                     (bits & 8) != 0};
        std::vector<RecordBytes> want;
        for (const RecordBytes& r : records) {
            TileRecord t = decodeRecord(r);
            // Changes t.x and t.y in place and has to see the source code. Translating first would
            // give 219 the size correction of 5, and 5 that of 219.
            transformPosition(t.x, t.y, t.code, flags);
            if (table[t.code] != 0) want.push_back(encodeRecord(t.x, t.y, table[t.code]));
        }
        // The same target is written on all sixteen passes, so each pass must also replace the
        // previous result in full.
        const auto target = dir / "target.lvl";
        runSwap(source.string(), target.string(), table, flags);
        // Stops at the first wrong combination; the number printed gives its flag bits.
        ASSERT_EQ(test::readBytes(target), test::recordBytes(want)) << "flags " << bits;
    }
}

TEST(Swap, WritesTheTargetTilesetFirstAndNotTheSourceOne) {
    TempDir dir;
    const auto source = dir / "source.lvl";
    const auto target = dir / "new.lvl";  // a target that does not exist yet
    const std::vector<RecordBytes> records{rec(5, 6, 7), rec(8, 9, 10)};
    test::writeBytes(source, test::concat({test::bmHead(40, 40), test::recordBytes(records)}));
    const Image tileset = test::smallTileset();
    // Table and flags change nothing here, so the records must follow the new tileset directly,
    // with none of the source's header bytes between them.
    runSwap(source.string(), target.string(), {}, kNoFlags, tileset);
    EXPECT_EQ(test::readBytes(target),
              test::concat({encodeBmp(tileset), test::recordBytes(records)}));
}

TEST(Swap, WarningsComeBackWithTheLevelAndAStrictSwapWritesNothing) {
    TempDir dir;
    const auto source = dir / "source.lvl";
    const auto target = dir / "new.lvl";
    // The map ends at 1023, so x = 2000 makes one of the two records lie outside it. It is still
    // written; it only causes a warning.
    test::writeBytes(source, test::recordBytes({rec(5, 6, 7), rec(2000, 9, 10)}));
    const Image tileset = test::smallTileset();
    const SwapTable table;
    const Warning given{WarningKind::TilesetCutShort, "its tileset is cut short"};
    const Warning outside{WarningKind::RecordsOutsideMap, "1 of 2 records lies outside the map"};

    // Warnings handed in with the request come first in the result, ahead of those the swap finds
    // itself.
    const SwapResult result = swapLevel({source.string(), target.string(), tileset, table, kNoFlags, nullptr, {given}});
    EXPECT_EQ(result.warnings, (Warnings{given, outside}));
    const Bytes written = test::readBytes(target);

    try {
        // The last argument makes the swap strict. No warning is handed in this time, so the
        // refusal rests on the record outside the map alone.
        swapLevel({source.string(), (dir / "strict.lvl").string(), tileset, table, kNoFlags, nullptr, {}, true});
        FAIL() << "a strict swap with a warning went through";
    } catch (const SwapRefused& e) {
        EXPECT_EQ(std::string(e.what()),
                  "did not swap \"" + source.string() + "\": 1 of 2 records lies outside the map");
        EXPECT_EQ(e.warnings(), Warnings{outside});
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "strict.lvl"));
    // Only source.lvl and new.lvl may be there: the refused swap must not leave a temporary file
    // under another name either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);

    // Without a warning strict changes nothing.
    test::writeBytes(source, test::recordBytes({rec(5, 6, 7)}));
    EXPECT_TRUE(swapLevel({source.string(), target.string(), tileset, table, kNoFlags, nullptr, {}, true})
                    .warnings.empty());
    // Shows that the strict swap really wrote: the target held two records before and holds one
    // now.
    EXPECT_NE(test::readBytes(target), written);
}

// A 6 x 6 object in the map's bottom-left corner, turned right, lands past
// its left edge (x = -5, written as 251): written as the arithmetic says, and said.
TEST(Swap, ALargeObjectTurnedOffTheMapIsWarnedOf) {
    TempDir dir;
    const std::string source = (dir / "source.lvl").string();
    // Three cases in one file: a large object in the corner, a large one well inside, and a single
    // tile in the same corner. Only the first may be counted in the warning.
    test::writeBytes(source, test::recordBytes({rec(0, 1023, 219), rec(5, 5, 219), rec(0, 1023, 1)}));
    const SwapResult result = runSwap(source, (dir / "turned.lvl").string(), {}, kRight);
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(result.warnings[0],
              (Warning{WarningKind::ObjectsOffTheMap, "1 large object at the map's edge lands outside it once turned "
                                                      "(the first, a 6 x 6 object at x 0, y 1023, at x 251, y 0)"}));
    // A right turn puts the corner object at x = 1023 - 1023 - 5 = -5 and the inner one at 1023 -
    // 5 - 5 = 1013; the single tile has no correction and lands exactly at 0.
    EXPECT_EQ(test::readBytes(dir / "turned.lvl"),
              test::recordBytes({rec(-5, 0, 219), rec(1013, 5, 219), rec(0, 0, 1)}));
    // Left where it is, it stays on the map.
    EXPECT_TRUE(runSwap(source, (dir / "same.lvl").string()).warnings.empty());
}

TEST(Swap, RunningTwiceGivesTheSameFile) {
    TempDir dir;
    const auto source = dir / "source.lvl";
    test::writeBytes(source, test::readBytes(test::levelsDir() / "tactical2.lvl"));
    const SwapTable table = tableOf({{1, 2}, {219, 0}});
    runSwap(source.string(), (dir / "a.lvl").string(), table, kRight, test::smallTileset());
    runSwap(source.string(), (dir / "b.lvl").string(), table, kRight, test::smallTileset());
    // Equal inputs must give equal bytes: nothing such as a time or the target's name may get into
    // the file.
    EXPECT_EQ(test::readBytes(dir / "a.lvl"), test::readBytes(dir / "b.lvl"));
}

constexpr const char* kNoSymlinks = "this system makes no symbolic links";

// Replacing the source in place: the level is read to its end before the
// rename, however the two paths are spelt.
class SameFile : public testing::Test {
protected:
    void SetUp() override {
        // The original starts with a header that the swapped file lacks, so the result is shorter,
        // and any old bytes left at the end would show in the comparison.
        original = test::concat({test::bmHead(12, 12), test::recordBytes({rec(1, 2, 5), rec(3, 4, 6)})});
        test::writeBytes(dir / "a.lvl", original);
    }
    // What the swap below makes of `original`.
    Bytes swapped() const { return test::recordBytes({rec(1, 2, 9), rec(3, 4, 6)}); }
    const SwapTable table = tableOf({{5, 9}});
    TempDir dir;
    Bytes original;
};

// Texts for one file, each spelt its own way: `{dir}` stands for the test
// folder, and the swap runs in it.
struct SpellingRow {
    std::string name;
    std::string source;
    std::string target;
    // The target as the swap understood it, with surrounding white space removed: " a.lvl\t" is
    // reported as "a.lvl", while an absolute text stays absolute.
    std::string writtenPath;  // what the result names
};

void PrintTo(const SpellingRow& row, std::ostream* os) { *os << row.name; }

class SameFileSpelt : public SameFile, public testing::WithParamInterface<SpellingRow> {
protected:
    // Replaces the first "{dir}" only, and the 5 is the length of that mark. A text without it
    // comes back unchanged, which keeps the relative rows relative.
    std::string spelt(const std::string& text) const {
        const std::size_t at = text.find("{dir}");
        return at == std::string::npos ? text : text.substr(0, at) + dir.path().string() + text.substr(at + 5);
    }
};

TEST_P(SameFileSpelt, ReplacesTheSourceAndLeavesNoTemporaryFile) {
    const SpellingRow& row = GetParam();
    // A relative text such as "a.lvl" names the fixture's file only while the process runs in this
    // folder.
    test::WorkingDir cwd(dir.path());
    const SwapResult result = runSwap(spelt(row.source), spelt(row.target), table);
    EXPECT_EQ(test::readBytes(dir / "a.lvl"), swapped());
    EXPECT_EQ(result.writtenPath, spelt(row.writtenPath));
    EXPECT_EQ(dir.listing(), std::vector<std::string>{"a.lvl"});
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SameFileSpelt,
    testing::Values(SpellingRow{"EqualTexts", "{dir}/a.lvl", "{dir}/a.lvl", "{dir}/a.lvl"},
                    SpellingRow{"TextsThatDifferInWhiteSpace", "a.lvl", " a.lvl\t", "a.lvl"},
                    SpellingRow{"RelativeAndAbsolute", "a.lvl", "{dir}/a.lvl", "{dir}/a.lvl"}),
    [](const testing::TestParamInfo<SpellingRow>& info) { return info.param.name; });

TEST_F(SameFile, SourceThroughASymlinkToTheTarget) {
    // The link text is relative to the folder of the link itself, so "a.lvl" names the file beside
    // it whatever the working folder is.
    if (!test::createSymlink("a.lvl", dir / "link.lvl")) GTEST_SKIP() << kNoSymlinks;
    const SwapResult result = runSwap((dir / "link.lvl").string(), (dir / "a.lvl").string(), table);
    EXPECT_EQ(test::readBytes(dir / "a.lvl"), swapped());
    // The link finds its file by name, so it shows the new contents once a.lvl has been replaced.
    EXPECT_EQ(test::readBytes(dir / "link.lvl"), swapped());
}

TEST_F(SameFile, TargetThroughASymlinkToTheSource) {
    if (!test::createSymlink("a.lvl", dir / "link.lvl")) GTEST_SKIP() << kNoSymlinks;
    const SwapResult result = runSwap((dir / "a.lvl").string(), (dir / "link.lvl").string(), table);
    // Written through the link: the source it names is replaced, the link stays a link.
    EXPECT_EQ(test::readBytes(dir / "a.lvl"), swapped());
    // A rename onto the link's own name would have put a plain file here and left a.lvl with its
    // old contents.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.lvl"));
    EXPECT_EQ(std::filesystem::read_symlink(dir / "link.lvl"), "a.lvl");
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"a.lvl", "link.lvl"}));
}

// A swap that must keep its source (the command line without --in-place)
// refuses a target that turns out to be the source's file, as the two are
// opened: a link made after any earlier look at the names is caught too.
struct KeptSourceRow {
    std::string name;
    // Makes `target` a second name for `source`. It returns false where the system makes no such
    // link, and the test is then skipped.
    bool (*link)(const std::filesystem::path& source, const std::filesystem::path& target);
};

void PrintTo(const KeptSourceRow& row, std::ostream* os) { *os << row.name; }

class KeptSource : public SameFile, public testing::WithParamInterface<KeptSourceRow> {};

TEST_P(KeptSource, IsNotWrittenThroughAnotherNameOrLink) {
    const std::filesystem::path target = dir / "b.lvl";
    if (!GetParam().link(dir / "a.lvl", target)) GTEST_SKIP() << kNoSymlinks;
    SwapRequest request{(dir / "a.lvl").string(), target.string(), Image{}, table, {}};
    // Without this, a target that leads to the source is an ordinary replacement in place, as the
    // SameFile tests show.
    request.keepSource = true;
    try {
        swapLevel(request);
        // Does not end the test, unlike FAIL, so the checks below still report what happened to
        // the files.
        ADD_FAILURE() << "the source was written over";
    } catch (const KarvellError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write target level \"" + target.string() +
                                             "\": it is the source level \"" + (dir / "a.lvl").string() +
                                             "\" (the same file by another name or link): nothing was written");
    }
    // Both names lead to the same file, so this one read also shows that nothing was written
    // through b.lvl.
    EXPECT_EQ(test::readBytes(dir / "a.lvl"), original);
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"a.lvl", "b.lvl"}));
}

INSTANTIATE_TEST_SUITE_P(
    Links, KeptSource,
    testing::Values(KeptSourceRow{"HardLink",
                                  [](const std::filesystem::path& s, const std::filesystem::path& t) {
                                      // Throws if the link cannot be made, so a file system
                                      // without hard links fails the test instead of skipping it.
                                      std::filesystem::create_hard_link(s, t);
                                      return true;
                                  }},
                    KeptSourceRow{"SymbolicLink",
                                  [](const std::filesystem::path& s, const std::filesystem::path& t) {
                                      // Only the file name goes into the link, which works because
                                      // both paths lie in the same folder.
                                      return test::createSymlink(s.filename().string(), t);
                                  }}),
    [](const testing::TestParamInfo<KeptSourceRow>& info) { return info.param.name; });

// Fails every block write after the first, so a write stops halfway.
FileFaults faultAfterFirstBlock() {
    // The hook is given the number of bytes written so far and answers whether the next block may
    // go ahead. At 0 it may, later it may not, so the output has to be longer than one block for
    // the fault to strike.
    return {.write = [](std::uint64_t written) { return written == 0; }};
}

struct FailureRow {
    std::string name;
    std::string source, target;  // relative to the working folder
    std::string message;         // the whole message, or its start when `prefix`
    // For messages of which only the start is fixed, such as the one for opening a folder as a
    // level.
    bool prefix = false;
    bool faultHalfway = false;
    bool stopAsked = false;
};

void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.name; }

class SwapFailures : public testing::TestWithParam<FailureRow> {};

// Every row must end in a KarvellError with the expected message, and the folder must afterwards
// match the snapshot taken before the swap.
TEST_P(SwapFailures, ChangeNoFileAndLeaveNoTemporaryFile) {
    const FailureRow& row = GetParam();
    TempDir dir;
    // The rows give relative paths, so the messages quote them as written and never contain the
    // temporary folder's name.
    test::WorkingDir cwd(dir.path());
    Bytes big = test::bmHead(6, 6);
    // 40,000 records make 160,000 bytes, enough for a write to be interrupted partway.
    for (int i = 0; i < 40000; ++i) {
        // Fills the map row by row, ending at (63, 39), so no two records share a place. The codes
        // run from 1 to 200 and never reach 0, so none is dropped.
        const RecordBytes r = rec(i % 1024, i / 1024, static_cast<std::uint8_t>(1 + i % 200));
        big.insert(big.end(), r.begin(), r.end());
    }
    test::writeBytes("good.lvl", big);
    test::writeBytes("old.lvl", test::recordBytes({rec(1, 1, 1)}));
    test::writeBytes("empty.lvl", {});
    test::writeBytes("one.lvl", {'B'});
    test::writeBytes("bm3.lvl", {'B', 'M', 0, 0, 0});
    test::writeBytes("huge.lvl", test::bmHead(0x80000000u, 10));
    std::filesystem::create_directory("folder");
    // Taken after all files and the folder exist, so that any later difference is the swap's
    // doing.
    const auto before = test::snapshot(dir);

    const FileFaults fault = faultAfterFirstBlock();
    // Already set before the swap begins, so those rows are stopped while reading and never reach
    // the target.
    const std::atomic<bool> stop{row.stopAsked};
    try {
        runSwap(row.source, row.target, tableOf({{3, 4}}), kRight, test::smallTileset(),
                row.faultHalfway ? &fault : nullptr, &stop);
        FAIL() << "the swap did not fail";
    } catch (const KarvellError& e) {
        const std::string message = e.what();
        if (row.prefix)
            EXPECT_EQ(message.substr(0, row.message.size()), row.message) << message;
        else
            EXPECT_EQ(message, row.message);
    }
    // Covers the old target and the source as well as new files: a failed swap may neither shorten
    // a level nor leave a partial one behind.
    EXPECT_EQ(test::snapshot(dir), before);
}

// With both paths empty the source is complained of first, and a target of spaces counts as empty.
// The two rows ending in OnTheSource name good.lvl twice: a failure while a level is being
// replaced by its own swap must leave that level whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwapFailures,
    testing::Values(
        FailureRow{"EmptySource", "", "old.lvl", "Choose a source level first"},
        FailureRow{"EmptyTarget", "good.lvl", "", "Choose a target level first"},
        FailureRow{"BothEmpty", "", "", "Choose a source level first"},
        FailureRow{"TargetOfSpaces", "good.lvl", "   ", "Choose a target level first"},
        FailureRow{"MissingSource", "missing.lvl", "old.lvl",
                   "cannot open source level \"missing.lvl\": No such file or directory"},
        FailureRow{"SourceIsAFolder", "folder", "old.lvl", "cannot open source level \"folder\"",
                   true},
        FailureRow{"ZeroByteSource", "empty.lvl", "old.lvl",
                   "cannot read source level \"empty.lvl\": the file ends inside its header"},
        FailureRow{"OneByteSource", "one.lvl", "old.lvl",
                   "cannot read source level \"one.lvl\": the file ends inside its header"},
        FailureRow{"BMAndThreeBytes", "bm3.lvl", "old.lvl",
                   "cannot read source level \"bm3.lvl\": the file ends inside its header"},
        FailureRow{"SizeFieldOf2GiB", "huge.lvl", "old.lvl",
                   "cannot read source level \"huge.lvl\": ", true},
        FailureRow{"TargetFolderMissing", "good.lvl", "nowhere/out.lvl",
                   "cannot write target level \"nowhere/out.lvl\": No such file or directory"},
        FailureRow{"TargetIsAFolder", "good.lvl", "folder", "cannot write target level \"folder\"",
                   true},
        FailureRow{"WriteFailsHalfway", "good.lvl", "old.lvl",
                   "cannot write target level \"old.lvl\": the write stopped short", false, true},
        FailureRow{"WriteFailsHalfwayOnTheSource", "good.lvl", "good.lvl",
                   "cannot write target level \"good.lvl\": the write stopped short", false, true},
        FailureRow{"StopAsked", "good.lvl", "old.lvl", "stopped reading \"good.lvl\": asked to stop", false,
                   false, true},
        FailureRow{"StopAskedOnTheSource", "good.lvl", "good.lvl", "stopped reading \"good.lvl\": asked to stop",
                   false, false, true}),
    [](const testing::TestParamInfo<FailureRow>& info) { return info.param.name; });

class RealLevelSwap : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(RealLevelSwap, IdentityCopiesTheRecordsAndATurnBackRestoresThem) {
    const std::filesystem::path& level = GetParam();
    TempDir dir;
    const Bytes source = test::readBytes(level);
    std::vector<RecordBytes> records = test::recordsByBytes(source);
    // Code 0 records are dropped by any swap with the default table, so they cannot be expected
    // back.
    std::erase_if(records, [](const RecordBytes& r) { return r[3] == 0; });

    const auto copy = dir / "copy.lvl";
    // No tileset is passed, so the copy holds records alone and can be compared with them
    // directly.
    const SwapResult result = runSwap(level.string(), copy.string());
    EXPECT_EQ(test::readBytes(copy), test::recordBytes(records));
    EXPECT_EQ(result.written, records.size());

    // Every object of these maps lies inside the map, so right then left is exact.
    const auto turned = dir / "turned.lvl";
    const auto back = dir / "back.lvl";
    runSwap(level.string(), turned.string(), {}, kRight);
    // Without this, a turn that did nothing would also pass the way back.
    EXPECT_NE(test::readBytes(turned), test::recordBytes(records));
    // Reads turned.lvl, which has no tileset in front, so this also needs a source made of records
    // alone to be accepted.
    runSwap(turned.string(), back.string(), {}, kLeft);
    EXPECT_EQ(test::readBytes(back), test::recordBytes(records));
    EXPECT_EQ(test::readBytes(level), source);
}

INSTANTIATE_TEST_SUITE_P(Shared, RealLevelSwap, testing::ValuesIn(test::realLevels()),
                         [](const testing::TestParamInfo<std::filesystem::path>& info) {
                             // The file name without its extension becomes the test name, so each
                             // level needs a distinct name of letters, digits or underscores.
                             return info.param.stem().string();
                         });

}  // namespace
}  // namespace karvell
