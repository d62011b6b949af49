#include "test_support.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "level/level_file.h"

namespace karvell::test {

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (;;) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("karvell-test-" + std::to_string(rd()) + "-" +
                          std::to_string(counter++));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TempDir::listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<RecordBytes> readLevelRecords(const std::filesystem::path& path) {
    LevelReader reader(path);
    std::vector<RecordBytes> records;
    RecordBytes record;
    while (reader.next(record)) records.push_back(record);
    return records;
}

std::filesystem::path levelsDir() { return KARVELL_LEVELS_DIR; }
std::filesystem::path sourceDir() { return KARVELL_SOURCE_DIR; }

std::vector<std::filesystem::path> realLevels() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(levelsDir()))
        if (entry.path().extension() == ".lvl") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace karvell::test
