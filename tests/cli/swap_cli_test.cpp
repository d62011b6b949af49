/*
 * Runs the swap command and compares the levels it writes, byte for byte, with what swapLevel
 * writes when called directly on the same source, tileset and flags. What is tested is therefore
 * how the command line picks its inputs, outputs and options, not the swap itself. Tests work in a
 * temporary folder, often on copies of the shared levels, and check the exit status, the messages
 * and which files exist afterwards. Bad command lines must leave that folder unchanged, and the
 * last tests cover the progress line, non-ASCII paths, the version and the help.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "cli_process.h"
#include "common/path_text.h"
#include "level/swap.h"
#include "test_support.h"
#include "tileset/bmp.h"

namespace karvell::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using Bytes = std::vector<std::uint8_t>;

// The whole text matches `pattern`. gtest's own regular expressions are a
// small subset on Windows; std::regex reads a pattern the same everywhere.
MATCHER_P(FullyMatches, pattern, "matches " + ::testing::PrintToString(pattern)) {
    // regex_match must use up the whole text, and a dot does not match a line break in this
    // grammar, so a pattern for several lines has to allow for \n itself, as (.|\n)* does below.
    return std::regex_match(arg, std::regex(pattern));
}

// The tileset "Source lvl..." gives a level: its own image, or none.
Image tilesetOf(const fs::path& level) {
    // The length is checked before the two letters are, so a file of one byte or none counts as
    // having no tileset. A level that starts with BM is read as a bitmap file, and its image is
    // the tileset.
    const Bytes bytes = readBytes(level);
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return Image();
    return loadBmp(level);
}

// What the core's swap writes for these inputs, read back.
Bytes coreSwap(const fs::path& source, const Image& tileset, OrientationFlags flags,
               const fs::path& target) {
    // The table is a default SwapTable, to match runs that give no --table. Tests reuse one target
    // for many sources, which works because the bytes are read back before the next call
    // overwrites them. The source must still hold its old contents when this is called.
    swapLevel({pathToUtf8(source), pathToUtf8(target), tileset, SwapTable(), flags});
    return readBytes(target);
}

// flags repeats by hand what options asks for on the command line, so the two must be changed
// together.
struct SwapRow {
    const char* name;
    const char* level;
    std::vector<std::string> options;
    OrientationFlags flags;
    const char* tilesetFrom = nullptr;  // a shared level whose tileset --tileset names
};

void PrintTo(const SwapRow& row, std::ostream* os) { *os << row.name; }

class SwapOneLevel : public ::testing::TestWithParam<SwapRow> {};

TEST_P(SwapOneLevel, WritesWhatTheCoreSwapWrites) {
    const SwapRow& row = GetParam();
    TempDir dir;
    const fs::path source = levelsDir() / row.level;
    std::vector<std::string> args = {"swap", source.string(), "-o", (dir / "new.lvl").string()};
    args.insert(args.end(), row.options.begin(), row.options.end());
    // The expected tileset is the level's own, or none, unless the row names another level with
    // --tileset, which then replaces it even where the level has one.
    Image tileset = tilesetOf(source);
    if (row.tilesetFrom) {
        const fs::path from = levelsDir() / row.tilesetFrom;
        args.insert(args.end(), {"--tileset", from.string()});
        tileset = loadBmp(from);
    }

    const CliRun run = runCli(args, dir.path());

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // The summary has to be the whole of standard error, so a warning would fail here as well.
    EXPECT_THAT(run.err, FullyMatches("Swapped 1 level in [0-9.]+ s\n"));
    // This call writes core.lvl into the test's folder, so it has to come before the listing that
    // expects it. A temporary file left by the program would show up as a third name.
    EXPECT_EQ(readBytes(dir / "new.lvl"), coreSwap(source, tileset, row.flags, dir / "core.lvl"));
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"core.lvl", "new.lvl"}));
}

// The arguments go by position: right, left, top-bottom, left-right. So (true, false, true, true)
// means rotate right and mirror both ways.
OrientationFlags flagsOf(bool right, bool left, bool upDown, bool leftRight) {
    OrientationFlags flags;
    flags.rotateRight = right;
    flags.rotateLeft = left;
    flags.mirrorTopBottom = upDown;
    flags.mirrorLeftRight = leftRight;
    return flags;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SwapOneLevel,
    ::testing::Values(
        SwapRow{"OwnTilesetNoTransform", "duelpub.lvl", {}, {}},
        SwapRow{"NoTilesetGivesRecordsAlone", "smallmap.lvl", {"--rotate", "left"},
                flagsOf(false, true, false, false)},
        SwapRow{"RleTilesetWrittenPlain", "flagging48b.lvl", {"--rotate", "right"},
                flagsOf(true, false, false, false)},
        SwapRow{"LargeObjectsMirrored", "bbase.lvl", {"--mirror", "top-bottom"},
                flagsOf(false, false, true, false)},
        // The line's order does not matter: the Map menu's order applies.
        SwapRow{"AllTransformsInMenuOrder", "tactical2.lvl",
                {"--mirror", "left-right", "--mirror", "top-bottom", "--rotate", "right"},
                flagsOf(true, false, true, true)},
        SwapRow{"TilesetFromAnotherLevel", "afterburner.lvl", {"--rotate", "left"},
                flagsOf(false, true, false, false), "byakko.lvl"},
        SwapRow{"TilesetReplacedOnOwnLevel", "hockey.lvl", {}, {}, "miniduel.lvl"}),
    [](const auto& info) { return std::string(info.param.name); });

// Copies of the shared levels to swap, in their own folder.
std::vector<fs::path> copyLevels(const fs::path& folder) {
    // The copies come back in the order of realLevels(), and some tests pick from them by
    // position.
    fs::create_directories(folder);
    std::vector<fs::path> copies;
    for (const fs::path& level : realLevels()) {
        copies.push_back(folder / level.filename());
        // Byte copies: copy_file would keep the shared files' read-only mode,
        // which refuses --in-place on Windows and for users other than root.
        writeBytes(copies.back(), readBytes(level));
    }
    return copies;
}

std::vector<std::string> argsFor(std::vector<std::string> head, const std::vector<fs::path>& files,
                                 std::vector<std::string> tail) {
    for (const fs::path& file : files) head.push_back(file.string());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST(SwapBatch, EveryLevelMatchesTheCoreSwapOnTwoThreads) {
    TempDir dir;
    const std::vector<fs::path> sources = copyLevels(dir / "in");
    const OrientationFlags flags = flagsOf(true, false, false, true);

    // The relative folder out is taken from the run's folder, dir.path(), and does not exist
    // before the run, so the command has to make it.
    const CliRun run = runCli(argsFor({"swap"}, sources,
                                      {"--out-dir", "out", "--jobs", "2", "--rotate", "right",
                                       "--mirror", "left-right"}),
                              dir.path());

    ASSERT_EQ(run.status, 0) << run.err;
    const std::string count = std::to_string(sources.size());
    EXPECT_THAT(run.err, FullyMatches("Swapped " + count + " levels in [0-9.]+ s\n"));
    ASSERT_EQ(fs::path(dir / "out").empty(), false);
    // The names are gathered before coreSwap runs, and core.lvl goes beside out rather than into
    // it, so the count sees only what the command wrote.
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(dir / "out")) written.push_back(entry.path().filename().string());
    EXPECT_EQ(written.size(), sources.size()) << "no temporary file may be left";
    for (const fs::path& source : sources) {
        SCOPED_TRACE(source.filename().string());
        EXPECT_EQ(readBytes(dir / "out" / source.filename()),
                  coreSwap(source, tilesetOf(source), flags, dir / "core.lvl"));
        EXPECT_EQ(readBytes(source), readBytes(levelsDir() / source.filename()));
    }
}

TEST(SwapBatch, OneUnreadableLevelFailsAloneAndTheRestAreWritten) {
    TempDir dir;
    std::vector<fs::path> sources = copyLevels(dir / "in");
    // Four good levels are kept and the broken one goes third, so the single job has good levels
    // on both sides of the failure. resize shortens only the list; the other copies stay in the
    // folder.
    sources.resize(4);
    // Two bytes too short for the probe: the level reader refuses it.
    const fs::path broken = dir / "in" / "broken.lvl";
    writeBytes(broken, {0x42});
    sources.insert(sources.begin() + 2, broken);

    const CliRun run = runCli(argsFor({"swap", "--jobs", "1"}, sources, {"--out-dir", "out"}), dir.path());

    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("karvell-cli: Cannot read source level \"" + broken.string() +
                                   "\": the file ends inside its header\n"));
    EXPECT_THAT(run.err, FullyMatches("(.|\n)*Swapped 4 levels, 1 failed, in [0-9.]+ s\n"));
    EXPECT_FALSE(fs::exists(dir / "out" / "broken.lvl"));
    for (const fs::path& source : sources) {
        if (source == broken) continue;
        SCOPED_TRACE(source.filename().string());
        EXPECT_EQ(readBytes(dir / "out" / source.filename()),
                  coreSwap(source, tilesetOf(source), {}, dir / "core.lvl"));
    }
    // Four entries for five sources: neither the broken level nor a temporary file may have left
    // anything.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 4);
}

// Metadata that could not come along is not a failure, but it is said, as
// the window's status line says it.
TEST(SwapMetadata, ADamagedRegionIsWarnedOfAndTheLevelStillWritten) {
    TempDir dir;
    Bytes level = readBytes(levelsDir() / "smallmape.lvl");
    // Searching a string of the same bytes gives an offset that holds in level too. A chunk opens
    // with a four-letter type and its length, so with REGN at 0 and its length at 4, the first
    // part's type is at 8 and its length begins at 12, where the bytes are changed below.
    const std::string bytes(level.begin(), level.end());
    const std::size_t regn = bytes.find("REGN");
    ASSERT_NE(regn, std::string::npos);
    // The region's first part claims more than the region holds.
    level[regn + 12] = 0xFF;
    level[regn + 13] = 0xFF;
    writeBytes(dir / "cut.lvl", level);

    const CliRun run = runCli({"swap", "cut.lvl", "-o", "turned.lvl", "--rotate", "right"}, dir.path());

    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.err, HasSubstr("karvell-cli: warning: turned.lvl: region 1 is damaged and was left out\n"));
    // The expected level is made from the damaged file too, so both sides must leave out the same
    // region.
    EXPECT_EQ(readBytes(dir / "turned.lvl"),
              coreSwap(dir / "cut.lvl", tilesetOf(dir / "cut.lvl"), {true, false, false, false}, dir / "core.lvl"));

    // A level whose metadata comes along whole gets no warning.
    const CliRun whole = runCli({"swap", (levelsDir() / "smallmape.lvl").string(), "-o", "whole.lvl"}, dir.path());
    EXPECT_EQ(whole.status, 0);
    EXPECT_THAT(whole.err, ::testing::Not(HasSubstr("warning")));
}

TEST(SwapInPlace, ReplacesEachSourceWithItsNewLevel) {
    TempDir dir;
    const std::vector<fs::path> sources = copyLevels(dir / "in");
    const std::vector<fs::path> two = {sources[0], sources[5]};
    const OrientationFlags flags = flagsOf(false, true, true, false);

    const CliRun run = runCli(
        argsFor({"swap", "--in-place", "--rotate", "left", "--mirror", "top-bottom"}, two, {}),
        dir.path());

    ASSERT_EQ(run.status, 0) << run.err;
    for (const fs::path& source : two) {
        // By now the copy holds its new level, so the expected one has to be made from the shared
        // original; swapping the copy again would turn it twice.
        const fs::path original = levelsDir() / source.filename();
        EXPECT_EQ(readBytes(source), coreSwap(original, tilesetOf(original), flags, dir / "core.lvl"));
    }
    // The folder must hold as many files as before, with no temporary or backup file beside the
    // replaced levels.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "in"), fs::directory_iterator()),
              static_cast<long>(sources.size()));
}

struct UsageRow {
    const char* name;
    std::vector<std::string> args;  // "{in}" stands for the folder of level copies
    const char* message;            // and "{sep}" for the separator the system puts in paths
};

void PrintTo(const UsageRow& row, std::ostream* os) { *os << row.name; }

class SwapUsageError : public ::testing::TestWithParam<UsageRow> {};

TEST_P(SwapUsageError, ExitsWithStatusTwoAndTouchesNothing) {
    TempDir dir;
    copyLevels(dir / "in");
    std::vector<std::string> args;
    // The loop variable is a copy, so the row's own text is untouched. Only the first {in} of an
    // argument is replaced, and the rows use it at most once in each.
    for (std::string arg : GetParam().args) {
        if (const auto at = arg.find("{in}"); at != std::string::npos)
            arg.replace(at, 4, (dir / "in").string());
        args.push_back(arg);
    }
    // Names and contents are recorded before the run, so a changed, added or removed file makes
    // the two maps differ afterwards.
    const auto inBefore = [&] {
        std::map<std::string, Bytes> files;
        for (const auto& entry : fs::directory_iterator(dir / "in"))
            files[entry.path().filename().string()] = readBytes(entry.path());
        return files;
    }();

    const CliRun run = runCli(args, dir.path());

    EXPECT_EQ(run.status, 2);
    std::string message = GetParam().message;
    if (const auto at = message.find("{in}"); at != std::string::npos)
        message.replace(at, 4, (dir / "in").string());
    // Paths the program joins itself have the system's separator: in{sep}bbase.lvl becomes
    // in\bbase.lvl on Windows and in/bbase.lvl elsewhere. The 5 is the length of {sep}, as the 4
    // above is of {in}.
    if (const auto at = message.find("{sep}"); at != std::string::npos)
        message.replace(at, 5, fs::path("/").make_preferred().string());
    EXPECT_THAT(run.err, HasSubstr(message));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"in"})) << "no file or folder may be made";
    std::map<std::string, Bytes> inAfter;
    for (const auto& entry : fs::directory_iterator(dir / "in"))
        inAfter[entry.path().filename().string()] = readBytes(entry.path());
    EXPECT_EQ(inAfter, inBefore);
}

// Several rows name one file in two ways, such as the full path {in}/hockey.lvl and the relative
// in/hockey.lvl, so a check that compares the path texts would miss them. Messages are matched as
// substrings; the rows that begin with karvell-cli: and end in a line break pin down a whole line.
INSTANTIATE_TEST_SUITE_P(
    Rows, SwapUsageError,
    ::testing::Values(
        UsageRow{"UnknownOption", {"swap", "{in}/hockey.lvl", "-o", "x.lvl", "--turn"},
                 "The following argument was not expected: --turn"},
        UsageRow{"MissingOutput", {"swap", "{in}/hockey.lvl"}, "Name the new level with -o TARGET"},
        UsageRow{"NoSource", {"swap", "-o", "x.lvl"}, "sources is required"},
        UsageRow{"OutputWithSeveralSources",
                 {"swap", "{in}/hockey.lvl", "{in}/bbase.lvl", "-o", "x.lvl"},
                 "-o names one new level, but 2 sources were given"},
        UsageRow{"OutputAndOutDir", {"swap", "{in}/hockey.lvl", "-o", "x.lvl", "--out-dir", "out"},
                 "-o and --out-dir exclude each other"},
        UsageRow{"SameNameInOneOutDir", {"swap", "{in}/hockey.lvl", "in/../in/hockey.lvl", "--out-dir", "out"},
                 "Two sources are named \"hockey.lvl\""},
        UsageRow{"OutputIsTheSource", {"swap", "{in}/hockey.lvl", "-o", "in/hockey.lvl"},
                 "is the source \"{in}/hockey.lvl\": add --in-place to write over it"},
        UsageRow{"OutDirIsTheSourceFolder", {"swap", "in/bbase.lvl", "in/hockey.lvl", "--out-dir", "in"},
                 "The output \"in{sep}bbase.lvl\" is the source \"in/bbase.lvl\": add --in-place"},
        UsageRow{"SameLevelTwiceInPlace", {"swap", "--in-place", "{in}/hockey.lvl", "in/hockey.lvl"},
                 "is named twice"},
        UsageRow{"UnknownRotation", {"swap", "{in}/hockey.lvl", "-o", "x.lvl", "--rotate", "up"},
                 "--rotate: up not in {right,left}"},
        UsageRow{"UnknownMirror", {"swap", "{in}/hockey.lvl", "-o", "x.lvl", "--mirror", "diagonal"},
                 "--mirror: diagonal not in {top-bottom,left-right}"},
        UsageRow{"NoJobs", {"swap", "{in}/hockey.lvl", "-o", "x.lvl", "--jobs", "0"},
                 "--jobs: Value 0 not in range"},
        UsageRow{"NoCommand", {}, "A subcommand is required"},
        UsageRow{"UnknownCommand", {"teleport", "a.lvl"}, "karvell-cli: There is no command \"teleport\": the commands are swap, "},
        UsageRow{"UnknownCommandWithHelp", {"teleport", "--help"},
                 "karvell-cli: There is no command \"teleport\": the commands are swap, "},
        UsageRow{"JobsNotANumber", {"swap", "{in}/hockey.lvl", "-o", "x.lvl", "--jobs", "abc"},
                 "karvell-cli: --jobs: abc is not a number\n"},
        UsageRow{"UnknownOptionNamesTheClosest", {"swap", "{in}/hockey.lvl", "-o", "x.lvl", "--tilset", "a.bmp"},
                 "karvell-cli: The following argument was not expected: --tilset; "
                 "the closest option to --tilset is --tileset\n"},
        UsageRow{"UnknownOptionInTheWindowsWords", {"swap", "{in}/hockey.lvl", "-o", "x.lvl", "--turn"},
                 "karvell-cli: The following argument was not expected: --turn; the closest option to --turn "
                 "is --rotate\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SwapProgress, DrawnOnATerminalOnly) {
    if (!kPseudoTerminals) GTEST_SKIP() << "this system has no pseudo-terminal to run it on";
    TempDir dir;
    const std::vector<fs::path> sources = copyLevels(dir / "in");

    // Each run gets an output folder of its own, so none of them meets levels that an earlier run
    // has written. The first two otherwise differ only in whether they run on a terminal.
    const CliRun terminal = runCliOnTerminal(argsFor({"swap", "--jobs", "1"}, sources, {"--out-dir", "a"}), dir.path());
    const CliRun piped = runCli(argsFor({"swap", "--jobs", "1"}, sources, {"--out-dir", "b"}), dir.path());
    const CliRun quiet = runCliOnTerminal(argsFor({"swap", "-q"}, sources, {"--out-dir", "c"}), dir.path());

    ASSERT_EQ(terminal.status, 0) << terminal.err;
    // Redrawn in place: carriage returns, no new lines before the summary's.
    const std::string count = std::to_string(sources.size());
    // In order, the pattern wants the first count, 0 of all, then redraws without a line break,
    // spaces that blank the line between two carriage returns, and the summary. The last \r is
    // optional because a terminal may turn a line break into \r\n.
    EXPECT_THAT(terminal.err,
                FullyMatches("\r0/" + count + " levels[^\n]*\r *\rSwapped " + count + " levels in [0-9.]+ s\r?\n"));
    EXPECT_THAT(terminal.err, HasSubstr("/" + count + " levels, "));
    EXPECT_THAT(terminal.err, HasSubstr(" levels/s"));
    EXPECT_EQ(piped.status, 0);
    EXPECT_THAT(piped.err, FullyMatches("Swapped " + count + " levels in [0-9.]+ s\n"));
    // -q silences the summary as well as the progress, even on a terminal.
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
}

// Path texts as a map maker types them: non-ASCII names everywhere; on Windows
// also backslashes and patterns, which its shells leave to the program.
struct PathRow {
    const char* name;
    std::vector<std::string> args;  // run beside карты/дуэль.lvl and карты/smallmap.lvl
    int status;
    // Both names are UTF-8 with forward slashes, relative to the test's folder; the list is empty
    // where the run should fail.
    std::vector<std::pair<std::string, std::string>> written;  // source, its new level
    std::string err;                                          // how standard error starts
};

void PrintTo(const PathRow& row, std::ostream* os) { *os << row.name; }

class SwapPaths : public ::testing::TestWithParam<PathRow> {};

TEST_P(SwapPaths, ReachTheFilesTheyName) {
    const PathRow& row = GetParam();
    TempDir dir;
    // The literal is taken as UTF-8. On Windows a path built straight from a narrow string would
    // be read in the code page, so the conversion is explicit.
    const fs::path maps = dir.path() / pathFromUtf8("карты");
    fs::create_directory(maps);
    writeBytes(maps / pathFromUtf8("дуэль.lvl"), readBytes(levelsDir() / "duelpub.lvl"));
    writeBytes(maps / "smallmap.lvl", readBytes(levelsDir() / "smallmap.lvl"));

    const CliRun run = runCli(row.args, dir.path());

    EXPECT_EQ(run.status, row.status) << run.err;
    EXPECT_EQ(run.err.substr(0, row.err.size()), row.err);
    for (const auto& [source, written] : row.written) {
        SCOPED_TRACE(written);
        const fs::path from = dir.path() / pathFromUtf8(source);
        EXPECT_EQ(readBytes(dir.path() / pathFromUtf8(written)),
                  coreSwap(from, tilesetOf(from), {}, dir / "core.lvl"));
    }
}

// The rows are an array given to ValuesIn rather than arguments of Values, because an #ifdef among
// the arguments of a macro has no defined meaning in C++. This way Windows can add rows of its
// own.
const PathRow kPathRows[] = {
    PathRow{"NonAsciiNames", {"swap", "карты/дуэль.lvl", "-o", "карты/новый.lvl"}, 0,
            {{"карты/дуэль.lvl", "карты/новый.lvl"}}, "Swapped 1 level in "},
    PathRow{"NonAsciiOutDir",
            {"swap", "карты/дуэль.lvl", "карты/smallmap.lvl", "--out-dir", "вывод"}, 0,
            {{"карты/дуэль.lvl", "вывод/дуэль.lvl"}, {"карты/smallmap.lvl", "вывод/smallmap.lvl"}},
            "Swapped 2 levels in "},
    PathRow{"MissingNonAsciiSource", {"swap", "карты/нет.lvl", "-o", "новый.lvl"}, 1, {},
            "karvell-cli: Cannot open source level \"карты/нет.lvl\": No such file or directory\n"},
#ifdef _WIN32
    PathRow{"Backslashes", {"swap", "карты\\дуэль.lvl", "-o", "карты\\новый.lvl"}, 0,
            {{"карты/дуэль.lvl", "карты/новый.lvl"}}, "Swapped 1 level in "},
    PathRow{"Pattern", {"swap", "карты\\*.lvl", "--out-dir", "вывод"}, 0,
            {{"карты/дуэль.lvl", "вывод/дуэль.lvl"}, {"карты/smallmap.lvl", "вывод/smallmap.lvl"}},
            "Swapped 2 levels in "},
    // Matched as Windows matches names: without regard to case.
    PathRow{"PatternInOtherCase", {"swap", "карты/S*.LVL", "--out-dir", "вывод"}, 0,
            {{"карты/smallmap.lvl", "вывод/smallmap.lvl"}}, "Swapped 1 level in "},
    PathRow{"PatternMatchingNothing", {"swap", "карты\\*.bmp", "--out-dir", "вывод"}, 1, {},
            "karvell-cli: Cannot open source level \"карты\\*.bmp\": "},
#endif
};

INSTANTIATE_TEST_SUITE_P(Rows, SwapPaths, ::testing::ValuesIn(kPathRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Cli, VersionAndHelp) {
    const CliRun version = runCli({"--version"});
    EXPECT_EQ(version.status, 0);
    // The text is compared whole, so this line changes with each new version number.
    EXPECT_EQ(version.out, "karvell-cli 0.5\n");

    const CliRun help = runCli({"--help"});
    EXPECT_EQ(help.status, 0);
    // The line break and two spaces tie the match to the start of an indented line, so the word
    // elsewhere in the help does not count.
    for (const char* command : {"swap", "info", "match", "render"})
        EXPECT_THAT(help.out, HasSubstr(std::string("\n  ") + command)) << command;

    const CliRun swapHelp = runCli({"swap", "--help"});
    EXPECT_EQ(swapHelp.status, 0);
    for (const char* option : {"-o", "--out-dir", "--tileset", "--table", "--match", "--rotate",
                               "--mirror", "--jobs", "--in-place", "--quiet", "--strict"})
        EXPECT_THAT(swapHelp.out, HasSubstr(option)) << option;
}

}  // namespace
}  // namespace karvell::test
