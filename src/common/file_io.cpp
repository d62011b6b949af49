#include "common/file_io.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "common/error.h"
#include "common/platform_file.h"

namespace karvell {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

std::FILE* openFile(const std::filesystem::path& path, bool forWriting) {
#ifdef _WIN32
    return _wfopen(path.c_str(), forWriting ? L"wb" : L"rb");
#else
    return std::fopen(path.c_str(), forWriting ? "wb" : "rb");
#endif
}

int seekFile(std::FILE* file, std::uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, static_cast<long long>(offset), SEEK_SET);
#else
    return std::fseek(file, static_cast<long>(offset), SEEK_SET);
#endif
}

}  // namespace

BufferedReader::BufferedReader(const std::filesystem::path& path, const char* what)
    : path_(path), what_(what) {
    if (path.empty()) throwFileError(std::string("cannot open ") + what, path, "the path is empty");
    errno = 0;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throwFileError(std::string("cannot open ") + what, path, "it is a folder");
    file_ = openFile(path, false);
    if (!file_) throwFileError(std::string("cannot open ") + what, path, platform::lastErrno());
    // Our own buffer is the only one: stdio's would copy every byte once more.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        std::fclose(file_);
        file_ = nullptr;
        throwFileError(std::string("cannot read ") + what, path, ec.message());
    }
    size_ = size;
    // Not cleared: only bytes read into it are ever used.
    buffer_ = std::make_unique_for_overwrite<std::byte[]>(kBufferSize);
}

BufferedReader::~BufferedReader() {
    if (file_) std::fclose(file_);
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
    errno = 0;
    if (seekFile(file_, offset) != 0)
        throwFileError(std::string("cannot read ") + what_, path_, platform::lastErrno());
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
    end_ = readFile(buffer_.get(), kBufferSize);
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

std::filesystem::path temporaryPathFor(const std::filesystem::path& finalPath) {
    std::filesystem::path temp = finalPath;
    temp += "v2kx";
    return temp;
}

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path& finalPath, const char* what,
                                   const FileFaults* faults)
    : finalPath_(finalPath), what_(what), faults_(faults) {
    const std::string failed = std::string("cannot write ") + what;
    if (finalPath.empty()) throwFileError(failed, finalPath, "the path is empty");
    std::error_code ec;
    if (std::filesystem::is_directory(finalPath, ec))
        throwFileError(failed, finalPath, "it is a folder");
    if (const int error = platform::resolveLinks(finalPath, realPath_); error != 0)
        throwFileError(failed, finalPath, error);
    platform::FileFacts facts;
    if (const int error = platform::inspectFile(realPath_, facts); error != 0)
        throwFileError(failed, finalPath, error);
    // Refused before anything is created: the rename would not ask.
    if (facts.exists) {
        if (const int error = platform::probeWritable(realPath_); error != 0)
            throwFileError(failed, finalPath, error);
    }
    tempPath_ = temporaryPathFor(realPath_);
    errno = 0;
    file_ = openFile(tempPath_, true);
    if (!file_) throwFileError(failed, finalPath, platform::lastErrno());
    std::setvbuf(file_, nullptr, _IONBF, 0);
    if (facts.exists) {
        if (const int error = platform::takeOverPermissions(file_, facts); error != 0) {
            // A replacement with other permission bits would change who may read the file.
            discard();
            throwFileError("cannot keep the permissions of", finalPath, error);
        }
    }
    inPlace_ = facts.exists && facts.links > 1;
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
    std::filesystem::remove(tempPath_, ec);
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

template <typename Run>
int AtomicFileWriter::commitStep(CommitStep step, Run&& run) {
    if (faults_ && faults_->commit) {
        if (const int error = faults_->commit(step); error != 0) return error;
    }
    return run();
}

void AtomicFileWriter::commit() {
    if (committed_ || !file_) throw KarvellError("internal: a file was committed twice");
    flush();
    errno = 0;
    int error = std::fflush(file_) == 0 ? 0 : platform::lastErrno();
    if (error == 0)
        error = commitStep(CommitStep::FlushData, [this] { return platform::syncFile(file_); });
    errno = 0;
    const bool closed = std::fclose(file_) == 0;
    if (error == 0 && !closed) error = platform::lastErrno();
    file_ = nullptr;
    if (error != 0) {
        discard();
        throwFileError(std::string("cannot write ") + what_, finalPath_, error);
    }
    if (inPlace_) {
        copyIntoTarget();
        return;
    }
    error = commitStep(CommitStep::Replace,
                       [this] { return platform::replaceFile(tempPath_, realPath_); });
    if (error != 0) {
        discard();
        throwFileError(std::string("cannot replace ") + what_, finalPath_, error);
    }
    committed_ = true;
    commitStep(CommitStep::FlushFolder, [this] {
        platform::syncFolder(realPath_.parent_path());
        return 0;
    });
}

// Hard links stay in step: the flushed temporary file is copied over the target in place.
void AtomicFileWriter::copyIntoTarget() {
    const std::string failed = std::string("cannot write ") + what_;
    errno = 0;
    std::FILE* in = openFile(tempPath_, false);
    if (!in) {
        const int error = platform::lastErrno();
        discard();
        throwFileError(failed, finalPath_, error);
    }
    std::FILE* out = openFile(realPath_, true);
    if (!out) {
        const int error = platform::lastErrno();
        std::fclose(in);
        discard();
        throwFileError(failed, finalPath_, error);
    }
    // The target is truncated now: from here a failure keeps the temporary file.
    committed_ = true;
    std::setvbuf(in, nullptr, _IONBF, 0);
    std::setvbuf(out, nullptr, _IONBF, 0);
    int error = commitStep(CommitStep::CopyInPlace, [] { return 0; });
    std::vector<std::uint8_t> block(kBufferSize);
    while (error == 0) {
        errno = 0;
        const std::size_t got = std::fread(block.data(), 1, block.size(), in);
        if (got < block.size() && std::ferror(in)) error = platform::lastErrno();
        if (error == 0 && got > 0 && std::fwrite(block.data(), 1, got, out) != got)
            error = platform::lastErrno();
        if (got < block.size()) break;
    }
    errno = 0;
    if (error == 0 && std::fflush(out) != 0) error = platform::lastErrno();
    if (error == 0) error = platform::syncFile(out);
    errno = 0;
    if (std::fclose(out) != 0 && error == 0) error = platform::lastErrno();
    std::fclose(in);
    if (error != 0)
        throwFileError(failed, finalPath_,
                       std::string(std::strerror(error)) + "; the complete new " + what_ +
                           " is in \"" + pathToUtf8(tempPath_) + "\"");
    std::error_code ec;
    std::filesystem::remove(tempPath_, ec);
}

}  // namespace karvell
