#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "level/tile_record.h"

namespace karvell::test {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system temp folder, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Names of the files in the folder, sorted.
    std::vector<std::string> listing() const;

private:
    std::filesystem::path path_;
};

// One name in a folder as a snapshot sees it; a link is not followed.
struct FileEntry {
    char kind = '?';  // 'f' file, 'd' folder, 'l' symbolic link, 's' anything else (a FIFO, a device)
    Bytes bytes;      // a file's
    std::string link;  // what a link names
    unsigned mode = 0;  // the permission bits (on Windows only read-only or not)
    std::int64_t group = -1;  // the owning group; -1 on Windows, which has none to tell
    bool operator==(const FileEntry&) const = default;
};
void PrintTo(const FileEntry& entry, std::ostream* os);

// A plain file's entry.
FileEntry fileEntry(Bytes bytes, unsigned mode, std::int64_t group);

// Every name under `root`, at any depth, by its path from there ("b/real.lvl"):
// taken before and after a write that must change nothing, or only its target.
using FolderSnapshot = std::map<std::string, FileEntry>;
FolderSnapshot snapshot(const std::filesystem::path& root);
FolderSnapshot snapshot(const TempDir& dir);

// Runs a test with the working folder set to `dir`, so relative paths (and
// the bare "v2kx" an empty path would make) land there; puts the old one back.
class WorkingDir {
public:
    explicit WorkingDir(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDir() { std::filesystem::current_path(old_); }
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;

private:
    std::filesystem::path old_;
};

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Makes a symbolic link, or returns false on a system that makes none
// (Windows without the privilege, Wine).
bool createSymlink(const std::filesystem::path& target, const std::filesystem::path& link);

// Makes a named pipe, or returns false on a system that has none (Windows).
bool makeFifo(const std::filesystem::path& path);

// Every complete record of a level, in file order, as its four bytes.
std::vector<RecordBytes> readLevelRecords(const std::filesystem::path& path);

// Files a user may take for levels, each odd in its own way.
enum class OddInput {
    CutTileset,      // hockey.lvl's first 30,000 bytes: cut inside its tileset's pixels
    TextFile,        // a line of text: 6 records, 5 of them outside the map, and 2 bytes more
    RenamedBmp,      // a 2 x 2 BMP picture: a tileset and no records
    RecordsOutside,  // hockey.lvl with 3 records past the map's edges appended
    NoTileset,       // smallmap.lvl: records from the first byte, a level all the same
    StrayBytes,      // bbase.lvl with 6 bytes of text between its tileset and its records
};
void writeOddInput(OddInput input, const std::filesystem::path& path);

// The real level files shared with the project (read-only).
std::filesystem::path levelsDir();
std::vector<std::filesystem::path> realLevels();
std::filesystem::path sourceDir();

}  // namespace karvell::test
