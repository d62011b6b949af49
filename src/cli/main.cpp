#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "cli/arguments.h"
#include "cli/check_command.h"
#include "cli/fly_command.h"
#include "cli/info_command.h"
#include "cli/match_command.h"
#include "cli/render_command.h"
#include "cli/swap_command.h"
#include "cli/usage_error.h"
#include "common/text.h"

namespace {

using namespace karvell::cli;

constexpr int kUsageStatus = 2;

const char* const kOverview =
    "karvell-cli re-tiles Subspace levels (*.lvl) byte for byte as Karvell's \"Swap tiles!\"\n"
    "does, one level or a whole collection at a time, looks inside levels without an\n"
    "editor, flies a ship through them and checks them as a server would read them.\n"
    "Run a command with --help for its options.";

const char* const kExamples = R"(Examples:
  karvell-cli swap maps/a.lvl -o new/a.lvl --tileset new.bmp --table old-to-new.txt
  karvell-cli swap maps/*.lvl --out-dir new --rotate right --mirror top-bottom
  karvell-cli swap maps/a.lvl -o turned/a.lvl --rotate left --remap-tiles
  karvell-cli swap maps/a.lvl --lvz maps/a.lvz -o turned/a.lvl --rotate right
  karvell-cli info --json maps/a.lvl
  karvell-cli match old.bmp new.bmp -o old-to-new.txt
  karvell-cli render maps/a.lvl -o a.png --scale 1/4 --area 400,400,200,100
  karvell-cli fly maps/a.lvl --ship 1 --at 8200,8200 --keys keys.txt --json
  karvell-cli check maps/a.lvl --settings arena.conf --strict

Exit status: 0 when everything worked; 1 when a level or file failed (each
failure is named on standard error, with its path and reason); 2 for a command
line it will not run, before it has touched any file; 130 when Ctrl-C stopped
a batch (levels already renamed are whole, the rest are left as they were).)";

// How many single-character edits turn one text into the other.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The option of `command` nearest to what was typed. The window's words
// count as their option's: "Turn right" is --rotate right there.
std::string closestOption(const CLI::App& command, const std::string& typed) {
    static const std::pair<const char*, const char*> kWindowWords[] = {
        {"--turn", "--rotate"}, {"--flip", "--mirror"}, {"--tiles", "--tileset"}, {"--threads", "--jobs"}};
    const std::string name = typed.substr(0, typed.find('='));
    for (const auto& [word, option] : kWindowWords)
        if (name == word && command.get_option_no_throw(option)) return option;
    std::string best;
    std::size_t bestDistance = 0;
    for (const CLI::Option* option : command.get_options()) {
        std::vector<std::string> names;
        for (const std::string& l : option->get_lnames()) names.push_back("--" + l);
        for (const std::string& s : option->get_snames()) names.push_back("-" + s);
        for (const std::string& candidate : names) {
            const std::size_t distance = editDistance(name, candidate);
            if (best.empty() || distance < bestDistance) {
                best = candidate;
                bestDistance = distance;
            }
        }
    }
    return best;
}

// CLI11's message, after the program's name, with the closest option named
// for each unknown one.
std::string parseErrorMessage(const CLI::App& app, const CLI::ParseError& error) {
    std::string message = error.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        const std::vector<CLI::App*> chosen = app.get_subcommands();
        const CLI::App& command = chosen.empty() ? app : *chosen.front();
        std::vector<std::string> extras = command.remaining();
        if (extras.empty()) extras = app.remaining();
        for (const std::string& extra : extras) {
            if (extra.size() < 2 || extra[0] != '-') continue;
            const std::string closest = closestOption(command, extra);
            if (!closest.empty()) message += "; the closest option to " + extra + " is " + closest;
        }
    }
    return message;
}

// Output that never reached its file is a failure: a full disk or a closed
// pipe shows only once the buffers are flushed, and a cut JSON array must not
// exit 0. A status that already says what went wrong is kept.
int finishStandardOutput(int status) {
    // C's stream first: std::cout writes through it and would take its error.
    bool failed = false;
    int error = 0;
    if (std::fflush(stdout) != 0) {
        error = errno;
        failed = true;
    }
    std::cout.flush();
    failed = failed || !std::cout || std::ferror(stdout);
    if (std::fclose(stdout) != 0 && !failed) {
        error = errno;
        failed = true;
    }
    if (!failed) return status;
    std::fprintf(stderr, "karvell-cli: Cannot write to standard output%s%s\n", error ? ": " : "",
                 error ? std::strerror(error) : "");
    return status == 0 ? 1 : status;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // In a batch every level allocates and frees the same few hundred KiB;
    // handing them back to the system each time makes the next level fault
    // every page in again, which more than doubled a batch's time. Blocks
    // from 128 KiB up would still be mapped and unmapped one by one (setting
    // the trim threshold stops glibc from raising that bar by itself): a
    // batch of 1,200 levels took 7,500 page faults instead of 600.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
    prepareStandardStreams();
    std::vector<std::string> arguments = utf8Arguments(argc, argv);
    std::vector<char*> argumentPointers;
    for (std::string& argument : arguments) argumentPointers.push_back(argument.data());

    CLI::App app(kOverview, "karvell-cli");
    app.set_version_flag("--version", "karvell-cli " KARVELL_VERSION);
    app.require_subcommand(1);
    app.footer(kExamples);
    app.get_formatter()->column_width(34);

    Command command;
    addSwapCommand(app, command);
    addInfoCommand(app, command);
    addMatchCommand(app, command);
    addRenderCommand(app, command);
    addFlyCommand(app, command);
    addCheckCommand(app, command);

    try {
        app.parse(static_cast<int>(argumentPointers.size()), argumentPointers.data());
    } catch (const CLI::Success& e) {
        // --help and --version.
        return finishStandardOutput(app.exit(e));
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "karvell-cli: %s\nRun with --help for more information.\n",
                     parseErrorMessage(app, e).c_str());
        return kUsageStatus;
    }
    try {
        return finishStandardOutput(command());
    } catch (const UsageError& e) {
        std::fprintf(stderr, "karvell-cli: %s\nRun with --help for more information.\n",
                     karvell::statusSentence(e.what()).c_str());
        return kUsageStatus;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "karvell-cli: %s\n", karvell::statusSentence(e.what()).c_str());
        return 1;
    }
}
