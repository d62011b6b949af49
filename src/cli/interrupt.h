#pragma once

#include <atomic>

namespace karvell::cli {

// While one lives, Ctrl-C, SIGTERM, SIGHUP and SIGQUIT (Ctrl-Break on Windows) set its flag
// instead of ending the process, so a batch can stop between levels and
// remove its temporary files; the handlers before it come back when it goes.
// So do a closed pipe (SIGPIPE) and the file size limit (SIGXFSZ): the
// write that met them fails, and the batch stops as it does for Ctrl-C.
class StopOnInterrupt {
public:
    StopOnInterrupt();
    ~StopOnInterrupt();
    StopOnInterrupt(const StopOnInterrupt&) = delete;
    StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

    const std::atomic<bool>& flag() const;
    // The stop came from a write that failed (SIGPIPE, SIGXFSZ), not from the user.
    bool byFailedWrite() const;
};

// The exit status of a command stopped by Ctrl-C, as shells give one killed by SIGINT.
constexpr int kInterruptedStatus = 130;

}  // namespace karvell::cli
