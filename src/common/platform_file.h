#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

// The few file calls that differ between POSIX and Windows, so the rest of the
// core stays portable. Functions that can fail return 0 or an errno value.
namespace karvell::platform {

// What replacing an existing file has to respect.
struct FileFacts {
    bool exists = false;
    std::uint64_t links = 0;  // names (hard links) of the file
    std::uint32_t mode = 0;   // permission bits, POSIX only
    std::int64_t owner = -1;
    std::int64_t group = -1;
    std::uint64_t size = 0;
    // A plain file: no folder, device, FIFO or socket.
    bool regular = false;
    bool folder = false;
    // Which file this is, whatever name reached it: device and inode on
    // POSIX, volume serial number and file index on Windows.
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

// Follows a chain of symbolic links to the path the last one names, whether
// or not that file exists; a path that is no link comes back as it is.
// `facts` are those of the file reached, as inspectFile() gives them.
int resolveLinks(const std::filesystem::path& path, std::filesystem::path& resolved, FileFacts& facts);

// The facts of the file at `path` (links followed); `exists` stays false when
// there is none.
int inspectFile(const std::filesystem::path& path, FileFacts& facts);

// Opens an existing file for reading without waiting on a FIFO or device;
// `notRegular` comes back true (and the file null) for anything but a plain
// file. `size` is the size of the file opened; `facts`, when given, its facts.
std::FILE* openForReading(const std::filesystem::path& path, int& error, bool& notRegular,
                          std::uint64_t& size, FileFacts* facts = nullptr);

// The facts of an open file, as inspectFile() gives them for its name.
int factsOf(std::FILE* file, FileFacts& facts);

// Opens the existing file a target's name reaches, as the system follows
// links (so its protections apply: Linux's fs.protected_symlinks refuses a
// link another user planted in a sticky folder), for writing, and for reading
// too when `readToo`; never creates, shortens or waits on a FIFO. Null with
// `error` set when the system refuses.
std::FILE* openTarget(const std::filesystem::path& path, bool readToo, int& error);

// 0 when the system would follow the links of `path` (which need not reach
// a file yet), else why not (EACCES where a link may not be followed).
int mayFollowLinks(const std::filesystem::path& path);

// A lock on a file, held by one open of it (an open file description: Linux's
// F_OFD_SETLK, Windows' LockFileEx) until it is closed, so that one writer
// through any of the file's names, in any process on this machine or in
// another PID namespace, sees another. It covers a byte far past any content,
// so readers and Windows' own byte locks are never in its way. 0 once taken;
// EWOULDBLOCK when another open holds it; another errno value when the file
// system keeps no such locks.
int lockForWriting(std::FILE* file);

// Whether some open holds the lock lockForWriting() takes on the file at
// `path`, which must be the file with this identity: a LockState.
enum class LockState { Free, Held, Unknown };
LockState lockState(const std::filesystem::path& path, std::uint64_t volume, std::uint64_t index);

// Opens an existing file for reading, or for reading and writing in place
// (`inPlace`), never creating or shortening it; null with errno set on failure.
std::FILE* openExisting(const std::filesystem::path& path, bool inPlace);

// Moves an open file to an absolute offset, 2 GiB and beyond included.
int seekTo(std::FILE* file, std::uint64_t offset);

// Creates a file that must not exist yet, for writing: never opens an
// existing file and never follows a link (EEXIST instead). `mode` (POSIX)
// is as wide as its permission bits ever are, less the umask.
std::FILE* createNewFile(const std::filesystem::path& path, int& error, std::uint32_t mode = 0666);

// Asks the system to set aside room for `size` bytes of the file, so that
// writing them cannot run out of space halfway; 0 where it cannot be asked.
int reserveSpace(std::FILE* file, std::uint64_t size);

// Cuts or extends the file to `size` bytes.
int setFileSize(std::FILE* file, std::uint64_t size);

// Gives a new file the permission bits, owner and group in `facts`, as far as
// the system lets this process: the owner and group only where it may give
// them, the permission bits always (an error when they cannot be set). Then
// the extended attributes of `from` (an open file with those facts), its ACL
// among them: the ACL after the bits, so the group bits stay its mask. Only
// the attributes the system keeps for itself (security.*, trusted.*) may be
// refused without an error.
int takeOverPermissions(std::FILE* file, const FileFacts& facts, std::FILE* from = nullptr);

// For a copy of `like`'s bytes, made by this process with mode 0600: opens
// it to the readers of `like` (with these facts) as far as that widens it to
// no one else: its others' bits, and its group's where the copy can have its
// group and its group bits are no ACL's mask.
int shareLike(std::FILE* copy, const FileFacts& facts, std::FILE* like);

// Asks the system to put the file's data on the disk.
int syncFile(std::FILE* file);

// Renames `from` over `to` in one step.
int replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Puts the data of every file on the file system of `path` on the disk with
// one call where the system has one (syncfs); ENOSYS where it has not, and
// where the call flushes nothing (FUSE file systems: sshfs, ntfs-3g, bindfs
// answer it without passing it on), so each file is flushed itself there.
int syncFileSystem(const std::filesystem::path& path);
#if defined(__linux__)
inline constexpr bool kFlushesFileSystems = true;
#else
inline constexpr bool kFlushesFileSystems = false;
#endif

// syncFile() for a closed file, by its name.
int syncFileAt(const std::filesystem::path& path);

// Puts the names in `folder` on the disk; 0 also where the system or the
// file system cannot flush a folder (EINVAL, ENOTSUP), else the error.
int syncFolder(const std::filesystem::path& folder);

// A folder held open, so that a batch knows it wherever it is moved meanwhile
// (POSIX; on Windows a folder with files in use cannot be moved, and none is
// held: openFolder() gives none).
class OpenFolder {
public:
    explicit OpenFolder(int descriptor) : descriptor_(descriptor) {}
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    // Whether `path` still names this folder.
    bool stillAt(const std::filesystem::path& path) const;
    // Whether the open `file` is the one called `name` in it.
    bool holds(const std::filesystem::path& name, std::FILE* file) const;
    // Removes the file called `name` in it, wherever the folder is now.
    int remove(const std::filesystem::path& name) const;
    // Puts its names on the disk, as syncFolder() does.
    int sync() const;
    // syncFileSystem() for the file system it is on, with no file opened for it.
    int syncFileSystem() const;

private:
    int descriptor_;
};
std::shared_ptr<OpenFolder> openFolder(const std::filesystem::path& path);

// Removes an open file wherever its folder has moved to (Linux names it
// through /proc/self/fd); ENOSYS where it cannot be found.
int removeOpenFile(std::FILE* file);

// Whether the folder's file system compares names without their case
// (Windows; a case-folding folder or a FAT, exFAT or HFS+ mount on Linux).
bool foldsCase(const std::filesystem::path& folder);

// A name as a folder that foldsCase() compares it: two names that open one
// file there give one text.
std::filesystem::path::string_type foldedName(const std::filesystem::path::string_type& name);

// Gives the complete file `from` the name `to` only where no file has that
// name yet (EEXIST otherwise); `from` is gone afterwards. Two processes doing
// this at once cannot both win, and the name never holds a half-written file.
int publishFile(const std::filesystem::path& from, const std::filesystem::path& to);

// The longest file name the folder's file system takes, in the units of a
// path's native string (bytes on POSIX, UTF-16 units on Windows).
std::size_t nameLimit(const std::filesystem::path& folder);

// How many more files this process may have open at once before the system
// refuses (ulimit -n); a large number where it sets no low limit.
std::size_t freeDescriptors();

// This process's id, as other processes on this machine see it.
std::uint32_t processId();

// False only when the system says no process with this id runs now, so a
// file it left may be cleared; true when it runs or the system cannot tell.
bool processMayBeRunning(std::uint32_t id);

// This machine's name, so that a file left by a process on another machine
// (a shared folder) is not taken for one of this machine's.
std::string machineName();

// errno after a failed call; EIO where the system left it 0, so a message
// never reads "Success".
int lastErrno();

// HOME, or USERPROFILE on Windows; empty when it is not set.
std::filesystem::path homeFolder();

}  // namespace karvell::platform
