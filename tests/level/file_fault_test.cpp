// What the window's swap and Save (the core's swapLevel and saveMap) do with
// files that are not plain files, links where temporary files go, and two
// writers of one target: refuse with a message, or write whole levels, and
// never touch a name they should not. Nothing may hang on a FIFO.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/error.h"
#include "level/level_test_util.h"
#include "level/swap.h"
#include "level/table_file.h"
#include "level_writes.h"
#include "map/map_grid.h"
#include "tileset/bmp.h"

namespace karvell {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::LevelWrites;
using test::makeFifo;
using test::Op;
using test::readBytes;
using test::TempDir;

struct TargetRow {
    // Becomes part of the test's name, where GoogleTest takes no spaces or punctuation.
    std::string name;
    std::function<bool(const fs::path& dir)> setup;  // false: this system cannot
    std::string target;                              // absolute, or in the test folder
};

// GoogleTest finds this through the namespace of TargetRow and prints the row's name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const TargetRow& row, std::ostream* os) { *os << row.name; }

class NotAPlainFile : public testing::TestWithParam<std::tuple<TargetRow, Op>> {};

TEST_P(NotAPlainFile, IsRefusedAsATarget) {
    const auto& [row, op] = GetParam();
    TempDir dir;
    test::writeBytes(dir / "source.lvl", readBytes(test::levelsDir() / "smallmape.lvl"));
    if (!row.setup(dir.path())) GTEST_SKIP() << "this system cannot make this file";
    const std::string target = fs::path(row.target).is_absolute() ? row.target : (dir / row.target).string();
    const LevelWrites writes(dir / "source.lvl");
    // Taken once the setup is done, so that any difference afterwards, such as a temporary file
    // left behind, comes from the refused write.
    const auto before = test::snapshot(dir);

    try {
        writes.run(op, target);
        FAIL() << "the write was not refused";
    } catch (const KarvellError& e) {
        // The message has the target as the caller gave it: for a link, the link's own name and
        // not that of the FIFO behind it.
        EXPECT_EQ(std::string(e.what()),
                  "cannot write target level \"" + target + "\": it is not a regular file");
    }
    EXPECT_EQ(test::snapshot(dir), before);
    // This follows links, so it also notices a FIFO behind a link being replaced by a level. It
    // covers /dev/null too, which lies outside the folder of the snapshot.
    EXPECT_FALSE(fs::is_regular_file(target));
}

// Each target is tried with each operation in kOps. The device is looked for, not made, so its
// tests are skipped on a system without /dev/null.
INSTANTIATE_TEST_SUITE_P(
    Rows, NotAPlainFile,
    testing::Combine(
        testing::Values(
            TargetRow{"Device", [](const fs::path&) { return fs::is_character_file("/dev/null"); },
                      "/dev/null"},
            TargetRow{"Fifo", [](const fs::path& d) { return makeFifo(d / "out.lvl"); }, "out.lvl"},
            TargetRow{"LinkToAFifo",
                      [](const fs::path& d) {
                          // The link's text is relative, so it leads to the pipe beside it in the
                          // test folder.
                          return makeFifo(d / "pipe") && test::createSymlink("pipe", d / "out.lvl");
                      },
                      "out.lvl"}),
        testing::ValuesIn(test::kOps)),
    [](const testing::TestParamInfo<std::tuple<TargetRow, Op>>& info) {
        // The operation's name is added because a row's name alone would repeat for each
        // operation, and test names must be unique.
        return std::get<0>(info.param).name + test::opName(std::get<1>(info.param));
    });

struct InputRow {
    std::string name;
    std::function<void(const std::string& path)> read;
    // What the error message calls the file, between "cannot open" and its path.
    std::string what;
};

void PrintTo(const InputRow& row, std::ostream* os) { *os << row.name; }

class FifoInput : public testing::TestWithParam<InputRow> {};

// Opening a FIFO for reading normally waits until something opens it for writing, and nothing here
// does. A reader that opened it before checking its kind would hang the test, not fail it.
TEST_P(FifoInput, IsRefusedWithoutWaiting) {
    TempDir dir;
    const fs::path fifo = dir / "input";
    if (!makeFifo(fifo)) GTEST_SKIP() << "this system makes no FIFOs";
    try {
        GetParam().read(fifo.string());
        FAIL() << "the FIFO was read";
    } catch (const KarvellError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot open " + GetParam().what + " \"" + fifo.string() + "\": it is not a regular file");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FifoInput,
    testing::Values(
        InputRow{"SwapSource",
                 [](const std::string& p) { swapLevel({p, p + ".out", Image(), SwapTable(), {}}); },
                 "source level"},
        InputRow{"MapSource",
                 [](const std::string& p) {
                     MapGrid grid;
                     loadMap(grid, p, {});
                 },
                 "source level"},
        InputRow{"Table", [](const std::string& p) { loadTable(p); }, "translation table"},
        InputRow{"Tileset", [](const std::string& p) { loadBmp(p); }, "tileset"}),
    [](const testing::TestParamInfo<InputRow>& info) { return info.param.name; });

TEST(TemporaryFile, ALinkAtTheNameOnceUsedIsNeitherFollowedNorReplaced) {
    for (const Op op : test::kOps) {
        TempDir dir;
        test::writeBytes(dir / "source.lvl", readBytes(test::levelsDir() / "smallmape.lvl"));
        test::writeBytes(dir / "victim.txt", Bytes{'k', 'e', 'e', 'p'});
        if (!test::createSymlink("victim.txt", dir / "out.lvlv2kx")) GTEST_SKIP() << "no symbolic links here";

        LevelWrites(dir / "source.lvl").run(op, (dir / "out.lvl").string());

        // Writing through the link would change victim.txt, and renaming or removing the link
        // would fail the next check.
        EXPECT_EQ(readBytes(dir / "victim.txt"), (Bytes{'k', 'e', 'e', 'p'}));
        EXPECT_TRUE(fs::is_symlink(dir / "out.lvlv2kx"));
        // symlink_status does not follow links, so out.lvl itself must be a plain file and not a
        // link to one.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "out.lvl")));
        EXPECT_EQ(dir.listing(),
                  (std::vector<std::string>{"out.lvl", "out.lvlv2kx", "source.lvl", "victim.txt"}));
    }
}

// Windows will not open a file in the instant another writer replaces it:
// the reader tries again, as any reader of a file others write must there.
Bytes readWhenOpen(const fs::path& path) {
    for (int attempt = 1;; ++attempt) {
        try {
            return readBytes(path);
        } catch (const std::exception&) {
#ifdef _WIN32
            // Up to 49 pauses of 5 ms, about a quarter of a second in all; the 50th failure is
            // thrown on to the caller. On other systems the first one is.
            if (attempt < 50) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
#endif
            throw;
        }
    }
}

TEST(TemporaryFile, TwoWritersOfOneTargetEachPutAWholeLevelThere) {
    TempDir dir;
    test::writeBytes(dir / "source.lvl", readBytes(test::levelsDir() / "smallmape.lvl"));
    // Opposite turns of one source give each writer its own result, written once alone below, so
    // that the shared target can be compared with both.
    OrientationFlags rightFlags, leftFlags;
    rightFlags.rotateRight = true;
    leftFlags.rotateLeft = true;
    const LevelWrites right(dir / "source.lvl", rightFlags);
    const LevelWrites left(dir / "source.lvl", leftFlags);
    right.run(Op::Swap, (dir / "right.lvl").string());
    left.run(Op::Swap, (dir / "left.lvl").string());
    const Bytes wantRight = readBytes(dir / "right.lvl");
    const Bytes wantLeft = readBytes(dir / "left.lvl");
    const std::string target = (dir / "both.lvl").string();

    // Written by the other thread and read only after join, so it needs no lock.
    std::string failure;
    // An exception that left the thread's function would end the whole test program, so its text
    // is kept and checked at the end.
    std::thread other([&] {
        try {
            for (int i = 0; i < 20; ++i) right.run(Op::Swap, target);
        } catch (const std::exception& e) {
            failure = e.what();
        }
    });
    std::string ownFailure;
    // Errors are held back here as well, because leaving the test before join would destroy a
    // running thread object and end the program.
    try {
        for (int i = 0; i < 20; ++i) {
            left.run(Op::Swap, target);
            const Bytes now = readWhenOpen(target);
            // The other writer may replace the target between this thread's write and its read, so
            // either level is right, but not a mixture. EXPECT lets the loop go on to join, where
            // ASSERT would return at once.
            EXPECT_TRUE(now == wantLeft || now == wantRight) << "a mixed level after round " << i;
        }
    } catch (const std::exception& e) {
        ownFailure = e.what();
    }
    other.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(ownFailure, "");
    // After 40 writes to one target, no temporary file of either writer may remain.
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"both.lvl", "left.lvl", "right.lvl", "source.lvl"}));
}

}  // namespace
}  // namespace karvell
