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
    // weakly_canonical can fail; the absolute path then stands in, with "." and ".." folded by
    // text alone and no link followed.
    if (ec) canonical = fs::absolute(path, ec).lexically_normal();
    return canonical;
}

}  // namespace

FileKey fileKey(const fs::path& path) { return FileKeys().of(path); }

FileKey FileKeys::of(const fs::path& path) {
    FileKey key;
    if (existingKey(path, key)) return key;
    // A link to a file not made yet names the file a write through it makes.
    fs::path reached = path;
    platform::FileFacts facts;
    if (platform::resolveLinks(path, reached, facts) != 0) reached = path;
    const fs::path name = reached.filename();
    // "." and ".." are no names within the folder.
    if (name.empty() || name == "." || name == "..") {
        key.path = canonicalPath(reached);
        return key;
    }
    const fs::path folder = reached.parent_path();
    auto known = folders_.find(folder);
    if (known == folders_.end()) {
        const fs::path where = folder.empty() ? fs::path(".") : folder;
        known = folders_.emplace(folder, Folder{canonicalPath(where), platform::foldsCase(where)}).first;
    }
    // Two names the folder takes for one are one file once made.
    key.path = known->second.canonical / (known->second.foldsCase ? fs::path(platform::foldedName(name.native())) : name);
    return key;
}

bool sameFile(const fs::path& a, const fs::path& b) { return fileKey(a) == fileKey(b); }

bool sameFile(const std::string& a, const std::string& b) {
    const fs::path readA = pathFromText(a);
    const fs::path readB = pathFromText(b);
    // A text can read as an empty path. That names no file, so it matches nothing, not even
    // another empty one.
    if (!readA.empty() && !readB.empty() && sameFile(readA, readB)) return true;
    return !a.empty() && !b.empty() && sameFile(pathFromUtf8(a), pathFromUtf8(b));
}

}  // namespace karvell
