/*
 * Feeds swap and info with files that are cut short, carry stray bytes or are no levels at all,
 * and pins down exit status, messages and the files left behind. For an oddity that can be read
 * past, plain swap and info warn and exit with 0, while swap --strict exits with 1 and writes no
 * level; a file that cannot be read is refused with 1 in either mode. Two table-driven suites run
 * one sequence of commands over their rows, and single tests cover batches, --tileset and very
 * short files. Inputs are written to a TempDir that is also the working folder, so messages show
 * bare file names.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_process.h"
#include "test_support.h"

namespace karvell::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

struct OddCliRow {
    // Becomes the last part of the test's name, so it must be unique among the rows and hold only
    // letters, digits and underscores.
    const char* name;
    OddInput input;
    std::vector<std::string> warnings;  // each after "karvell-cli: warning: odd.lvl: "
};

// GoogleTest calls this to show the parameter of a failing test, which then reads as the row's
// name rather than a dump of its fields.
void PrintTo(const OddCliRow& row, std::ostream* os) { *os << row.name; }

// Only the TEST_P below uses this fixture. The plain TEST cases that share its name derive from
// testing::Test and have no parameter.
class OddInputCli : public ::testing::TestWithParam<OddCliRow> {};

// swap and info warn and go on; swap --strict fails the level and writes nothing.
TEST_P(OddInputCli, WarnsAndStrictFails) {
    const OddCliRow& row = GetParam();
    TempDir dir;
    writeOddInput(row.input, dir / "odd.lvl");
    // The same warnings in two forms: one prefixed line each, as swap and info print them, and a
    // single text joined by "; ", as the strict failure gives them. The order of the row's
    // warnings matters in both.
    std::string lines, joined;
    for (const std::string& warning : row.warnings) {
        lines += "karvell-cli: warning: odd.lvl: " + warning + "\n";
        joined += (joined.empty() ? "" : "; ") + warning;
    }
    const bool warned = !row.warnings.empty();

    const CliRun swap = runCli({"swap", "odd.lvl", "-o", "new.lvl"}, dir.path());
    EXPECT_EQ(swap.status, 0) << swap.err;
    EXPECT_TRUE(fs::exists(dir / "new.lvl"));
    if (warned)
        EXPECT_THAT(swap.err, HasSubstr(lines));
    else
        EXPECT_THAT(swap.err, Not(HasSubstr("warning")));

    const CliRun info = runCli({"info", "odd.lvl"}, dir.path());
    EXPECT_EQ(info.status, 0) << info.err;
    // info writes nothing else to stderr, so the match is exact, and a row without warnings
    // demands an empty stderr. swap adds its own summary there, hence the substring checks above.
    EXPECT_EQ(info.err, lines);

    const CliRun strict = runCli({"swap", "--strict", "odd.lvl", "-o", "strict.lvl"}, dir.path());
    // A row without warnings must pass --strict and write its level, which shows that the option
    // fails on warnings alone.
    EXPECT_EQ(strict.status, warned ? 1 : 0);
    EXPECT_EQ(fs::exists(dir / "strict.lvl"), !warned);
    if (warned)
        EXPECT_THAT(strict.err, HasSubstr("karvell-cli: Did not swap \"odd.lvl\" (--strict): " + joined));
}

// The counts in the texts belong to the generated inputs. TextFile, for instance, has 6 records of
// 4 bytes and 2 bytes over, 26 in all, and gives two warnings in this order. NoTileset is the row
// with nothing to warn of: a level may lack a tileset.
INSTANTIATE_TEST_SUITE_P(
    Rows, OddInputCli,
    ::testing::Values(
        OddCliRow{"CutTileset", OddInput::CutTileset,
                  {"its tileset is cut short (30,000 of 49,718 bytes): the missing rows read as black"}},
        OddCliRow{"TextFile", OddInput::TextFile,
                  {"5 of 6 records lie outside the map; is this a level?",
                   "it ends in 2 bytes too few for a record: they are dropped from the new level"}},
        OddCliRow{"RenamedBmp", OddInput::RenamedBmp, {"it holds a tileset and no tiles; is this a level?"}},
        OddCliRow{"RecordsOutside", OddInput::RecordsOutside, {"3 of 13,057 records lie outside the map"}},
        OddCliRow{"NoTileset", OddInput::NoTileset, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Levels with bytes that no new level keeps, and levels whose tileset header
// promises far more than the file holds, through every command that reads them.
struct OddLevelRow {
    const char* name;
    Bytes file;
    // Each row fills either this or the refusal, and the test chooses its branch by whether this
    // is empty.
    std::string warning;  // what swap and info warn of; empty: the level is refused
    std::string refusal = {};  // after "karvell-cli: "
};

// Without this, a failing row would be printed with the bytes of its whole file.
void PrintTo(const OddLevelRow& row, std::ostream* os) { *os << row.name; }

// bbase.lvl: an 8-bit tileset, no metadata, records from byte 49,718.
Bytes bbaseWith(std::size_t between, std::size_t tail) {
    Bytes file = readBytes(levelsDir() / "bbase.lvl");
    // Offset 49,718 is where the tileset ends and the records begin, so these bytes land between
    // the two. The 17,028 bytes of records after them make 4,257 whole records, so a tail of 1 to
    // 3 bytes is exactly what is left over.
    file.insert(file.begin() + 49718, between, 'x');
    file.insert(file.end(), tail, 0x55);
    const std::uint32_t records = 49718 + static_cast<std::uint32_t>(between);
    // Bytes 2 to 5 of a BMP header hold the file size, low byte first, which here marks where the
    // records start. It must grow with the inserted bytes, or they would be read as records. For
    // 190 bytes it becomes 49,908 = 0xC2F4, stored as F4 C2 00 00.
    for (int i = 0; i < 4; ++i) file[2 + i] = static_cast<std::uint8_t>(records >> (8 * i));
    return file;
}

// hockey.lvl with bytes between the end of its metadata section and its records.
Bytes hockeyWithBytesAfterItsMetadata(std::size_t n) {
    Bytes file = readBytes(levelsDir() / "hockey.lvl");
    // The start of the records is read from the header, since metadata lies between the tileset
    // and them. The top byte is cast before the shift because a byte of 0x80 or more, promoted to
    // int, would be shifted into the sign bit.
    const std::uint32_t records = file[2] | file[3] << 8 | file[4] << 16 | static_cast<std::uint32_t>(file[5]) << 24;
    file.insert(file.begin() + records, n, 'y');
    for (int i = 0; i < 4; ++i) file[2 + i] = static_cast<std::uint8_t>((records + n) >> (8 * i));
    return file;
}

// bbase.lvl with its image's sides set to these and cut to `size` bytes (when not 0).
Bytes bbasePromising(std::uint32_t width, std::uint32_t height, std::size_t size) {
    Bytes file = readBytes(levelsDir() / "bbase.lvl");
    for (int i = 0; i < 4; ++i) {
        // A BMP header keeps the width at byte 18 and the height at byte 22, each in four bytes,
        // low byte first. The pixels themselves are left alone, so the header promises more than
        // the file has.
        file[18 + i] = static_cast<std::uint8_t>(width >> (8 * i));
        file[22 + i] = static_cast<std::uint8_t>(height >> (8 * i));
    }
    if (size) file.resize(size);
    return file;
}

// For two bytes or more: the singular wording differs and is spelled out in its rows. to_string
// puts no commas in, while the program groups thousands in other messages, so n should stay below
// 1,000.
std::string tailOf(int n) {
    return "it ends in " + std::to_string(n) + " bytes too few for a record: they are dropped from the new level";
}

std::string bytesBetween(int n) {
    return std::to_string(n) +
           " bytes between its tileset and its records are neither metadata nor tiles: they are dropped from the new "
           "level";
}

class OddLevelCli : public ::testing::TestWithParam<OddLevelRow> {};

TEST_P(OddLevelCli, SwapAndInfoWarnOrRefuse) {
    const OddLevelRow& row = GetParam();
    TempDir dir;
    writeBytes(dir / "odd.lvl", row.file);
    const bool refused = row.warning.empty();
    const std::vector<std::string> untouched = {"odd.lvl"};
    // Both texts are built for every row, but only the one that fits the row's branch is compared.
    const std::string warned = "karvell-cli: warning: odd.lvl: " + row.warning + "\n";
    const std::string refusal = "karvell-cli: " + row.refusal + "\n";
    const std::string notSwapped = "karvell-cli: Did not swap \"odd.lvl\" (--strict): " + row.warning + "\n";

    // The strict run comes first because the plain swap further down writes the same new.lvl,
    // after which the untouched listing could no longer be checked.
    const CliRun strict = runCli({"swap", "--strict", "odd.lvl", "-o", "new.lvl"}, dir.path());
    EXPECT_EQ(strict.status, 1);
    EXPECT_THAT(strict.err, HasSubstr(refused ? refusal : notSwapped));
    EXPECT_EQ(dir.listing(), untouched);

    const CliRun info = runCli({"info", "odd.lvl"}, dir.path());
    EXPECT_EQ(info.status, refused ? 1 : 0);
    EXPECT_EQ(info.err, refused ? refusal : warned);

    const CliRun json = runCli({"info", "--json", "odd.lvl"}, dir.path());
    EXPECT_EQ(json.status, refused ? 1 : 0);
    EXPECT_EQ(json.err, refused ? refusal : warned);
    const nlohmann::json all = nlohmann::json::parse(json.out);
    if (refused) {
        // A refused level still leaves valid JSON on stdout: an empty array, with the reason on
        // stderr only.
        EXPECT_EQ(all, nlohmann::json::array());
    } else {
        // Must stop the test on failure, since indexing a const JSON array past its end is
        // undefined.
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0]["warnings"], nlohmann::json::array({row.warning}));
    }

    const CliRun swap = runCli({"swap", "odd.lvl", "-o", "new.lvl"}, dir.path());
    if (refused) {
        EXPECT_EQ(swap.status, 1);
        EXPECT_THAT(swap.err, HasSubstr(refusal));
        EXPECT_EQ(dir.listing(), untouched);
        // Refused as a source whose own tileset is not wanted, and as a --tileset.
        fs::copy_file(levelsDir() / "bbase.lvl", dir / "bbase.lvl");
        // Replacing the tileset does not excuse the source: its header is still checked, although
        // its own pixels would be thrown away.
        const CliRun skipped = runCli({"swap", "odd.lvl", "--tileset", "bbase.lvl", "-o", "new.lvl"}, dir.path());
        EXPECT_EQ(skipped.status, 1);
        EXPECT_THAT(skipped.err, HasSubstr(refusal));
        const CliRun target = runCli({"swap", "bbase.lvl", "--tileset", "odd.lvl", "-o", "new.lvl"}, dir.path());
        EXPECT_EQ(target.status, 1);
        // An exact match, unlike the swaps above: a bad --tileset ends the run before any level,
        // so no summary follows the refusal.
        EXPECT_EQ(target.err, refusal);
        EXPECT_EQ(dir.listing(), (std::vector<std::string>{"bbase.lvl", "odd.lvl"}));
        // The checks below expect a written level, which a refused row does not have.
        return;
    }
    EXPECT_EQ(swap.status, 0) << swap.err;
    EXPECT_THAT(swap.err, HasSubstr(warned));
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"new.lvl", "odd.lvl"}));
    // The new level holds none of them: it reads without a word.
    const CliRun written = runCli({"info", "new.lvl"}, dir.path());
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(written.err, "");
}

// Each refused row meets its own limit. 16,384 x 16,384 is 268,435,456 bytes, above 64 MiB
// (67,108,864). 304 x 16,000 plus 1,078 bytes of headers and palette is 4,865,078, below 64 MiB
// but above 16 x 66,746 = 1,067,936. The first row exceeds both limits, so it also fixes that the
// 64 MiB one is reported first.
INSTANTIATE_TEST_SUITE_P(
    Rows, OddLevelCli,
    ::testing::Values(
        OddLevelRow{"OneTrailingByte", bbaseWith(0, 1),
                    "it ends in 1 byte too few for a record: it is dropped from the new level"},
        OddLevelRow{"TwoTrailingBytes", bbaseWith(0, 2), tailOf(2)},
        OddLevelRow{"ThreeTrailingBytes", bbaseWith(0, 3), tailOf(3)},
        OddLevelRow{"OneByteBeforeTheRecords", bbaseWith(1, 0),
                    "1 byte between its tileset and its records is neither metadata nor tiles: it is dropped from "
                    "the new level"},
        OddLevelRow{"SixBytesBeforeTheRecords", bbaseWith(6, 0), bytesBetween(6)},
        OddLevelRow{"ManyBytesBeforeTheRecords", bbaseWith(190, 0), bytesBetween(190)},
        // Its two bytes of zero padding before the metadata are no stray bytes.
        OddLevelRow{"BytesAfterTheMetadata", hockeyWithBytesAfterItsMetadata(5), bytesBetween(5)},
        OddLevelRow{"AHugeImageInAKilobyte", bbasePromising(16384, 16384, 1024), "",
                    "Cannot read a tileset from \"odd.lvl\": its header promises 268,435,456 bytes of pixels "
                    "(16,384 x 16,384 pixels at 8 bits per pixel), more than 64 MiB; the file holds 1,024 bytes"},
        OddLevelRow{"FarMoreRowsThanTheFileHolds", bbasePromising(304, 16000, 0), "",
                    "Cannot read a tileset from \"odd.lvl\": its header promises 4,865,078 bytes (304 x 16,000 "
                    "pixels at 8 bits per pixel), more than 16 times the 66,746 bytes the file holds"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file of zeros reads as 10,000 records of code 0 in the top-left cell:
// no level, said so by swap and info, and refused by a strict swap.
TEST(OddInputCli, AFileOfZerosIsNamedAsNoLevel) {
    TempDir dir;
    writeBytes(dir / "zeros.lvl", Bytes(40'000, 0));
    const std::string said = "its 10,000 records all hold code 0, no tile; is this a level?";

    const CliRun swap = runCli({"swap", "zeros.lvl", "-o", "new.lvl"}, dir.path());
    const CliRun info = runCli({"info", "zeros.lvl"}, dir.path());
    const CliRun strict = runCli({"swap", "--strict", "zeros.lvl", "-o", "strict.lvl"}, dir.path());

    EXPECT_EQ(swap.status, 0) << swap.err;
    EXPECT_THAT(swap.err, HasSubstr("karvell-cli: warning: zeros.lvl: " + said + "\n"));
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.err, "karvell-cli: warning: zeros.lvl: " + said + "\n");
    EXPECT_EQ(strict.status, 1);
    EXPECT_THAT(strict.err, HasSubstr("Did not swap \"zeros.lvl\" (--strict): " + said));
    // The plain swap wrote new.lvl in spite of the warning, and the strict one left no strict.lvl.
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"new.lvl", "zeros.lvl"}));
}

// One odd level fails a strict batch alone; a cut --tileset fails it before any level.
TEST(OddInputCli, StrictBatchFailsTheOddLevelOnlyAndACutTilesetFailsAll) {
    TempDir dir;
    writeOddInput(OddInput::TextFile, dir / "notes.lvl");
    fs::copy_file(levelsDir() / "bbase.lvl", dir / "bbase.lvl");

    const CliRun batch = runCli({"swap", "--strict", "notes.lvl", "bbase.lvl", "--out-dir", "out"}, dir.path());
    // One failed level is enough for exit status 1, even though the other one was written.
    EXPECT_EQ(batch.status, 1);
    EXPECT_THAT(batch.err, HasSubstr("Swapped 1 level, 1 failed,"));
    EXPECT_TRUE(fs::exists(dir / "out" / "bbase.lvl"));
    EXPECT_FALSE(fs::exists(dir / "out" / "notes.lvl"));

    writeOddInput(OddInput::CutTileset, dir / "cut.lvl");
    const CliRun cut = runCli({"swap", "--strict", "bbase.lvl", "--tileset", "cut.lvl", "-o", "new.lvl"}, dir.path());
    EXPECT_EQ(cut.status, 1);
    // The message names no level after "Did not swap", because the fault lies in the tileset that
    // the whole run shares.
    EXPECT_THAT(cut.err, HasSubstr("karvell-cli: Did not swap (--strict): the --tileset \"cut.lvl\": its tileset is "
                                   "cut short (30,000 of 49,718 bytes)"));
    EXPECT_FALSE(fs::exists(dir / "new.lvl"));

    // The same command without --strict goes through, and its warning names the tileset file
    // rather than the level being swapped.
    const CliRun loose = runCli({"swap", "bbase.lvl", "--tileset", "cut.lvl", "-o", "new.lvl"}, dir.path());
    EXPECT_EQ(loose.status, 0);
    EXPECT_THAT(loose.err, HasSubstr("karvell-cli: warning: cut.lvl: its tileset is cut short"));
    EXPECT_TRUE(fs::exists(dir / "new.lvl"));
}

// An empty --tileset would write levels without a tileset and without their
// regions and attributes: refused before any level, strict or not.
TEST(OddInputCli, AnEmptyTilesetIsRefusedBeforeAnyLevel) {
    TempDir dir;
    writeBytes(dir / "empty.lvl", {});
    fs::copy_file(levelsDir() / "hockey.lvl", dir / "hockey.lvl");
    // All three runs share one folder. That works because none may write anything, so each starts
    // from the same two files.
    const std::vector<std::vector<std::string>> runs = {
        {"swap", "hockey.lvl", "--tileset", "empty.lvl", "-o", "new.lvl"},
        {"swap", "--strict", "hockey.lvl", "--tileset", "empty.lvl", "-o", "new.lvl"},
        {"swap", "hockey.lvl", "--tileset", "empty.lvl", "--out-dir", "out"},
    };
    for (const auto& args : runs) {
        const CliRun run = runCli(args, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "karvell-cli: Cannot read a tileset from \"empty.lvl\": the file is empty\n");
        EXPECT_FALSE(fs::exists(dir / "new.lvl"));
        // The output folder must not be created either: the tileset is checked before --out-dir is
        // acted on.
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
}

// Too short for a record or a tileset's header: refused, never an empty level.
TEST(OddInputCli, AFileTooShortForAHeaderIsRefused) {
    // A record takes four bytes, so 0, 1 and 3 bytes lie below the smallest readable file. As a
    // source, the empty file gets the same message as the others, not the "the file is empty" of a
    // --tileset.
    for (const Bytes& bytes : {Bytes{}, Bytes{'a'}, Bytes{'a', 'b', 'c'}}) {
        SCOPED_TRACE(bytes.size());
        // A new folder for each length, so the listing at the end can demand short.lvl and nothing
        // else.
        TempDir dir;
        writeBytes(dir / "short.lvl", bytes);
        const std::string refused =
            "karvell-cli: Cannot read source level \"short.lvl\": the file ends inside its header\n";

        const CliRun swap = runCli({"swap", "short.lvl", "-o", "new.lvl"}, dir.path());
        const CliRun info = runCli({"info", "short.lvl"}, dir.path());

        EXPECT_EQ(swap.status, 1);
        EXPECT_THAT(swap.err, HasSubstr(refused));
        EXPECT_EQ(info.status, 1);
        EXPECT_EQ(info.err, refused);
        EXPECT_EQ(dir.listing(), std::vector<std::string>{"short.lvl"});
    }
}

}  // namespace
}  // namespace karvell::test
