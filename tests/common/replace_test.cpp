// Replacing a file that is already there: the new level reaches the disk
// before the target changes, a file the system would not let us write is
// refused, and modes, groups and links of the old file are respected. The
// permission cases run in a forked child as an unprivileged user, since root
// writes through any permission bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <optional>
#include <vector>

#include "common/error.h"
#include "common/file_io.h"
#include "common/platform_file.h"
#include "level/swap.h"
#include "level_writes.h"
#include "test_support.h"

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include "forked_child.h"
#endif

namespace karvell {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Op;
using test::opName;
using test::readBytes;
using test::TempDir;
using Step = FileFaults::CommitStep;

// The one temporary file a write has made in `dir`.
fs::path temporaryFileIn(const TempDir& dir) {
    fs::path found;
    for (const std::string& name : dir.listing())
        if (name.ends_with(".v2kx")) {
            EXPECT_TRUE(found.empty()) << "a second temporary file: " << name;
            found = dir / name;
        }
    EXPECT_FALSE(found.empty()) << "no temporary file";
    return found;
}

// A real level with a tileset as the source, beside the file a write replaces.
class Replace : public testing::Test {
protected:
    void SetUp() override {
        test::writeBytes(dir / "source.lvl", readBytes(test::levelsDir() / "smallmape.lvl"));
        writes.emplace(dir / "source.lvl");
    }

    void run(Op op, const std::string& target, const FileFaults* faults = nullptr) const {
        writes->run(op, target, faults);
    }

    // What `op` writes for the source when nothing is in the way.
    Bytes newLevel(Op op) const { return writes->written(op); }

    // A level that is not the source, already at `path`.
    static void writeOldLevel(const fs::path& path) {
        test::writeBytes(path, readBytes(test::levelsDir() / "smallmap.lvl"));
    }

    TempDir dir;
    std::optional<test::LevelWrites> writes;
};

struct StepsRow {
    std::string name;
    Op op;
    bool hardLinked;  // the target has a second name, other.lvl
    std::vector<Step> want;
};

void PrintTo(const StepsRow& row, std::ostream* os) { *os << row.name; }

class CommitSteps : public Replace, public testing::WithParamInterface<StepsRow> {};

TEST_P(CommitSteps, TheNewLevelIsOnTheDiskBeforeTheTargetChanges) {
    const StepsRow& row = GetParam();
    const fs::path target = dir / "old.lvl";
    writeOldLevel(target);
    if (row.hardLinked) fs::create_hard_link(target, dir / "other.lvl");
    const Bytes old = readBytes(target);
    const Bytes fresh = newLevel(row.op);

    std::vector<Step> seen;
    const FileFaults faults{.commit = [&](Step step) {
        seen.push_back(step);
        if (step == Step::FlushData) {
            EXPECT_EQ(readBytes(temporaryFileIn(dir)), fresh);
            EXPECT_EQ(readBytes(target), old);
        }
        return 0;
    }};
    run(row.op, target.string(), &faults);

    EXPECT_EQ(seen, row.want);
    EXPECT_EQ(readBytes(target), fresh);
    if (row.hardLinked) {
        EXPECT_EQ(readBytes(dir / "other.lvl"), fresh);
        EXPECT_EQ(dir.listing(), (std::vector<std::string>{"old.lvl", "other.lvl", "source.lvl"}));
    } else {
        EXPECT_EQ(dir.listing(), (std::vector<std::string>{"old.lvl", "source.lvl"}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommitSteps,
    testing::Values(
        StepsRow{"Swap", Op::Swap, false, {Step::FlushData, Step::Replace, Step::FlushFolder}},
        StepsRow{"SaveMap", Op::SaveMap, false,
                 {Step::FlushData, Step::Replace, Step::FlushFolder}},
        StepsRow{"SwapOverHardLinks", Op::Swap, true, {Step::FlushData, Step::CopyInPlace}}),
    [](const testing::TestParamInfo<StepsRow>& info) { return info.param.name; });

struct FailedStepRow {
    std::string name;
    Op op;
    Step step;
    int error;
    std::string verb;  // how the message starts
    bool hardLinked = false;
};

void PrintTo(const FailedStepRow& row, std::ostream* os) { *os << row.name; }

class FailedStep : public Replace, public testing::WithParamInterface<FailedStepRow> {};

TEST_P(FailedStep, FailsWithTheReasonAndChangesNoFile) {
    const FailedStepRow& row = GetParam();
    const fs::path target = dir / "old.lvl";
    writeOldLevel(target);
    if (row.hardLinked) fs::create_hard_link(target, dir / "other.lvl");
    const auto before = test::snapshot(dir);

    const FileFaults faults{.commit = [&](Step step) { return step == row.step ? row.error : 0; }};
    try {
        run(row.op, target.string(), &faults);
        FAIL() << "the write did not fail";
    } catch (const KarvellError& e) {
        EXPECT_EQ(std::string(e.what()), row.verb + " target level \"" + target.string() +
                                             "\": " + std::strerror(row.error));
    }
    EXPECT_EQ(test::snapshot(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FailedStep,
    testing::Values(
        FailedStepRow{"SwapFlush", Op::Swap, Step::FlushData, EIO, "cannot write"},
        FailedStepRow{"SaveMapFlush", Op::SaveMap, Step::FlushData, ENOSPC, "cannot write"},
        FailedStepRow{"SwapFlushOverHardLinks", Op::Swap, Step::FlushData, EIO, "cannot write",
                      true},
        FailedStepRow{"SaveMapRename", Op::SaveMap, Step::Replace, EXDEV, "cannot replace"}),
    [](const testing::TestParamInfo<FailedStepRow>& info) { return info.param.name; });

// The rename is done, but the folder that holds it would not reach the disk:
// the write says so and fails, alone as in a batch's group.
TEST_F(Replace, AFolderFlushThatFailsFailsTheWrite) {
    const fs::path target = dir / "old.lvl";
    writeOldLevel(target);
    const FileFaults faults{.commit = [](Step step) { return step == Step::FlushFolder ? EIO : 0; }};
    const std::string inPlace = std::string(std::strerror(EIO)) + "; the new file is in place, but a power cut could still undo that";
    try {
        run(Op::Swap, target.string(), &faults);
        ADD_FAILURE() << "the write did not fail";
    } catch (const KarvellError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot flush the folder of target level \"" + target.string() + "\": " + inPlace);
    }
    EXPECT_EQ(readBytes(target), newLevel(Op::Swap));

    fs::create_directory(dir / "out");
    CommitGroup group;
    for (const char* name : {"a.lvl", "b.lvl"}) {
        SwapRequest request{writes->source(), (dir / "out" / name).string(), writes->tileset(), writes->table(), {},
                            &faults};
        request.group = &group;
        swapLevel(request);
    }
    EXPECT_EQ(group.commit(), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(group.flushFolders(),
              std::vector<std::string>{"cannot flush the folder \"" + (dir / "out").string() + "\": " +
                                       std::strerror(EIO) +
                                       "; the new levels in it are in place, but a power cut could still undo that"});
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"old.lvl", "out", "source.lvl"}));
}

TEST_F(Replace, AFailedCopyOverHardLinksPutsTheOldBytesBackInEveryName) {
    const fs::path target = dir / "old.lvl";
    writeOldLevel(target);
    fs::create_hard_link(target, dir / "other.lvl");
    const auto before = test::snapshot(dir);

    // The copy fails once the new bytes are in: they must all go again.
    const FileFaults faults{.commit = [&](Step step) {
        if (step != Step::CopyInPlace) return 0;
        // The old bytes wait, flushed, beside the target before it changes.
        EXPECT_EQ(readBytes(oldBytesPathFor(target)), before.at("old.lvl").bytes);
        return ENOSPC;
    }};
    try {
        run(Op::Swap, target.string(), &faults);
        FAIL() << "the write did not fail";
    } catch (const KarvellError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot write target level \"" + target.string() + "\": " + std::strerror(ENOSPC));
    }
    EXPECT_EQ(test::snapshot(dir), before);
}

TEST_F(Replace, ACopyOverHardLinksCutShortIsNamedBeforeTheTargetIsTouchedAgain) {
    const fs::path target = dir / "old.lvl";
    writeOldLevel(target);
    fs::create_hard_link(target, dir / "other.lvl");
    // What a crash during the copy leaves: the old bytes beside the target.
    test::writeBytes(oldBytesPathFor(target), readBytes(target));
    const auto before = test::snapshot(dir);

    for (const Op op : {Op::Swap, Op::SaveMap}) {
        try {
            run(op, target.string());
            ADD_FAILURE() << opName(op) << " was not refused";
        } catch (const KarvellError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "cannot write target level \"" + target.string() +
                          "\": a write to it was cut short and its old bytes are in \"" +
                          oldBytesPathFor(target).string() +
                          "\": keep whichever is right and remove that copy first");
        }
        EXPECT_EQ(test::snapshot(dir), before);
    }
}

// How a batch has its group committed: here and now, or on a thread of its
// own while the batch goes on (whose outcomes must come back all the same).
struct GroupCommitRow {
    std::string name;
    std::function<std::vector<std::string>(CommitGroup&)> commit;
};

void PrintTo(const GroupCommitRow& row, std::ostream* os) { *os << row.name; }

class GroupCommit : public Replace, public testing::WithParamInterface<GroupCommitRow> {};

// A batch's group: the level whose write fails never joins, the one whose
// flush fails is named and not renamed (its old bytes stay), and the others
// are all in place with no temporary file left.
TEST_P(GroupCommit, CommitsEveryLevelButTheOnesWhoseWriteOrFlushFailed) {
    const Bytes fresh = newLevel(Op::Swap);
    fs::create_directory(dir / "out");
    writeOldLevel(dir / "out" / "4.lvl");
    const Bytes old = readBytes(dir / "out" / "4.lvl");
    const FileFaults none;
    const FileFaults failedWrite{.write = [](std::uint64_t) { return false; }};
    const FileFaults failedFlush{.commit = [](Step step) { return step == Step::FlushData ? EIO : 0; }};
    const FileFaults* faults[] = {&none, &none, &failedWrite, &none, &failedFlush, &none};

    // Where the system has no flush for many files at once, each level is
    // flushed as it joins, so the flush fails there instead.
    const std::string flushFailure = "cannot write target level \"" + (dir / "out" / "4.lvl").string() +
                                     "\": " + std::strerror(EIO);
    CommitGroup group;
    std::vector<std::string> joined;
    for (int i = 0; i < 6; ++i) {
        const std::string target = (dir / "out" / (std::to_string(i) + ".lvl")).string();
        try {
            SwapRequest request{writes->source(), target, writes->tileset(), writes->table(), {}, faults[i]};
            request.group = &group;
            EXPECT_TRUE(swapLevel(request).pending);
            joined.push_back(target);
        } catch (const KarvellError& e) {
            if (i == 4 && !platform::kFlushesFileSystems)
                EXPECT_EQ(std::string(e.what()), flushFailure);
            else
                EXPECT_EQ(std::string(e.what()), "cannot write target level \"" + target + "\": the write stopped short");
        }
    }
    ASSERT_EQ(group.size(), platform::kFlushesFileSystems ? 5u : 4u);
    const std::vector<std::string> outcomes = GetParam().commit(group);
    group.flushFolders();

    ASSERT_EQ(outcomes.size(), joined.size());
    for (std::size_t k = 0; k < joined.size(); ++k)
        EXPECT_EQ(outcomes[k], joined[k].ends_with("4.lvl") ? flushFailure : "");
    for (const std::string name : {"0.lvl", "1.lvl", "3.lvl", "5.lvl"})
        EXPECT_EQ(readBytes(dir / "out" / name), fresh) << name;
    EXPECT_EQ(readBytes(dir / "out" / "4.lvl"), old);
    std::vector<std::string> listing;
    for (const auto& item : fs::directory_iterator(dir / "out")) listing.push_back(item.path().filename().string());
    std::sort(listing.begin(), listing.end());
    EXPECT_EQ(listing, (std::vector<std::string>{"0.lvl", "1.lvl", "3.lvl", "4.lvl", "5.lvl"}));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, GroupCommit,
    testing::Values(GroupCommitRow{"HereAndNow", [](CommitGroup& group) { return group.commit(); }},
                    GroupCommitRow{"OnItsOwnThread",
                                   [](CommitGroup& group) {
                                       group.startCommit();
                                       EXPECT_TRUE(group.committing());
                                       std::vector<std::string> outcomes = group.finishCommit();
                                       EXPECT_FALSE(group.committing());
                                       EXPECT_EQ(group.size(), 0u);
                                       return outcomes;
                                   }}),
    [](const testing::TestParamInfo<GroupCommitRow>& info) { return info.param.name; });

#ifndef _WIN32

// Root writes through permission bits, so a run as root drops to this user.
constexpr uid_t kUnprivileged = 65534;
constexpr gid_t kUnprivilegedGroup = 65534;
// A second group of that user: the old files' group, which a replacement keeps.
constexpr gid_t kOtherGroup = 65533;
// Someone else, who may own a file the unprivileged user can write through its group.
constexpr uid_t kOtherUser = 65532;

bool runningAsRoot() { return ::geteuid() == 0; }

// The group a new file gets in the child.
gid_t childGroup() { return runningAsRoot() ? kUnprivilegedGroup : ::getegid(); }

std::string becomeUnprivileged() {
    ::umask(022);
    if (!runningAsRoot()) return "";
    const gid_t groups[] = {kOtherGroup};
    if (::setgroups(1, groups) != 0 || ::setgid(kUnprivilegedGroup) != 0 ||
        ::setuid(kUnprivileged) != 0)
        return std::string("could not become user 65534: ") + std::strerror(errno);
    return "";
}

// Hands the test folder and everything in it to the unprivileged user, so it
// may write where the bits say it may.
void handOver(const fs::path& root) {
    if (!runningAsRoot()) return;
    ASSERT_EQ(::lchown(root.c_str(), kUnprivileged, kOtherGroup), 0);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        ASSERT_EQ(::lchown(entry.path().c_str(), kUnprivileged, kOtherGroup), 0) << entry.path();
}

void setMode(const fs::path& path, unsigned mode) {
    fs::permissions(path, static_cast<fs::perms>(mode));
}

bool systemProtectsLinks() {
    std::ifstream setting("/proc/sys/fs/protected_symlinks");
    int on = 0;
    return setting >> on && on != 0;
}

struct TargetRow {
    std::string name;
    // Puts the target and its surroundings into the test folder beside source.lvl.
    std::function<void(const fs::path& dir)> setup;
    std::string target;                // relative to the test folder
    std::vector<std::string> changed;  // names that hold the new level afterwards
    bool refused = false;              // fails with "Permission denied", changing nothing
    bool ofAnotherUser = false;        // the target belongs to someone else (made only as root)
    bool protectedLinks = false;       // only where the system refuses links as fs.protected_symlinks does
};

void PrintTo(const TargetRow& row, std::ostream* os) { *os << row.name; }

std::vector<TargetRow> targetRows() {
    auto oldLevel = [](const fs::path& path, unsigned mode) {
        fs::create_directories(path.parent_path());
        test::writeBytes(path, readBytes(test::levelsDir() / "smallmap.lvl"));
        setMode(path, mode);
    };
    return {
        {"FileWithItsOwnMode", [=](const fs::path& d) { oldLevel(d / "old.lvl", 0640); },
         "old.lvl", {"old.lvl"}},
        {"NewFile", [](const fs::path&) {}, "new.lvl", {"new.lvl"}},
        {"GroupWritableFileOfAnotherUser",
         [=](const fs::path& d) { oldLevel(d / "old.lvl", 0664); }, "old.lvl", {"old.lvl"},
         false, true},
        {"ReadOnlyFile", [=](const fs::path& d) { oldLevel(d / "old.lvl", 0444); }, "old.lvl",
         {}, true},
        {"FileInAReadOnlyFolder",
         [=](const fs::path& d) {
             oldLevel(d / "ro" / "old.lvl", 0644);
             setMode(d / "ro", 0555);
         },
         "ro/old.lvl", {}, true},
        {"LinkToAReadOnlyFile",
         [=](const fs::path& d) {
             oldLevel(d / "b" / "real.lvl", 0444);
             fs::create_symlink("b/real.lvl", d / "link.lvl");
         },
         "link.lvl", {}, true},
        {"LinkChainToAnotherFolder",
         [=](const fs::path& d) {
             oldLevel(d / "b" / "real.lvl", 0600);
             fs::create_directory(d / "a");
             fs::create_symlink("../chain.lvl", d / "a" / "link.lvl");
             fs::create_symlink("b/real.lvl", d / "chain.lvl");
         },
         "a/link.lvl", {"b/real.lvl"}},
        {"DanglingLink",
         [](const fs::path& d) {
             fs::create_directories(d / "a");
             fs::create_directories(d / "b");
             fs::create_symlink("../b/new.lvl", d / "a" / "link.lvl");
         },
         "a/link.lvl", {"b/new.lvl"}},
        {"LinkToTheSource",
         [](const fs::path& d) {
             setMode(d / "source.lvl", 0604);
             fs::create_symlink("source.lvl", d / "link.lvl");
         },
         "link.lvl", {"source.lvl"}},
        {"HardLinks",
         [=](const fs::path& d) {
             oldLevel(d / "old.lvl", 0640);
             fs::create_directory(d / "b");
             fs::create_hard_link(d / "old.lvl", d / "b" / "other.lvl");
         },
         "old.lvl", {"b/other.lvl", "old.lvl"}},
        {"HardLinkToTheSource",
         [](const fs::path& d) {
             fs::create_directory(d / "b");
             fs::create_hard_link(d / "source.lvl", d / "b" / "same.lvl");
         },
         "b/same.lvl", {"b/same.lvl", "source.lvl"}},
        // In a folder anyone may write to (sticky, as /tmp), a link someone
        // else planted is not followed: the system refuses it to every
        // program, and so to this one.
        {"LinkAnotherUserPlantedInAStickyFolder",
         [=](const fs::path& d) {
             oldLevel(d / "victim.lvl", 0644);
             fs::create_directory(d / "shared");
             fs::create_symlink("../victim.lvl", d / "shared" / "link.lvl");
         },
         "shared/link.lvl", {}, true, true, true},
    };
}

class ReplaceTarget : public Replace,
                      public testing::WithParamInterface<std::tuple<TargetRow, Op>> {
protected:
    void TearDown() override {
        // A run as an ordinary user could not clear a read-only folder otherwise.
        for (const auto& item : fs::recursive_directory_iterator(dir.path()))
            if (item.is_directory() && !item.is_symlink()) setMode(item.path(), 0755);
    }
};

TEST_P(ReplaceTarget, ChangesOnlyTheFileTheTargetNames) {
    const auto& [row, op] = GetParam();
    if (row.ofAnotherUser && !runningAsRoot()) GTEST_SKIP() << "only root can make this file";
    if (row.protectedLinks && !systemProtectsLinks()) GTEST_SKIP() << "fs.protected_symlinks is off here";
    const Bytes fresh = newLevel(op);
    row.setup(dir.path());
    handOver(dir.path());
    if (row.protectedLinks) setMode(dir / "shared", 01777);
    if (row.ofAnotherUser) {
        ASSERT_EQ(::lchown((dir / row.target).c_str(), kOtherUser, -1), 0);
    }
    const test::FolderSnapshot before = test::snapshot(dir);
    const std::string target = (dir / row.target).string();

    const test::ChildOutcome outcome =
        test::runInChild(becomeUnprivileged, [&] { run(op, target); });

    if (!outcome.ready) GTEST_SKIP() << outcome.message;
    test::FolderSnapshot want = before;
    if (row.refused) {
        ASSERT_TRUE(outcome.threwKarvellError) << outcome.message;
        EXPECT_EQ(outcome.message, "cannot write target level \"" + target +
                                       "\": " + std::strerror(EACCES));
    } else {
        EXPECT_EQ(outcome.message, "the operation succeeded");
        for (const std::string& name : row.changed) {
            const auto old = before.find(name);
            want[name] = old != before.end() ? test::fileEntry(fresh, old->second.mode, old->second.group)
                                             : test::fileEntry(fresh, 0644, childGroup());
        }
    }
    // Links stay links, nothing else changes and no "...v2kx" is left.
    EXPECT_EQ(test::snapshot(dir), want);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ReplaceTarget,
    testing::Combine(testing::ValuesIn(targetRows()), testing::ValuesIn(test::kOps)),
    [](const testing::TestParamInfo<std::tuple<TargetRow, Op>>& info) {
        return std::get<0>(info.param).name + opName(std::get<1>(info.param));
    });

// The old bytes of a private level stay private while a write runs, and
// after a crash until the next: no file beside it is readable by more
// people than the level itself, at any moment the write lets us look.
class PrivateLevel : public Replace, public testing::WithParamInterface<bool> {};

TEST_P(PrivateLevel, NoFileBesideItIsReadableByOthers) {
    const bool hardLinked = GetParam();
    const fs::path target = dir / "old.lvl";
    writeOldLevel(target);
    setMode(target, 0600);
    if (hardLinked) fs::create_hard_link(target, dir / "other.lvl");
    const mode_t umask = ::umask(022);
    std::vector<std::string> looked;
    const FileFaults faults{.commit = [&](Step step) {
        for (const std::string& name : dir.listing()) {
            if (!name.ends_with(".v2kx")) continue;
            struct stat st;
            EXPECT_EQ(::stat((dir / name).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 077, 0u) << name << " at step " << static_cast<int>(step);
            looked.push_back(name);
        }
        return 0;
    }};
    run(Op::Swap, target.string(), &faults);
    ::umask(umask);
    EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(0600));
    // The temporary file, and with several names the kept copy too, were there to look at.
    const auto keptCopies = std::count_if(looked.begin(), looked.end(),
                                          [](const std::string& name) { return name.ends_with(".old.v2kx"); });
    EXPECT_EQ(keptCopies > 0, hardLinked);
    EXPECT_FALSE(looked.empty());
}

INSTANTIATE_TEST_SUITE_P(Names, PrivateLevel, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "HardLinked" : "OneName";
                         });

#ifdef __linux__
// A level shared through its ACL and carrying attributes of its own keeps
// them: the ACL entry, the group's permission under its mask, the mode, and
// user.* attributes, whether it is renamed over or written in place.
class LevelWithAnAcl : public Replace, public testing::WithParamInterface<bool> {
protected:
    static std::string aclOf(const fs::path& path) {
        std::string text;
        if (std::FILE* out = ::popen(("getfacl -cp '" + path.string() + "' 2>&1").c_str(), "r")) {
            char block[256];
            while (const std::size_t n = std::fread(block, 1, sizeof block, out)) text.append(block, n);
            ::pclose(out);
        }
        return text;
    }
    static std::string attributeOf(const fs::path& path) {
        char value[64] = {};
        const ssize_t n = ::getxattr(path.c_str(), "user.karvell.note", value, sizeof value);
        return n < 0 ? std::string("none: ") + std::strerror(errno) : std::string(value, static_cast<std::size_t>(n));
    }
};

TEST_P(LevelWithAnAcl, KeepsItsAclAndAttributes) {
    const bool hardLinked = GetParam();
    const fs::path target = dir / "old.lvl";
    writeOldLevel(target);
    setMode(target, 0640);
    if (std::system(("setfacl -m u:nobody:rw '" + target.string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no setfacl, or no ACLs on this file system";
    if (::setxattr(target.c_str(), "user.karvell.note", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system";
    if (hardLinked) fs::create_hard_link(target, dir / "other.lvl");
    const std::string acl = aclOf(target);
    ASSERT_NE(acl.find("user:nobody:rw-"), std::string::npos) << acl;
    ASSERT_NE(acl.find("group::r--"), std::string::npos) << acl;
    const auto mode = fs::status(target).permissions();

    run(Op::Swap, target.string());

    EXPECT_EQ(readBytes(target), newLevel(Op::Swap));
    EXPECT_EQ(aclOf(target), acl);
    EXPECT_EQ(fs::status(target).permissions(), mode);
    EXPECT_EQ(attributeOf(target), "kept");
}

INSTANTIATE_TEST_SUITE_P(Names, LevelWithAnAcl, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "HardLinked" : "OneName";
                         });
#endif

#else

// Windows has no modes, owners or groups: the read-only attribute refuses a
// write, whoever runs it. Symbolic links need a privilege most accounts (and
// Wine) lack, so their rows skip where none can be made.
struct WindowsTargetRow {
    std::string name;
    // Puts the target beside source.lvl; false when this system cannot.
    std::function<bool(const fs::path& dir)> setup;
    std::string target;                // relative to the test folder
    std::vector<std::string> changed;  // names that hold the new level afterwards
    bool refused = false;              // fails with "Permission denied", changing nothing
};

void PrintTo(const WindowsTargetRow& row, std::ostream* os) { *os << row.name; }

std::vector<WindowsTargetRow> windowsTargetRows() {
    auto oldLevel = [](const fs::path& path, bool readOnly) {
        fs::create_directories(path.parent_path());
        test::writeBytes(path, readBytes(test::levelsDir() / "smallmap.lvl"));
        if (readOnly) fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        return true;
    };
    return {
        {"File", [=](const fs::path& d) { return oldLevel(d / "old.lvl", false); }, "old.lvl",
         {"old.lvl"}},
        {"NewFile", [](const fs::path&) { return true; }, "new.lvl", {"new.lvl"}},
        {"ReadOnlyFile", [=](const fs::path& d) { return oldLevel(d / "old.lvl", true); },
         "old.lvl", {}, true},
        {"HardLinks",
         [=](const fs::path& d) {
             oldLevel(d / "old.lvl", false);
             fs::create_directory(d / "b");
             fs::create_hard_link(d / "old.lvl", d / "b" / "other.lvl");
             return true;
         },
         "old.lvl", {"b/other.lvl", "old.lvl"}},
        {"HardLinkToTheSource",
         [](const fs::path& d) {
             fs::create_directory(d / "b");
             fs::create_hard_link(d / "source.lvl", d / "b" / "same.lvl");
             return true;
         },
         "b/same.lvl", {"b/same.lvl", "source.lvl"}},
        {"LinkToAReadOnlyFile",
         [=](const fs::path& d) {
             oldLevel(d / "b" / "real.lvl", true);
             return test::createSymlink("b/real.lvl", d / "link.lvl");
         },
         "link.lvl", {}, true},
        {"LinkToAnotherFolder",
         [=](const fs::path& d) {
             oldLevel(d / "b" / "real.lvl", false);
             fs::create_directory(d / "a");
             return test::createSymlink("../b/real.lvl", d / "a" / "link.lvl");
         },
         "a/link.lvl", {"b/real.lvl"}},
        {"LinkToTheSource",
         [](const fs::path& d) { return test::createSymlink("source.lvl", d / "link.lvl"); },
         "link.lvl", {"source.lvl"}},
    };
}

class WindowsReplaceTarget
    : public Replace,
      public testing::WithParamInterface<std::tuple<WindowsTargetRow, Op>> {};

TEST_P(WindowsReplaceTarget, ChangesOnlyTheFileTheTargetNames) {
    const auto& [row, op] = GetParam();
    const Bytes fresh = newLevel(op);
    if (!row.setup(dir.path())) GTEST_SKIP() << "this system makes no symbolic links";
    const test::FolderSnapshot before = test::snapshot(dir);
    const std::string target = (dir / row.target).string();

    test::FolderSnapshot want = before;
    try {
        run(op, target);
        EXPECT_FALSE(row.refused) << "the write was not refused";
        // A new file is as writable as the source, which the test wrote.
        for (const std::string& name : row.changed) {
            const auto old = before.find(name);
            const unsigned mode = (old != before.end() ? old : before.find("source.lvl"))->second.mode;
            want[name] = test::fileEntry(fresh, mode, -1);
        }
    } catch (const KarvellError& e) {
        EXPECT_TRUE(row.refused) << e.what();
        EXPECT_EQ(std::string(e.what()),
                  "cannot write target level \"" + target + "\": " + std::strerror(EACCES));
    }
    // Links stay links, nothing else changes and no "...v2kx" is left.
    EXPECT_EQ(test::snapshot(dir), want);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, WindowsReplaceTarget,
    testing::Combine(testing::ValuesIn(windowsTargetRows()), testing::ValuesIn(test::kOps)),
    [](const testing::TestParamInfo<std::tuple<WindowsTargetRow, Op>>& info) {
        return std::get<0>(info.param).name + opName(std::get<1>(info.param));
    });

#endif

}  // namespace
}  // namespace karvell
