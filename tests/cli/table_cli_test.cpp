/*
 * Runs the command line's match and swap commands as processes and checks exit status, error text
 * and written files. Expected output is computed in the test itself: the match rows go through a
 * Session, the swap tests through matchTiles and swapLevel, and the files are then compared byte
 * for byte. The refusal tests instead check that nothing is written or overwritten, with status 2
 * for a wrong command line and 1 for input that fails. Each test works in a TempDir of its own,
 * and relative names in the arguments go with that folder being passed to runCli.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_process.h"
#include "level/code_usage.h"
#include "level/swap.h"
#include "level/table_file.h"
#include "level/tile_match.h"
#include "session/session.h"
#include "test_support.h"
#include "tileset/bmp.h"

namespace karvell::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

struct MatchRow {
    const char* name;
    const char* source;  // a shared level; "bmp" rows pass its tileset as a BMP file
    const char* target;
    bool asBmp;
};

// GoogleTest finds this by argument-dependent lookup, so a failing row is shown by its name
// instead of a dump of the struct's bytes.
void PrintTo(const MatchRow& row, std::ostream* os) { *os << row.name; }

class MatchCommand : public ::testing::TestWithParam<MatchRow> {};

// The window's road: "Source lvl..." (or "Source tiles..."), "Target tiles...",
// "Match tiles by picture", "Save table...".
TEST_P(MatchCommand, WritesTheTableAndReportOfTheWindow) {
    const MatchRow& row = GetParam();
    TempDir dir;
    std::string source = (levelsDir() / row.source).string();
    if (row.asBmp) {
        // Both roads must read the same BMP, so source is pointed at the new file before the
        // session or the command sees it.
        saveBmp(loadBmp(source), dir / "source.bmp");
        source = (dir / "source.bmp").string();
    }
    const std::string target = (levelsDir() / row.target).string();
    Session session;
    // A BMP holds only a tileset, so it goes in through the tileset call, while a level is
    // accepted whole.
    ASSERT_TRUE((row.asBmp ? session.translation().loadSourceTileset(source) : session.acceptSourceLevel(source)).ok);
    ASSERT_TRUE(session.translation().loadTargetTileset(target).ok);
    const Report matched = session.translation().matchTiles();
    ASSERT_TRUE(matched.ok);
    ASSERT_TRUE(session.translation().saveTable((dir / "window.txt").string()).ok);

    const CliRun run = runCli({"match", source, target, "-o", (dir / "cli.txt").string()});

    // Stops here on failure, with the command's own error text, because cli.txt may not exist to
    // be compared.
    ASSERT_EQ(run.status, 0) << run.err;
    // Equality, not a substring: the command may print the report and one line end, and an extra
    // warning would fail the row.
    EXPECT_EQ(run.err, matched.text + "\n");
    EXPECT_EQ(readBytes(dir / "cli.txt"), readBytes(dir / "window.txt"));
}

INSTANTIATE_TEST_SUITE_P(Rows, MatchCommand,
                         ::testing::Values(MatchRow{"LevelCountsItsCodes", "miniduel.lvl", "byakko.lvl", false},
                                           MatchRow{"EveryTileExact", "bbase.lvl", "balance.lvl", false},
                                           MatchRow{"BmpSource", "tactical2.lvl", "hockey.lvl", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MatchCommandFailure, NoTilesetToMatchWritesNoTable) {
    TempDir dir;
    const CliRun run = runCli({"match", (levelsDir() / "smallmap.lvl").string(),
                               (levelsDir() / "hockey.lvl").string(), "-o", (dir / "t.txt").string()});

    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("smallmap.lvl\": it has no tileset image\n"));
    // The temporary folder starts empty, so an empty listing shows that not even a partial t.txt
    // was left behind.
    EXPECT_TRUE(dir.listing().empty());
}

// A tileset cut short is matched with black rows, and said so as swap says it.
TEST(MatchCommandWarning, ATilesetCutShort) {
    TempDir dir;
    writeOddInput(OddInput::CutTileset, dir / "cut.lvl");
    // The level is given by its bare name, with the temporary folder passed to the run, so the
    // warning can be matched as "cut.lvl" without a path that changes from run to run.
    const CliRun run = runCli({"match", "cut.lvl", (levelsDir() / "hockey.lvl").string(), "-o", "t.txt"}, dir.path());

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("karvell-cli: warning: cut.lvl: its tileset is cut short (30,000 of 49,718 bytes): "
                                   "the missing rows read as black\n"));
}

// A table named as the target tileset, however it is spelt, would be
// written over it: refused before anything is read.
class TableOverATileset : public ::testing::TestWithParam<const char*> {};

TEST_P(TableOverATileset, IsAUsageError) {
    TempDir dir;
    // The target is a private copy, so the shared level stays intact if the refusal fails, and it
    // serves below as the reference for an unchanged file.
    fs::copy_file(levelsDir() / "hockey.lvl", dir / "hockey.lvl");
    // "{absolute}" is a marker replaced below by the full path, since the temporary folder is not
    // known when the parameters are listed.
    const std::string output = GetParam();
    const CliRun run = runCli({"match", (levelsDir() / "miniduel.lvl").string(), "hockey.lvl", "-o",
                               output == "{absolute}" ? (dir / "hockey.lvl").string() : output},
                              dir.path());

    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("would be written over the tileset hockey.lvl"));
    EXPECT_EQ(readBytes(dir / "hockey.lvl"), readBytes(levelsDir() / "hockey.lvl"));
}

INSTANTIATE_TEST_SUITE_P(Spellings, TableOverATileset, ::testing::Values("{absolute}", "./hockey.lvl"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // The parameters hold braces, dots and slashes, which test names may
                             // not contain, so the name comes from the position: index 0 must stay
                             // the absolute spelling.
                             return std::string(info.index == 0 ? "Absolute" : "SpelledOtherwise");
                         });

SwapTable exchangeTable() {
    SwapTable table;
    // 1 and 9 change places, so applying the entries one after the other to the same tile would
    // show: 1 would become 9 and then 1 again.
    table.set(1, 9);
    table.set(9, 1);
    table.set(17, 0);
    table.set(217, 220);
    return table;
}

TEST(SwapWithTable, EveryLevelTranslatedThroughTheFile) {
    TempDir dir;
    saveTable(exchangeTable(), dir / "t.txt");
    const std::vector<std::string> levels = {"bbase.lvl", "tactical2.lvl", "smallmap.lvl"};
    std::vector<std::string> args = {"swap", "--table", "t.txt", "--out-dir", "out", "--rotate", "right"};
    for (const std::string& level : levels) args.push_back((levelsDir() / level).string());

    const CliRun run = runCli(args, dir.path());

    ASSERT_EQ(run.status, 0) << run.err;
    OrientationFlags flags;
    flags.rotateRight = true;
    for (const std::string& level : levels) {
        SCOPED_TRACE(level);
        const fs::path source = levelsDir() / level;
        // smallmap.lvl has no tileset image to load, so an empty Image stands for it.
        const Image tileset = level == "smallmap.lvl" ? Image() : loadBmp(source);
        // core.lvl is written anew for each level, so the comparison has to follow before the next
        // round.
        swapLevel({source.string(), (dir / "core.lvl").string(), tileset, exchangeTable(), flags});
        EXPECT_EQ(readBytes(dir / "out" / level), readBytes(dir / "core.lvl"));
    }
}

TEST(SwapWithTable, MatchFillsTheFileTableForEachLevel) {
    TempDir dir;
    saveTable(exchangeTable(), dir / "t.txt");
    const fs::path target = levelsDir() / "byakko.lvl";
    const std::vector<std::string> levels = {"miniduel.lvl", "tactical2.lvl"};
    std::vector<std::string> args = {"swap", "--table", "t.txt", "--match", "--tileset", target.string(),
                                     "--out-dir", "out"};
    for (const std::string& level : levels) args.push_back((levelsDir() / level).string());

    const CliRun run = runCli(args, dir.path());

    ASSERT_EQ(run.status, 0) << run.err;
    const Image targetTileset = loadBmp(target);
    for (const std::string& level : levels) {
        SCOPED_TRACE(level);
        const fs::path source = levelsDir() / level;
        // The table is worked out inside the loop because each level is matched by its own
        // tileset, starting from the entries of the file.
        const SwapTable table = matchTiles(loadBmp(source), targetTileset, exchangeTable()).table;
        // If matching added nothing to the file's entries, the comparison below would pass even
        // with --match ignored.
        ASSERT_NE(table, exchangeTable());
        swapLevel({source.string(), (dir / "core.lvl").string(), targetTileset, table, {}});
        EXPECT_EQ(readBytes(dir / "out" / level), readBytes(dir / "core.lvl"));
    }
}

TEST(SwapWithTable, ALevelWithoutTilesetCannotBeMatched) {
    TempDir dir;
    const CliRun run = runCli({"swap", "--match", "--tileset", (levelsDir() / "hockey.lvl").string(),
                               (levelsDir() / "smallmap.lvl").string(), (levelsDir() / "bbase.lvl").string(),
                               "--out-dir", "out"},
                              dir.path());

    // The level that fails is named first, so finding bbase.lvl written shows that the run goes on
    // after a failure and still ends with status 1.
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("Cannot match the tiles of \"" + (levelsDir() / "smallmap.lvl").string() +
                                   "\": its tileset has no tile pictures\n"));
    EXPECT_EQ(fs::exists(dir / "out" / "smallmap.lvl"), false);
    EXPECT_EQ(fs::exists(dir / "out" / "bbase.lvl"), true);
}

// A table file's messages keep its name as typed, and name a file saved as UTF-16.
TEST(SwapWithTable, TableFileMessagesKeepThePathsCase) {
    using namespace std::string_literals;
    TempDir dir;
    // The wide text is split between literals so that the digits 1 and 2 are not read as part of
    // the escapes before them, and its s suffix keeps the zero bytes, at which a plain C string
    // would end.
    for (const auto& [file, text, message] : std::vector<std::array<std::string, 3>>{
             {"dup.txt", "1 2\n1 3\n", "karvell-cli: dup.txt, line 2: source 1 is already given on line 1\n"},
             {"wide.txt", "\xFF\xFE" "1\0 \0" "2\0\n\0"s,
              "karvell-cli: wide.txt: table files are UTF-8 text; this one is UTF-16\n"},
         }) {
        SCOPED_TRACE(file);
        writeBytes(dir / file, std::vector<std::uint8_t>(text.begin(), text.end()));
        const CliRun run =
            runCli({"swap", (levelsDir() / "hockey.lvl").string(), "--table", file, "-o", "x.lvl"}, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, message);
        EXPECT_FALSE(fs::exists(dir / "x.lvl"));
    }
}

// Each level names the codes it uses that kept no match; --quiet counts them.
TEST(SwapWithTable, MatchNamesTheUsedCodesThatKeptNoMatch) {
    TempDir dir;
    const fs::path source = levelsDir() / "miniduel.lvl";
    const fs::path target = levelsDir() / "byakko.lvl";
    const TileMatchResult match = matchTiles(loadBmp(source), loadBmp(target), SwapTable());
    const CodeCounts used = countCodes(source);
    std::string codes;
    std::uint64_t count = 0;
    for (int code = 1; code < 256; ++code) {
        const TileMatch kind = match.kinds[static_cast<std::size_t>(code)];
        // Leaves out codes the level never uses and codes with some other kind of result; only
        // NoPicture and NoMatch count as having kept no match.
        if (used[static_cast<std::size_t>(code)] == 0 || (kind != TileMatch::NoPicture && kind != TileMatch::NoMatch))
            continue;
        // The first code gets a space and later ones a comma and a space, so 5 and 12 give " 5,
        // 12", ready to follow the colon in the message.
        codes += (count++ ? ", " : " ") + std::to_string(code);
    }
    // With two or more codes, the plural "codes" in the message is right and the separator between
    // codes is tested too.
    ASSERT_GT(count, 1u);
    const std::string named = source.string() + ": " + std::to_string(count) + " codes it uses kept no match";

    const CliRun run = runCli({"swap", "--match", "--tileset", target.string(), source.string(), "-o", "a.lvl"},
                              dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.err, HasSubstr("karvell-cli: " + named + ":" + codes + "\n"));

    const CliRun quiet = runCli(
        {"swap", "--quiet", "--match", "--tileset", target.string(), source.string(), "-o", "b.lvl"}, dir.path());
    EXPECT_EQ(quiet.status, 0);
    // Equality shows that --quiet drops the list of codes but keeps the line with their count.
    EXPECT_EQ(quiet.err, "karvell-cli: " + named + "\n");
}

struct RefusalRow {
    const char* name;
    std::vector<std::string> options;
    int status;
    const char* message;
};

void PrintTo(const RefusalRow& row, std::ostream* os) { *os << row.name; }

class SwapTableRefusal : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(SwapTableRefusal, SwapsNothing) {
    TempDir dir;
    writeBytes(dir / "bad.txt", {'1', ' ', '2', '\n', '3', ' ', '9', '9', '9', '\n'});
    std::vector<std::string> args = {"swap", (levelsDir() / "hockey.lvl").string(), "--out-dir", "out"};
    // The row's options go after the shared arguments, so each row differs from the others only in
    // what is being refused.
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());

    const CliRun run = runCli(args, dir.path());

    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_THAT(run.err, HasSubstr(GetParam().message));
    // The listing would also show a folder, so this proves that out was not even created.
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"bad.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SwapTableRefusal,
    ::testing::Values(RefusalRow{"MatchWithoutTileset", {"--match"}, 2, "--match needs --tileset"},
                      RefusalRow{"BadTableLine", {"--table", "bad.txt"}, 1, "line 2"},
                      RefusalRow{"MissingTable", {"--table", "none.txt"}, 1, "none.txt"},
                      RefusalRow{"MatchAgainstNoPictures",
                                 {"--match", "--tileset", (levelsDir() / "smallmap.lvl").string()}, 1,
                                 "smallmap.lvl\": it has no tileset image"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace karvell::test
