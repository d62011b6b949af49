#include "common/platform_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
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
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#endif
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

namespace {

HANDLE handleOf(std::FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

int factsOfHandle(HANDLE handle, FileFacts& facts) {
    facts = {};
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return lastWin32Errno();
    facts.exists = true;
    facts.links = info.nNumberOfLinks;
    facts.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.regular = !facts.folder && GetFileType(handle) == FILE_TYPE_DISK;
    facts.volume = info.dwVolumeSerialNumber;
    facts.index = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    LARGE_INTEGER bytes;
    if (!facts.folder && GetFileSizeEx(handle, &bytes)) facts.size = static_cast<std::uint64_t>(bytes.QuadPart);
    return 0;
}

// Far past any level: LockFileEx's locks keep other handles from the bytes
// they cover, so the lock must cover none a reader wants.
constexpr std::uint64_t kLockByte = std::uint64_t{1} << 62;

OVERLAPPED lockPlace() {
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(kLockByte & 0xFFFFFFFFu);
    place.OffsetHigh = static_cast<DWORD>(kLockByte >> 32);
    return place;
}

}  // namespace

int factsOf(std::FILE* file, FileFacts& facts) { return factsOfHandle(handleOf(file), facts); }

std::FILE* openTarget(const std::filesystem::path& path, bool readToo, int& error) {
    error = 0;
    // Not every system refuses to write a read-only file opened for writing (Wine does not).
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        error = EACCES;
        return nullptr;
    }
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE | (readToo ? GENERIC_READ : 0), kShareAll,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = lastWin32Errno();
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), (readToo ? _O_RDWR : _O_WRONLY) | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        error = EIO;
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, readToo ? "r+b" : "ab");
    if (!file) {
        error = lastErrno();
        _close(fd);
    }
    return file;
}

// Windows follows its links itself, with no rule of its own about whose they are.
int mayFollowLinks(const std::filesystem::path&) { return 0; }

int lockForWriting(std::FILE* file) {
    OVERLAPPED place = lockPlace();
    if (LockFileEx(handleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) return 0;
    const DWORD error = GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK : ENOLCK;
}

LockState lockState(const std::filesystem::path& path, std::uint64_t volume, std::uint64_t index) {
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LockState::Unknown;
    FileFacts facts;
    LockState state = LockState::Unknown;
    if (factsOfHandle(handle, facts) == 0 && facts.volume == volume && facts.index == index) {
        // A shared lock, let go at once, is refused only while a writer holds its own.
        OVERLAPPED place = lockPlace();
        if (LockFileEx(handle, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) {
            place = lockPlace();
            UnlockFileEx(handle, 0, 1, 0, &place);
            state = LockState::Free;
        } else if (GetLastError() == ERROR_LOCK_VIOLATION) {
            state = LockState::Held;
        }
    }
    CloseHandle(handle);
    return state;
}

std::FILE* openForReading(const std::filesystem::path& path, int& error, bool& notRegular,
                          std::uint64_t& size, FileFacts* facts) {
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
    if (facts && (error = factsOfHandle(handle, *facts)) != 0) {
        std::fclose(file);
        return nullptr;
    }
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

std::FILE* createNewFile(const std::filesystem::path& path, int& error, std::uint32_t) {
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

// Windows keeps no permission bits beyond read-only, which is refused before
// this; the new file takes the folder's inherited ACL.
int takeOverPermissions(std::FILE*, const FileFacts&, std::FILE*) { return 0; }

// The new file takes the folder's inherited ACL, as the target did.
int shareLike(std::FILE*, const FileFacts&, std::FILE*) { return 0; }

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
int syncFolder(const std::filesystem::path&) { return 0; }

OpenFolder::~OpenFolder() = default;
bool OpenFolder::stillAt(const std::filesystem::path&) const { return true; }
bool OpenFolder::holds(const std::filesystem::path&, std::FILE*) const { return true; }
int OpenFolder::remove(const std::filesystem::path&) const { return ENOSYS; }
int OpenFolder::sync() const { return 0; }
int OpenFolder::syncFileSystem() const { return ENOSYS; }
std::shared_ptr<OpenFolder> openFolder(const std::filesystem::path&) { return nullptr; }
int removeOpenFile(std::FILE*) { return ENOSYS; }

bool foldsCase(const std::filesystem::path&) { return true; }

std::wstring foldedName(const std::wstring& name) {
    std::wstring folded = name;
    // As NTFS compares names: each unit upper-cased on its own, no normalising.
    if (!folded.empty()) CharUpperBuffW(folded.data(), static_cast<DWORD>(folded.size()));
    return folded;
}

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

// The C runtime's limit is in the thousands and no shell lowers it.
std::size_t freeDescriptors() { return 4096; }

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
    facts.size = static_cast<std::uint64_t>(st.st_size);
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

int factsOf(std::FILE* file, FileFacts& facts) {
    facts = {};
    struct stat st;
    if (::fstat(::fileno(file), &st) != 0) return lastErrno();
    factsFrom(st, facts);
    return 0;
}

std::FILE* openTarget(const std::filesystem::path& path, bool readToo, int& error) {
    error = 0;
    errno = 0;
    // No O_CREAT and no O_TRUNC: the file is only looked at, or copied into in place.
    const int fd = ::open(path.c_str(), (readToo ? O_RDWR : O_WRONLY) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = lastErrno();
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, 0);
    // fdopen never shortens the file, whatever its mode says.
    std::FILE* file = ::fdopen(fd, readToo ? "r+b" : "wb");
    if (!file) {
        error = lastErrno();
        ::close(fd);
    }
    return file;
}

int mayFollowLinks(const std::filesystem::path& path) {
#ifdef O_PATH
    // The system walks the name as an open would, links and their rules
    // included, and stops short of the file, which need not exist.
    errno = 0;
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    const int error = lastErrno();
    return error == EACCES || error == ELOOP ? error : 0;
#else
    (void)path;
    return 0;
#endif
}

namespace {

// Far past any level, and the same byte for every writer.
constexpr off_t kLockByte = off_t{1} << 62;

}  // namespace

int lockForWriting(std::FILE* file) {
#ifdef F_OFD_SETLK
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockByte;
    lock.l_len = 1;
    if (::fcntl(::fileno(file), F_OFD_SETLK, &lock) == 0) return 0;
    const int error = lastErrno();
    return error == EAGAIN || error == EACCES ? EWOULDBLOCK : error;
#else
    if (::flock(::fileno(file), LOCK_EX | LOCK_NB) == 0) return 0;
    const int error = lastErrno();
    return error == EWOULDBLOCK ? EWOULDBLOCK : error;
#endif
}

LockState lockState(const std::filesystem::path& path, std::uint64_t volume, std::uint64_t index) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return LockState::Unknown;
    LockState state = LockState::Unknown;
    struct stat st;
    if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == volume &&
        static_cast<std::uint64_t>(st.st_ino) == index) {
#ifdef F_OFD_GETLK
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = kLockByte;
        lock.l_len = 1;
        if (::fcntl(fd, F_OFD_GETLK, &lock) == 0) state = lock.l_type == F_UNLCK ? LockState::Free : LockState::Held;
#else
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
            ::flock(fd, LOCK_UN);
            state = LockState::Free;
        } else if (errno == EWOULDBLOCK) {
            state = LockState::Held;
        }
#endif
    }
    ::close(fd);
    return state;
}

std::FILE* openForReading(const std::filesystem::path& path, int& error, bool& notRegular,
                          std::uint64_t& size, FileFacts* facts) {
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
    if (facts) factsFrom(st, *facts);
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

std::FILE* createNewFile(const std::filesystem::path& path, int& error, std::uint32_t mode) {
    error = 0;
    errno = 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                          static_cast<mode_t>(mode & 0777));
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
    // FUSE answers syncfs without asking its server to flush anything.
    constexpr decltype(statfs::f_type) kFuse = 0x65735546;
    struct statfs kind;
    if (::fstatfs(fd, &kind) == 0 && kind.f_type == kFuse) {
        ::close(fd);
        return ENOSYS;
    }
    errno = 0;
    const int error = ::syncfs(fd) == 0 ? 0 : lastErrno();
    ::close(fd);
    return error;
#else
    (void)path;
    return ENOSYS;
#endif
}

namespace {

#ifdef __linux__
// The attributes a file system keeps for itself or for privileged processes:
// refused to others without the file's permissions depending on them.
bool systemsOwn(const char* name) {
    const std::string_view text(name);
    return text.starts_with("security.") || text.starts_with("trusted.") ||
           (text.starts_with("system.") && !text.starts_with("system.posix_acl_"));
}

int copyAttributes(int from, int to) {
    std::vector<char> names;
    for (;;) {
        const ssize_t size = ::flistxattr(from, nullptr, 0);
        if (size < 0) return errno == ENOTSUP ? 0 : lastErrno();
        if (size == 0) return 0;
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(from, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) return lastErrno();
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        ssize_t size = ::fgetxattr(from, name, nullptr, 0);
        if (size >= 0) {
            value.resize(static_cast<std::size_t>(size));
            size = ::fgetxattr(from, name, value.data(), value.size());
        }
        const bool copied = size >= 0 && ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0) == 0;
        if (!copied && !systemsOwn(name)) return lastErrno();
    }
    return 0;
}
#endif

}  // namespace

int takeOverPermissions(std::FILE* file, const FileFacts& facts, std::FILE* from) {
    const int fd = ::fileno(file);
    const auto owner = static_cast<uid_t>(facts.owner);
    const auto group = static_cast<gid_t>(facts.group);
    // Only a privileged process may give the file away; the group is kept when
    // this user belongs to it, and otherwise the file stays ours.
    if (::fchown(fd, owner, group) != 0)
        static_cast<void>(!::fchown(fd, static_cast<uid_t>(-1), group));
    // After fchown, which clears the set-id bits.
    errno = 0;
    if (::fchmod(fd, static_cast<mode_t>(facts.mode)) != 0) return lastErrno();
#ifdef __linux__
    // The ACL after the bits: with one, the group bits are its mask, and
    // setting the bits alone would have made the mask the group's own.
    if (from) return copyAttributes(::fileno(from), fd);
#else
    (void)from;
#endif
    return 0;
}

int shareLike(std::FILE* copy, const FileFacts& facts, std::FILE* like) {
    const int fd = ::fileno(copy);
    auto mode = static_cast<mode_t>((facts.mode & 0707) | 0600);
    bool groupKept = ::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(facts.group)) == 0;
#ifdef __linux__
    // With an ACL the group bits are its mask: the group itself may read less.
    errno = 0;
    if (::fgetxattr(::fileno(like), "system.posix_acl_access", nullptr, 0) >= 0) groupKept = false;
#else
    (void)like;
#endif
    if (groupKept) mode |= static_cast<mode_t>(facts.mode & 0070);
    errno = 0;
    return ::fchmod(fd, mode) == 0 ? 0 : lastErrno();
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

int syncFolder(const std::filesystem::path& folder) {
    const char* name = folder.empty() ? "." : folder.c_str();
    errno = 0;
    const int fd = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder this process may write into but not read cannot be flushed by it.
    if (fd < 0) return errno == EACCES || errno == EPERM ? 0 : lastErrno();
    errno = 0;
    int error = ::fsync(fd) == 0 ? 0 : lastErrno();
    ::close(fd);
    // File systems that cannot flush a folder say so; their renames are as durable as they get.
    if (error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP || error == EROFS) error = 0;
    return error;
}

OpenFolder::~OpenFolder() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

bool OpenFolder::stillAt(const std::filesystem::path& path) const {
    struct stat held, named;
    return ::fstat(descriptor_, &held) == 0 && ::stat(path.empty() ? "." : path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool OpenFolder::holds(const std::filesystem::path& name, std::FILE* file) const {
    struct stat inFolder, open;
    return ::fstatat(descriptor_, name.c_str(), &inFolder, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(::fileno(file), &open) == 0 && inFolder.st_dev == open.st_dev && inFolder.st_ino == open.st_ino;
}

int OpenFolder::remove(const std::filesystem::path& name) const {
    errno = 0;
    return ::unlinkat(descriptor_, name.c_str(), 0) == 0 ? 0 : lastErrno();
}

int OpenFolder::sync() const {
    errno = 0;
    const int error = ::fsync(descriptor_) == 0 ? 0 : lastErrno();
    return error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP || error == EROFS ? 0 : error;
}

int OpenFolder::syncFileSystem() const {
#ifdef __linux__
    constexpr decltype(statfs::f_type) kFuse = 0x65735546;
    struct statfs kind;
    if (::fstatfs(descriptor_, &kind) == 0 && kind.f_type == kFuse) return ENOSYS;
    errno = 0;
    return ::syncfs(descriptor_) == 0 ? 0 : lastErrno();
#else
    return ENOSYS;
#endif
}

std::shared_ptr<OpenFolder> openFolder(const std::filesystem::path& path) {
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Not make_shared: UBSan takes its control block for another type while it is being made.
    return fd < 0 ? nullptr : std::shared_ptr<OpenFolder>(new OpenFolder(fd));
}

int removeOpenFile(std::FILE* file) {
#ifdef __linux__
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", ::fileno(file));
    char where[4096];
    const ssize_t n = ::readlink(link, where, sizeof where - 1);
    if (n <= 0) return ENOSYS;
    where[n] = '\0';
    errno = 0;
    return ::unlink(where) == 0 ? 0 : lastErrno();
#else
    (void)file;
    return ENOSYS;
#endif
}

bool foldsCase(const std::filesystem::path& folder) {
#ifdef __linux__
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool folds = false;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0) folds = true;
    // FAT, exFAT and HFS+ compare names without their case throughout.
    constexpr decltype(statfs::f_type) kFoldingKinds[] = {0x4d44, 0x2011BAB0, 0x482b};
    struct statfs kind;
    if (!folds && ::fstatfs(fd, &kind) == 0)
        for (const auto type : kFoldingKinds) folds = folds || kind.f_type == type;
    ::close(fd);
    return folds;
#else
    (void)folder;
    return false;
#endif
}

std::string foldedName(const std::string& name) {
    // UTF-8 in, UTF-8 out: ASCII, Latin-1, Greek and Cyrillic capitals to
    // small letters, where every folding file system agrees.
    std::string folded;
    folded.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0 && i + 1 < name.size()) {
            std::uint32_t point = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(name[i + 1]) & 0x3Fu);
            if ((point >= 0xC0 && point <= 0xDE && point != 0xD7) || (point >= 0x391 && point <= 0x3AB && point != 0x3A2) ||
                (point >= 0x410 && point <= 0x42F))
                point += 0x20;
            else if (point >= 0x400 && point <= 0x40F)
                point += 0x50;
            folded += static_cast<char>(0xC0 | point >> 6);
            folded += static_cast<char>(0x80 | (point & 0x3F));
            i += 2;
            continue;
        }
        folded += name[i++];
    }
    return folded;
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

std::size_t freeDescriptors() {
    // Past this a batch's threads run out of cores long before descriptors,
    // and counting the open ones costs a call each.
    constexpr std::size_t kPlenty = 4096;
    rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kPlenty)
        return kPlenty;
    std::size_t open = 0;
    for (int fd = 0; fd < static_cast<int>(limit.rlim_cur); ++fd) open += ::fcntl(fd, F_GETFD) != -1;
    return static_cast<std::size_t>(limit.rlim_cur) - open;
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
