#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/warning.h"

// What a write leaves beside its target while it runs, and what is still
// there when it was killed: its temporary file, and for a target with several
// hard links the kept copy of the old bytes with the record of whose it is.
// Every such name ends ".v2kx" and names the process that made it, so that a
// later run can tell a write under way from one that was cut short.
namespace karvell {

// The longest file name most file systems take (bytes on POSIX, UTF-16 units
// on Windows); names beside a target are cut to fit it.
inline constexpr std::size_t kNameLimit = 255;

// A fresh temporary name for a write of `finalPath`: its name, the writing
// process and a random part, then "v2kx", within `nameLimit`.
std::filesystem::path temporaryPathFor(const std::filesystem::path& finalPath, std::size_t nameLimit = kNameLimit);

// Where a target with several hard links keeps its old bytes while the new
// ones are copied in, and the record beside it of whose copy it is.
std::filesystem::path oldBytesPathFor(const std::filesystem::path& finalPath, std::size_t nameLimit = kNameLimit);
std::filesystem::path keptCopyRecordPathFor(const std::filesystem::path& finalPath,
                                            std::size_t nameLimit = kNameLimit);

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

// This machine's tag in the names and records it leaves: four hex digits.
const std::string& machineTag();

// False only when the writer is known to be gone: it ran on this machine and
// no process with its id runs now. A writer on another machine counts as running.
bool writerMayBeRunning(std::uint32_t writer, const std::string& machine);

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

// What a run found in a folder it writes into, and what it did about it.
struct Leftover {
    std::filesystem::path path;
    std::string text;  // a sentence: what it is, and kept or removed
};

// The files of earlier writes in `folder`, tidied: a temporary file whose
// writer is gone is removed, and a kept copy whose writer is gone is put back
// into its file (or removed, when its file had not changed yet). Files of a
// writer that may still run (here, or on another machine sharing the folder)
// are only named; so are files whose writer cannot be told (an older
// release's temporary names, a copy without its record), unless
// `removeUnknown`. A name that is not unmistakably one of ours is never touched.
std::vector<Leftover> tidyLeftovers(const std::filesystem::path& folder, bool removeUnknown);

}  // namespace karvell
