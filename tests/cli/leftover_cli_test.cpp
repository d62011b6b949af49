// What karvell-cli makes of the files an earlier write left behind: a level
// with two names whose write into it in place was killed (every command that
// reads it warns; --strict fails it; the next write puts its old bytes back
// first), temporary files of running and of ended writers in a folder it
// writes into, and target names at the file system's limit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <algorithm>
#include <utility>
#include <ostream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "common/file_io.h"
#include "common/kept_copy.h"
#include "common/platform_file.h"
#include "level_writes.h"
#include "test_support.h"

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>

#include "forked_child.h"
#endif

namespace karvell::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Above any process id Linux hands out (2^22) and no Windows one either.
constexpr std::uint32_t kGoneProcess = 99'999'996;

std::vector<std::string> v2kxFiles(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().ends_with(".v2kx")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

#ifndef _WIN32

// a.lvl (hockey.lvl) with a second name, b.lvl, whose write into it in place
// (small.lvl swapped into a.lvl) was killed once the new bytes were in.
class KilledInPlace : public ::testing::Test {
protected:
    void SetUp() override {
        writeBytes(dir / "small.lvl", readBytes(levelsDir() / "smallmape.lvl"));
        writeBytes(dir / "a.lvl", readBytes(levelsDir() / "hockey.lvl"));
        fs::create_hard_link(dir / "a.lvl", dir / "b.lvl");
        old = readBytes(dir / "a.lvl");
        const LevelWrites writes(dir / "small.lvl");
        const ChildOutcome outcome = runInChild([] { return std::string(); }, [&] {
            const FileFaults faults{.commit = [](FileFaults::CommitStep step) {
                if (step == FileFaults::CommitStep::CopyInPlace) ::kill(::getpid(), SIGKILL);
                return 0;
            }};
            writes.run(Op::Swap, (dir / "a.lvl").string(), &faults);
        });
        ASSERT_THAT(outcome.message, HasSubstr("signal 9"));
        ASSERT_NE(readBytes(dir / "b.lvl"), old);
        fs::create_directory(dir / "out");
    }

    TempDir dir;
    Bytes old;
    const std::string warning = "a write into it in place was cut short (process ";
    // Named as the reader found it: beside the name it was given.
    const std::string keptIn = "its old bytes are kept in \"a.lvl.old.v2kx\"";
};

struct ReadRow {
    std::string name;
    std::vector<std::string> args;  // in the test folder; writing into out/ only
    int status;
    std::string said;  // where the warning is said, and what else
};

void PrintTo(const ReadRow& row, std::ostream* os) { *os << row.name; }

class ReadThroughTheOtherName : public KilledInPlace, public ::testing::WithParamInterface<ReadRow> {};

TEST_P(ReadThroughTheOtherName, IsWarnedOfWithTheWayBackAndChangesNothingThere) {
    const ReadRow& row = GetParam();
    const FolderSnapshot before = snapshot(dir.path());

    const CliRun run = runCli(row.args, dir.path());

    EXPECT_EQ(run.status, row.status) << run.err;
    EXPECT_THAT(run.err, HasSubstr(warning));
    EXPECT_THAT(run.err, HasSubstr(keptIn + ", and the next write to it puts them back first"));
    EXPECT_THAT(run.err, HasSubstr(row.said));
    FolderSnapshot after = snapshot(dir.path());
    std::erase_if(after, [](const auto& entry) { return entry.first.starts_with("out/"); });
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ReadThroughTheOtherName,
    ::testing::Values(ReadRow{"Info", {"info", "b.lvl"}, 0, "warning: b.lvl: "},
                      ReadRow{"Swap", {"swap", "b.lvl", "-o", "out/new.lvl"}, 0, "warning: b.lvl: "},
                      ReadRow{"SwapStrict", {"swap", "b.lvl", "-o", "out/new.lvl", "--strict"}, 1,
                              "id not swap \"b.lvl\" (--strict): a write into it in place was cut short"},
                      ReadRow{"SwapTileset", {"swap", "small.lvl", "-o", "out/new.lvl", "--tileset", "b.lvl"}, 0,
                              "warning: b.lvl: "},
                      ReadRow{"Render", {"render", "b.lvl", "-o", "out/b.png"}, 0, "warning: b.lvl: "},
                      ReadRow{"Match", {"match", "b.lvl", "small.lvl", "-o", "out/t.txt"}, 0, "warning: b.lvl: "}),
    [](const ::testing::TestParamInfo<ReadRow>& info) { return info.param.name; });

TEST_F(KilledInPlace, InfoJsonListsTheWarning) {
    const CliRun run = runCli({"info", "--json", "b.lvl"}, dir.path());

    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json all = nlohmann::json::parse(run.out);
    ASSERT_FALSE(all[0]["warnings"].empty());
    EXPECT_THAT(all[0]["warnings"][0].get<std::string>(), HasSubstr(keptIn));
}

TEST_F(KilledInPlace, StrictSwapWithItAsTheTilesetFailsBeforeWriting) {
    const CliRun run = runCli({"swap", "small.lvl", "-o", "out/new.lvl", "--tileset", "b.lvl", "--strict"}, dir.path());

    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("id not swap (--strict): the --tileset \"b.lvl\": a write into it in place"));
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

// The next write into the folder, to either name or from it in place, puts
// the old bytes back before anything is read or written, and says so.
struct NextWriteRow {
    std::string name;
    std::vector<std::string> args;
    // The same command in a folder of untouched copies (a.lvl the old level,
    // and small.lvl), and the files that must then match: (here, there).
    std::vector<std::string> cleanArgs;
    std::vector<std::pair<std::string, std::string>> same;
};

void PrintTo(const NextWriteRow& row, std::ostream* os) { *os << row.name; }

class NextWrite : public KilledInPlace, public ::testing::WithParamInterface<NextWriteRow> {};

TEST_P(NextWrite, PutsTheOldBytesBackFirst) {
    const NextWriteRow& row = GetParam();
    TempDir clean;
    writeBytes(clean / "small.lvl", readBytes(dir / "small.lvl"));
    writeBytes(clean / "a.lvl", old);
    ASSERT_EQ(runCli(row.cleanArgs, clean.path()).status, 0);

    const CliRun run = runCli(row.args, dir.path());

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("karvell-cli: warning: a.lvl.old.v2kx: a write into \"" + (dir / "a.lvl").string() +
                                   "\" in place was cut short"));
    EXPECT_THAT(run.err, HasSubstr("its old bytes, kept here, are back in it, and this copy is removed"));
    EXPECT_THAT(run.err, HasSubstr("a temporary file left by a write that was cut short"));
    EXPECT_THAT(run.err, Not(HasSubstr("warning: b.lvl")));
    for (const auto& [here, there] : row.same) EXPECT_EQ(readBytes(dir / here), readBytes(clean / there)) << here;
    EXPECT_EQ(v2kxFiles(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Commands, NextWrite,
    ::testing::Values(NextWriteRow{"SwapIntoTheOtherName",
                                   {"swap", "small.lvl", "-o", "b.lvl"},
                                   {"swap", "small.lvl", "-o", "a.lvl"},
                                   {{"a.lvl", "a.lvl"}, {"b.lvl", "a.lvl"}}},
                      NextWriteRow{"SwapTheOtherNameInPlace",
                                   {"swap", "b.lvl", "--in-place", "--rotate", "right"},
                                   {"swap", "a.lvl", "--in-place", "--rotate", "right"},
                                   {{"a.lvl", "a.lvl"}, {"b.lvl", "a.lvl"}}},
                      NextWriteRow{"SwapFromItIntoItsFolder",
                                   {"swap", "b.lvl", "-o", "new.lvl"},
                                   {"swap", "a.lvl", "-o", "new.lvl"},
                                   {{"a.lvl", "a.lvl"}, {"b.lvl", "a.lvl"}, {"new.lvl", "new.lvl"}}}),
    [](const ::testing::TestParamInfo<NextWriteRow>& info) { return info.param.name; });

#endif

// Temporary files beside the levels of a folder karvell-cli writes into,
// left by this test (which runs) and by a process that has ended.
struct FolderRow {
    std::string name;
    std::vector<std::string> args;  // in the test folder, writing into out/
    bool removeUnknown;
};

void PrintTo(const FolderRow& row, std::ostream* os) { *os << row.name; }

class LeftoversInTheOutputFolder : public ::testing::TestWithParam<FolderRow> {};

TEST_P(LeftoversInTheOutputFolder, AreNamedAndOnlyThoseOfEndedWritersRemoved) {
    const FolderRow& row = GetParam();
    TempDir dir;
    writeBytes(dir / "a.lvl", readBytes(levelsDir() / "smallmape.lvl"));
    fs::create_directory(dir / "out");
    auto temporary = [&](const fs::path& folder, const std::string& level, std::uint32_t writer) {
        const std::string name = level + "." + std::to_string(writer) + "-" + machineTag() + "0badcafe.v2kx";
        writeBytes(folder / name, Bytes{1, 2, 3});
        return name;
    };
    const std::string running = temporary(dir / "out", "x.lvl", platform::processId());
    const std::string ended = temporary(dir / "out", "x.lvl", kGoneProcess);
    writeBytes(dir / "out" / "y.lvl.0badcafe.v2kx", Bytes{4});
    writeBytes(dir / "out" / "notes.v2kx", Bytes{5});
    // Not a folder it writes into: left alone and not named.
    const std::string beside = temporary(dir.path(), "z.lvl", kGoneProcess);

    std::vector<std::string> args = row.args;
    if (row.removeUnknown) args.push_back("--remove-leftovers");
    const CliRun run = runCli(args, dir.path());

    ASSERT_EQ(run.status, 0) << run.err;
    const std::string out = (fs::path("out") / "").string();
    EXPECT_THAT(run.err, HasSubstr("warning: " + out + running + ": a temporary file of a write under way (process " +
                                   std::to_string(platform::processId()) + "): kept"));
    EXPECT_THAT(run.err, HasSubstr("warning: " + out + ended + ": a temporary file left by a write that was cut short (process " +
                                   std::to_string(kGoneProcess) + " has ended): removed"));
    EXPECT_THAT(run.err, HasSubstr("warning: " + out + "y.lvl.0badcafe.v2kx: a temporary file left by an earlier write: " +
                                   (row.removeUnknown ? "removed" : "kept (--remove-leftovers removes it)")));
    EXPECT_THAT(run.err, Not(HasSubstr("notes.v2kx")));
    EXPECT_THAT(run.err, Not(HasSubstr(beside)));
    std::vector<std::string> left = {"notes.v2kx", running};
    if (!row.removeUnknown) left.push_back("y.lvl.0badcafe.v2kx");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(v2kxFiles(dir / "out"), left);
    EXPECT_EQ(v2kxFiles(dir.path()), std::vector<std::string>{beside});
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LeftoversInTheOutputFolder,
    ::testing::Values(FolderRow{"SwapOutDir", {"swap", "a.lvl", "--out-dir", "out"}, false},
                      FolderRow{"SwapRemovingLeftovers", {"swap", "a.lvl", "-o", "out/a.lvl"}, true},
                      FolderRow{"Match", {"match", "a.lvl", "a.lvl", "-o", "out/t.txt"}, false},
                      FolderRow{"Render", {"render", "a.lvl", "-o", "out/a.png"}, true}),
    [](const ::testing::TestParamInfo<FolderRow>& info) { return info.param.name; });

// The temporary name of a target whose name is at or near the limit.
class LongTargetName : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LongTargetName, IsWritten) {
    TempDir dir;
    writeBytes(dir / "a.lvl", readBytes(levelsDir() / "smallmape.lvl"));
    ASSERT_EQ(runCli({"swap", "a.lvl", "-o", "short.lvl"}, dir.path()).status, 0);
    const std::string name = std::string(GetParam() - 4, 'n') + ".lvl";

    const CliRun run = runCli({"swap", "a.lvl", "-o", name}, dir.path());

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readBytes(dir / name), readBytes(dir / "short.lvl"));
    EXPECT_EQ(v2kxFiles(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongTargetName, ::testing::Values(242, 250, 255));

}  // namespace
}  // namespace karvell::test
