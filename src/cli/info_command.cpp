#include "cli/info_command.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <memory>

#include "cli/arguments.h"
#include "cli/level_info.h"
#include "cli/messages.h"
#include "common/text.h"

namespace karvell::cli {

int runInfoCommand(const InfoOptions& options) {
    int status = 0;
    nlohmann::json all = nlohmann::json::array();
    bool first = true;
    KeptCopyFinder keptCopies;
    for (const std::string& path : options.levels) {
        try {
            const LevelInfo info = inspectLevel(path, &keptCopies);
            printWarnings(path, info.warnings);
            if (options.json) {
                all.push_back(infoJson(info));
            } else {
                std::printf("%s%s", first ? "" : "\n", terminalText(infoText(info)).c_str());
                first = false;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "karvell-cli: %s\n", terminalText(statusSentence(e.what())).c_str());
            status = 1;
        }
    }
    // A path need not be UTF-8; JSON text must be, so such bytes become U+FFFD.
    if (options.json)
        std::printf("%s\n", all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return status;
}

void addInfoCommand(CLI::App& app, Command& command) {
    // Filled by the parser and read by the command, as long as the parser lives.
    auto options = std::make_shared<InfoOptions>();
    CLI::App* info = app.add_subcommand("info", "Describe levels: tileset, records, codes, objects, metadata");
    info->add_option("levels", options->levels, "Levels to describe")->required()->type_name("LEVEL");
    info->add_flag("--json", options->json, "Print a JSON array, one object a level, for scripts");
    info->footer(R"(For each level: its tileset (size, bits per pixel, compression) or none; the
record count and how many lie outside the map; every code used with its count;
the tiles of each kind (wall tiles, doors, flags, safe zones, goals, fly-over
and fly-under tiles, asteroids, stations, wormholes, codes without a picture);
the large objects (codes 217, 219 and 220, anchors of 2 x 2, 6 x 6 and 5 x 5
cells); the extended-level metadata: regions with their names and tile counts,
attributes, the types of the other chunks, and what each region does in the
game (base, no antiwarp, no weapons, no flag drops, auto-warp and the others).
A level that cannot be read is named on standard error and the others are
still described.)");
    info->callback([options, &command] {
        command = [options] {
            options->levels = expandPatterns(options->levels);
            return runInfoCommand(*options);
        };
    });
}

}  // namespace karvell::cli
