#pragma once

#include <filesystem>
#include <string>

namespace karvell::cli {

// The file a path names, symbolic links followed; the path itself, made
// absolute, when that cannot be told (a file not made yet).
std::filesystem::path fileIdentity(const std::string& path);

// Whether two paths name one file: the same file on disk (hard links too),
// or the same file to be.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace karvell::cli
