// Real write failures, not mocks: the swap and the map save run in a child
// process whose file size limit makes the kernel refuse the write halfway
// (EFBIG), and against folders and sources that are not there. Whatever
// fails, the files that existed stay byte for byte and no temporary remains.
#include <gtest/gtest.h>

// Windows has neither fork() nor a file size limit: only the missing-file
// cases below run there.
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "level_writes.h"
#include "test_support.h"
#include "tileset/bmp.h"

#ifndef _WIN32
#include "forked_child.h"
#endif

namespace karvell {
namespace {

namespace fs = std::filesystem;
using test::Op;
using test::readBytes;
using test::TempDir;

#ifndef _WIN32
using test::ChildOutcome;

// Runs `operation` in a forked child whose files may not grow past
// `fileSizeLimit` bytes. SIGXFSZ is ignored so the write fails with EFBIG
// instead of killing the child.
ChildOutcome runWithFileSizeLimit(rlim_t fileSizeLimit, const std::function<void()>& operation) {
    return test::runInChild(
        [fileSizeLimit]() -> std::string {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "could not set the file size limit";
            return "";
        },
        operation);
}
#endif

// The source is a real level with a large RLE8 tileset and ~30,000 records,
// so the new level (tileset rewritten uncompressed, then records) is ~170 KB.
constexpr const char* kBigLevel = "flagging48b.lvl";

#ifndef _WIN32
enum class Where { InImage, InRecords, NearTheEnd };

struct FaultCase {
    const char* name;
    Op op;
    Where where;
    bool samePath;  // target text equals source text: the source is what must survive
};

// Below the rewritten tileset (~50 KB) but above the old target (4,944 bytes).
constexpr rlim_t kLimitInImage = 20'000;
// Past the tileset, inside the records.
constexpr rlim_t kLimitInRecords = 100'000;
// In the last few records, so the refused bytes are the ones written at close.
constexpr rlim_t kLimitNearTheEnd = 150'000;

rlim_t limitFor(Where where) {
    switch (where) {
        case Where::InImage: return kLimitInImage;
        case Where::InRecords: return kLimitInRecords;
        case Where::NearTheEnd: return kLimitNearTheEnd;
    }
    return 0;
}
#endif

class LevelFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Byte copies: copy_file would keep the shared files' read-only mode,
        // and Windows refuses to delete or replace a read-only file.
        test::writeBytes(dir / "source.lvl", readBytes(test::levelsDir() / kBigLevel));
        test::writeBytes(dir / "old.lvl", readBytes(test::levelsDir() / "smallmap.lvl"));
        writes.emplace(dir / "source.lvl");
    }

    // Swap re-tiles source.lvl as it is now; SaveMap saves the map loaded in SetUp.
    void run(Op op, const std::string& target) const { writes->run(op, target); }

    TempDir dir;
    std::optional<test::LevelWrites> writes;
};

#ifndef _WIN32
class WriteFaultTest : public LevelFiles, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(WriteFaultTest, FailedWriteLeavesEveryFileAsItWas) {
    const FaultCase& c = GetParam();
    const std::string source = (dir / "source.lvl").string();
    const std::string target = c.samePath ? source : (dir / "old.lvl").string();
    const rlim_t limit = limitFor(c.where);

    // Unlimited, the same write would be well past the limit: the fault lands halfway.
    {
        TempDir scratch;
        run(c.op, (scratch / "full.lvl").string());
        const auto full = fs::file_size(scratch / "full.lvl");
        ASSERT_GT(full, limit + 4'096);
        ASSERT_LT(fs::file_size(dir / "old.lvl"), limit);
        if (c.where != Where::InImage) {
            ASSERT_GT(limit, encodeBmp(writes->tileset()).size());
        }
    }

    const auto before = test::snapshot(dir);
    const ChildOutcome outcome = runWithFileSizeLimit(limit, [&] { run(c.op, target); });

    ASSERT_TRUE(outcome.threwKarvellError) << outcome.message;
    EXPECT_NE(outcome.message.find("\"" + target + "\""), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find(std::strerror(EFBIG)), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find("write"), std::string::npos) << outcome.message;
    // Same names (so no "...v2kx" left behind) and the same bytes.
    EXPECT_EQ(test::snapshot(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    FileSizeLimit, WriteFaultTest,
    ::testing::Values(FaultCase{"SwapInImage", Op::Swap, Where::InImage, false},
                      FaultCase{"SwapInRecords", Op::Swap, Where::InRecords, false},
                      FaultCase{"SwapNearTheEnd", Op::Swap, Where::NearTheEnd, false},
                      FaultCase{"SwapSamePath", Op::Swap, Where::InRecords, true},
                      FaultCase{"SaveMapInImage", Op::SaveMap, Where::InImage, false},
                      FaultCase{"SaveMapInRecords", Op::SaveMap, Where::InRecords, false},
                      FaultCase{"SaveMapNearTheEnd", Op::SaveMap, Where::NearTheEnd, false},
                      FaultCase{"SaveMapSamePath", Op::SaveMap, Where::InRecords, true},
                      FaultCase{"SaveMapSamePathNearTheEnd", Op::SaveMap, Where::NearTheEnd, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The same harness with no limit succeeds, so the failures above come from the
// limit and not from the fork or the fixture.
TEST_F(LevelFiles, WithoutLimitTheSameWriteSucceeds) {
    const std::string target = (dir / "old.lvl").string();
    const ChildOutcome outcome =
        runWithFileSizeLimit(RLIM_INFINITY, [&] { run(Op::Swap, target); });
    EXPECT_EQ(outcome.message, "the operation succeeded");
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"old.lvl", "source.lvl"}));
    EXPECT_GT(fs::file_size(dir / "old.lvl"), kLimitInRecords);
}
#endif

struct MissingCase {
    const char* name;
    Op op;
    bool removeSource;   // the source chosen earlier is gone when the command runs
    bool missingFolder;  // the target's folder does not exist
    bool samePath;
};

class MissingFileTest : public LevelFiles, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingFileTest, FailsWithPathAndReasonAndChangesNothing) {
    const MissingCase& c = GetParam();
    const std::string source = (dir / "source.lvl").string();
    std::string target = (dir / "old.lvl").string();
    if (c.missingFolder) target = (dir / "no such folder" / "new.lvl").string();
    if (c.samePath) target = source;
    if (c.removeSource) fs::remove(source);
    const std::string named = c.removeSource && c.op == Op::Swap ? source : target;

    const auto before = test::snapshot(dir);
    try {
        run(c.op, target);
        FAIL() << "expected a KarvellError";
    } catch (const KarvellError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("\"" + named + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(std::strerror(ENOENT)), std::string::npos) << message;
    }
    EXPECT_EQ(test::snapshot(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Missing, MissingFileTest,
    ::testing::Values(MissingCase{"SwapSourceRemoved", Op::Swap, true, false, false},
                      MissingCase{"SwapSourceRemovedSamePath", Op::Swap, true, false, true},
                      MissingCase{"SwapTargetFolderMissing", Op::Swap, false, true, false},
                      MissingCase{"SaveMapTargetFolderMissing", Op::SaveMap, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace karvell
