#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace karvell {

// One exception type for every file and format failure; what() is a sentence
// a user can read: what was being done, the path, and the reason.
class KarvellError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A long read that its caller asked to stop (the command line's Ctrl-C)
// before it was done: what it was writing goes, and no file has changed.
class StopRequested : public KarvellError {
public:
    using KarvellError::KarvellError;
};

// A file that could not be opened as the process had as many open as the
// system lets it (EMFILE, ENFILE): worth trying again once others are closed.
class OutOfDescriptors : public KarvellError {
public:
    using KarvellError::KarvellError;
};

// "cannot open source level \"maps/a.lvl\": No such file or directory"
std::string fileErrorText(const std::string& what, const std::filesystem::path& path, int errnoValue);
std::string fileErrorText(const std::string& what, const std::filesystem::path& path,
                          const std::string& reason);
// A write that is in place but whose folder could not be flushed, so that a
// power cut could still undo it: "cannot flush the folder of target level
// \"a.lvl\": Input/output error; the new level is in place, but ...".
std::string unflushedFolderText(const std::string& what, const std::filesystem::path& path, int errnoValue);
// Throws KarvellError with fileErrorText() (OutOfDescriptors for EMFILE and ENFILE).
[[noreturn]] void throwFileError(const std::string& what, const std::filesystem::path& path,
                                 int errnoValue);
[[noreturn]] void throwFileError(const std::string& what, const std::filesystem::path& path,
                                 const std::string& reason);

}  // namespace karvell
