#include "cli/arguments.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace karvell::cli {

#ifdef _WIN32

namespace {

// The first call only measures, the second fills a string of that size. Passing the length
// explicitly keeps a terminating zero out of the count. Empty text returns early because the
// Windows call rejects a length of 0.
std::string toUtf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

std::wstring toWide(std::string_view text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// Kept at namespace scope because an atexit handler takes no arguments.
UINT consoleCodePage = 0;

void restoreConsoleCodePage() { SetConsoleOutputCP(consoleCodePage); }

}  // namespace

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(toUtf8(wide[i]));
    // The pointers and the strings they point to share one allocation, so this single call frees
    // both, and only after the copies are made.
    LocalFree(wide);
    return arguments;
}

std::vector<std::string> expandPatterns(const std::vector<std::string>& arguments) {
    std::vector<std::string> expanded;
    for (const std::string& argument : arguments) {
        // With no separator, npos + 1 wraps to 0 and the whole argument is the name. For
        // maps\*.lvl the backslash is at 4, so the name starts at 5.
        const std::size_t nameStart = argument.find_last_of("\\/:") + 1;
        if (argument.find_first_of("*?", nameStart) == std::string::npos) {
            expanded.push_back(argument);
            continue;
        }
        // The folder is kept as typed; only the file name part is matched.
        const std::string folder = argument.substr(0, nameStart);
        std::vector<std::string> names;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileExW(toWide(argument).c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    names.push_back(toUtf8(found.cFileName));
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        // A folder that cannot be searched ends here too, as does a pattern that matches only
        // directories.
        if (names.empty()) {
            expanded.push_back(argument);
            continue;
        }
        // Sorted by UTF-8 bytes within one pattern, so B.lvl comes before a.lvl; the order of the
        // arguments themselves stays.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) expanded.push_back(folder + name);
    }
    return expanded;
}

void prepareStandardStreams() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // The console keeps its code page after the program ends: put it back then.
    consoleCodePage = GetConsoleOutputCP();
    // A code page of 0 means there is no console to change. The handler is registered only when
    // the switch succeeded.
    if (consoleCodePage != 0 && consoleCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        std::atexit(restoreConsoleCodePage);
}

#else

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::vector<std::string> expandPatterns(const std::vector<std::string>& arguments) {
    return arguments;
}

void prepareStandardStreams() {
    // A descriptor 0-2 left closed would go to the first file opened, and a
    // message meant for the terminal would land in a level. /dev/null read
    // only takes its place: what is written there fails, and says so.
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (null >= 0 && null != fd) {
                ::dup2(null, fd);
                ::close(null);
            }
        }
    // A closed pipe and the file size limit become errors of the write that
    // met them (EPIPE, EFBIG), not an end with a file half written.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

#endif

}  // namespace karvell::cli
