#include "common/same_file.h"

#include <system_error>

#include "common/path_text.h"
#include "common/platform_file.h"

namespace karvell {

namespace fs = std::filesystem;

namespace {

// The key of an existing file; false when there is none.
bool existingKey(const fs::path& path, FileKey& key) {
    platform::FileFacts facts;
    if (platform::inspectFile(path, facts) != 0 || !facts.exists) return false;
    key.exists = true;
    key.volume = facts.volume;
    key.index = facts.index;
    return true;
}

fs::path canonicalPath(const fs::path& path) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(path, ec);
    if (ec) canonical = fs::absolute(path, ec).lexically_normal();
    return canonical;
}

}  // namespace

FileKey fileKey(const fs::path& path) {
    FileKey key;
    if (!existingKey(path, key)) key.path = canonicalPath(path);
    return key;
}

FileKey FileKeys::of(const fs::path& path) {
    FileKey key;
    if (existingKey(path, key)) return key;
    const fs::path name = path.filename();
    // "." and ".." are no names within the folder.
    if (name.empty() || name == "." || name == "..") {
        key.path = canonicalPath(path);
        return key;
    }
    const fs::path folder = path.parent_path();
    auto known = folders_.find(folder);
    if (known == folders_.end())
        known = folders_.emplace(folder, canonicalPath(folder.empty() ? fs::path(".") : folder)).first;
    key.path = known->second / name;
    return key;
}

bool sameFile(const fs::path& a, const fs::path& b) { return fileKey(a) == fileKey(b); }

bool sameFile(const std::string& a, const std::string& b) {
    const fs::path readA = pathFromText(a);
    const fs::path readB = pathFromText(b);
    if (!readA.empty() && !readB.empty() && sameFile(readA, readB)) return true;
    return !a.empty() && !b.empty() && sameFile(pathFromUtf8(a), pathFromUtf8(b));
}

}  // namespace karvell
