/*
 * Starts the program at KARVELL_CLI_PATH as a child process, collects its standard output and
 * standard error, and returns them with its exit status. Windows and POSIX have separate
 * implementations; on POSIX the public functions are thin wrappers that choose the options of one
 * shared run(). Both follow the same order: create the pipes, start the child, close this
 * process's copies of the write ends, read both streams to their end, and only then wait for the
 * exit. Reading before the write ends are closed would never see an end, and reading one stream
 * after the other could leave the child stuck on a full pipe.
 */
#include "cli_process.h"

#include <stdexcept>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <thread>
#else
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#endif

namespace karvell::test {

#ifdef _WIN32

namespace {

// Converts in two passes, first to learn the length and then to fill the buffer. The empty string
// returns early because MultiByteToWideChar treats a length of 0 as an error.
std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                         nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

// Appends one argument so that the C runtime's parser reads it back unchanged.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
    // An empty argument has to be quoted too, or it would vanish from the command line and shift
    // the ones after it.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    // Backslashes are special to the parser only in front of a quote, so each run of them is
    // counted before deciding how to write it.
    for (auto it = argument.begin();; ++it) {
        std::size_t backslashes = 0;
        while (it != argument.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == argument.end()) {
            // Doubled, so that the closing quote stays a quote.
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            // Twice the run plus one: the pairs read back as the backslashes and the odd one
            // escapes the quote. One backslash and a quote become three backslashes and a quote.
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        line += *it;
    }
    line += L'"';
}

// ReadFile fails once every write end of the pipe is closed, which is the normal way out of this
// loop.
void readAll(HANDLE pipe, std::string& sink) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) sink.append(buffer, got);
}

// Owns one handle and closes it at most once, since close() resets it to null. Keep it uncopied,
// as a copy would close the same handle again.
class Handle {
public:
    ~Handle() { close(); }
    void close() {
        // CreateFileW reports failure as INVALID_HANDLE_VALUE rather than null, so neither value
        // is passed to CloseHandle.
        if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        handle = nullptr;
    }
    HANDLE handle = nullptr;
};

// Call it straight after the failing call, before another API call can replace the last error.
void fail(const char* what) {
    throw std::runtime_error(std::string(what) + " failed with error " + std::to_string(GetLastError()));
}

}  // namespace

CliRun runCli(const std::vector<std::string>& args, const std::filesystem::path& workingDir) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle outRead, outWrite, errRead, errWrite, input;
    if (!CreatePipe(&outRead.handle, &outWrite.handle, &inherited, 0) ||
        !CreatePipe(&errRead.handle, &errWrite.handle, &inherited, 0))
        fail("CreatePipe");
    // Only the child's ends are handed down.
    SetHandleInformation(outRead.handle, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead.handle, HANDLE_FLAG_INHERIT, 0);
    // Reading from NUL gives end of file at once, so the child cannot wait for input.
    input.handle = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                               OPEN_EXISTING, 0, nullptr);
    if (input.handle == INVALID_HANDLE_VALUE) fail("opening NUL");

    const std::wstring program = std::filesystem::path(wide(KARVELL_CLI_PATH)).make_preferred();
    std::wstring line;
    appendQuoted(line, program);
    for (const std::string& arg : args) {
        line += L' ';
        appendQuoted(line, wide(arg));
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.handle;
    startup.hStdOutput = outWrite.handle;
    startup.hStdError = errWrite.handle;
    PROCESS_INFORMATION started{};
    // The command line goes in through data() because CreateProcessW may modify that buffer. TRUE
    // lets the child inherit the handles named in startup.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                        nullptr, workingDir.c_str(), &startup, &started))
        fail("CreateProcessW");
    Handle process, thread;
    process.handle = started.hProcess;
    thread.handle = started.hThread;
    // The pipes end once the child's copies of these close.
    outWrite.close();
    errWrite.close();

    CliRun result;
    // Standard error gets its own thread so that both pipes are emptied at the same time. The two
    // readers write to different strings and need no lock.
    std::thread errReader([&] { readAll(errRead.handle, result.err); });
    readAll(outRead.handle, result.out);
    errReader.join();
    WaitForSingleObject(process.handle, INFINITE);
    DWORD status = 0;
    // The cast keeps the bits, so a crash code such as 0xC0000005 appears as -1073741819. If the
    // query fails, status stays -1.
    if (GetExitCodeProcess(process.handle, &status)) result.status = static_cast<int>(status);
    return result;
}

CliRun runCliOnTerminal(const std::vector<std::string>&, const std::filesystem::path&) {
    throw std::runtime_error("no pseudo-terminal on Windows");
}

#else

namespace {

// Reads both descriptors until each reports its end, so neither pipe fills up;
// standard error's end closes once `errUpTo` bytes came through it.
void drain(int outFd, std::string& out, int errFd, std::string& err, std::size_t errUpTo) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    // poll() ignores entries with a negative descriptor, so a stream that is absent or has ended
    // is simply left out of the count.
    int open = errFd < 0 ? 1 : 2;
    char buffer[4096];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, not just POLLIN: a hang-up without data has to reach
            // read() to be seen as the end.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
                // Checked after the whole chunk is appended, so err can exceed the limit: with a
                // limit of 10 and a first chunk of 30 bytes, all 30 are kept. The default limit is
                // the largest size_t and is not reached.
                if (i == 1 && err.size() >= errUpTo) {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                }
            } else if (n == 0 || errno != EINTR) {
                // A terminal's master side reports EIO once the child has closed it.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

// Forks and executes the program with the chosen standard streams, limits and optional signal. A
// set `when` is polled on a second thread while this one drains the output, so it must tolerate
// being called from there.
CliRun run(const std::vector<std::string>& args, const std::filesystem::path& workingDir,
           bool terminal, int signal = 0, const std::function<bool()>& when = nullptr,
           const std::filesystem::path& standardOutput = {}, const CliLimits& limits = {}) {
    int outPipe[2];
    int errFds[2];  // [0] the side this process reads, [1] the child's standard error
    if (pipe(outPipe) != 0) throw std::runtime_error("pipe failed");
    if (terminal) {
        if (openpty(&errFds[0], &errFds[1], nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
    } else if (pipe(errFds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // No reader from the start: the child's first word to standard error meets a closed pipe.
    const bool errClosed = limits.errorUpTo == 0;
    if (errClosed) close(errFds[0]);

    // The pointers in argv refer to these strings, so argvText must not change after they are
    // taken. Both are built before the fork, which spares the child any allocation.
    std::vector<std::string> argvText = {KARVELL_CLI_PATH};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        // If descriptor 0 was already free, open() returned 0 itself, and closing it would leave
        // the child without standard input.
        if (devNull > 0) close(devNull);
        // As a shell starts a program: these two end it unless it says otherwise.
        std::signal(SIGPIPE, SIG_DFL);
        std::signal(SIGXFSZ, SIG_DFL);
        if (limits.fileSizeLimit) {
            const rlimit limit{*limits.fileSizeLimit, *limits.fileSizeLimit};
            // The child cannot throw to the parent, so setup failures show as exit statuses: 124
            // for a limit, 125 for the output file, 126 for the working folder, 127 for the
            // program itself. _exit() skips the exit handlers and stdio buffers copied from the
            // parent.
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
        }
        if (limits.openFiles) {
            const rlimit limit{*limits.openFiles, *limits.openFiles};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(124);
        }
        // Takes precedence over standardOutput. Descriptor 1 is left free, so the next file opened
        // can receive that number.
        if (limits.standardOutputClosed) {
            close(outPipe[1]);
            close(1);
        } else if (standardOutput.empty()) {
            dup2(outPipe[1], 1);
        } else {
            const int out = open(standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0) _exit(125);
            dup2(out, 1);
        }
        if (!limits.standardOutputClosed) close(outPipe[1]);
        dup2(errFds[1], 2);
        close(outPipe[0]);
        if (!errClosed) close(errFds[0]);
        if (chdir(workingDir.c_str()) != 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While this process holds a write end, drain() cannot see the stream end.
    close(outPipe[1]);
    close(errFds[1]);
    // Signalled only while the child is surely not reaped, so its pid is still its own.
    std::atomic<bool> ended{false};
    std::thread signaller;
    if (when)
        signaller = std::thread([&] {
            while (!ended.load() && !when()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!ended.load()) kill(pid, signal);
        });
    CliRun result;
    drain(outPipe[0], result.out, errClosed ? -1 : errFds[0], result.err, limits.errorUpTo);
    // Set once the output has ended, so a `when` that never came true stops being asked and no
    // signal is sent. The join has to come before waitpid(), which releases the pid.
    ended.store(true);
    if (signaller.joinable()) signaller.join();
    close(outPipe[0]);
    // The complement of the condition under which drain() closes this descriptor itself. Keep the
    // two in step, or it is closed twice or not at all.
    if (!errClosed && result.err.size() < limits.errorUpTo) close(errFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal gives -1, which no exit status from 0 to 255 can be mistaken for.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace

CliRun runCliSignalled(const std::vector<std::string>& args, const std::filesystem::path& workingDir,
                       int signal, const std::function<bool()>& when) {
    return run(args, workingDir, false, signal, when);
}

CliRun runCli(const std::vector<std::string>& args, const std::filesystem::path& workingDir) {
    return run(args, workingDir, false);
}

CliRun runCliWithOutput(const std::vector<std::string>& args, const std::filesystem::path& workingDir,
                        const std::filesystem::path& standardOutput) {
    // An empty standardOutput would select the pipe instead of a file.
    return run(args, workingDir, false, 0, nullptr, standardOutput);
}

CliRun runCliOnTerminal(const std::vector<std::string>& args,
                        const std::filesystem::path& workingDir) {
    // A Linux terminal's default settings turn "\n" into "\r\n", so err can hold carriage returns
    // the program did not write.
    return run(args, workingDir, true);
}

CliRun runCliLimited(const std::vector<std::string>& args, const std::filesystem::path& workingDir,
                     const CliLimits& limits) {
    return run(args, workingDir, false, 0, nullptr, {}, limits);
}

#endif

}  // namespace karvell::test
