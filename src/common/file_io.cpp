#include "common/file_io.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "common/error.h"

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

// errno can be 0 after a stdio failure on some systems; never print "Success".
int lastError() { return errno != 0 ? errno : EIO; }

}  // namespace

BufferedReader::BufferedReader(const std::filesystem::path& path, const char* what)
    : path_(path), what_(what) {
    if (path.empty()) throwFileError(std::string("cannot open ") + what, path, "the path is empty");
    errno = 0;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throwFileError(std::string("cannot open ") + what, path, "it is a folder");
    file_ = openFile(path, false);
    if (!file_) throwFileError(std::string("cannot open ") + what, path, lastError());
    // Our own buffer is the only one: stdio's would copy every byte once more.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        std::fclose(file_);
        file_ = nullptr;
        throwFileError(std::string("cannot read ") + what, path, ec.message());
    }
    size_ = size;
    buffer_.resize(kBufferSize);
}

BufferedReader::~BufferedReader() {
    if (file_) std::fclose(file_);
}

void BufferedReader::seek(std::uint64_t offset) {
    pos_ = end_ = 0;
    eof_ = offset >= size_;
    if (eof_) return;
    errno = 0;
    if (seekFile(file_, offset) != 0)
        throwFileError(std::string("cannot read ") + what_, path_, lastError());
}

std::size_t BufferedReader::readFile(std::byte* out, std::size_t n) {
    if (eof_) return 0;
    errno = 0;
    const std::size_t got = std::fread(out, 1, n, file_);
    if (got < n) {
        if (std::ferror(file_))
            throwFileError(std::string("cannot read ") + what_, path_, lastError());
        eof_ = true;
    }
    return got;
}

void BufferedReader::refill() {
    pos_ = 0;
    end_ = readFile(buffer_.data(), buffer_.size());
}

std::size_t BufferedReader::read(std::byte* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        if (pos_ == end_) {
            // Large requests go straight from the file into the caller's memory.
            if (n - done >= buffer_.size()) return done + readFile(out + done, n - done);
            refill();
            if (end_ == 0) break;
        }
        const std::size_t chunk = std::min(n - done, end_ - pos_);
        std::memcpy(out + done, buffer_.data() + pos_, chunk);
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

std::function<bool(std::uint64_t)>& AtomicFileWriter::faultHook() {
    static std::function<bool(std::uint64_t)> hook;
    return hook;
}

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path& finalPath, const char* what)
    : finalPath_(finalPath), tempPath_(temporaryPathFor(finalPath)), what_(what) {
    if (finalPath.empty())
        throwFileError(std::string("cannot write ") + what, finalPath, "the path is empty");
    std::error_code ec;
    if (std::filesystem::is_directory(finalPath, ec))
        throwFileError(std::string("cannot write ") + what, finalPath, "it is a folder");
    errno = 0;
    file_ = openFile(tempPath_, true);
    if (!file_) throwFileError(std::string("cannot write ") + what, finalPath, lastError());
    std::setvbuf(file_, nullptr, _IONBF, 0);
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
    const auto& hook = faultHook();
    if (hook && !hook(written_)) {
        discard();
        throwFileError(std::string("cannot write ") + what_, finalPath_,
                       "the write stopped short");
    }
    errno = 0;
    const std::size_t put = std::fwrite(data, 1, n, file_);
    if (put != n) {
        const int error = lastError();
        discard();
        throwFileError(std::string("cannot write ") + what_, finalPath_, error);
    }
    written_ += put;
}

void AtomicFileWriter::commit() {
    if (committed_ || !file_) throw KarvellError("internal: level file committed twice");
    flush();
    errno = 0;
    const bool flushed = std::fflush(file_) == 0;
    const int flushError = lastError();
    const bool closed = std::fclose(file_) == 0;
    const int closeError = lastError();
    file_ = nullptr;
    if (!flushed || !closed) {
        discard();
        throwFileError(std::string("cannot write ") + what_, finalPath_,
                       std::strerror(!flushed ? flushError : closeError));
    }
    std::error_code ec;
    std::filesystem::rename(tempPath_, finalPath_, ec);
    if (ec) {
        discard();
        throwFileError(std::string("cannot replace ") + what_, finalPath_, ec.message());
    }
    committed_ = true;
}

}  // namespace karvell
