#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/leftovers.h"
#include "common/warning.h"

// The kept-copy protocol, both sides of it. A target with several hard links
// cannot be renamed over without parting its names, so its new bytes are
// copied into it in place; meanwhile its old bytes wait in a flushed copy
// beside it ("NAME.old.v2kx"), with a record ("NAME.old-record.v2kx") of
// whose copy it is. The writer's side records, copies and settles; the
// recovery side finds what a write cut short left, warns a reader of it,
// puts the old bytes back and tidies.
namespace karvell {

// Where a target with several hard links keeps its old bytes while the new
// ones are copied in, and the record beside it of whose copy it is.
std::filesystem::path oldBytesPathFor(const std::filesystem::path& finalPath, std::size_t nameLimit = kNameLimit);
std::filesystem::path keptCopyRecordPathFor(const std::filesystem::path& finalPath,
                                            std::size_t nameLimit = kNameLimit);

// Whether a file name is a kept copy's or a record's (any file, not only ours).
bool isKeptCopyName(const std::filesystem::path::string_type& name);
bool isKeptCopyRecordName(const std::filesystem::path::string_type& name);

// The writer of a record its write left behind for the next one, having
// failed to put the old bytes back itself: the process may still run (a
// window), but it is no longer at the copy.
inline constexpr std::uint32_t kNoWriter = 0;

// Whose copy a kept copy is, kept in its record.
struct KeptCopyRecord {
    enum class State {
        Copying,   // the copy is being made: the target has not changed yet
        Complete,  // the copy is whole and flushed: the target may be changing
    };
    State state = State::Copying;
    // The file's identity (platform::FileFacts) and its old size.
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    std::uint64_t bytes = 0;
    std::uint32_t writer = kNoWriter;  // process id
    std::string machine;       // machineTag() of the writer's machine
    std::filesystem::path target;  // the name written, absolute

    friend bool operator==(const KeptCopyRecord&, const KeptCopyRecord&) = default;
};

std::string encodeKeptCopyRecord(const KeptCopyRecord& record);
std::optional<KeptCopyRecord> decodeKeptCopyRecord(const std::string& text);
// None when there is no such file or it is no record.
std::optional<KeptCopyRecord> readKeptCopyRecord(const std::filesystem::path& path);

// Failures a test makes the copy meet: a nonzero errno value from `beforeCut`
// (called once the new bytes are in, before the file is cut to their size)
// fails the copy there.
struct InPlaceHooks {
    std::function<int()> beforeCut = nullptr;
};

// Whether the writer of a record is still at it: a writer holds its file's
// lock (platform::lockForWriting) for as long as its copy and record lie
// there, so a lock that is free says it is gone, whatever process ids this
// machine or PID namespace hands out. Only where the lock cannot be asked
// (the file gone, a file system without locks) does the process id decide;
// a writer on another machine counts as running.
bool keptCopyWriterRunning(const KeptCopyRecord& record);

// The writer's side: one write of new bytes into a file with several names.
// Made when the write begins, it takes the file's lock, so that a second
// writer through any name refuses, and settles what earlier writes into the
// file left in its folders.
class InPlaceWrite {
public:
    // `target` is the file as the system opened it through the name, for
    // reading and writing; this write owns it from here on, and closing it
    // lets the lock go. `finalPath` as given (for messages), `realPath` with
    // its symbolic links followed; `volume` and `index` the file's identity.
    // `what` names the file in messages ("target level").
    InPlaceWrite(std::FILE* target, const std::filesystem::path& finalPath, const std::filesystem::path& realPath,
                 std::uint64_t volume, std::uint64_t index, const std::string& what);
    ~InPlaceWrite();
    InPlaceWrite(const InPlaceWrite&) = delete;
    InPlaceWrite& operator=(const InPlaceWrite&) = delete;
    std::FILE* target() const { return target_; }

    // Copies the complete, flushed file `newBytes` of `size` bytes over the
    // target: the record first, then the old bytes' copy, flushed, then the
    // new bytes, flushed; then the copy, the record and `newBytes` go. On any
    // failure the old bytes go back and it throws; only when that fails too
    // are the copy and its record left for the next write to put back.
    // `tempNameLimit` is what the file system took for `newBytes`' name.
    void copyIn(const std::filesystem::path& newBytes, std::uint64_t size, std::size_t tempNameLimit,
                const InPlaceHooks& hooks);
    const std::filesystem::path& oldBytesPath() const { return oldBytesPath_; }

private:
    void settle();
    // Whether the writer of a record found beside the file is still at it.
    bool running(const KeptCopyRecord& record) const;
    int writeRecord(KeptCopyRecord::State state, std::uint64_t oldSize, bool publish, std::uint32_t writer,
                    std::size_t tempNameLimit);
    std::filesystem::path finalPath_;
    std::filesystem::path realPath_;
    std::filesystem::path oldBytesPath_;
    std::filesystem::path recordPath_;
    std::uint64_t volume_ = 0;
    std::uint64_t index_ = 0;
    std::string what_;
    std::string failed_;
    std::FILE* target_;
    bool locked_ = false;
    std::uint32_t mode_ = 0600;  // the file's permission bits, for its record
};

// A kept copy of one file and its record.
struct KeptCopy {
    std::filesystem::path record;
    std::filesystem::path copy;
    KeptCopyRecord facts;
    bool writerRunning = true;
};

// The kept copies whose records name the file with this identity, in these
// folders (each looked in once; "" is the working folder).
std::vector<KeptCopy> keptCopiesOf(std::uint64_t volume, std::uint64_t index,
                                   const std::vector<std::filesystem::path>& folders);

// Puts a kept copy's old bytes back into its file, through `through` (a name
// of that file), flushes them, and removes the copy and then its record.
// Throws KarvellError, leaving both, when it cannot.
void putBackKeptCopy(const KeptCopy& kept, const std::filesystem::path& through);

// What a reader of `path` should hear of a write into it in place that was
// cut short, or that is under way and may have changed part of it: none for a
// file with one name (the only kind written by renaming), else the records in
// the folders of the name read and of the file its symbolic links reach.
std::optional<Warning> interruptedWriteWarning(const std::filesystem::path& path);

// interruptedWriteWarning() for the many files of one run, from any thread:
// each folder's records are read once, however many of its files have
// several names (a collection copied with hard links has them all).
class KeptCopyFinder {
public:
    std::optional<Warning> warningFor(const std::filesystem::path& path);

private:
    std::mutex lock_;
    std::map<std::filesystem::path, std::vector<KeptCopy>> folders_;
};

// The recovery side of tidyLeftovers, for one name found in a folder (as
// named under the folder given): a record puts its copy back when its writer
// is gone and its file changed, or removes what is no longer needed; a copy
// without its record is only named unless `removeUnknown`. What was found
// and done is added to `found`.
void tidyKeptCopyRecord(const std::filesystem::path& record, bool removeUnknown, std::vector<Leftover>& found);
void tidyKeptCopyWithoutRecord(const std::filesystem::path& copy, bool removeUnknown,
                               std::vector<Leftover>& found);

// Copies `in` from its start over `out` from its start, as far as `in` goes
// (`out` is not cut); 0 or an errno value.
int copyWholeFile(std::FILE* in, std::FILE* out);

}  // namespace karvell
