#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "flight/arena_settings.h"
#include "session/report.h"

namespace karvell {

// File > "Open arena settings...": the settings the editor flies and checks
// the map with, kept for the whole run (another "Edit Map" keeps them), and
// what reading them found odd. Before any file, svs's.
class ArenaChoice {
public:
    // Reads the file and what it includes (readSettings). A file that cannot
    // be read leaves the choice as it was and says why; an include that
    // cannot be read is said and left out, as a server leaves it. `shown`
    // names the file in the sentences.
    Report open(const std::filesystem::path& path, const std::string& shown);

    const ArenaSettings& settings() const { return settings_; }
    // The file's name as shown; empty for svs's settings.
    const std::string& name() const { return name_; }
    // "the settings of arena.conf", "svs's settings".
    std::string described() const;
    const std::vector<std::string>& warnings() const { return warnings_; }
    // Counts the choices, so that a view knows when to check the map again.
    std::uint64_t changes() const { return changes_; }

private:
    ArenaSettings settings_ = ArenaSettings::svs();
    std::string name_;
    std::vector<std::string> warnings_;
    std::uint64_t changes_ = 0;
};

}  // namespace karvell
