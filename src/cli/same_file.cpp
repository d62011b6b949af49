#include "cli/same_file.h"

#include <system_error>

#include "common/error.h"

namespace karvell::cli {

namespace fs = std::filesystem;

fs::path fileIdentity(const std::string& path) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(pathFromUtf8(path), ec);
    return ec ? fs::absolute(pathFromUtf8(path), ec).lexically_normal() : resolved;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(pathFromUtf8(a), pathFromUtf8(b), ec)) return true;
    return fileIdentity(a) == fileIdentity(b);
}

}  // namespace karvell::cli
