#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli_process.h"
#include "common/error.h"
#include "test_support.h"

namespace karvell::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A name a run made: a level swapped from `from`, a folder (`from` empty),
// or any other file ("?").
struct Made {
    std::string name;
    std::string from;
};

struct CommandLineRow {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;  // a part of standard error
    std::string out;  // how standard output starts
    std::vector<Made> made;  // every other name keeps its bytes
};

void PrintTo(const CommandLineRow& row, std::ostream* os) { *os << row.name; }

// The folder every row runs in: the level to swap, levels a trimmed or
// "~"-expanded name would open instead, an empty home folder, a table and
// (where the system makes them) a hard link.
void makeFolder(const fs::path& dir) {
    fs::copy_file(levelsDir() / "smallmap.lvl", dir / "smallmap.lvl");
    fs::copy_file(levelsDir() / "hockey.lvl", dir / "b.lvl");
    fs::copy_file(levelsDir() / "miniduel.lvl", dir / " x.lvl");
    fs::create_directory(dir / "out");
    fs::create_directory(dir / "~");
    fs::copy_file(levelsDir() / "miniduel.lvl", dir / "~" / "h.lvl");
    fs::create_directory(dir / "home");
    writeBytes(dir / "t.txt", {'1', ' ', '2', '\n'});
#ifndef _WIN32
    fs::create_hard_link(dir / "b.lvl", dir / "b-link.lvl");
#endif
}

// What swap writes for `source` when every name is plain.
Bytes swapped(const fs::path& source) {
    TempDir scratch;
    const CliRun run = runCli({"swap", source.string(), "-o", "new.lvl"}, scratch.path());
    if (run.status != 0) throw std::runtime_error("the plain swap failed: " + run.err);
    return readBytes(scratch / "new.lvl");
}

class CommandLine : public ::testing::TestWithParam<CommandLineRow> {};

// Each path names exactly the file it spells: nothing trimmed, no home
// folder for "~"; and a swap never writes over one of its own inputs.
TEST_P(CommandLine, OpensAndWritesExactlyTheNamedFiles) {
    const CommandLineRow& row = GetParam();
    TempDir dir;
    makeFolder(dir.path());
    // A "~/" read as home would land in the snapshot.
    const HomeFolder home(dir / "home");
    FolderSnapshot expected = snapshot(dir);

    const CliRun run = runCli(row.args, dir.path());

    EXPECT_EQ(run.status, row.status) << run.err;
    EXPECT_THAT(run.err, HasSubstr(row.err));
    EXPECT_THAT(run.out, StartsWith(row.out));
    FolderSnapshot after = snapshot(dir);
    for (const Made& made : row.made) {
        SCOPED_TRACE(made.name);
        const auto it = after.find(made.name);
        ASSERT_NE(it, after.end()) << "not made";
        if (made.from.empty()) {
            EXPECT_EQ(it->second.kind, 'd');
        } else {
            EXPECT_EQ(it->second.kind, 'f');
            if (made.from != "?") EXPECT_EQ(it->second.bytes, swapped(dir / made.from));
        }
        after.erase(it);
    }
    EXPECT_EQ(after, expected);
}

const CommandLineRow kCommandLineRows[] = {
    {"OutputWithLeadingSpace", {"swap", "smallmap.lvl", "-o", " b.lvl"}, 0, "Swapped 1 level in ", "",
     {{" b.lvl", "smallmap.lvl"}}},
    {"SourceWithLeadingSpace", {"swap", " x.lvl", "-o", "new.lvl"}, 0, "Swapped 1 level in ", "",
     {{"new.lvl", " x.lvl"}}},
    {"OutputIsTheSourceWithLeadingSpace", {"swap", "smallmap.lvl", "-o", " smallmap.lvl"}, 0,
     "Swapped 1 level in ", "", {{" smallmap.lvl", "smallmap.lvl"}}},
    {"OutDirWithLeadingSpace", {"swap", "smallmap.lvl", "--out-dir", " out"}, 0, "Swapped 1 level in ", "",
     {{" out", ""}, {" out/smallmap.lvl", "smallmap.lvl"}}},
    {"TildeIsAFolder", {"swap", "~/h.lvl", "-o", "~/new.lvl"}, 0, "Swapped 1 level in ", "",
     {{"~/new.lvl", "~/h.lvl"}}},
    {"InfoWithLeadingSpace", {"info", " x.lvl"}, 0, "", " x.lvl\n  size:          ", {}},
    {"InfoOfTilde", {"info", "~/h.lvl"}, 0, "", "~/h.lvl\n", {}},
    {"InfoOfATrimmedNameThatIsNotThere", {"info", " b.lvl"}, 1,
     "karvell-cli: Cannot open source level \" b.lvl\": ", "", {}},
    {"RenderToLeadingSpace", {"render", "smallmap.lvl", "-o", " b.png"}, 0, "into  b.png\n", "",
     {{" b.png", "?"}}},
    {"RenderOfTilde", {"render", "~/h.lvl", "-o", "h.png"}, 0, "Drew ~/h.lvl at", "", {{"h.png", "?"}}},
    {"MatchToLeadingSpace", {"match", "b.lvl", "~/h.lvl", "-o", " t.txt"}, 0, "", "", {{" t.txt", "?"}}},
    {"OutputIsTheTable", {"swap", "smallmap.lvl", "--table", "t.txt", "-o", "t.txt"}, 2,
     "karvell-cli: The new level \"t.txt\" would be written over the --table \"t.txt\"\n", "", {}},
    {"OutputIsTheTilesetSpelledOtherwise", {"swap", "smallmap.lvl", "--tileset", "b.lvl", "-o", "./b.lvl"}, 2,
     "karvell-cli: The new level \"./b.lvl\" would be written over the --tileset \"b.lvl\"\n", "", {}},
    {"InPlaceOverTheTileset", {"swap", "smallmap.lvl", "b.lvl", "--in-place", "--tileset", "b.lvl"}, 2,
     "would be written over the --tileset \"b.lvl\"", "", {}},
    // The out folder and the name are joined with the system's separator.
    {"OutDirOverTheTable", {"swap", "~/h.lvl", "--out-dir", ".", "--table", "h.lvl"}, 2,
#ifdef _WIN32
     "karvell-cli: The new level \".\\h.lvl\" would be written over the --table \"h.lvl\"",
#else
     "karvell-cli: The new level \"./h.lvl\" would be written over the --table \"h.lvl\"",
#endif
     "", {}},
#ifndef _WIN32
    {"OutputIsAHardLinkOfTheTileset", {"swap", "smallmap.lvl", "--tileset", "b.lvl", "-o", "b-link.lvl"}, 2,
     "would be written over the --tileset \"b.lvl\"", "", {}},
    // Windows drops white space at the end of a name itself, and takes no tab.
    {"OutputWithTrailingSpace", {"swap", "smallmap.lvl", "-o", "b.lvl "}, 0, "Swapped 1 level in ", "",
     {{"b.lvl ", "smallmap.lvl"}}},
    {"OutputIsTheSourceWithTrailingSpace", {"swap", "smallmap.lvl", "-o", "smallmap.lvl "}, 0,
     "Swapped 1 level in ", "", {{"smallmap.lvl ", "smallmap.lvl"}}},
    {"OutputWithTab", {"swap", "smallmap.lvl", "-o", "b.lvl\t"}, 0, "Swapped 1 level in ", "",
     {{"b.lvl\t", "smallmap.lvl"}}},
    {"OutputWithCarriageReturn", {"swap", "smallmap.lvl", "-o", "b.lvl\r"}, 0, "Swapped 1 level in ", "",
     {{"b.lvl\r", "smallmap.lvl"}}},
    {"OutDirWithTrailingSpace", {"swap", "smallmap.lvl", "--out-dir", "out "}, 0, "Swapped 1 level in ", "",
     {{"out ", ""}, {"out /smallmap.lvl", "smallmap.lvl"}}},
    {"SourceWithTrailingSpaceThatIsNotThere", {"swap", "b.lvl ", "-o", "new.lvl"}, 1,
     "karvell-cli: Cannot open source level \"b.lvl \": ", "", {}},
    {"MatchToTab", {"match", "b.lvl", "~/h.lvl", "-o", "t.txt\t"}, 0, "", "", {{"t.txt\t", "?"}}},
#endif
};

INSTANTIATE_TEST_SUITE_P(Rows, CommandLine, ::testing::ValuesIn(kCommandLineRows),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
struct OutputRow {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;  // the last line of standard error starts so
};

void PrintTo(const OutputRow& row, std::ostream* os) { *os << row.name; }

class StandardOutput : public ::testing::TestWithParam<OutputRow> {};

// Output that cannot be written is a failure, said on standard error (with
// the reason when the flush at the end meets it); a command that writes
// nothing there is not hurt by a full one.
TEST_P(StandardOutput, OntoAFullDisk) {
    const OutputRow& row = GetParam();
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
    TempDir dir;
    makeFolder(dir.path());
    const FolderSnapshot before = snapshot(dir);

    const CliRun run = runCliWithOutput(row.args, dir.path(), "/dev/full");

    EXPECT_EQ(run.status, row.status) << run.err;
    const std::size_t lastLine = run.err.find_last_of('\n', run.err.size() - 2) + 1;
    EXPECT_THAT(run.err.substr(lastLine), StartsWith(row.err)) << run.err;
    if (row.args[0] != "swap") EXPECT_EQ(snapshot(dir), before);
}

const std::string kFull = "karvell-cli: Cannot write to standard output";

INSTANTIATE_TEST_SUITE_P(
    Rows, StandardOutput,
    ::testing::Values(OutputRow{"Info", {"info", "b.lvl"}, 1, kFull + ": No space left on device\n"},
                      OutputRow{"InfoJson", {"info", "--json", "b.lvl", " x.lvl"}, 1, kFull},
                      // A level it could not read is the failure already named; the status stays 1.
                      OutputRow{"InfoWithAMissingLevel", {"info", "b.lvl", "gone.lvl"}, 1, kFull},
                      OutputRow{"Help", {"info", "--help"}, 1, kFull},
                      OutputRow{"Version", {"--version"}, 1, kFull},
                      OutputRow{"SwapWritesNothingThere", {"swap", "smallmap.lvl", "-o", "new.lvl"}, 0,
                                "Swapped 1 level in "}),
    [](const auto& info) { return std::string(info.param.name); });

// A name that would set the terminal's title (ESC ] 0 ; ... BEL) or rewrite
// the line (CR) reaches it escaped, in a warning as in a failure, and in
// what info prints: standard error and output hold no control byte but line ends.
TEST(ControlCharacters, InFileNamesAreEscapedOnTheTerminal) {
    TempDir dir;
    const std::string name = "a\x1b]0;owned\x07\r.lvl";
    const std::string shown = "a\\x1b]0;owned\\x07\\x0d.lvl";
    // A record outside the map: swap and info warn, naming the file.
    Bytes level = readBytes(levelsDir() / "smallmap.lvl");
    for (const std::uint8_t b : {0x00, 0x0C, 0x00, 0x01}) level.push_back(b);
    writeBytes(dir / name, level);

    const CliRun swapped = runCli({"swap", name, "-o", "new.lvl"}, dir.path());
    const CliRun missing = runCli({"swap", "b" + name, "-o", "new2.lvl"}, dir.path());
    const CliRun info = runCli({"info", name}, dir.path());

    EXPECT_EQ(swapped.status, 0) << swapped.err;
    EXPECT_THAT(swapped.err, HasSubstr("warning: " + shown + ": "));
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr("\"b" + shown + "\""));
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_THAT(info.out, HasSubstr(shown));
    for (const std::string* text : {&swapped.err, &missing.err, &info.err, &info.out})
        for (const char c : *text) EXPECT_TRUE(c == '\n' || c == '\t' || static_cast<unsigned char>(c) >= 0x20) << *text;
}
#endif

}  // namespace
}  // namespace karvell::test
