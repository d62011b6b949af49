#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace karvell::test {

// What a run of karvell-cli left behind.
struct CliRun {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs karvell-cli with these arguments in `workingDir`, standard input
// empty, standard output and error each through its own pipe.
CliRun runCli(const std::vector<std::string>& args,
              const std::filesystem::path& workingDir = std::filesystem::current_path());

// The same with standard error on a pseudo-terminal (standard output still a
// pipe). POSIX only: Windows has no pseudo-terminal to offer.
CliRun runCliOnTerminal(const std::vector<std::string>& args,
                        const std::filesystem::path& workingDir = std::filesystem::current_path());

#ifndef _WIN32
// runCli() that sends `signal` to karvell-cli as soon as `when()` returns true
// (asked about every millisecond while it runs).
CliRun runCliSignalled(const std::vector<std::string>& args, const std::filesystem::path& workingDir,
                       int signal, const std::function<bool()>& when);

// runCli() with standard output opened onto `standardOutput` (such as
// /dev/full) instead of a pipe; the result's `out` stays empty.
CliRun runCliWithOutput(const std::vector<std::string>& args, const std::filesystem::path& workingDir,
                        const std::filesystem::path& standardOutput);

// What a run may meet beside its arguments: limits a shell's ulimit sets, a
// standard output closed (>&-), a reader of standard error that goes away.
struct CliLimits {
    std::optional<std::uint64_t> fileSizeLimit;  // ulimit -f, in bytes
    std::optional<std::uint64_t> openFiles;      // ulimit -n
    bool standardOutputClosed = false;
    // Standard error's reader closes its end once this many bytes came (as `| head -c`).
    std::size_t errorUpTo = static_cast<std::size_t>(-1);
};
CliRun runCliLimited(const std::vector<std::string>& args, const std::filesystem::path& workingDir,
                     const CliLimits& limits);
#endif

// Sets the home folder for the processes a test starts, and puts it back.
class HomeFolder {
public:
    explicit HomeFolder(const std::filesystem::path& home) {
        if (const char* old = std::getenv(kName)) old_ = old;
        set(home.string().c_str());
    }
    ~HomeFolder() { set(old_ ? old_->c_str() : nullptr); }
    HomeFolder(const HomeFolder&) = delete;
    HomeFolder& operator=(const HomeFolder&) = delete;

private:
#ifdef _WIN32
    static constexpr const char* kName = "USERPROFILE";
    static void set(const char* value) { _putenv_s(kName, value ? value : ""); }
#else
    static constexpr const char* kName = "HOME";
    static void set(const char* value) { value ? ::setenv(kName, value, 1) : ::unsetenv(kName); }
#endif
    std::optional<std::string> old_;
};

#ifdef _WIN32
inline constexpr bool kPseudoTerminals = false;
#else
inline constexpr bool kPseudoTerminals = true;
#endif

}  // namespace karvell::test
