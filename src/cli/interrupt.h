#pragma once

#include <atomic>

namespace karvell::cli {

// While one lives, Ctrl-C, SIGTERM, SIGHUP and SIGQUIT (Ctrl-Break on Windows) set its flag
// instead of ending the process, so a batch can stop between levels and
// remove its temporary files; the handlers before it come back when it goes.
class StopOnInterrupt {
public:
    StopOnInterrupt();
    ~StopOnInterrupt();
    StopOnInterrupt(const StopOnInterrupt&) = delete;
    StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

    const std::atomic<bool>& flag() const;
};

// The exit status of a command stopped by Ctrl-C, as shells give one killed by SIGINT.
constexpr int kInterruptedStatus = 130;

}  // namespace karvell::cli
