#pragma once

// Runs an operation in a forked child that may change what the process is
// allowed to do (its file size limit, its user) without touching the test
// runner. POSIX only.
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

#include "common/error.h"

namespace karvell::test {

struct ChildOutcome {
    bool ready = true;  // false when `prepare` failed; `message` says why
    bool threwKarvellError = false;
    std::string message;  // what() of the error, or what else happened
};

// `prepare` runs first in the child and returns what kept it from getting
// ready, or "" when it is. The error text comes back through a pipe.
inline ChildOutcome runInChild(const std::function<std::string()>& prepare,
                               const std::function<void()>& operation) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::close(fds[0]);
        int status = 3;
        std::string text = prepare();
        if (text.empty()) {
            try {
                operation();
                status = 1;
                text = "the operation succeeded";
            } catch (const KarvellError& e) {
                status = 0;
                text = e.what();
            } catch (const std::exception& e) {
                status = 2;
                text = std::string("not a KarvellError: ") + e.what();
            }
        }
        const char* p = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(status);
    }
    ::close(fds[1]);
    ChildOutcome outcome;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        outcome.message.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.ready = !(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    outcome.threwKarvellError = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!WIFEXITED(status))
        outcome.message += " (child ended by signal " + std::to_string(WTERMSIG(status)) + ")";
    return outcome;
}

}  // namespace karvell::test
