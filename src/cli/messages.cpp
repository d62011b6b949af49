/*
 * Writes warnings to standard error, a line for each, with the path in every line so that lists
 * from several files stay apart.
 */
#include "cli/messages.h"

#include <cstdio>

namespace karvell::cli {

void printWarning(const std::string& path, const std::string& text) {
    std::fprintf(stderr, "karvell-cli: warning: %s: %s\n", path.c_str(), text.c_str());
}

void printWarnings(const std::string& path, const Warnings& warnings) {
    for (const Warning& warning : warnings) printWarning(path, warning.text);
}

}  // namespace karvell::cli
