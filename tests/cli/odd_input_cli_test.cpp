/*
 * Feeds files that are damaged, misnamed or too short to swap and info and checks how far each
 * command goes. Most oddities give a warning and an output file, and with --strict the same
 * wording becomes the reason for a refusal. Problems with the file named by --tileset concern the
 * whole run, so they are settled before any level is written. Besides messages and exit status,
 * the tests look at the directory to see which files exist.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
    const char* name;
    OddInput input;
    // Holds the wording without its prefix, because swap, info and the strict refusal each put it
    // after a different beginning.
    const char* warning;  // after "karvell-cli: warning: odd.lvl: "; empty: none
};

void PrintTo(const OddCliRow& row, std::ostream* os) { *os << row.name; }

class OddInputCli : public ::testing::TestWithParam<OddCliRow> {};

// swap and info warn and go on; swap --strict fails the level and writes nothing.
TEST_P(OddInputCli, WarnsAndStrictFails) {
    const OddCliRow& row = GetParam();
    TempDir dir;
    writeOddInput(row.input, dir / "odd.lvl");
    const std::string line = std::string("karvell-cli: warning: odd.lvl: ") + row.warning + "\n";
    // Decides the expected outcome of all three runs below: with a warning, strict fails with
    // status 1 and leaves no file; without one, strict behaves like a plain swap.
    const bool warned = *row.warning != '\0';

    const CliRun swap = runCli({"swap", "odd.lvl", "-o", "new.lvl"}, dir.path());
    EXPECT_EQ(swap.status, 0) << swap.err;
    EXPECT_TRUE(fs::exists(dir / "new.lvl"));
    // Only part of the output is compared, since swap may write other lines too. The info check
    // below compares the whole of standard error.
    if (warned)
        EXPECT_THAT(swap.err, HasSubstr(line));
    else
        EXPECT_THAT(swap.err, Not(HasSubstr("warning")));

    const CliRun info = runCli({"info", "odd.lvl"}, dir.path());
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.err, warned ? line : "");

    const CliRun strict = runCli({"swap", "--strict", "odd.lvl", "-o", "strict.lvl"}, dir.path());
    EXPECT_EQ(strict.status, warned ? 1 : 0);
    EXPECT_EQ(fs::exists(dir / "strict.lvl"), !warned);
    if (warned)
        EXPECT_THAT(strict.err, HasSubstr(std::string("karvell-cli: Did not swap \"odd.lvl\" (--strict): ") +
                                          row.warning));
}

// The sizes in the first row fit a bitmap of 304 x 160 pixels at 8 bits: 54 bytes of headers,
// 1,024 of palette and 48,640 of pixels make 49,718. The text file and the level with stray
// records differ in proportion: 5 of 6 records outside raises the question whether it is a level,
// 3 of 13,057 does not. The last row is the control that must stay silent.
INSTANTIATE_TEST_SUITE_P(
    Rows, OddInputCli,
    ::testing::Values(
        OddCliRow{"CutTileset", OddInput::CutTileset,
                  "its tileset is cut short (30,000 of 49,718 bytes): the missing rows read as black"},
        OddCliRow{"TextFile", OddInput::TextFile, "5 of 6 records lie outside the map; is this a level?"},
        OddCliRow{"RenamedBmp", OddInput::RenamedBmp, "it holds a tileset and no tiles; is this a level?"},
        OddCliRow{"RecordsOutside", OddInput::RecordsOutside, "3 of 13,057 records lie outside the map"},
        OddCliRow{"NoTileset", OddInput::NoTileset, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// One odd level fails a strict batch alone; a cut --tileset fails it before any level.
TEST(OddInputCli, StrictBatchFailsTheOddLevelOnlyAndACutTilesetFailsAll) {
    TempDir dir;
    writeOddInput(OddInput::TextFile, dir / "notes.lvl");
    fs::copy_file(levelsDir() / "bbase.lvl", dir / "bbase.lvl");

    const CliRun batch = runCli({"swap", "--strict", "notes.lvl", "bbase.lvl", "--out-dir", "out"}, dir.path());
    EXPECT_EQ(batch.status, 1);
    // The summary counts both outcomes, while the status is 1 as soon as one level failed.
    EXPECT_THAT(batch.err, HasSubstr("Swapped 1 level, 1 failed,"));
    EXPECT_TRUE(fs::exists(dir / "out" / "bbase.lvl"));
    EXPECT_FALSE(fs::exists(dir / "out" / "notes.lvl"));

    writeOddInput(OddInput::CutTileset, dir / "cut.lvl");
    const CliRun cut = runCli({"swap", "--strict", "bbase.lvl", "--tileset", "cut.lvl", "-o", "new.lvl"}, dir.path());
    EXPECT_EQ(cut.status, 1);
    EXPECT_THAT(cut.err, HasSubstr("karvell-cli: Did not swap (--strict): the --tileset \"cut.lvl\": its tileset is "
                                   "cut short (30,000 of 49,718 bytes)"));
    // Has to come before the run below, which writes a file of this same name.
    EXPECT_FALSE(fs::exists(dir / "new.lvl"));

    // The same arguments without --strict: the cut tileset is now only a warning, told under the
    // tileset's name and not the level's.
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
    const std::vector<std::vector<std::string>> runs = {
        {"swap", "hockey.lvl", "--tileset", "empty.lvl", "-o", "new.lvl"},
        {"swap", "--strict", "hockey.lvl", "--tileset", "empty.lvl", "-o", "new.lvl"},
        {"swap", "hockey.lvl", "--tileset", "empty.lvl", "--out-dir", "out"},
    };
    for (const auto& args : runs) {
        const CliRun run = runCli(args, dir.path());
        EXPECT_EQ(run.status, 1);
        // Compares the whole of standard error, so no warning or summary may stand beside the
        // refusal.
        EXPECT_EQ(run.err, "karvell-cli: Cannot read a tileset from \"empty.lvl\": the file is empty\n");
        EXPECT_FALSE(fs::exists(dir / "new.lvl"));
        // The output directory must not even be created when the run is refused.
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
}

// Too short for a record or a tileset's header: refused, never an empty level.
TEST(OddInputCli, AFileTooShortForAHeaderIsRefused) {
    // A record takes four bytes, so three is the longest file that cannot hold one. None of the
    // samples begins with the tileset signature.
    for (const Bytes& bytes : {Bytes{}, Bytes{'a'}, Bytes{'a', 'b', 'c'}}) {
        SCOPED_TRACE(bytes.size());
        // A new directory for each length, so the listing at the end shows only what this round
        // left behind.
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
        // Neither command may leave an output or a partly written file next to the source.
        EXPECT_EQ(dir.listing(), std::vector<std::string>{"short.lvl"});
    }
}

}  // namespace
}  // namespace karvell::test
