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
constexpr const char* kMovedAway =
    "its folder was moved away while the batch ran: nothing was written there, and its temporary file is gone";
// Tries at a fresh temporary name before giving up: a clash is already one in 4 billion.
constexpr int kTempNameTries = 16;


std::string cutShortCopyReason(const std::filesystem::path& copy) {
    return "a write to it was cut short and its old bytes are in " + quotedPath(copy) +
           ": keep whichever is right and remove that copy first";
}

}  // namespace

BufferedReader::BufferedReader(const std::filesystem::path& path, const char* what)
    : path_(path), what_(what) {
    if (path.empty()) throwFileError(std::string("cannot open ") + what, path, "the path is empty");
    int error = 0;
    bool notRegular = false;
    platform::FileFacts facts;
    file_ = platform::openForReading(path, error, notRegular, size_, &facts);
    volume_ = facts.volume;
    index_ = facts.index;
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
                                   const FileFaults* faults, const UntouchedFile* untouched)
    : finalPath_(finalPath), what_(what), faults_(faults) {
    const std::string failed = std::string("cannot write ") + what;
    if (finalPath.empty()) throwFileError(failed, finalPath, "the path is empty");
    // The system opens the name itself, as any program's write would: its
    // rules for links apply, a target we may not write is refused before
    // anything is created, and the file it opens is the one checked below.
    // Another writer renaming a file over the name meanwhile only asks for
    // another look.
    platform::FileFacts facts;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> target(nullptr, &std::fclose);
    for (int look = 0;; ++look) {
        if (const int error = platform::resolveLinks(finalPath, realPath_, facts); error != 0)
            throwFileError(failed, finalPath, error);
        if (facts.folder) throwFileError(failed, finalPath, "it is a folder");
        // A device or FIFO would be replaced by a plain file, not written to.
        if (facts.exists && !facts.regular) throwFileError(failed, finalPath, kNotRegular);
        if (!facts.exists) {
            if (realPath_ != finalPath)
                if (const int error = platform::mayFollowLinks(finalPath); error != 0)
                    throwFileError(failed, finalPath, error);
            break;
        }
        int error = 0;
        target.reset(platform::openTarget(finalPath, facts.links > 1, error));
        const bool last = look == kTempNameTries;
        if (!target && (error != ENOENT || last)) throwFileError(failed, finalPath, error);
        if (!target) continue;
        platform::FileFacts opened;
        if ((error = platform::factsOf(target.get(), opened)) != 0) throwFileError(failed, finalPath, error);
        if (opened.volume == facts.volume && opened.index == facts.index) {
            if (!opened.regular) throwFileError(failed, finalPath, kNotRegular);
            facts = opened;
            break;
        }
        if (last)
            throwFileError(failed, finalPath, "other files keep taking its name: nothing was written; try again");
    }
    if (untouched && facts.exists && facts.volume == untouched->volume && facts.index == untouched->index)
        throwFileError(failed, finalPath,
                       "it is the " + untouched->what + " " + quotedPath(untouched->path) +
                           " (the same file by another name or link): nothing was written");
    inPlace_ = facts.exists && facts.links > 1;
    if (inPlace_)
        inPlaceWrite_.emplace(target.release(), finalPath, realPath_, facts.volume, facts.index, what);
    // A copy without a record: an older release's, or one its record was
    // taken from. Whether it or the file is right, only the user can tell.
    const std::filesystem::path oldBytes =
        inPlace_ ? inPlaceWrite_->oldBytesPath() : oldBytesPathFor(realPath_);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(oldBytes, ec)))
        throwFileError(failed, finalPath, cutShortCopyReason(oldBytes));
    int error = EEXIST;
    std::size_t limit = kNameLimit;
    // Never readable by more than the target is, even before its permissions are set.
    const std::uint32_t mode = facts.exists ? facts.mode : 0666;
    for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
        tempPath_ = temporaryPathFor(realPath_, limit);
        file_ = platform::createNewFile(tempPath_, error, mode);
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
        std::FILE* from = inPlace_ ? inPlaceWrite_->target() : target.get();
        if (const int error = platform::takeOverPermissions(file_, facts, from); error != 0) {
            // A replacement with other permissions would change who may read the file.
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

// Wherever a held folder has gone.
void removeTemporary(const ClosedWrite& file) {
    if (file.folder && file.folder->remove(file.tempPath.filename()) == 0) return;
    std::error_code ec;
    std::filesystem::remove(file.tempPath, ec);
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
    removeTemporary(file);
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
        try {
            inPlaceWrite_->copyIn(tempPath_, written_, tempNameLimit_,
                                  {[this] { return commitStep(faults_, CommitStep::CopyInPlace, [] { return 0; }); }});
        } catch (...) {
            discard();
            tempPath_.clear();
            throw;
        }
        committed_ = true;
        return;
    }
    const std::string failure = putInPlace(closed(), 0);
    // In place or removed: the temporary file is no longer ours to remove.
    tempPath_.clear();
    if (!failure.empty()) throw KarvellError(failure);
    committed_ = true;
    const int error = commitStep(faults_, CommitStep::FlushFolder,
                                 [this] { return platform::syncFolder(realPath_.parent_path()); });
    if (error != 0) throw KarvellError(unflushedFolderText(what_, finalPath_, error));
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
    bool movedAway = false;
    const std::shared_ptr<platform::OpenFolder> folder =
        group.folderOf(realPath_.parent_path(), file_, tempPath_.filename(), movedAway);
    if (movedAway) {
        // Found where the folder went, so that no temporary file stays there.
        if (!folder || folder->remove(tempPath_.filename()) != 0) platform::removeOpenFile(file_);
        discard();
        tempPath_.clear();
        throwFileError(std::string("cannot write ") + what_, finalPath_, kMovedAway);
    }
    closeFile(!platform::kFlushesFileSystems);
    ClosedWrite member = closed();
    member.folder = folder;
    group.members_.push_back(std::move(member));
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
    std::vector<bool> folderMoved;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::filesystem::path folder = members[i].realPath.parent_path();
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
            folderMoved.push_back(members[i].folder && !members[i].folder->stillAt(folder));
        }
    }
    // A folder moved away since its members were written: none of them is
    // put where the folder's name is now, and their temporary files go from
    // where it went.
    std::vector<bool> moved(members.size(), false);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto f = std::find(folders.begin(), folders.end(), members[i].realPath.parent_path());
        if (!folderMoved[static_cast<std::size_t>(f - folders.begin())]) continue;
        moved[i] = true;
        removeTemporary(members[i]);
        members[i].tempPath.clear();
        outcomes[i] = fileErrorText(std::string("cannot write ") + members[i].what, members[i].finalPath, kMovedAway);
    }
    if (platform::kFlushesFileSystems) {
        // One flush of each file system serves every member on it: measured
        // on Linux, several times faster than one fsync a file. A single file
        // is flushed alone, and where the call fails each file is flushed on
        // its own, which also tells which file the disk refused.
        std::vector<int> folderFlushed(folders.size(), ENOSYS);
        if (members.size() > 1)
            for (std::size_t f = 0; f < folders.size(); ++f) {
                // Through the folder held open, when it is: no descriptor more.
                const auto member = std::find_if(members.begin(), members.end(), [&](const ClosedWrite& m) {
                    return m.realPath.parent_path() == folders[f];
                });
                folderFlushed[f] = member->folder ? member->folder->syncFileSystem()
                                                  : platform::syncFileSystem(folders[f]);
            }
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (moved[i]) continue;
            const auto f = std::find(folders.begin(), folders.end(), members[i].realPath.parent_path());
            const bool flushed = folderFlushed[static_cast<std::size_t>(f - folders.begin())] == 0;
            errors[i] = commitStep(members[i].faults, FileFaults::CommitStep::FlushData, [&] {
                return flushed ? 0 : platform::syncFileAt(members[i].tempPath);
            });
        }
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (moved[i]) continue;
        outcomes[i] = putInPlace(members[i], errors[i]);
        members[i].tempPath.clear();
    }
    // The renames reach the disk with the next group's flush, or at the latest
    // with flushFolders(): one flush a folder for the whole batch.
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto folder = members[i].realPath.parent_path();
        if (outcomes[i].empty() &&
            std::find_if(unflushedFolders_.begin(), unflushedFolders_.end(),
                         [&](const UnflushedFolder& f) { return f.folder == folder; }) == unflushedFolders_.end())
            unflushedFolders_.push_back({folder,
                                         members[i].finalPath.has_parent_path() ? members[i].finalPath.parent_path()
                                                                                : std::filesystem::path("."),
                                         members[i].faults, members[i].folder});
    }
    members_.clear();
    bytes_ = 0;
    return outcomes;
}

std::vector<std::string> CommitGroup::flushFolders() noexcept {
    std::vector<std::string> failures;
    for (const UnflushedFolder& f : unflushedFolders_) {
        const int error = commitStep(f.faults, FileFaults::CommitStep::FlushFolder,
                                     [&] { return f.open ? f.open->sync() : platform::syncFolder(f.folder); });
        if (error != 0)
            failures.push_back(fileErrorText("cannot flush the folder", f.named, std::string(std::strerror(error)) +
                                                 "; the new levels in it are in place, but a power cut "
                                                 "could still undo that"));
    }
    unflushedFolders_.clear();
    return failures;
}

std::shared_ptr<platform::OpenFolder> CommitGroup::folderOf(const std::filesystem::path& folder, std::FILE* file,
                                                            const std::filesystem::path& name, bool& movedAway) {
    movedAway = false;
    OpenFolders& held = *openFolders_;
    auto known = std::find_if(held.begin(), held.end(), [&](const auto& f) { return f.first == folder; });
    if (known != held.end() && known->second->holds(name, file)) {
        movedAway = !known->second->stillAt(folder);
        return known->second;
    }
    // The first member there, or the name now names another folder: held as it is now.
    errno = 0;
    std::shared_ptr<platform::OpenFolder> open = platform::openFolder(folder);
    if (!open) {
        const int error = errno;
        // No folder by that name any more: the file's went somewhere else.
        movedAway = error == ENOENT;
        // Without it the group's flush would need a descriptor of its own later, when none may be free.
        if (error == EMFILE || error == ENFILE)
            throw OutOfDescriptors(fileErrorText("cannot hold the folder of", folder, error));
        return nullptr;
    }
    if (!open->holds(name, file)) {
        movedAway = true;
        return nullptr;
    }
    if (known != held.end())
        known->second = open;
    else
        held.emplace_back(folder, open);
    return open;
}

void CommitGroup::discard() noexcept {
    for (ClosedWrite& m : members_)
        if (!m.tempPath.empty()) removeTemporary(m);
    members_.clear();
    bytes_ = 0;
}

}  // namespace karvell
