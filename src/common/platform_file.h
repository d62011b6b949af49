#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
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
// file. `size` is the size of the file opened.
std::FILE* openForReading(const std::filesystem::path& path, int& error, bool& notRegular,
                          std::uint64_t& size);

// Opens an existing file for reading, or for reading and writing in place
// (`inPlace`), never creating or shortening it; null with errno set on failure.
std::FILE* openExisting(const std::filesystem::path& path, bool inPlace);

// Moves an open file to an absolute offset, 2 GiB and beyond included.
int seekTo(std::FILE* file, std::uint64_t offset);

// Creates a file that must not exist yet, for writing: never opens an
// existing file and never follows a link (EEXIST instead).
std::FILE* createNewFile(const std::filesystem::path& path, int& error);

// Asks the system to set aside room for `size` bytes of the file, so that
// writing them cannot run out of space halfway; 0 where it cannot be asked.
int reserveSpace(std::FILE* file, std::uint64_t size);

// Cuts or extends the file to `size` bytes.
int setFileSize(std::FILE* file, std::uint64_t size);

// 0 when the system would let this process open the existing file for writing.
int probeWritable(const std::filesystem::path& path);

// Gives a new file the permission bits, owner and group in `facts`, as far as
// the system lets this process: the owner and group only where it may give
// them, the permission bits always (an error when they cannot be set).
int takeOverPermissions(std::FILE* file, const FileFacts& facts);

// Asks the system to put the file's data on the disk.
int syncFile(std::FILE* file);

// Renames `from` over `to` in one step.
int replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Puts the data of every file on the file system of `path` on the disk with
// one call where the system has one (syncfs); ENOSYS where it has not.
int syncFileSystem(const std::filesystem::path& path);
#if defined(__linux__)
inline constexpr bool kFlushesFileSystems = true;
#else
inline constexpr bool kFlushesFileSystems = false;
#endif

// syncFile() for a closed file, by its name.
int syncFileAt(const std::filesystem::path& path);

// Puts the names in `folder` on the disk where the system supports that; a
// failure is not reported, as the rename it follows has already happened.
void syncFolder(const std::filesystem::path& folder);

// Gives the complete file `from` the name `to` only where no file has that
// name yet (EEXIST otherwise); `from` is gone afterwards. Two processes doing
// this at once cannot both win, and the name never holds a half-written file.
int publishFile(const std::filesystem::path& from, const std::filesystem::path& to);

// The longest file name the folder's file system takes, in the units of a
// path's native string (bytes on POSIX, UTF-16 units on Windows).
std::size_t nameLimit(const std::filesystem::path& folder);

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
