#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "common/kept_copy.h"
#include "common/platform_file.h"

namespace karvell {

// Reads a file front to back through a fixed buffer. Opened for reading only.
class BufferedReader {
public:
    // `what` names the file for messages: "source level", "tileset".
    BufferedReader(const std::filesystem::path& path, const char* what);
    ~BufferedReader();
    BufferedReader(const BufferedReader&) = delete;
    BufferedReader& operator=(const BufferedReader&) = delete;

    std::uint64_t size() const { return size_; }
    // Moves to an absolute offset; past the end is allowed (reads then deliver nothing).
    void seek(std::uint64_t offset);
    // Up to n bytes; fewer only at the end of the file. Throws on a read error.
    std::size_t read(std::byte* out, std::size_t n);
    std::size_t read(std::uint8_t* out, std::size_t n) {
        return read(reinterpret_cast<std::byte*>(out), n);
    }
    const std::filesystem::path& path() const { return path_; }
    // The identity of the file opened (platform::FileFacts), whatever names it has now.
    std::uint64_t volume() const { return volume_; }
    std::uint64_t index() const { return index_; }
    // Lets the file go before the reader ends; nothing may be read after.
    void close();

private:
    void refill();
    std::size_t readFile(std::byte* out, std::size_t n);
    std::filesystem::path path_;
    const char* what_;
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t volume_ = 0;
    std::uint64_t index_ = 0;
    std::unique_ptr<std::byte[]> buffer_;  // kBufferSize bytes, never cleared
    std::uint64_t filePos_ = 0;      // where the next read from the file starts
    std::uint64_t bufferStart_ = 0;  // the file offset of buffer_[0]
    std::size_t pos_ = 0;
    // buffer_[0, end_) holds the file's bytes from bufferStart_ up to filePos_;
    // a read straight into the caller's memory empties it.
    std::size_t end_ = 0;
    bool eof_ = false;
    bool readHead_ = false;  // the first refill, a short one, is done
};

// Failures a test makes a writer meet where the system would not: passed to
// the writer (through the requests that write files) and read only by it, so
// writers on other threads meet none of them.
struct FileFaults {
    enum class CommitStep {
        FlushData,    // the temporary file's data to the disk
        Replace,      // the rename over the target
        CopyInPlace,  // a target with several hard links: its new bytes, once copied in
        FlushFolder,  // the target's folder to the disk, after the rename
    };
    // Called before each block reaches the system with the byte count so far;
    // returning false makes that write fail as a short write.
    std::function<bool(std::uint64_t written)> write = nullptr;
    // Called as each step of commit() begins; a nonzero errno value makes that
    // step fail with it.
    std::function<int(CommitStep)> commit = nullptr;
};

// A complete temporary file, closed, and the target it is to replace: what
// the last step of a commit works on, for a single write as for each member
// of a group.
struct ClosedWrite {
    std::filesystem::path finalPath;  // as given, for messages
    std::filesystem::path realPath;   // what is replaced
    std::filesystem::path tempPath;
    const char* what;
    const FileFaults* faults;
    // The folder the temporary file lies in, held open by a group: should it
    // be moved away meanwhile, the file is still found and removed.
    std::shared_ptr<platform::OpenFolder> folder = nullptr;
};

// Writes a new file under a temporary name made for this write alone (created
// exclusively, never through a link) and puts it in place only in commit().
// Concurrent writers of one target each rename a complete file; the last wins.
// Destroying an uncommitted writer removes the temporary file, so a failure leaves every existing file as it was.
// A target that is a symbolic link is written through: the temporary file goes
// beside the file the link chain names and replaces that file. A target with
// several hard links gets the new bytes in place, after the temporary file is
// complete, with its old bytes kept in a flushed copy until then and put back
// on failure; a record beside the copy says whose it is, so that a write cut
// short there is put right by the next write to the file (which puts its old
// bytes back first) and a write under way refuses a second one. An existing
// target that is not a regular file, or that the system would not let us open
// for writing, is refused at once.
class CommitGroup;

// A file a write must leave as it is, such as the source a swap reads: the
// write is refused when the file the system opens for it is this one.
struct UntouchedFile {
    std::uint64_t volume = 0;  // its identity (platform::FileFacts)
    std::uint64_t index = 0;
    std::filesystem::path path;  // for the message
    std::string what;            // "source level"
};

class AtomicFileWriter {
public:
    using CommitStep = FileFaults::CommitStep;

    AtomicFileWriter(const std::filesystem::path& finalPath, const char* what,
                     const FileFaults* faults = nullptr, const UntouchedFile* untouched = nullptr);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(const std::uint8_t* data, std::size_t n);
    void write(std::span<const std::uint8_t> data) { write(data.data(), data.size()); }
    // Flushes to the disk, closes and replaces the target; throws (and removes
    // the temporary) on any failure.
    void commit();
    // Closes the complete temporary file and hands it to `group`, which makes
    // it durable and renames it with the others; true when it joined. A target
    // with several hard links is committed here and now instead (false).
    bool commitInto(CommitGroup& group);

    const std::filesystem::path& finalPath() const { return finalPath_; }
    const std::filesystem::path& tempPath() const { return tempPath_; }
    std::uint64_t bytesWritten() const { return written_; }

private:
    void flush();
    void closeFile(bool syncData);
    ClosedWrite closed() const { return {finalPath_, realPath_, tempPath_, what_, faults_}; }
    void writeFile(const std::uint8_t* data, std::size_t n);
    void discard() noexcept;
    std::filesystem::path finalPath_;
    std::filesystem::path realPath_;  // finalPath_ with its symbolic links followed
    std::filesystem::path tempPath_;    // empty when none was made
    std::optional<InPlaceWrite> inPlaceWrite_;  // a target with several hard links
    std::size_t tempNameLimit_ = kNameLimit;  // what the file system took for tempPath_
    const char* what_;
    const FileFaults* faults_;
    std::FILE* file_ = nullptr;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t written_ = 0;
    bool inPlace_ = false;
    bool committed_ = false;
};

// Complete temporary files waiting to be made durable together and put in
// place: a batch pays for one flush of the file system a group, not one a
// file. Bound a group (full()) so that temporary files stay few and progress
// keeps moving. A member whose flush or rename fails is not renamed and its
// temporary file goes; the others are still committed.
//
// A batch fills one group while another commits on a thread of its own
// (startCommit(), finishCommit()), so the disk takes one group while the next
// is written; waiting for the one in flight before handing over the next keeps
// at most one group between written and in place.
class CommitGroup {
public:
    // Members are closed files, so a group costs no open file and little
    // memory. Small enough that the last group, whose flush nothing overlaps,
    // is a short wait; large enough that a flush a group costs little.
    static constexpr std::size_t kGroupFiles = 64;
    static constexpr std::uint64_t kGroupBytes = 8ull << 20;

    CommitGroup() = default;
    // Waits for a commit in flight, removes the temporary file of every member
    // not committed and flushes the folders of the renames made.
    ~CommitGroup();
    CommitGroup(const CommitGroup&) = delete;
    CommitGroup& operator=(const CommitGroup&) = delete;

    std::size_t size() const { return members_.size(); }
    bool full() const { return members_.size() >= kGroupFiles || bytes_ >= kGroupBytes; }
    // Every member's data to the disk, then each renamed over its target; the
    // group is then empty. For each member in the order it joined: empty when
    // it is in place, else why it is not.
    std::vector<std::string> commit();
    // commit() on a thread of its own: returns at once, and no member may
    // join until finishCommit(). Where no thread can be started it commits
    // here and now.
    void startCommit();
    // Waits for what startCommit() began and gives commit()'s outcomes; none
    // when nothing was started.
    std::vector<std::string> finishCommit();
    bool committing() const { return thread_.joinable() || started_; }
    // Puts the renames of every commit() so far on the disk: one flush a
    // folder. For each folder the disk refused, why, as a sentence.
    std::vector<std::string> flushFolders() noexcept;
    // Removes every member's temporary file; no target changes.
    void discard() noexcept;
    // Holds the folders it writes into together with `other` (the group a
    // batch fills while this one commits): one open folder for both.
    void shareFolders(CommitGroup& other) { openFolders_ = other.openFolders_; }

private:
    friend class AtomicFileWriter;
    // The open folder of `folder`, which must hold `file` (the temporary file
    // `name`, still open): null where folders are not held, or when it is not
    // there, as its folder was moved away since it was made.
    std::shared_ptr<platform::OpenFolder> folderOf(const std::filesystem::path& folder, std::FILE* file,
                                                   const std::filesystem::path& name, bool& movedAway);
    std::vector<ClosedWrite> members_;
    using OpenFolders = std::vector<std::pair<std::filesystem::path, std::shared_ptr<platform::OpenFolder>>>;
    std::shared_ptr<OpenFolders> openFolders_ = std::make_shared<OpenFolders>();
    std::uint64_t bytes_ = 0;
    struct UnflushedFolder {
        std::filesystem::path folder;
        std::filesystem::path named;  // as the targets' paths name it, for messages
        const FileFaults* faults;
        std::shared_ptr<platform::OpenFolder> open;
    };
    std::vector<UnflushedFolder> unflushedFolders_;
    // A commit in flight, and what it gave once done.
    std::thread thread_;
    bool started_ = false;
    std::vector<std::string> outcomes_;
    std::exception_ptr failure_;
};

}  // namespace karvell
