/*
 * Gives the tests scratch folders, snapshots of folders, whole-file reads and writes, links, pipes
 * and a set of odd level files. A TempDir owns its folder for one scope, and snapshot() turns a
 * folder into a map that can be compared before and after a call. writeOddInput() builds its bytes
 * in memory, mostly from a real level, and writes them last, so a level that cannot be read throws
 * before the target is touched. Reads and writes that fail throw, while makeFifo() returns false.
 */
#include "test_support.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string_view>

#include "level/level_file.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace karvell::test {

TempDir::TempDir() {
    // Shared by every TempDir in the process, so two of them get different names even if
    // random_device gives the same number twice; atomic, so threads may make them side by side.
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (;;) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("karvell-test-" + std::to_string(rd()) + "-" +
                          std::to_string(counter++));
        // A name already taken gives false, not an error, and the loop tries another; a real
        // failure, such as no temp folder, throws.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
}

TempDir::~TempDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Windows deletes no read-only file, and tests make some (copies of the shared levels).
    for (fs::recursive_directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        // Setting permissions follows a link, which would change a file outside this folder, so
        // links are passed over.
        if (!it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    // The error_code form keeps the destructor from throwing; what cannot be removed stays behind.
    fs::remove_all(path_, ec);
}

std::vector<std::string> TempDir::listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, and tests compare this list with a fixed one.
    std::sort(names.begin(), names.end());
    return names;
}

void PrintTo(const FileEntry& e, std::ostream* os) {
    const std::string_view bytes(reinterpret_cast<const char*>(e.bytes.data()), e.bytes.size());
    *os << e.kind << " of " << e.bytes.size() << " bytes (hash " << std::hash<std::string_view>{}(bytes)
        << "), mode " << std::oct << e.mode << std::dec << ", group " << e.group;
    if (e.kind == 'l') *os << " -> " << e.link;
}

FileEntry fileEntry(Bytes bytes, unsigned mode, std::int64_t group) {
    return {'f', std::move(bytes), {}, mode, group};
}

FolderSnapshot snapshot(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    FolderSnapshot tree;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        // Asks about the name itself, so a link is seen as a link even when its target is gone.
        const fs::file_status status = item.symlink_status();
        FileEntry entry;
        entry.mode = static_cast<unsigned>(status.permissions() & fs::perms::mask);
        if (fs::is_symlink(status)) {
            entry.kind = 'l';
            entry.link = fs::read_symlink(item.path()).generic_string();
            // A link's own bits mean nothing on Linux.
            entry.mode = 0;
        } else if (fs::is_directory(status)) {
            entry.kind = 'd';
        } else if (fs::is_regular_file(status)) {
            entry.kind = 'f';
            entry.bytes = readBytes(item.path());
        } else {
            // Only the kind is kept: opening a FIFO to read its bytes could block the test for
            // good.
            entry.kind = 's';
        }
#ifndef _WIN32
        struct stat st;
        // Like symlink_status above, lstat looks at the link and not its target, so the group is
        // the link's own.
        if (::lstat(item.path().c_str(), &st) != 0) throw std::runtime_error("lstat failed: " + item.path().string());
        entry.group = static_cast<std::int64_t>(st.st_gid);
#endif
        // Forward slashes make the keys alike on every system, and the map sorts them, so the
        // order of the walk does not matter.
        tree[item.path().lexically_relative(root).generic_string()] = std::move(entry);
    }
    return tree;
}

FolderSnapshot snapshot(const TempDir& dir) { return snapshot(dir.path()); }

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    // Stream buffer iterators skip no whitespace, so the bytes come back exactly; an empty file
    // gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this check covers both.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

bool makeFifo(const std::filesystem::path& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    return ::mkfifo(path.c_str(), 0644) == 0;
#endif
}

bool createSymlink(const std::filesystem::path& target, const std::filesystem::path& link) {
#ifdef _WIN32
    // MinGW's std::filesystem has no create_symlink; Wine's call succeeds but makes nothing.
    std::filesystem::path native = target;
    native.make_preferred();
    if (!CreateSymbolicLinkW(link.c_str(), native.c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        return false;
    // Reads the attributes of the link itself, so a link to a target that does not exist still
    // counts as made.
    const DWORD attributes = GetFileAttributesW(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    // Throws on failure, so this branch never returns false.
    std::filesystem::create_symlink(target, link);
    return true;
#endif
}

std::vector<RecordBytes> readLevelRecords(const std::filesystem::path& path) {
    LevelReader reader(path);
    std::vector<RecordBytes> records;
    RecordBytes record;
    while (reader.next(record)) records.push_back(record);
    return records;
}

void writeOddInput(OddInput input, const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes;
    switch (input) {
        case OddInput::CutTileset:
            bytes = readBytes(levelsDir() / "hockey.lvl");
            // The tileset takes 49,718 bytes, 1,078 of them before the pixels, so 28,922 bytes of
            // pixels remain.
            bytes.resize(30000);
            break;
        case OddInput::TextFile: {
            const std::string text = "Notes for the next map: x\n";
            bytes.assign(text.begin(), text.end());
            break;
        }
        case OddInput::RenamedBmp:
            // 24 bits per pixel, two rows of 6 bytes and 2 of padding; the size field is the file's.
            bytes = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
                     40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,
                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            // The list above is the 54 header bytes; this adds the 16 pixel bytes, which brings
            // the length to the 70 in the size field.
            bytes.resize(70, 0x80);
            break;
        case OddInput::RecordsOutside:
            bytes = readBytes(levelsDir() / "hockey.lvl");
            for (const RecordBytes& record :
                 {encodeRecord(2000, 10, 1), encodeRecord(10, 3000, 2), encodeRecord(4095, 4095, 3)})
                bytes.insert(bytes.end(), record.begin(), record.end());
            break;
        case OddInput::NoTileset:
            bytes = readBytes(levelsDir() / "smallmap.lvl");
            break;
        case OddInput::StrayBytes: {
            bytes = readBytes(levelsDir() / "bbase.lvl");
            const std::string text = "notes!";
            bytes.insert(bytes.begin() + 49718, text.begin(), text.end());
            // Bytes 2-5: the records start past them.
            bytes[2] = static_cast<std::uint8_t>((49718 + 6) & 0xFF);
            // 49,718 + 6 is 49,724, or 0xC23C: byte 2 becomes 0x3C and byte 3 becomes 0xC2. The
            // sum fits in 16 bits, so bytes 4 and 5 stay as they are.
            bytes[3] = static_cast<std::uint8_t>((49718 + 6) >> 8);
            break;
        }
    }
    writeBytes(path, bytes);
}

std::filesystem::path levelsDir() { return KARVELL_LEVELS_DIR; }
std::filesystem::path sourceDir() { return KARVELL_SOURCE_DIR; }

std::vector<std::filesystem::path> realLevels() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(levelsDir()))
        if (entry.path().extension() == ".lvl") files.push_back(entry.path());
    // Sorted so that tests go through the levels in the same order on each run.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace karvell::test
