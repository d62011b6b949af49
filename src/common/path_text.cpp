/*
 * Converts between UTF-8 text and paths by way of char8_t strings, which std::filesystem takes as
 * UTF-8 whatever the system's narrow encoding.
 */
#include "common/path_text.h"

#include "common/platform_file.h"

namespace karvell {

std::filesystem::path pathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string pathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string quotedPath(const std::filesystem::path& path) { return "\"" + pathToUtf8(path) + "\""; }

std::filesystem::path pathFromText(const std::string& text) {
    constexpr const char* kSpace = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string::npos) return {};
    // A non-space character exists by now, so the last one is found too: " a b " gives first 1,
    // last 3 and "a b".
    std::string trimmed = text.substr(first, text.find_last_not_of(kSpace) - first + 1);
    constexpr auto kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
    // A lone "~" or "~name/x" stays as typed.
    const bool fromHome =
        trimmed.size() >= 2 && trimmed[0] == '~' && (trimmed[1] == '/' || trimmed[1] == kSeparator);
    if (fromHome) {
        const std::filesystem::path home = platform::homeFolder();
        // Without a home folder the text is taken as it was typed.
        if (!home.empty()) return home / pathFromUtf8(trimmed.substr(2));
    }
    return pathFromUtf8(trimmed);
}

}  // namespace karvell
