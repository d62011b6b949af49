/*
 * Makes text fit for a terminal and prints warnings through it on standard error, treating path
 * and text separately.
 */
#include "cli/messages.h"

#include <cstdio>

namespace karvell::cli {

std::string terminalText(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        char escape[8];
        // Line ends and tabs only move the cursor; the rest could make the terminal do anything.
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            shown += escape;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(text[++i]));
            shown += escape;
        } else {
            shown += text[i];
        }
    }
    return shown;
}

void printWarning(const std::string& path, const std::string& text) {
    std::fprintf(stderr, "karvell-cli: warning: %s: %s\n", terminalText(path).c_str(), terminalText(text).c_str());
}

void printWarnings(const std::string& path, const Warnings& warnings) {
    for (const Warning& warning : warnings) printWarning(path, warning.text);
}

}  // namespace karvell::cli
