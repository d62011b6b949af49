#include "common/error.h"

#include <cstring>

#include "common/path_text.h"

namespace karvell {

std::string fileErrorText(const std::string& what, const std::filesystem::path& path, int errnoValue) {
    return fileErrorText(what, path, std::string(std::strerror(errnoValue)));
}

std::string fileErrorText(const std::string& what, const std::filesystem::path& path,
                          const std::string& reason) {
    return what + " " + quotedPath(path) + ": " + reason;
}

void throwFileError(const std::string& what, const std::filesystem::path& path, int errnoValue) {
    throw KarvellError(fileErrorText(what, path, errnoValue));
}

void throwFileError(const std::string& what, const std::filesystem::path& path,
                    const std::string& reason) {
    throw KarvellError(fileErrorText(what, path, reason));
}

}  // namespace karvell
