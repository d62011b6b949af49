#include "common/error.h"

#include <cerrno>
#include <cstring>

namespace karvell {

std::filesystem::path pathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string pathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string quotedPath(const std::filesystem::path& path) { return "\"" + pathToUtf8(path) + "\""; }

std::string fileErrorText(const std::string& what, const std::filesystem::path& path, int errnoValue) {
    return fileErrorText(what, path, std::string(std::strerror(errnoValue)));
}

std::string fileErrorText(const std::string& what, const std::filesystem::path& path,
                          const std::string& reason) {
    return what + " " + quotedPath(path) + ": " + reason;
}

std::string unflushedFolderText(const std::string& what, const std::filesystem::path& path, int errnoValue) {
    return fileErrorText("cannot flush the folder of " + what, path,
                         std::string(std::strerror(errnoValue)) +
                             "; the new file is in place, but a power cut could still undo that");
}

void throwFileError(const std::string& what, const std::filesystem::path& path, int errnoValue) {
    if (errnoValue == EMFILE || errnoValue == ENFILE) throw OutOfDescriptors(fileErrorText(what, path, errnoValue));
    throw KarvellError(fileErrorText(what, path, errnoValue));
}

void throwFileError(const std::string& what, const std::filesystem::path& path,
                    const std::string& reason) {
    throw KarvellError(fileErrorText(what, path, reason));
}

}  // namespace karvell
