#include "cli_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace karvell::test {

namespace {

// Reads both descriptors until each reports its end, so neither pipe fills up.
void drain(int outFd, std::string& out, int errFd, std::string& err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // A terminal's master side reports EIO once the child has closed it.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

CliRun run(const std::vector<std::string>& args, const std::filesystem::path& workingDir,
           bool terminal) {
    int outPipe[2];
    int errFds[2];  // [0] the side this process reads, [1] the child's standard error
    if (pipe(outPipe) != 0) throw std::runtime_error("pipe failed");
    if (terminal) {
        if (openpty(&errFds[0], &errFds[1], nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
    } else if (pipe(errFds) != 0) {
        throw std::runtime_error("pipe failed");
    }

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
        dup2(outPipe[1], 1);
        dup2(errFds[1], 2);
        close(outPipe[0]);
        close(errFds[0]);
        if (chdir(workingDir.c_str()) != 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errFds[1]);
    CliRun result;
    drain(outPipe[0], result.out, errFds[0], result.err);
    close(outPipe[0]);
    close(errFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace

CliRun runCli(const std::vector<std::string>& args, const std::filesystem::path& workingDir) {
    return run(args, workingDir, false);
}

CliRun runCliOnTerminal(const std::vector<std::string>& args,
                        const std::filesystem::path& workingDir) {
    return run(args, workingDir, true);
}

}  // namespace karvell::test
