#include "common/platform_file.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#endif

namespace karvell::platform {

int lastErrno() { return errno != 0 ? errno : EIO; }

#ifdef _WIN32

namespace {

// The messages of the core are built from errno values on every system.
int errnoFromWin32(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_NOT_SAME_DEVICE: return EXDEV;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        default: return EIO;
    }
}

int lastWin32Errno() { return errnoFromWin32(GetLastError()); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A file on a disk, not a device such as NUL or CON, nor a pipe.
bool isDiskFile(const std::filesystem::path& path) {
    HANDLE handle = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    CloseHandle(handle);
    return disk;
}

}  // namespace

namespace {

int followLinks(const std::filesystem::path& path, std::filesystem::path& resolved) {
    resolved = path;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return 0;
    HANDLE handle = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A dangling link on Windows is replaced as the file it is.
    if (handle == INVALID_HANDLE_VALUE) return 0;
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD length = 0;
    for (;;) {
        length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0 || length < buffer.size()) break;
        buffer.resize(length + 1);
    }
    const int error = length == 0 ? lastWin32Errno() : 0;
    CloseHandle(handle);
    if (error != 0) return error;
    buffer.resize(length);
    resolved = std::filesystem::path(buffer);
    return 0;
}

}  // namespace

int resolveLinks(const std::filesystem::path& path, std::filesystem::path& resolved, FileFacts& facts) {
    facts = {};
    if (const int error = followLinks(path, resolved); error != 0) return error;
    return inspectFile(resolved, facts);
}

int inspectFile(const std::filesystem::path& path, FileFacts& facts) {
    facts = {};
    HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const int error = lastWin32Errno();
        return error == ENOENT ? 0 : error;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(handle, &info) != 0;
    const int error = ok ? 0 : lastWin32Errno();
    CloseHandle(handle);
    if (!ok) return error;
    facts.exists = true;
    facts.links = info.nNumberOfLinks;
    facts.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.regular = !facts.folder && isDiskFile(path);
    facts.volume = info.dwVolumeSerialNumber;
    facts.index = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return 0;
}

std::FILE* openForReading(const std::filesystem::path& path, int& error, bool& notRegular,
                          std::uint64_t& size) {
    error = 0;
    notRegular = false;
    size = 0;
    errno = 0;
    std::FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) {
        error = lastErrno();
        return nullptr;
    }
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        std::fclose(file);
        notRegular = true;
        return nullptr;
    }
    LARGE_INTEGER bytes;
    if (!GetFileSizeEx(handle, &bytes)) {
        error = lastWin32Errno();
        std::fclose(file);
        return nullptr;
    }
    size = static_cast<std::uint64_t>(bytes.QuadPart);
    return file;
}

std::FILE* openExisting(const std::filesystem::path& path, bool inPlace) {
    errno = 0;
    return _wfopen(path.c_str(), inPlace ? L"r+b" : L"rb");
}

int seekTo(std::FILE* file, std::uint64_t offset) {
    errno = 0;
    return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0 ? 0 : lastErrno();
}

std::FILE* createNewFile(const std::filesystem::path& path, int& error) {
    error = 0;
    // CREATE_NEW fails on any existing name, a link included.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = lastWin32Errno();
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        DeleteFileW(path.c_str());
        error = EIO;
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (!file) {
        error = lastErrno();
        _close(fd);
        DeleteFileW(path.c_str());
    }
    return file;
}

int reserveSpace(std::FILE* file, std::uint64_t size) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    FILE_ALLOCATION_INFO info;
    info.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    // Only grows the allocation: a smaller request changes nothing that matters here.
    if (SetFileInformationByHandle(handle, FileAllocationInfo, &info, sizeof info)) return 0;
    // As on POSIX, only a lack of room is an answer; a system that cannot
    // reserve (Wine answers ERROR_CALL_NOT_IMPLEMENTED) leaves the write to find out.
    const int error = lastWin32Errno();
    return error == ENOSPC ? error : 0;
}

int setFileSize(std::FILE* file, std::uint64_t size) {
    return _chsize_s(_fileno(file), static_cast<long long>(size)) == 0 ? 0 : lastErrno();
}

// Windows has no call that flushes a whole volume for an unprivileged process.
int syncFileSystem(const std::filesystem::path&) { return ENOSYS; }

int probeWritable(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return EACCES;
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return lastWin32Errno();
    CloseHandle(handle);
    return 0;
}

// Windows keeps no permission bits beyond read-only, which is refused before
// this; the new file takes the folder's inherited ACL.
int takeOverPermissions(std::FILE*, const FileFacts&) { return 0; }

int syncFile(std::FILE* file) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE) return EBADF;
    return FlushFileBuffers(handle) ? 0 : lastWin32Errno();
}

int syncFileAt(const std::filesystem::path& path) {
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return lastWin32Errno();
    const int error = FlushFileBuffers(handle) ? 0 : lastWin32Errno();
    CloseHandle(handle);
    return error;
}

int replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Windows refuses to replace a file someone has open, even for a moment
    // (another writer of the same target looking at it, a virus scanner):
    // such a refusal is tried again for up to about a second.
    constexpr int kTries = 50;
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return 0;
        const DWORD error = GetLastError();
        if (attempt == kTries || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION))
            return errnoFromWin32(error);
        Sleep(20);
    }
}

// MOVEFILE_WRITE_THROUGH already waited for the rename to reach the disk.
void syncFolder(const std::filesystem::path&) {}

std::filesystem::path homeFolder() {
    const wchar_t* home = _wgetenv(L"USERPROFILE");
    return home ? std::filesystem::path(home) : std::filesystem::path();
}

int publishFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a name that is taken.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
    return lastWin32Errno();
}

std::size_t nameLimit(const std::filesystem::path&) { return 255; }

std::uint32_t processId() { return GetCurrentProcessId(); }

bool processMayBeRunning(std::uint32_t id) {
    if (id == GetCurrentProcessId()) return true;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
    // No such process is the one answer that lets a file go; a refusal means it runs.
    if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
    const DWORD waited = WaitForSingleObject(process, 0);
    CloseHandle(process);
    return waited != WAIT_OBJECT_0;
}

std::string machineName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &length)) return {};
    const std::u8string text = std::filesystem::path(std::wstring(name, length)).u8string();
    return std::string(text.begin(), text.end());
}

#else

namespace {

// Linux's own limit on links followed for one path.
constexpr int kMaxLinkHops = 40;

void factsFrom(const struct stat& st, FileFacts& facts) {
    facts.exists = true;
    facts.links = static_cast<std::uint64_t>(st.st_nlink);
    facts.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
    facts.owner = static_cast<std::int64_t>(st.st_uid);
    facts.group = static_cast<std::int64_t>(st.st_gid);
    facts.regular = S_ISREG(st.st_mode);
    facts.folder = S_ISDIR(st.st_mode);
    facts.volume = static_cast<std::uint64_t>(st.st_dev);
    facts.index = static_cast<std::uint64_t>(st.st_ino);
}

}  // namespace

int resolveLinks(const std::filesystem::path& path, std::filesystem::path& resolved, FileFacts& facts) {
    resolved = path;
    facts = {};
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st;
        if (::lstat(resolved.c_str(), &st) != 0) {
            const int error = lastErrno();
            return error == ENOENT ? 0 : error;
        }
        // The end of the chain: what lstat saw is what stat would see.
        if (!S_ISLNK(st.st_mode)) {
            factsFrom(st, facts);
            return 0;
        }
        std::error_code ec;
        const std::filesystem::path link = std::filesystem::read_symlink(resolved, ec);
        if (ec) return ec.value();
        // A relative link names a path from the link's own folder.
        resolved = link.is_absolute() ? link : resolved.parent_path() / link;
    }
    return ELOOP;
}

int inspectFile(const std::filesystem::path& path, FileFacts& facts) {
    facts = {};
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        const int error = lastErrno();
        return error == ENOENT ? 0 : error;
    }
    factsFrom(st, facts);
    return 0;
}

std::FILE* openForReading(const std::filesystem::path& path, int& error, bool& notRegular,
                          std::uint64_t& size) {
    error = 0;
    notRegular = false;
    size = 0;
    errno = 0;
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = lastErrno();
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISREG(st.st_mode) ? lastErrno() : 0;
        notRegular = error == 0;
        ::close(fd);
        return nullptr;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    // Of the flags F_SETFL changes, only O_NONBLOCK was set.
    ::fcntl(fd, F_SETFL, 0);
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        error = lastErrno();
        ::close(fd);
    }
    return file;
}

std::FILE* openExisting(const std::filesystem::path& path, bool inPlace) {
    errno = 0;
    return std::fopen(path.c_str(), inPlace ? "r+b" : "rb");
}

int seekTo(std::FILE* file, std::uint64_t offset) {
    errno = 0;
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 ? 0 : lastErrno();
}

std::FILE* createNewFile(const std::filesystem::path& path, int& error) {
    error = 0;
    errno = 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = lastErrno();
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        error = lastErrno();
        ::close(fd);
        ::unlink(path.c_str());
    }
    return file;
}

int reserveSpace(std::FILE* file, std::uint64_t size) {
#ifdef __linux__
    if (size == 0) return 0;
    const int error = ::posix_fallocate(::fileno(file), 0, static_cast<off_t>(size));
    // A file system that cannot reserve (EOPNOTSUPP, EINVAL) leaves the write to find out.
    return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO ? error : 0;
#else
    (void)file, (void)size;
    return 0;
#endif
}

int setFileSize(std::FILE* file, std::uint64_t size) {
    errno = 0;
    return ::ftruncate(::fileno(file), static_cast<off_t>(size)) == 0 ? 0 : lastErrno();
}

int syncFileSystem(const std::filesystem::path& path) {
#ifdef __linux__
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return lastErrno();
    errno = 0;
    const int error = ::syncfs(fd) == 0 ? 0 : lastErrno();
    ::close(fd);
    return error;
#else
    (void)path;
    return ENOSYS;
#endif
}

int probeWritable(const std::filesystem::path& path) {
    // Opening without O_TRUNC changes nothing; O_NONBLOCK keeps a FIFO from hanging us.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return lastErrno();
    ::close(fd);
    return 0;
}

int takeOverPermissions(std::FILE* file, const FileFacts& facts) {
    const int fd = ::fileno(file);
    const auto owner = static_cast<uid_t>(facts.owner);
    const auto group = static_cast<gid_t>(facts.group);
    // Only a privileged process may give the file away; the group is kept when
    // this user belongs to it, and otherwise the file stays ours.
    if (::fchown(fd, owner, group) != 0)
        static_cast<void>(!::fchown(fd, static_cast<uid_t>(-1), group));
    // After fchown, which clears the set-id bits.
    errno = 0;
    return ::fchmod(fd, static_cast<mode_t>(facts.mode)) == 0 ? 0 : lastErrno();
}

int syncFile(std::FILE* file) {
    errno = 0;
    return ::fsync(::fileno(file)) == 0 ? 0 : lastErrno();
}

int syncFileAt(const std::filesystem::path& path) {
    errno = 0;
    // fsync flushes the file, whichever descriptor asks.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return lastErrno();
    const int error = ::fsync(fd) == 0 ? 0 : lastErrno();
    ::close(fd);
    return error;
}

int replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    errno = 0;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : lastErrno();
}

void syncFolder(const std::filesystem::path& folder) {
    const char* name = folder.empty() ? "." : folder.c_str();
    const int fd = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::filesystem::path homeFolder() {
    const char* home = std::getenv("HOME");
    return home ? std::filesystem::path(home) : std::filesystem::path();
}

int publishFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    // link() never replaces a name; the file is whole before it gets it.
    errno = 0;
    if (::link(from.c_str(), to.c_str()) != 0) return lastErrno();
    ::unlink(from.c_str());
    return 0;
}

std::size_t nameLimit(const std::filesystem::path& folder) {
    errno = 0;
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

std::uint32_t processId() { return static_cast<std::uint32_t>(::getpid()); }

bool processMayBeRunning(std::uint32_t id) {
    if (id == 0 || id > static_cast<std::uint32_t>(INT_MAX)) return true;
    if (::kill(static_cast<pid_t>(id), 0) == 0) return true;
    // EPERM: it runs, as another user.
    return errno != ESRCH;
}

std::string machineName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

#endif

}  // namespace karvell::platform
