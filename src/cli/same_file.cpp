/*
 * Decides whether two paths name one file. A file on disk is known by volume and index, so hard
 * links match; otherwise its normalized path stands for it.
 */
#include "cli/same_file.h"

#include <system_error>

#include "common/error.h"
#include "common/platform_file.h"
#include "level/level_file.h"

namespace karvell::cli {

namespace fs = std::filesystem;

FileKey fileKey(const fs::path& path) {
    FileKey key;
    platform::FileFacts facts;
    if (platform::inspectFile(path, facts) == 0 && facts.exists) {
        key.exists = true;
        key.volume = facts.volume;
        key.index = facts.index;
        return key;
    }
    std::error_code ec;
    key.path = fs::weakly_canonical(path, ec);
    // Still gives an absolute path to compare when canonicalizing fails.
    if (ec) key.path = fs::absolute(path, ec).lexically_normal();
    return key;
}

bool sameFile(const fs::path& a, const fs::path& b) { return fileKey(a) == fileKey(b); }

// Compares the paths as level texts and as plain UTF-8; either match is enough.
bool sameFile(const std::string& a, const std::string& b) {
    const fs::path readA = levelPathFromText(a);
    const fs::path readB = levelPathFromText(b);
    if (!readA.empty() && !readB.empty() && sameFile(readA, readB)) return true;
    return !a.empty() && !b.empty() && sameFile(pathFromUtf8(a), pathFromUtf8(b));
}

}  // namespace karvell::cli
