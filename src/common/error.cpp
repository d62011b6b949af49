#include "common/error.h"

#include <cstring>

namespace karvell {

std::filesystem::path pathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string pathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void throwFileError(const std::string& what, const std::filesystem::path& path, int errnoValue) {
    throwFileError(what, path, std::string(std::strerror(errnoValue)));
}

void throwFileError(const std::string& what, const std::filesystem::path& path,
                    const std::string& reason) {
    throw KarvellError(what + " \"" + pathToUtf8(path) + "\": " + reason);
}

}  // namespace karvell
