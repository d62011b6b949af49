/*
 * Builds the one-sentence messages for file failures and throws them; the variants taking an errno
 * value turn it into words and share the text layout of the one taking a reason.
 */
#include "common/error.h"

#include <cerrno>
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

// Here `what` is just the file's role, such as "target level", since the verb is added below.
std::string unflushedFolderText(const std::string& what, const std::filesystem::path& path, int errnoValue) {
    return fileErrorText("cannot flush the folder of " + what, path,
                         std::string(std::strerror(errnoValue)) +
                             "; the new file is in place, but a power cut could still undo that");
}

void throwFileError(const std::string& what, const std::filesystem::path& path, int errnoValue) {
    // Tested while the number is still known; a handler for KarvellError catches this subtype too.
    if (errnoValue == EMFILE || errnoValue == ENFILE) throw OutOfDescriptors(fileErrorText(what, path, errnoValue));
    throw KarvellError(fileErrorText(what, path, errnoValue));
}

// A reason in words carries no error number, so this overload never throws OutOfDescriptors.
void throwFileError(const std::string& what, const std::filesystem::path& path,
                    const std::string& reason) {
    throw KarvellError(fileErrorText(what, path, reason));
}

}  // namespace karvell
