#include "cli/interrupt.h"

#include <csignal>

namespace karvell::cli {

namespace {

// A signal handler may only touch lock-free atomics: this flag and the signal.
std::atomic<bool> interrupted{false};
std::atomic<int> caught{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void onInterrupt(int signal) {
    caught.store(signal);
    interrupted.store(true);
}

using Handler = void (*)(int);

#ifdef SIGBREAK
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGBREAK};
#else
// A closed terminal (SIGHUP) and Ctrl-\\ (SIGQUIT) stop a batch as Ctrl-C does:
// ended at once, they would leave temporary files behind.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ};
#endif
Handler previous[std::size(kSignals)];

}  // namespace

StopOnInterrupt::StopOnInterrupt() {
    interrupted.store(false);
    caught.store(0);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) previous[i] = std::signal(kSignals[i], onInterrupt);
}

StopOnInterrupt::~StopOnInterrupt() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (previous[i] != SIG_ERR) std::signal(kSignals[i], previous[i]);
}

const std::atomic<bool>& StopOnInterrupt::flag() const { return interrupted; }

bool StopOnInterrupt::byFailedWrite() const {
#ifdef SIGBREAK
    return false;
#else
    const int signal = caught.load();
    return signal == SIGPIPE || signal == SIGXFSZ;
#endif
}

}  // namespace karvell::cli
