#include "common/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "common/error.h"
#include "common/path_text.h"
#include "common/platform_file.h"

namespace karvell {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kHeadSize = 4 * 1024;
constexpr const char* kNotRegular = "it is not a regular file";
// Tries at a fresh temporary name before giving up: a clash is already one in 4 billion.
constexpr int kTempNameTries = 16;


std::string cutShortCopyReason(const std::filesystem::path& copy) {
    return "a write to it was cut short and its old bytes are in " + quotedPath(copy) +
           ": keep whichever is right and remove that copy first";
}

std::string underWayReason(std::uint32_t writer) {
    return "another write to it is under way (process " + std::to_string(writer) +
           "): nothing was written; try again once it is done";
}

}  // namespace

BufferedReader::BufferedReader(const std::filesystem::path& path, const char* what)
    : path_(path), what_(what) {
    if (path.empty()) throwFileError(std::string("cannot open ") + what, path, "the path is empty");
    int error = 0;
    bool notRegular = false;
    file_ = platform::openForReading(path, error, notRegular, size_);
    if (!file_) {
        // Asked only now: a batch opens thousands of files that are no folder.
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec))
            throwFileError(std::string("cannot open ") + what, path, "it is a folder");
        if (notRegular) throwFileError(std::string("cannot open ") + what, path, kNotRegular);
        throwFileError(std::string("cannot open ") + what, path, error);
    }
    // Our own buffer is the only one: stdio's would copy every byte once more.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    // Not cleared: only bytes read into it are ever used.
    buffer_ = std::make_unique_for_overwrite<std::byte[]>(kBufferSize);
}

BufferedReader::~BufferedReader() { close(); }

void BufferedReader::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    // Reads and seeks after this find an empty file.
    size_ = 0;
    pos_ = end_ = 0;
    eof_ = true;
}

void BufferedReader::seek(std::uint64_t offset) {
    // A level's header, tileset and metadata usually sit in the first buffer:
    // jumping among them needs no new read.
    if (offset >= bufferStart_ && offset - bufferStart_ < end_) {
        pos_ = static_cast<std::size_t>(offset - bufferStart_);
        return;
    }
    pos_ = end_ = 0;
    eof_ = offset >= size_;
    if (eof_) return;
    if (const int error = platform::seekTo(file_, offset); error != 0)
        throwFileError(std::string("cannot read ") + what_, path_, error);
    filePos_ = offset;
}

std::size_t BufferedReader::readFile(std::byte* out, std::size_t n) {
    if (eof_) return 0;
    errno = 0;
    const std::size_t got = std::fread(out, 1, n, file_);
    filePos_ += got;
    if (got < n) {
        if (std::ferror(file_))
            throwFileError(std::string("cannot read ") + what_, path_, platform::lastErrno());
        eof_ = true;
    }
    return got;
}

void BufferedReader::refill() {
    pos_ = 0;
    end_ = 0;
    bufferStart_ = filePos_;
    // The first read takes only the head: a level's reader looks at its
    // header and then jumps past the tileset, which a full buffer would have
    // read for nothing.
    end_ = readFile(buffer_.get(), readHead_ ? kBufferSize : kHeadSize);
    readHead_ = true;
}

std::size_t BufferedReader::read(std::byte* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        if (pos_ == end_) {
            // Large requests go straight from the file into the caller's memory.
            if (n - done >= kBufferSize) {
                // The file moves on past the buffered bytes, so a later seek
                // back among them could not carry on from their end: drop them.
                pos_ = end_ = 0;
                return done + readFile(out + done, n - done);
            }
            refill();
            if (end_ == 0) break;
        }
        const std::size_t chunk = std::min(n - done, end_ - pos_);
        std::memcpy(out + done, buffer_.get() + pos_, chunk);
        pos_ += chunk;
        done += chunk;
    }
    return done;
}

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path& finalPath, const char* what,
                                   const FileFaults* faults)
    : finalPath_(finalPath), what_(what), faults_(faults) {
    const std::string failed = std::string("cannot write ") + what;
    if (finalPath.empty()) throwFileError(failed, finalPath, "the path is empty");
    platform::FileFacts facts;
    if (const int error = platform::resolveLinks(finalPath, realPath_, facts); error != 0)
        throwFileError(failed, finalPath, error);
    if (facts.folder) throwFileError(failed, finalPath, "it is a folder");
    // A device or FIFO would be replaced by a plain file, not written to.
    if (facts.exists && !facts.regular) throwFileError(failed, finalPath, kNotRegular);
    inPlace_ = facts.exists && facts.links > 1;
    volume_ = facts.volume;
    index_ = facts.index;
    if (inPlace_) {
        // One name for every writer of this file on this file system: the
        // copy's name is where two writers in place meet.
        const std::size_t limit = std::min(kNameLimit, platform::nameLimit(realPath_.parent_path()));
        oldBytesPath_ = oldBytesPathFor(realPath_, limit);
        recordPath_ = keptCopyRecordPathFor(realPath_, limit);
        settleKeptCopies();
    } else {
        oldBytesPath_ = oldBytesPathFor(realPath_);
    }
    // A copy without a record: an older release's, or one its record was
    // taken from. Whether it or the file is right, only the user can tell.
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(oldBytesPath_, ec)))
        throwFileError(failed, finalPath, cutShortCopyReason(oldBytesPath_));
    // Refused before anything is created: the rename would not ask.
    if (facts.exists) {
        if (const int error = platform::probeWritable(realPath_); error != 0)
            throwFileError(failed, finalPath, error);
    }
    int error = EEXIST;
    std::size_t limit = kNameLimit;
    for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
        tempPath_ = temporaryPathFor(realPath_, limit);
        file_ = platform::createNewFile(tempPath_, error);
        if (file_) break;
        // A file system that takes shorter names than most (eCryptfs: 143 bytes).
        if (error == ENAMETOOLONG && limit == kNameLimit) {
            limit = std::min(limit, platform::nameLimit(realPath_.parent_path()));
            if (limit < kNameLimit) continue;
        }
        if (error != EEXIST) break;
    }
    if (!file_) {
        tempPath_.clear();  // not ours: never removed
        throwFileError(failed, finalPath, error);
    }
    tempNameLimit_ = limit;
    std::setvbuf(file_, nullptr, _IONBF, 0);
    if (facts.exists) {
        if (const int error = platform::takeOverPermissions(file_, facts); error != 0) {
            // A replacement with other permission bits would change who may read the file.
            discard();
            throwFileError("cannot keep the permissions of", finalPath, error);
        }
    }
    buffer_.reserve(kBufferSize);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!committed_) discard();
}

void AtomicFileWriter::discard() noexcept {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    std::error_code ec;
    if (!tempPath_.empty()) std::filesystem::remove(tempPath_, ec);
}

void AtomicFileWriter::write(const std::uint8_t* data, std::size_t n) {
    if (n >= kBufferSize) {
        // Large blocks go straight to the file, after what is already buffered.
        flush();
        writeFile(data, n);
        return;
    }
    while (n > 0) {
        if (buffer_.size() == kBufferSize) flush();
        const std::size_t chunk = std::min(n, kBufferSize - buffer_.size());
        buffer_.insert(buffer_.end(), data, data + chunk);
        data += chunk;
        n -= chunk;
    }
}

void AtomicFileWriter::flush() {
    if (buffer_.empty()) return;
    writeFile(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void AtomicFileWriter::writeFile(const std::uint8_t* data, std::size_t n) {
    if (faults_ && faults_->write && !faults_->write(written_)) {
        discard();
        throwFileError(std::string("cannot write ") + what_, finalPath_,
                       "the write stopped short");
    }
    errno = 0;
    const std::size_t put = std::fwrite(data, 1, n, file_);
    if (put != n) {
        const int error = platform::lastErrno();
        discard();
        throwFileError(std::string("cannot write ") + what_, finalPath_, error);
    }
    written_ += put;
}

namespace {

// Runs one step of a commit, unless the faults fail it first.
template <typename Run>
int commitStep(const FileFaults* faults, FileFaults::CommitStep step, Run&& run) {
    if (faults && faults->commit) {
        if (const int error = faults->commit(step); error != 0) return error;
    }
    return run();
}

// The last step of every commit, a single write's and a group member's:
// unless its data could not be put on the disk (`flushError`), the temporary
// file is renamed over the target. A failure removes the temporary file and
// comes back as its sentence; empty once the file is in place.
std::string putInPlace(const ClosedWrite& file, int flushError) {
    int error = flushError;
    std::string failed = std::string("cannot write ") + file.what;
    if (error == 0) {
        failed = std::string("cannot replace ") + file.what;
        error = commitStep(file.faults, FileFaults::CommitStep::Replace,
                           [&] { return platform::replaceFile(file.tempPath, file.realPath); });
    }
    if (error == 0) return {};
    std::error_code ec;
    std::filesystem::remove(file.tempPath, ec);
    return fileErrorText(failed, file.finalPath, error);
}

}  // namespace

// Writes out the buffer, flushes the data to the disk when asked and closes
// the file; a failure removes the temporary file and is thrown.
void AtomicFileWriter::closeFile(bool syncData) {
    flush();
    errno = 0;
    int error = std::fflush(file_) == 0 ? 0 : platform::lastErrno();
    if (error == 0 && syncData)
        error = commitStep(faults_, CommitStep::FlushData, [this] { return platform::syncFile(file_); });
    errno = 0;
    const bool closed = std::fclose(file_) == 0;
    if (error == 0 && !closed) error = platform::lastErrno();
    file_ = nullptr;
    if (error != 0) {
        discard();
        throwFileError(std::string("cannot write ") + what_, finalPath_, error);
    }
}

void AtomicFileWriter::commit() {
    if (committed_ || !file_) throw KarvellError("internal: a file was committed twice");
    closeFile(true);
    if (inPlace_) {
        copyIntoTarget();
        return;
    }
    const std::string failure = putInPlace(closed(), 0);
    // In place or removed: the temporary file is no longer ours to remove.
    tempPath_.clear();
    if (!failure.empty()) throw KarvellError(failure);
    committed_ = true;
    commitStep(faults_, CommitStep::FlushFolder, [this] {
        platform::syncFolder(realPath_.parent_path());
        return 0;
    });
}

bool AtomicFileWriter::commitInto(CommitGroup& group) {
    if (inPlace_) {
        commit();
        return false;
    }
    if (committed_ || !file_) throw KarvellError("internal: a file was committed twice");
    if (group.committing()) throw KarvellError("internal: a file joined a group being committed");
    // Where no one call flushes many files, each is flushed while still open.
    // Else nothing is started here: the group's one flush, on a thread of its
    // own, leaves the writing out to the system's flusher threads, where
    // starting each file's writeback here cost the batch's thread a tenth of
    // its time.
    closeFile(!platform::kFlushesFileSystems);
    group.members_.push_back(closed());
    group.bytes_ += written_;
    tempPath_.clear();
    committed_ = true;
    return true;
}

CommitGroup::~CommitGroup() {
    if (thread_.joinable()) thread_.join();
    discard();
    flushFolders();
}

void CommitGroup::startCommit() {
    if (committing()) throw KarvellError("internal: a group was committed twice at once");
    started_ = true;
    outcomes_.clear();
    failure_ = nullptr;
    try {
        thread_ = std::thread([this] {
            try {
                outcomes_ = commit();
            } catch (...) {
                failure_ = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        outcomes_ = commit();
    }
}

std::vector<std::string> CommitGroup::finishCommit() {
    if (thread_.joinable()) thread_.join();
    started_ = false;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return std::move(outcomes_);
}

std::vector<std::string> CommitGroup::commit() {
    // Worked on where they are: should anything throw, the destructor still
    // removes every temporary file not yet renamed.
    std::vector<ClosedWrite>& members = members_;
    std::vector<int> errors(members.size(), 0);
    std::vector<std::string> outcomes(members.size());
    std::vector<std::filesystem::path> folders;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::filesystem::path folder = members[i].realPath.parent_path();
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    if (platform::kFlushesFileSystems) {
        // One flush of each file system serves every member on it: measured
        // on Linux, several times faster than one fsync a file. A single file
        // is flushed alone, and where the call fails each file is flushed on
        // its own, which also tells which file the disk refused.
        std::vector<int> folderFlushed(folders.size(), ENOSYS);
        if (members.size() > 1)
            for (std::size_t f = 0; f < folders.size(); ++f)
                folderFlushed[f] = platform::syncFileSystem(folders[f]);
        for (std::size_t i = 0; i < members.size(); ++i) {
            const auto f = std::find(folders.begin(), folders.end(), members[i].realPath.parent_path());
            const bool flushed = folderFlushed[static_cast<std::size_t>(f - folders.begin())] == 0;
            errors[i] = commitStep(members[i].faults, FileFaults::CommitStep::FlushData, [&] {
                return flushed ? 0 : platform::syncFileAt(members[i].tempPath);
            });
        }
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        outcomes[i] = putInPlace(members[i], errors[i]);
        members[i].tempPath.clear();
    }
    // The renames reach the disk with the next group's flush, or at the latest
    // with flushFolders(): one flush a folder for the whole batch.
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto folder = members[i].realPath.parent_path();
        if (outcomes[i].empty() &&
            std::find(unflushedFolders_.begin(), unflushedFolders_.end(), folder) == unflushedFolders_.end())
            unflushedFolders_.push_back(folder);
    }
    members_.clear();
    bytes_ = 0;
    return outcomes;
}

void CommitGroup::flushFolders() noexcept {
    for (const std::filesystem::path& folder : unflushedFolders_) platform::syncFolder(folder);
    unflushedFolders_.clear();
}

void CommitGroup::discard() noexcept {
    for (ClosedWrite& m : members_) {
        std::error_code ec;
        if (!m.tempPath.empty()) std::filesystem::remove(m.tempPath, ec);
    }
    members_.clear();
    bytes_ = 0;
}

int copyWholeFile(std::FILE* in, std::FILE* out) {
    if (const int error = platform::seekTo(in, 0); error != 0) return error;
    if (const int error = platform::seekTo(out, 0); error != 0) return error;
    std::vector<std::uint8_t> block(kBufferSize);
    for (;;) {
        errno = 0;
        const std::size_t got = std::fread(block.data(), 1, block.size(), in);
        if (got < block.size() && std::ferror(in)) return platform::lastErrno();
        if (got > 0 && std::fwrite(block.data(), 1, got, out) != got) return platform::lastErrno();
        if (got < block.size()) break;
    }
    errno = 0;
    return std::fflush(out) == 0 ? 0 : platform::lastErrno();
}

// What earlier writes into this file in place left in its folders (the
// file's and the name's): a writer still at it refuses this write; a copy
// whose writer is gone goes back into the file where the file may have
// changed since, and then goes with its record.
void AtomicFileWriter::settleKeptCopies() {
    const std::string failed = std::string("cannot write ") + what_;
    for (const KeptCopy& kept : keptCopiesOf(volume_, index_, {realPath_.parent_path(), finalPath_.parent_path()})) {
        if (kept.writerRunning) throwFileError(failed, finalPath_, underWayReason(kept.facts.writer));
        std::error_code ec;
        // A run of karvell-cli has said so already, having looked in the folder first.
        if (kept.facts.state == KeptCopyRecord::State::Complete && std::filesystem::exists(kept.copy, ec)) {
            putBackKeptCopy(kept, realPath_);
        } else {
            std::filesystem::remove(kept.copy, ec);
            std::filesystem::remove(kept.record, ec);
        }
    }
}

// The record of this write's kept copy, written under a temporary name and
// flushed before it gets its own: published (EEXIST when another write has
// one there), or put over the one published before.
int AtomicFileWriter::writeRecord(KeptCopyRecord::State state, std::uint64_t oldSize, bool publish,
                                  std::uint32_t writer) {
    std::error_code ec;
    KeptCopyRecord record{state, volume_, index_, oldSize, writer, machineTag(),
                          std::filesystem::absolute(realPath_, ec)};
    if (ec) record.target = realPath_;
    const std::string text = encodeKeptCopyRecord(record);
    int error = EEXIST;
    std::filesystem::path staging;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < kTempNameTries && !file && error == EEXIST; ++attempt) {
        staging = temporaryPathFor(realPath_, tempNameLimit_);
        file = platform::createNewFile(staging, error);
    }
    if (!file) return error;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0)
        error = platform::lastErrno();
    if (error == 0) error = platform::syncFile(file);
    errno = 0;
    if (std::fclose(file) != 0 && error == 0) error = platform::lastErrno();
    if (error == 0)
        error = publish ? platform::publishFile(staging, recordPath_) : platform::replaceFile(staging, recordPath_);
    if (error != 0) std::filesystem::remove(staging, ec);
    return error;
}

// Hard links stay in step: the flushed temporary file is copied over the
// target in place. The old bytes wait in a flushed copy beside it until the
// new ones are on the disk, and go back on any failure, so every name of the
// level ends with either. The copy's record comes first (so another writer
// meets it, and a copy never lies there without it) and says the copy is
// whole only once it is flushed; the copy goes first too, when all is done.
void AtomicFileWriter::copyIntoTarget() {
    const std::string failed = std::string("cannot write ") + what_;
    bool ownRecord = false;
    auto fail = [&](const std::string& reason, std::FILE* a, std::FILE* b, bool dropCopy) {
        if (a) std::fclose(a);
        if (b) std::fclose(b);
        std::error_code ec;
        if (dropCopy) std::filesystem::remove(oldBytesPath_, ec);
        if (ownRecord) std::filesystem::remove(recordPath_, ec);
        discard();
        throwFileError(failed, finalPath_, reason);
    };
    auto reasonOf = [](int error) { return std::string(std::strerror(error)); };
    std::FILE* target = platform::openExisting(realPath_, true);
    if (!target) fail(reasonOf(platform::lastErrno()), nullptr, nullptr, false);
    std::setvbuf(target, nullptr, _IONBF, 0);
    std::error_code ec;
    std::uint64_t oldSize = std::filesystem::file_size(realPath_, ec);
    if (ec) fail(ec.message(), target, nullptr, false);
    int error = writeRecord(KeptCopyRecord::State::Copying, oldSize, true, platform::processId());
    if (error == EEXIST) {
        // Another write got there since this one began: one still at it wins;
        // what one that is gone left is settled as the constructor does.
        const std::optional<KeptCopyRecord> other = readKeptCopyRecord(recordPath_);
        if (!other)
            fail("the record " + quotedPath(recordPath_) +
                     " of another write to it cannot be read: remove it once no write to it is under way",
                 target, nullptr, false);
        if (writerMayBeRunning(other->writer, other->machine)) fail(underWayReason(other->writer), target, nullptr, false);
        const bool copyThere = std::filesystem::exists(std::filesystem::symlink_status(oldBytesPath_, ec));
        const bool ours = other->volume == volume_ && other->index == index_;
        if (copyThere && (!ours || other->state != KeptCopyRecord::State::Complete))
            fail(cutShortCopyReason(oldBytesPath_), target, nullptr, false);
        if (copyThere) {
            try {
                putBackKeptCopy({recordPath_, oldBytesPath_, *other, false}, realPath_);
            } catch (const KarvellError& e) {
                fail(e.what(), target, nullptr, false);
            }
            oldSize = other->bytes;
        } else {
            std::filesystem::remove(recordPath_, ec);
        }
        error = writeRecord(KeptCopyRecord::State::Copying, oldSize, true, platform::processId());
        if (error == EEXIST) fail("another write to it has just begun: nothing was written; try again once it is done",
                                  target, nullptr, false);
    }
    if (error != 0) fail(reasonOf(error), target, nullptr, false);
    ownRecord = true;
    std::FILE* copy = platform::createNewFile(oldBytesPath_, error);
    if (!copy) fail(error == EEXIST ? cutShortCopyReason(oldBytesPath_) : reasonOf(error), target, nullptr, false);
    std::setvbuf(copy, nullptr, _IONBF, 0);
    error = copyWholeFile(target, copy);
    if (error == 0) error = platform::syncFile(copy);
    errno = 0;
    if (std::fclose(copy) != 0 && error == 0) error = platform::lastErrno();
    if (error == 0) error = writeRecord(KeptCopyRecord::State::Complete, oldSize, false, platform::processId());
    if (error != 0) fail(reasonOf(error), target, nullptr, true);
    platform::syncFolder(oldBytesPath_.parent_path());
    // Room for the new bytes first: running out of space halfway would leave a cut level.
    if (written_ > oldSize) error = platform::reserveSpace(target, written_);
    if (error != 0) fail(reasonOf(error), target, nullptr, true);

    std::FILE* in = platform::openExisting(tempPath_, false);
    if (!in) fail(reasonOf(platform::lastErrno()), target, nullptr, true);
    std::setvbuf(in, nullptr, _IONBF, 0);
    error = copyWholeFile(in, target);
    if (error == 0) error = commitStep(faults_, CommitStep::CopyInPlace, [] { return 0; });
    if (error == 0) error = platform::setFileSize(target, written_);
    if (error == 0) error = platform::syncFile(target);
    std::fclose(in);
    if (error == 0) {
        committed_ = true;
        std::fclose(target);
        std::filesystem::remove(oldBytesPath_, ec);
        std::filesystem::remove(recordPath_, ec);
        std::filesystem::remove(tempPath_, ec);
        // Before the write counts as done: a record back after a power cut
        // would have the next write put the old bytes over the new ones.
        platform::syncFolder(recordPath_.parent_path());
        return;
    }
    // Put the old bytes back; only if that fails too are the copy and its
    // record left, for the next write to put back.
    int restore = EIO;
    if (std::FILE* back = platform::openExisting(oldBytesPath_, false)) {
        std::setvbuf(back, nullptr, _IONBF, 0);
        restore = copyWholeFile(back, target);
        std::fclose(back);
        if (restore == 0) restore = platform::setFileSize(target, oldSize);
        if (restore == 0) restore = platform::syncFile(target);
    }
    if (restore == 0) fail(reasonOf(error), target, nullptr, true);
    std::fclose(target);
    // Left for the next write, which must not take this process, still
    // running, for a write still at it.
    writeRecord(KeptCopyRecord::State::Complete, oldSize, false, kNoWriter);
    discard();
    committed_ = true;
    throwFileError(failed, finalPath_,
                   reasonOf(error) + "; its old bytes are in " + quotedPath(oldBytesPath_) +
                       ", and the next write to it puts them back first");
}

}  // namespace karvell
