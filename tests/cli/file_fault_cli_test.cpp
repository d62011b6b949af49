// Ways a command line could make karvell-cli write where it must not: other
// spellings (names given with white space or "~" are files of their own:
// command_line_cli_test), hard links, devices, FIFOs and files too large to be tables.
// Each is refused with a message, and every name in the folder keeps its
// bytes; nothing hangs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <csignal>
#endif

#include "cli_process.h"
#include "test_support.h"

namespace karvell::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

void copyLevel(const char* level, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(levelsDir() / level, to);
}

struct RefusalRow {
    std::string name;
    // Makes the files; false where this system cannot (no FIFOs on Windows).
    std::function<bool(const fs::path& dir)> setup;
    std::vector<std::string> args;  // run in the test folder
    std::string message;            // part of what standard error says
    int status;                     // 2: refused before any file was touched; 1: a file failed
};

void PrintTo(const RefusalRow& row, std::ostream* os) { *os << row.name; }

bool levelA(const fs::path& d) {
    copyLevel("hockey.lvl", d / "a.lvl");
    copyLevel("duelpub.lvl", d / "b.lvl");
    return true;
}

std::vector<RefusalRow> refusalRows() {
    const std::string isSource = "is the source";
    const std::string notRegular = "it is not a regular file";
    return {
        {"OutDirHoldsAHardLinkOfASource",
         [](const fs::path& d) {
             levelA(d / "d");
             fs::create_directory(d / "out");
             fs::create_hard_link(d / "d" / "a.lvl", d / "out" / "b.lvl");
             return true;
         },
         {"swap", "d/a.lvl", "d/b.lvl", "--out-dir", "out"},
         isSource, 2},
        {"InPlaceOverTwoNamesOfOneFile",
         [](const fs::path& d) {
             copyLevel("hockey.lvl", d / "a.lvl");
             fs::create_hard_link(d / "a.lvl", d / "b.lvl");
             return true;
         },
         {"swap", "a.lvl", "b.lvl", "--in-place", "--rotate", "right"},
         "is named twice", 2},
        {"TwoOutputsAreOneFile",
         [](const fs::path& d) {
             levelA(d / "d");
             copyLevel("miniduel.lvl", d / "out" / "a.lvl");
             fs::create_hard_link(d / "out" / "a.lvl", d / "out" / "b.lvl");
             return true;
         },
         {"swap", "d/a.lvl", "d/b.lvl", "--out-dir", "out"},
         "are one file", 2},
        // A link to a file not made yet makes two outputs one all the same.
        {"DanglingLinkMakesTwoOutputsOne",
         [](const fs::path& d) {
             levelA(d);
             fs::create_directory(d / "out");
             return createSymlink("b.lvl", d / "out" / "a.lvl");
         },
         {"swap", "a.lvl", "b.lvl", "--out-dir", "out"},
         "are one file", 2},
        {"InPlaceOutputsThroughALinkAreOneFile",
         [](const fs::path& d) {
             levelA(d);
             copyLevel("miniduel.lvl", d / "out" / "b.lvl");
             return createSymlink("b.lvl", d / "out" / "a.lvl");
         },
         {"swap", "a.lvl", "b.lvl", "--out-dir", "out", "--in-place"},
         "are one file", 2},
        {"InPlaceOutputIsAnotherLevelsSource",
         [](const fs::path& d) {
             levelA(d / "d");
             fs::create_directory(d / "out");
             fs::create_hard_link(d / "d" / "b.lvl", d / "out" / "a.lvl");
             return true;
         },
         {"swap", "d/a.lvl", "d/b.lvl", "--out-dir", "out", "--in-place"},
         "is the source \"d/b.lvl\": only a file itself is written over in place", 2},
#ifdef _WIN32
        // Windows compares names without their case: Map.lvl and map.lvl are one file.
        {"OutputsThatDifferOnlyInCase",
         [](const fs::path& d) {
             copyLevel("hockey.lvl", d / "d1" / "Map.lvl");
             copyLevel("duelpub.lvl", d / "d2" / "map.lvl");
             return true;
         },
         {"swap", "d1/Map.lvl", "d2/map.lvl", "--out-dir", "out"},
         "are one file", 2},
#endif
        {"MatchOutputIsASpelledSource", levelA, {"match", "./a.lvl", "b.lvl", "-o", "a.lvl"},
         "would be written over the tileset", 2},
        {"DeviceOutput",
         [](const fs::path& d) { return levelA(d) && fs::exists("/dev/null"); },
         {"swap", "a.lvl", "-o", "/dev/null"},
         "Cannot write target level \"/dev/null\": it is not a regular file", 1},
        {"FifoOutput", [](const fs::path& d) { return levelA(d) && makeFifo(d / "out.lvl"); },
         {"swap", "a.lvl", "-o", "out.lvl"}, "Cannot write target level \"out.lvl\": " + notRegular, 1},
        {"FifoSource", [](const fs::path& d) { return makeFifo(d / "in.lvl"); },
         {"swap", "in.lvl", "-o", "out.lvl"}, "Cannot open source level \"in.lvl\": " + notRegular, 1},
        {"FifoTable", [](const fs::path& d) { return levelA(d) && makeFifo(d / "t.txt"); },
         {"swap", "a.lvl", "-o", "out.lvl", "--table", "t.txt"},
         "Cannot open translation table \"t.txt\": " + notRegular, 1},
        {"FifoTileset", [](const fs::path& d) { return levelA(d) && makeFifo(d / "t.bmp"); },
         {"swap", "a.lvl", "-o", "out.lvl", "--tileset", "t.bmp"},
         "Cannot open tileset \"t.bmp\": " + notRegular, 1},
        {"TableOverOneMebibyte",
         [](const fs::path& d) {
             levelA(d);
             // Comments alone: a parser reading it all would only find it later.
             writeBytes(d / "t.txt", Bytes(2 * 1024 * 1024, '#'));
             return true;
         },
         {"swap", "a.lvl", "-o", "out.lvl", "--table", "t.txt"},
         "Cannot read translation table \"t.txt\": the file holds 2,097,152 bytes, more than a "
         "table file's 1 MiB", 1},
    };
}

class RefusedCommand : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(RefusedCommand, SaysWhyAndChangesNoName) {
    const RefusalRow& row = GetParam();
    TempDir dir;
    if (!row.setup(dir.path())) GTEST_SKIP() << "this system cannot make these files";
    const auto before = snapshot(dir.path());

    const CliRun run = runCli(row.args, dir.path());

    EXPECT_EQ(run.status, row.status) << run.err;
    EXPECT_THAT(run.err, HasSubstr(row.message));
    EXPECT_EQ(snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedCommand, ::testing::ValuesIn(refusalRows()),
                         [](const ::testing::TestParamInfo<RefusalRow>& info) { return info.param.name; });

TEST(SwapCommand, ALinkWhereATemporaryFileWasOnceNamedIsNeverFollowed) {
    TempDir dir;
    copyLevel("hockey.lvl", dir / "a.lvl");
    writeBytes(dir / "victim.txt", Bytes{'k', 'e', 'e', 'p'});
    if (!createSymlink("victim.txt", dir / "out.lvlv2kx")) GTEST_SKIP() << "no symbolic links here";

    const CliRun run = runCli({"swap", "a.lvl", "-o", "out.lvl"}, dir.path());

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readBytes(dir / "victim.txt"), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(fs::is_symlink(dir / "out.lvlv2kx"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "out.lvl")));
    EXPECT_FALSE(readBytes(dir / "out.lvl").empty());
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"a.lvl", "out.lvl", "out.lvlv2kx", "victim.txt"}));
}

TEST(SwapCommand, TwoBatchesIntoOneFolderEachLeaveWholeLevels) {
    TempDir dir;
    std::vector<std::string> names;
    fs::create_directories(dir / "in");
    for (const fs::path& level : realLevels()) {
        fs::copy_file(level, dir / "in" / level.filename());
        names.push_back("in/" + level.filename().string());
    }
    // What each batch writes on its own.
    auto batch = [&](const std::string& out, const std::string& rotate) {
        std::vector<std::string> args = {"swap", "--jobs", "1", "--rotate", rotate, "--out-dir", out};
        args.insert(args.end(), names.begin(), names.end());
        return args;
    };
    ASSERT_EQ(runCli(batch("right", "right"), dir.path()).status, 0);
    ASSERT_EQ(runCli(batch("left", "left"), dir.path()).status, 0);

    for (int round = 0; round < 3; ++round) {
        CliRun first, second;
        std::thread other([&] { first = runCli(batch("both", "right"), dir.path()); });
        second = runCli(batch("both", "left"), dir.path());
        other.join();
        EXPECT_EQ(first.status, 0) << first.err;
        EXPECT_EQ(second.status, 0) << second.err;
        std::vector<std::string> listing;
        for (const auto& item : fs::directory_iterator(dir / "both"))
            listing.push_back(item.path().filename().string());
        EXPECT_EQ(listing.size(), names.size()) << "a temporary file was left";
        for (const fs::path& level : realLevels()) {
            const Bytes got = readBytes(dir / "both" / level.filename());
            EXPECT_TRUE(got == readBytes(dir / "right" / level.filename()) ||
                        got == readBytes(dir / "left" / level.filename()))
                << level.filename() << " mixes both batches";
        }
    }
}

#ifndef _WIN32

// Ctrl-C or SIGTERM at several moments of a batch of a few hundred levels:
// it stops, every target that exists is the one an uninterrupted batch
// writes, no source changed, no temporary file is left, and it says how far it got.
// Its last level is 64 GiB of zeros (sparse) that takes minutes to read, so
// the signal always comes while the batch runs.
struct InterruptRow {
    std::string name;
    int signal;
    std::size_t afterFiles;  // names in the output folder (temporary ones too) before the signal
};

void PrintTo(const InterruptRow& row, std::ostream* os) { *os << row.name; }

class InterruptedBatch : public ::testing::TestWithParam<InterruptRow> {};

TEST_P(InterruptedBatch, LeavesOnlyWholeLevelsAndNoTemporaryFile) {
    const InterruptRow& row = GetParam();
    constexpr int kCopies = 20;
    TempDir dir;
    std::vector<std::string> names;
    for (int copy = 0; copy < kCopies; ++copy)
        for (const fs::path& level : realLevels()) {
            const std::string name = std::to_string(copy) + "-" + level.filename().string();
            copyLevel(level.filename().string().c_str(), dir / "in" / name);
            names.push_back(name);
        }
    auto batch = [&](const std::string& out) {
        std::vector<std::string> args = {"swap", "--jobs", "2", "--rotate", "right", "--out-dir", out};
        for (const std::string& name : names) args.push_back("in/" + name);
        return args;
    };
    ASSERT_EQ(runCli(batch("whole"), dir.path()).status, 0);
    // Beside the sources, which are read whole to see that none changed.
    fs::create_directory(dir / "big");
    {
        std::ofstream(dir / "big" / "zz-big.lvl").put('\0');
    }
    std::error_code sparse;
    fs::resize_file(dir / "big" / "zz-big.lvl", std::uintmax_t{64} << 30, sparse);
    if (sparse) GTEST_SKIP() << "this file system holds no sparse file of 64 GiB: " << sparse.message();
    names.push_back("../big/zz-big.lvl");
    const auto sources = snapshot(dir / "in");
    auto filesIn = [](const fs::path& folder) {
        std::error_code ec;
        std::size_t n = 0;
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            ++n;
        return n;
    };

    const CliRun run = runCliSignalled(batch("cut"), dir.path(), row.signal,
                                       [&] { return filesIn(dir / "cut") >= row.afterFiles; });

    std::size_t written = 0;
    for (const auto& item : fs::directory_iterator(dir / "cut")) {
        const std::string name = item.path().filename().string();
        ASSERT_TRUE(name.ends_with(".lvl")) << "left behind: " << name;
        ASSERT_NE(name, "zz-big.lvl") << "the batch was never stopped";
        EXPECT_EQ(readBytes(item.path()), readBytes(dir / "whole" / name)) << name;
        ++written;
    }
    EXPECT_EQ(snapshot(dir / "in"), sources);
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_THAT(run.err, HasSubstr("Stopped: swapped " + std::to_string(written) + " level"));
    EXPECT_THAT(run.err, HasSubstr(std::to_string(names.size() - written) + " not written"));
}

INSTANTIATE_TEST_SUITE_P(Moments, InterruptedBatch,
                         ::testing::Values(InterruptRow{"CtrlCAtTheFirstFile", SIGINT, 1},
                                           InterruptRow{"CtrlCAfterAGroup", SIGINT, 100},
                                           InterruptRow{"TerminatedNearTheEnd", SIGTERM, 250},
                                           InterruptRow{"HungUpAfterAGroup", SIGHUP, 100},
                                           InterruptRow{"QuitAtTheFirstFile", SIGQUIT, 1}),
                         [](const ::testing::TestParamInfo<InterruptRow>& info) { return info.param.name; });

// A single source of 64 GiB (sparse: records of zeros, several minutes to read
// whole) is stopped inside the level, soon after the signal, with nothing
// written and no temporary file left.
TEST(InterruptedLevel, StopsInsideOneLargeSource) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        std::error_code ec;
        {
            std::ofstream(dir / "big.lvl").put('\0');
        }
        fs::resize_file(dir / "big.lvl", std::uintmax_t{64} << 30, ec);
        if (ec) GTEST_SKIP() << "this file system holds no sparse file of 64 GiB: " << ec.message();

        // Once the new level's temporary file is there, the records are being read.
        const CliRun run = runCliSignalled({"swap", "big.lvl", "-o", "new.lvl"}, dir.path(), signal,
                                           [&] { return dir.listing().size() > 1; });

        EXPECT_EQ(run.status, 130) << run.err;
        EXPECT_THAT(run.err, HasSubstr("Stopped: swapped 0 levels, 1 not written"));
        EXPECT_EQ(dir.listing(), std::vector<std::string>{"big.lvl"});
    }
}

// A batch that meets a limit of its surroundings: standard error closed
// under it (`2>&1 | head -1`), the file size limit (`ulimit -f`), few file
// descriptors (`ulimit -n`), standard output closed (`>&-`). The closed pipe
// and the size limit fail the write that met them and stop the batch as
// Ctrl-C does, with status 1; too few descriptors only make it go slower.
struct LimitRow {
    std::string name;
    CliLimits limits;
    bool inPlace = false;   // the sources have second names and are written over
    int status = 0;
    bool stops = false;     // some levels are left unwritten
    std::string said;       // part of standard error, when it can be read
};

void PrintTo(const LimitRow& row, std::ostream* os) { *os << row.name; }

class BatchAtALimit : public ::testing::TestWithParam<LimitRow> {};

TEST_P(BatchAtALimit, StopsCleanlyOrWaits) {
    const LimitRow& row = GetParam();
    TempDir dir;
    // Each level warns (a record outside the map), so each writes to standard error.
    const Bytes level = readBytes(levelsDir() / "hockey.lvl");
    Bytes warned = level;
    for (const std::uint8_t b : {0x00, 0x0C, 0x00, 0x01}) warned.push_back(b);
    std::vector<std::string> names;
    constexpr int kLevels = 200;
    fs::create_directories(dir / "in");
    for (int i = 0; i < kLevels; ++i) {
        const std::string name = "l" + std::to_string(i) + ".lvl";
        // Larger than the file size limit: the first level already meets it.
        writeBytes(dir / "in" / name, i == 0 && row.limits.fileSizeLimit ? readBytes(levelsDir() / "flagging48b.lvl")
                                                                         : warned);
        if (row.inPlace) fs::create_hard_link(dir / "in" / name, dir / "in" / (name + ".other"));
        names.push_back("in/" + name);
    }
    auto batch = [&](const std::string& out) {
        std::vector<std::string> args = {"swap", "--jobs", row.limits.openFiles ? "8" : "1", "--rotate", "right"};
        if (row.inPlace)
            args.push_back("--in-place");
        else
            args.insert(args.end(), {"--out-dir", out});
        args.insert(args.end(), names.begin(), names.end());
        return args;
    };
    ASSERT_EQ(runCli(batch("whole"), dir.path()).status, 0);
    const fs::path written = row.inPlace ? dir / "in" : dir / "whole";
    std::map<std::string, Bytes> whole, old;
    for (const std::string& name : names) {
        whole[name] = readBytes(written / fs::path(name).filename());
        old[name] = name == "in/l0.lvl" && row.limits.fileSizeLimit ? readBytes(levelsDir() / "flagging48b.lvl") : warned;
    }
    if (row.inPlace)
        for (const std::string& name : names) writeBytes(dir / name, old[name]);

    const CliRun run = runCliLimited(batch("cut"), dir.path(), row.limits);

    EXPECT_EQ(run.status, row.status) << run.err;
    if (!row.said.empty()) {
        EXPECT_THAT(run.err, HasSubstr(row.said));
    }
    const fs::path out = row.inPlace ? dir / "in" : dir / "cut";
    std::size_t newLevels = 0;
    for (const std::string& name : names) {
        const fs::path path = out / fs::path(name).filename();
        if (!fs::exists(path)) continue;
        const Bytes got = readBytes(path);
        EXPECT_TRUE(got == whole[name] || (row.inPlace && got == old[name])) << name << " is cut";
        if (row.inPlace) {
            EXPECT_EQ(readBytes(path.string() + ".other"), got) << name;
        }
        newLevels += got == whole[name];
    }
    EXPECT_EQ(newLevels < names.size(), row.stops) << newLevels << " of " << names.size() << " written";
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(out, ec))
        EXPECT_FALSE(item.path().filename().string().ends_with(".v2kx")) << "left behind: " << item.path();
}

std::vector<LimitRow> limitRows() {
    CliLimits errorClosed, sizeLimit, fewFiles, outputClosed;
    errorClosed.errorUpTo = 0;
    sizeLimit.fileSizeLimit = 100'000;
    fewFiles.openFiles = 8;
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime holds descriptors of its own now and then.
    fewFiles.openFiles = 12;
#endif
    outputClosed.standardOutputClosed = true;
    return {
        {"StandardErrorClosed", errorClosed, false, 1, true, ""},
        {"StandardErrorClosedInPlace", errorClosed, true, 1, true, ""},
        {"FileSizeLimit", sizeLimit, false, 1, true, "File too large"},
        {"FewDescriptors", fewFiles, false, 0, false, "Swapped 200 levels"},
        {"StandardOutputClosed", outputClosed, false, 0, false, "Swapped 200 levels"},
    };
}

INSTANTIATE_TEST_SUITE_P(Limits, BatchAtALimit, ::testing::ValuesIn(limitRows()),
                         [](const ::testing::TestParamInfo<LimitRow>& info) { return info.param.name; });

// The output folder moved away while the batch writes into it: the levels
// still to come fail, the ones waiting to be renamed are not put where the
// name now points, and no temporary file stays, where it went or here.
TEST(SwapCommand, AnOutputFolderMovedAwayKeepsNoTemporaryFile) {
    TempDir dir;
    std::vector<std::string> args = {"swap", "--jobs", "2", "--rotate", "right", "--out-dir", "out"};
    fs::create_directories(dir / "in");
    for (int i = 0; i < 300; ++i) {
        copyLevel("hockey.lvl", dir / "in" / ("l" + std::to_string(i) + ".lvl"));
        args.push_back("in/l" + std::to_string(i) + ".lvl");
    }
    std::vector<std::string> whole = args;
    whole[6] = "whole";
    ASSERT_EQ(runCli(whole, dir.path()).status, 0);
    auto filesIn = [](const fs::path& folder) {
        std::error_code ec;
        std::size_t n = 0;
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++n;
        return n;
    };

    bool moved = false;
    const CliRun run = runCliSignalled(args, dir.path(), 0, [&] {
        if (filesIn(dir / "out") < 10) return false;
        std::error_code ec;
        fs::rename(dir / "out", dir / "moved", ec);
        moved = !ec;
        return true;
    });

    ASSERT_TRUE(moved);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_THAT(run.err, HasSubstr("No such file or directory"));
    for (const fs::path& folder : {dir / "moved", dir / "out"}) {
        std::error_code ec;
        for (const auto& item : fs::directory_iterator(folder, ec)) {
            const std::string name = item.path().filename().string();
            ASSERT_TRUE(name.ends_with(".lvl")) << "left behind: " << item.path();
            EXPECT_EQ(readBytes(item.path()), readBytes(dir / "whole" / name)) << item.path();
        }
    }
}

// Standard output closed: a command that writes nothing there succeeds, and
// one that does says it could not.
TEST(ClosedStandardOutput, FailsOnlyACommandThatWritesToIt) {
    TempDir dir;
    copyLevel("hockey.lvl", dir / "a.lvl");
    CliLimits closed;
    closed.standardOutputClosed = true;

    const CliRun swap = runCliLimited({"swap", "a.lvl", "-o", "b.lvl"}, dir.path(), closed);
    const CliRun info = runCliLimited({"info", "a.lvl"}, dir.path(), closed);

    EXPECT_EQ(swap.status, 0) << swap.err;
    EXPECT_EQ(readBytes(dir / "b.lvl").size() > 0, true);
    EXPECT_EQ(info.status, 1);
    EXPECT_THAT(info.err, HasSubstr("Cannot write to standard output"));
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"a.lvl", "b.lvl"}));
}

#endif

}  // namespace
}  // namespace karvell::test

