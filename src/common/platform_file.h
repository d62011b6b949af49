#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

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
};

// Follows a chain of symbolic links to the path the last one names, whether
// or not that file exists; a path that is no link comes back as it is.
int resolveLinks(const std::filesystem::path& path, std::filesystem::path& resolved);

// The facts of the file at `path` (links followed); `exists` stays false when
// there is none.
int inspectFile(const std::filesystem::path& path, FileFacts& facts);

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

// Puts the names in `folder` on the disk where the system supports that; a
// failure is not reported, as the rename it follows has already happened.
void syncFolder(const std::filesystem::path& folder);

// errno after a failed call; EIO where the system left it 0, so a message
// never reads "Success".
int lastErrno();

// HOME, or USERPROFILE on Windows; empty when it is not set.
std::filesystem::path homeFolder();

}  // namespace karvell::platform
