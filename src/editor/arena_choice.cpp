/*
 * Reads a chosen settings file into the arena settings, and words the outcome for the user,
 * warnings included.
 */
#include "editor/arena_choice.h"

#include "common/text.h"

namespace karvell {

Report ArenaChoice::open(const std::filesystem::path& path, const std::string& shown) {
    return guarded([&] {
        // Reading comes before any member is assigned, so an exception here leaves the previous
        // settings, name, warnings and change count as they were.
        const SettingsRead read = readSettings(path);
        settings_ = arenaSettings(read.values);
        name_ = shown;
        warnings_ = read.warnings;
        ++changes_;
        // One entry is taken to be the chosen file itself: three files read give "and the 2 files
        // it includes".
        const std::size_t included = read.files.size() - 1;
        std::string text = "Flights and the check use the settings of " + shown;
        if (included > 0) text += " and the " + countOf(included, "file", "files") + " it includes";
        if (!warnings_.empty()) {
            text += "; " + countOf(warnings_.size(), "warning", "warnings") + ": ";
            for (std::size_t i = 0; i < warnings_.size(); ++i) text += (i == 0 ? "" : "; ") + warnings_[i];
        }
        Report report{true, text};
        report.details = warnings_;
        return report;
    });
}

// An empty name_ stands for svs's settings.
std::string ArenaChoice::described() const {
    return name_.empty() ? std::string("svs's settings") : "the settings of " + name_;
}

}  // namespace karvell
