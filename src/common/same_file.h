#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace karvell {

// Which file a path opens: for an existing file its identity on the disk
// (device and inode, or volume and file index), so that every spelling, link
// and hard link of it gives the same key; for a file not made yet, the path
// a write would make (a dangling link followed) made absolute with the links
// of its folders followed, its name as its folder compares names (without
// their case on Windows and in case-folding folders).
struct FileKey {
    bool exists = false;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    std::filesystem::path path;  // only for a file not made yet

    friend bool operator==(const FileKey&, const FileKey&) = default;
    friend auto operator<=>(const FileKey&, const FileKey&) = default;
};

FileKey fileKey(const std::filesystem::path& path);

// fileKey() for the many paths of a batch: the folder of each file not made
// yet is made canonical once, not once a file.
class FileKeys {
public:
    FileKey of(const std::filesystem::path& path);

private:
    struct Folder {
        std::filesystem::path canonical;
        bool foldsCase = false;
    };
    std::map<std::filesystem::path, Folder> folders_;
};

// Whether two paths open one file.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether two typed texts could open one file, read as pathFromText reads
// them (white space trimmed, "~/" the home folder) or as they stand.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace karvell
