/*
 * Finds the folders a command will write into and reports and tidies what earlier writes left
 * there, and gives commands the flag and help text that go with it. All folders are gathered
 * before the first is tidied, so several targets in one folder cause one look.
 */
#include "cli/leftover_files.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <set>

#include "cli/messages.h"
#include "common/error.h"
#include "common/kept_copy.h"
#include "common/path_text.h"
#include "common/platform_file.h"

namespace karvell::cli {

namespace fs = std::filesystem;

void tidyOutputFolders(const std::vector<std::string>& targets, bool removeUnknown) {
    // Sameness is by the path as written: "out/a" and "out/b" share one entry, while "./out" would
    // be another.
    std::set<fs::path> folders;
    for (const std::string& target : targets) {
        const fs::path path = pathFromUtf8(target);
        folders.insert(path.parent_path());
        fs::path resolved;
        platform::FileFacts facts;
        // A failed resolve, such as for a target that does not exist yet, adds nothing; the folder
        // named by the path itself is already in the set.
        if (platform::resolveLinks(path, resolved, facts) == 0 && resolved != path)
            folders.insert(resolved.parent_path());
    }
    for (const fs::path& folder : folders)
        for (const Leftover& leftover : tidyLeftovers(folder, removeUnknown))
            printWarning(pathToUtf8(leftover.path), leftover.text);
}

Warnings interruptedWriteWarnings(const std::string& path) {
    if (std::optional<Warning> warning = interruptedWriteWarning(pathFromUtf8(path))) return {*warning};
    return {};
}

// A const at namespace scope is private to its file by default; the extern declaration in the
// header is what lets other files link to this one.
const char* const kLeftoversHelp =
    R"(A write killed on its way (kill -9, a crash) can leave its temporary file
("NAME.<process>-<random>.v2kx") beside its target, and a write into a level
with several hard links the copy of its old bytes ("NAME.old.v2kx", with its
record "NAME.old-record.v2kx"). Each run names such files in the folders it
writes into on standard error: a temporary file whose process has ended is
removed, and a kept copy whose process has ended is put back into its level,
then removed. Files of a write still running are kept; so are files whose
writer cannot be told (an older release's temporary names, a copy without its
record) unless --remove-leftovers is given.)";

// The parser writes through the reference, so the flag must outlive the parse.
void addRemoveLeftoversFlag(CLI::App& command, bool& flag) {
    command.add_flag("--remove-leftovers", flag,
                     "Also remove leftover files of earlier writes whose writer cannot be told");
}

}  // namespace karvell::cli
