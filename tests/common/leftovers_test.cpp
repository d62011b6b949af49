// What a write killed on its way leaves beside its target, and what the next
// reader, writer or run makes of it. The kills are real: a forked child
// writing a level is killed at the moment its new bytes go into a target with
// several hard links. Elsewhere the files are made by hand, with the ids of a
// process that runs (this one) and of one that cannot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/file_io.h"
#include "common/kept_copy.h"
#include "common/platform_file.h"
#include "level_writes.h"
#include "test_support.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "forked_child.h"
#endif

namespace karvell {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Op;
using test::readBytes;
using test::TempDir;
using ::testing::HasSubstr;
using Step = FileFaults::CommitStep;

// Above any process id Linux hands out (2^22) and no Windows one either.
constexpr std::uint32_t kGoneProcess = 99'999'996;

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

std::vector<std::string> v2kxFiles(const TempDir& dir) {
    std::vector<std::string> names;
    for (const std::string& name : dir.listing())
        if (name.ends_with(".v2kx")) names.push_back(name);
    return names;
}

// A temporary name of `writer` for `target`, as a write of that process makes it.
std::string temporaryName(const std::string& target, std::uint32_t writer, const std::string& machine) {
    return target + "." + std::to_string(writer) + "-" + machine + "0badcafe.v2kx";
}

// The old level, old.lvl, with a second name beside it; the source is a
// smaller level, so a copy cut short leaves neither.
class InPlace : public testing::Test {
protected:
    void SetUp() override {
        test::writeBytes(dir / "source.lvl", readBytes(test::levelsDir() / "smallmape.lvl"));
        writes.emplace(dir / "source.lvl");
        test::writeBytes(target, readBytes(test::levelsDir() / "hockey.lvl"));
        fs::create_hard_link(target, other);
        old = readBytes(target);
    }

    TempDir dir;
    std::optional<test::LevelWrites> writes;
    const fs::path target = dir / "old.lvl";
    const fs::path other = dir / "other.lvl";
    Bytes old;
};

#ifndef _WIN32

// Kills a child writing the level into old.lvl once its new bytes are in.
class KilledInPlace : public InPlace, public testing::WithParamInterface<Op> {
protected:
    void killDuringTheCopy() {
        const test::ChildOutcome outcome = test::runInChild([] { return std::string(); }, [&] {
            const FileFaults faults{.commit = [](Step step) {
                if (step == Step::CopyInPlace) ::kill(::getpid(), SIGKILL);
                return 0;
            }};
            writes->run(Op::Swap, target.string(), &faults);
        });
        ASSERT_THAT(outcome.message, HasSubstr("signal 9"));
        ASSERT_NE(readBytes(other), old);
        ASSERT_NE(readBytes(other), writes->written(Op::Swap));
    }
};

TEST_P(KilledInPlace, ItsOtherNameIsWarnedOfAndTheNextWriteToItPutsTheOldBytesBackFirst) {
    killDuringTheCopy();
    for (const fs::path& name : {other, target}) {
        const std::optional<Warning> warning = interruptedWriteWarning(name);
        ASSERT_TRUE(warning) << name;
        EXPECT_EQ(warning->kind, WarningKind::InterruptedWrite);
        EXPECT_THAT(warning->text, HasSubstr("was cut short"));
        EXPECT_THAT(warning->text, HasSubstr("its old bytes are kept in " + quoted(oldBytesPathFor(target))));
    }

    const Op op = GetParam();
    const Bytes fresh = writes->written(op);
    bool sawOld = false;
    const FileFaults faults{.commit = [&](Step step) {
        if (step == Step::FlushData) sawOld = readBytes(target) == old;
        return 0;
    }};
    writes->run(op, other.string(), &faults);

    EXPECT_TRUE(sawOld) << "the old bytes were not back before the new ones went in";
    EXPECT_EQ(readBytes(target), fresh);
    EXPECT_EQ(readBytes(other), fresh);
    EXPECT_FALSE(interruptedWriteWarning(other));
    // What is left is the killed write's temporary file, which a run clears.
    ASSERT_EQ(v2kxFiles(dir).size(), 1u);
    const std::vector<Leftover> found = tidyLeftovers(dir.path(), false);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_THAT(found[0].text, HasSubstr("has ended): removed"));
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"old.lvl", "other.lvl", "source.lvl"}));
}

INSTANTIATE_TEST_SUITE_P(NextWrite, KilledInPlace, testing::ValuesIn(test::kOps),
                         [](const testing::TestParamInfo<Op>& info) { return test::opName(info.param); });

TEST_F(InPlace, ARunInItsFolderPutsTheOldBytesOfAKilledWriteBack) {
    const test::ChildOutcome outcome = test::runInChild([] { return std::string(); }, [&] {
        const FileFaults faults{.commit = [](Step step) {
            if (step == Step::CopyInPlace) ::kill(::getpid(), SIGKILL);
            return 0;
        }};
        writes->run(Op::SaveMap, target.string(), &faults);
    });
    ASSERT_THAT(outcome.message, HasSubstr("signal 9"));

    const std::vector<Leftover> found = tidyLeftovers(dir.path(), false);

    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].path, oldBytesPathFor(target));
    EXPECT_THAT(found[0].text, HasSubstr("its old bytes, kept here, are back in it"));
    EXPECT_THAT(found[1].text, HasSubstr("a temporary file left by a write that was cut short"));
    EXPECT_EQ(readBytes(target), old);
    EXPECT_EQ(readBytes(other), old);
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"old.lvl", "other.lvl", "source.lvl"}));
}

// Two writes into one file with several names: the second, meeting the
// first at its copy, says so and writes nothing; the first ends as it would alone.
TEST_F(InPlace, ASecondWriterWhileTheFirstCopiesInSaysAWriteIsUnderWay) {
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        const FileFaults faults{.commit = [&](Step step) {
            if (step == Step::CopyInPlace) {
                char c = 'r';
                static_cast<void>(!::write(ready[1], &c, 1));
                static_cast<void>(!::read(go[0], &c, 1));
            }
            return 0;
        }};
        try {
            writes->run(Op::Swap, target.string(), &faults);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);

    std::string refusal;
    try {
        writes->run(Op::SaveMap, other.string());
    } catch (const KarvellError& e) {
        refusal = e.what();
    }
    const std::optional<Warning> reading = interruptedWriteWarning(other);
    static_cast<void>(!::write(go[1], &c, 1));
    int status = 0;
    ::waitpid(first, &status, 0);

    EXPECT_EQ(refusal, "cannot write target level " + quoted(other) + ": another write to it is under way (process " +
                           std::to_string(first) + "): nothing was written; try again once it is done");
    ASSERT_TRUE(reading);
    EXPECT_THAT(reading->text, HasSubstr("is putting new bytes into it in place right now"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readBytes(target), writes->written(Op::Swap));
    EXPECT_EQ(readBytes(other), writes->written(Op::Swap));
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"old.lvl", "other.lvl", "source.lvl"}));
}

// The same before the first has made its record (its new level still being
// flushed): the two writers meet at the file's lock, whichever names they
// write through, and the second writes nothing.
TEST_F(InPlace, ASecondWriterThroughAnotherNameBeforeTheFirstHasItsRecordIsRefused) {
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        const FileFaults faults{.commit = [&](Step step) {
            if (step == Step::FlushData) {
                char c = 'r';
                static_cast<void>(!::write(ready[1], &c, 1));
                static_cast<void>(!::read(go[0], &c, 1));
            }
            return 0;
        }};
        try {
            writes->run(Op::Swap, target.string(), &faults);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_FALSE(fs::exists(keptCopyRecordPathFor(target)));

    std::string refusal;
    try {
        writes->run(Op::SaveMap, other.string());
    } catch (const KarvellError& e) {
        refusal = e.what();
    }
    static_cast<void>(!::write(go[1], &c, 1));
    int status = 0;
    ::waitpid(first, &status, 0);

    EXPECT_EQ(refusal, "cannot write target level " + quoted(other) +
                           ": another write to it is under way: nothing was written; try again once it is done");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readBytes(target), writes->written(Op::Swap));
    EXPECT_EQ(readBytes(other), writes->written(Op::Swap));
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"old.lvl", "other.lvl", "source.lvl"}));
}

#endif

// The lock a writer in place holds on its file while its copy and record lie there.
class FileLockHolder {
public:
    explicit FileLockHolder(const fs::path& file) {
        int error = 0;
        file_ = platform::openTarget(file, true, error);
        EXPECT_TRUE(file_) << error;
        if (file_) {
            EXPECT_EQ(platform::lockForWriting(file_), 0);
        }
    }
    ~FileLockHolder() {
        if (file_) std::fclose(file_);
    }
    FileLockHolder(const FileLockHolder&) = delete;
    FileLockHolder& operator=(const FileLockHolder&) = delete;

private:
    std::FILE* file_ = nullptr;
};

// A record of a write made by hand, as the writer would have left it.
void writeRecord(const fs::path& target, KeptCopyRecord::State state, std::uint32_t writer,
                 const std::string& machine = machineTag()) {
    platform::FileFacts facts;
    ASSERT_EQ(platform::inspectFile(target, facts), 0);
    const KeptCopyRecord record{state, facts.volume, facts.index, fs::file_size(target), writer, machine,
                                fs::absolute(target)};
    const std::string text = encodeKeptCopyRecord(record);
    test::writeBytes(keptCopyRecordPathFor(target), Bytes(text.begin(), text.end()));
}

struct LeftoverRow {
    std::string name;
    // Puts files beside old.lvl (which has a second name, other.lvl).
    std::function<void(const fs::path& dir, const fs::path& target)> setup;
    bool removeUnknown = false;
    std::vector<std::string> kept;         // .v2kx files still there afterwards
    std::vector<std::string> said;         // part of each note, in name order
    bool oldBytesBack = false;             // old.lvl holds the kept copy's bytes afterwards
    bool writerHoldsLock = false;          // the record's writer is still at it: it holds old.lvl's lock
};

void PrintTo(const LeftoverRow& row, std::ostream* os) { *os << row.name; }

std::string self() { return std::to_string(platform::processId()); }

// The kept copy: the level's bytes as they were, while old.lvl holds others.
void keepCopy(const fs::path& target) {
    test::writeBytes(oldBytesPathFor(target), readBytes(target));
    test::writeBytes(target, readBytes(test::levelsDir() / "smallmap.lvl"));
}

std::vector<LeftoverRow> leftoverRows() {
    const std::string machine = machineTag();
    const std::string elsewhere = machine == "0000" ? "0001" : "0000";
    const std::uintmax_t hockey = fs::file_size(test::levelsDir() / "hockey.lvl");
    auto temporary = [](const fs::path& dir, const std::string& name) { test::writeBytes(dir / name, Bytes{1, 2}); };
    return {
        {"TemporaryFiles",
         [=](const fs::path& d, const fs::path&) {
             temporary(d, temporaryName("a.lvl", platform::processId(), machine));
             temporary(d, temporaryName("b.lvl", kGoneProcess, machine));
             temporary(d, temporaryName("c.lvl", kGoneProcess, elsewhere));
             temporary(d, "d.lvl.0badcafe.v2kx");
         },
         false,
         {temporaryName("a.lvl", platform::processId(), machine), temporaryName("c.lvl", kGoneProcess, elsewhere),
          "d.lvl.0badcafe.v2kx"},
         {"a temporary file of a write under way (process " + self() + "): kept",
          "a temporary file left by a write that was cut short (process " + std::to_string(kGoneProcess) +
              " has ended): removed",
          "(process " + std::to_string(kGoneProcess) + " on another machine): kept",
          "a temporary file left by an earlier write: kept (--remove-leftovers removes it)"}},
        {"TemporaryFilesWhoseWriterCannotBeToldRemovedWhenAsked",
         [=](const fs::path& d, const fs::path&) {
             temporary(d, temporaryName("a.lvl", platform::processId(), machine));
             temporary(d, "d.lvl.0badcafe.v2kx");
         },
         true,
         {temporaryName("a.lvl", platform::processId(), machine)},
         {"under way", "a temporary file left by an earlier write: removed"}},
        {"NamesThatAreNotOurs",
         [=](const fs::path& d, const fs::path&) {
             for (const char* name : {"a.lvl.v2kx", ".v2kx", "a.lvl.0BADCAFE.v2kx", "a.lvl.12-0000zz00cafe.v2kx",
                                      "a.lvl.12345678901-00000badcafe.v2kx", "a.lvl.12-0badcafe.v2kx"})
                 temporary(d, name);
             fs::create_directory(d / temporaryName("e.lvl", kGoneProcess, machine));
         },
         true,
         {".v2kx", "a.lvl.0BADCAFE.v2kx", "a.lvl.12-0000zz00cafe.v2kx", "a.lvl.12-0badcafe.v2kx",
          "a.lvl.12345678901-00000badcafe.v2kx", "a.lvl.v2kx", temporaryName("e.lvl", kGoneProcess, machine)},
         {}},
        {"CopyOfAWriteThatEndedBeforeItChangedTheFile",
         [](const fs::path&, const fs::path& t) {
             writeRecord(t, KeptCopyRecord::State::Copying, kGoneProcess);
             test::writeBytes(oldBytesPathFor(t), Bytes{1, 2, 3});
         },
         false,
         {},
         {"copied by a write cut short before it changed them: removed", "whole: removed"}},
        {"CopyOfAWriteUnderWay",
         [](const fs::path&, const fs::path& t) {
             writeRecord(t, KeptCopyRecord::State::Complete, platform::processId());
             test::writeBytes(oldBytesPathFor(t), readBytes(t));
         },
         true,
         {"old.lvl.old-record.v2kx", "old.lvl.old.v2kx"},
         {"is under way (process " + self() + "), which keeps its old bytes beside it meanwhile: kept"},
         false,
         true},
        // Its process id means nothing here (another PID namespace gave it),
        // but its lock says it is still at it.
        {"CopyOfAWriteUnderWayFromAnotherPidNamespace",
         [](const fs::path&, const fs::path& t) {
             writeRecord(t, KeptCopyRecord::State::Complete, kGoneProcess);
             keepCopy(t);
         },
         false,
         {"old.lvl.old-record.v2kx", "old.lvl.old.v2kx"},
         {"is under way (process " + std::to_string(kGoneProcess) + "), which keeps its old bytes beside it"},
         false,
         true},
        {"TemporaryFileOfAWriteInPlaceFromAnotherPidNamespace",
         [=](const fs::path& d, const fs::path&) {
             temporary(d, temporaryName("old.lvl", kGoneProcess, machine));
         },
         false,
         {temporaryName("old.lvl", kGoneProcess, machine)},
         {"a temporary file of a write under way (process " + std::to_string(kGoneProcess) + "): kept"},
         false,
         true},
        {"CopyOfAWriteCutShort",
         [](const fs::path&, const fs::path& t) {
             writeRecord(t, KeptCopyRecord::State::Complete, kGoneProcess);
             keepCopy(t);
         },
         false,
         {},
         {"in place was cut short (process " + std::to_string(kGoneProcess) +
          " has ended): its old bytes, kept here, are back in it, and this copy is removed"},
         true},
        // A write that could not put the old bytes back leaves them for the
        // next, though its process (a window) may still run.
        {"CopyLeftByAWriteThatCouldNotPutItBack",
         [](const fs::path&, const fs::path& t) {
             writeRecord(t, KeptCopyRecord::State::Complete, kNoWriter);
             keepCopy(t);
         },
         false,
         {},
         {"in place was cut short (its write could not put them back): its old bytes, kept here, are back in it"},
         true},
        // The name now holds another file (saved anew since): the copy is not
        // its old bytes, and nothing goes into it.
        {"CopyOfAFileReplacedSince",
         [](const fs::path&, const fs::path& t) {
             writeRecord(t, KeptCopyRecord::State::Complete, kGoneProcess);
             keepCopy(t);
             const Bytes now = readBytes(t);
             fs::remove(t);
             test::writeBytes(t, now);
         },
         false,
         {"old.lvl.old-record.v2kx", "old.lvl.old.v2kx"},
         {", which is no longer the file they were copied from: kept (--remove-leftovers removes it)"}},
        {"CopyOfAFileReplacedSinceRemovedWhenAsked",
         [](const fs::path&, const fs::path& t) {
             writeRecord(t, KeptCopyRecord::State::Complete, kGoneProcess);
             keepCopy(t);
             const Bytes now = readBytes(t);
             fs::remove(t);
             test::writeBytes(t, now);
         },
         true,
         {},
         {"which is no longer the file they were copied from: removed", "their record: removed"}},
        // A copy that holds less than its record says is no whole old level.
        {"CopyOfTheWrongSize",
         [](const fs::path&, const fs::path& t) {
             writeRecord(t, KeptCopyRecord::State::Complete, kGoneProcess);
             keepCopy(t);
             Bytes cut = readBytes(oldBytesPathFor(t));
             cut.resize(cut.size() / 2);
             test::writeBytes(oldBytesPathFor(t), cut);
         },
         false,
         {"old.lvl.old-record.v2kx", "old.lvl.old.v2kx"},
         {"holds " + std::to_string(hockey / 2) + " of its " + std::to_string(hockey) + " bytes: kept"}},
        {"CopyWithoutItsRecord", [](const fs::path&, const fs::path& t) { keepCopy(t); }, false,
         {"old.lvl.old.v2kx"},
         {"without the record of whose they are: keep whichever is right and remove it: kept"}},
        {"CopyWithoutItsRecordRemovedWhenAsked", [](const fs::path&, const fs::path& t) { keepCopy(t); }, true, {},
         {"without the record of whose they are: removed"}},
        {"RecordThatCannotBeRead",
         [](const fs::path&, const fs::path& t) {
             test::writeBytes(keptCopyRecordPathFor(t), Bytes{'k', 'a', 'r', 'v'});
             keepCopy(t);
         },
         false,
         {"old.lvl.old-record.v2kx", "old.lvl.old.v2kx"},
         {"the record of a kept copy that cannot be read: kept"}},
    };
}

class TidiedFolder : public InPlace, public testing::WithParamInterface<LeftoverRow> {};

TEST_P(TidiedFolder, NamesEveryFileOfOursAndRemovesOnlyThoseWhoseWriterIsGone) {
    const LeftoverRow& row = GetParam();
    row.setup(dir.path(), target);
    const Bytes kept = fs::exists(oldBytesPathFor(target)) ? readBytes(oldBytesPathFor(target)) : Bytes{};
    const Bytes before = readBytes(target);
    std::optional<FileLockHolder> writer;
    if (row.writerHoldsLock) writer.emplace(target);

    const std::vector<Leftover> found = tidyLeftovers(dir.path(), row.removeUnknown);

    ASSERT_EQ(found.size(), row.said.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_THAT(found[i].text, HasSubstr(row.said[i])) << i;
        EXPECT_EQ(found[i].path.parent_path(), dir.path());
    }
    EXPECT_EQ(v2kxFiles(dir), row.kept);
    EXPECT_EQ(readBytes(target), row.oldBytesBack ? kept : before);
    EXPECT_EQ(readBytes(other), readBytes(target));
}

INSTANTIATE_TEST_SUITE_P(Rows, TidiedFolder, testing::ValuesIn(leftoverRows()),
                         [](const testing::TestParamInfo<LeftoverRow>& info) { return info.param.name; });

// A write whose copy in fails, and whose putting back fails too, leaves its
// old bytes and a record that says no writer is at them any more, for the
// next write to put back first.
TEST_F(InPlace, ACopyWhoseRestoreFailsTooLeavesTheOldBytesForTheNextWrite) {
    const fs::path copy = oldBytesPathFor(target);
    const fs::path saved = dir / "saved";
    // The copy fails once the new bytes are in, and its kept copy cannot be read back.
    const FileFaults faults{.commit = [&](Step step) {
        if (step != Step::CopyInPlace) return 0;
        fs::rename(copy, saved);
        fs::create_directory(copy);
        return ENOSPC;
    }};
    try {
        writes->run(Op::Swap, target.string(), &faults);
        ADD_FAILURE() << "the write did not fail";
    } catch (const KarvellError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write target level " + quoted(target) + ": " + std::strerror(ENOSPC) +
                                             "; its old bytes are in " + quoted(copy) +
                                             ", and the next write to it puts them back first");
    }
    const std::optional<KeptCopyRecord> record = readKeptCopyRecord(keptCopyRecordPathFor(target));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->writer, kNoWriter);
    EXPECT_EQ(record->state, KeptCopyRecord::State::Complete);
    EXPECT_EQ(record->bytes, old.size());

    fs::remove(copy);
    fs::rename(saved, copy);
    const std::optional<Warning> warning = interruptedWriteWarning(other);
    ASSERT_TRUE(warning);
    EXPECT_THAT(warning->text, HasSubstr("was cut short (its write could not put them back)"));
    bool sawOld = false;
    const FileFaults looking{.commit = [&](Step step) {
        if (step == Step::FlushData) sawOld = readBytes(target) == old;
        return 0;
    }};
    writes->run(Op::SaveMap, other.string(), &looking);
    EXPECT_TRUE(sawOld) << "the old bytes were not back before the new ones went in";
    EXPECT_EQ(readBytes(target), writes->written(Op::SaveMap));
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"old.lvl", "other.lvl", "source.lvl"}));
}

// Another write, killed during its copy, left its record and its copy since
// this one began: this one meets them as it makes its own record, puts those
// old bytes back first, and keeps them, not the cut ones, while it copies in.
TEST_F(InPlace, AWriterMeetingAnotherWritersRecordAtItsCopyPutsThoseOldBytesBackFirst) {
    Bytes cut(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(old.size() / 2));
    Bytes kept;
    const FileFaults faults{.commit = [&](Step step) {
        if (step == Step::FlushData) {
            writeRecord(target, KeptCopyRecord::State::Complete, kGoneProcess);
            test::writeBytes(oldBytesPathFor(target), old);
            test::writeBytes(target, cut);
        }
        if (step == Step::CopyInPlace) kept = readBytes(oldBytesPathFor(target));
        return 0;
    }};
    writes->run(Op::Swap, target.string(), &faults);

    EXPECT_EQ(kept, old);
    EXPECT_EQ(readBytes(other), writes->written(Op::Swap));
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"old.lvl", "other.lvl", "source.lvl"}));
}

// A record left by a write whose process is gone, read through either name:
// while the copy was being made the file had not changed, so it says nothing.
TEST_F(InPlace, AReaderIsWarnedOnlyOnceTheCopyWasWhole) {
    writeRecord(target, KeptCopyRecord::State::Copying, kGoneProcess);
    test::writeBytes(oldBytesPathFor(target), Bytes{1, 2, 3});
    EXPECT_FALSE(interruptedWriteWarning(other));

    writeRecord(target, KeptCopyRecord::State::Complete, kGoneProcess);
    const std::optional<Warning> warning = interruptedWriteWarning(other);
    ASSERT_TRUE(warning);
    EXPECT_THAT(warning->text, HasSubstr("(process " + std::to_string(kGoneProcess) + " has ended)"));
    // The same record beside a file with one name: it is not that file's.
    fs::remove(other);
    EXPECT_FALSE(interruptedWriteWarning(target));
}

// Names at and near the file system's limit (255 bytes): the temporary name,
// the kept copy and its record are cut to fit, and the level is written.
class LongName : public InPlace, public testing::WithParamInterface<std::tuple<std::size_t, bool>> {};

TEST_P(LongName, IsWrittenWithNamesBesideItWithinTheLimit) {
    const auto [length, hardLinked] = GetParam();
    const std::string name = std::string(length - 4, 'n') + ".lvl";
    const fs::path path = dir / name;
    test::writeBytes(path, old);
    if (hardLinked) fs::create_hard_link(path, dir / "link.lvl");
    for (const fs::path& beside : {temporaryPathFor(path), oldBytesPathFor(path), keptCopyRecordPathFor(path)}) {
        EXPECT_LE(beside.filename().native().size(), kNameLimit);
        EXPECT_TRUE(beside.filename().string().ends_with(".v2kx"));
    }
    // Two long names with one start keep names of their own.
    EXPECT_NE(oldBytesPathFor(path), oldBytesPathFor(dir / (std::string(length - 4, 'n') + ".LVL")));

    for (const Op op : test::kOps) {
        writes->run(op, path.string());
        EXPECT_EQ(readBytes(path), writes->written(op)) << test::opName(op);
    }
    if (hardLinked) {
        EXPECT_EQ(readBytes(dir / "link.lvl"), readBytes(path));
    }
    EXPECT_TRUE(v2kxFiles(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongName,
                         testing::Combine(testing::Values(std::size_t{242}, std::size_t{250}, std::size_t{255}),
                                          testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<std::size_t, bool>>& info) {
                             return std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "HardLinked" : "");
                         });

}  // namespace
}  // namespace karvell
