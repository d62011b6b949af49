#pragma once

#include <filesystem>
#include <functional>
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
#endif

#ifdef _WIN32
inline constexpr bool kPseudoTerminals = false;
#else
inline constexpr bool kPseudoTerminals = true;
#endif

}  // namespace karvell::test
