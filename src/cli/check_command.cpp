/*
 * Adds the `check` subcommand, which gathers all that is known of a level into one CheckInput, has
 * checkMap look for problems and prints them as text or JSON. The parser fills a shared
 * CheckOptions, and choosing the subcommand only stores a function that runs the check later. That
 * run loads the level first, then the LVZ files and the settings, and passes on warnings as it
 * goes. The input holds pointers to objects local to the run, so they have to live until checkMap
 * returns.
 */
#include "cli/check_command.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "cli/leftover_files.h"
#include "cli/messages.h"
#include "common/path_text.h"
#include "common/text.h"
#include "flight/arena_settings.h"
#include "level/map_attributes.h"
#include "lvz/lvz_file.h"
#include "map/map_grid.h"
#include "map/map_regions.h"

namespace karvell::cli {

// The first line carries the level and the count; each problem follows on an indented line, with "
// at " and its cells only when it has a place. An empty list still gives one line.
std::string problemsText(const std::string& level, const std::vector<Problem>& problems) {
    if (problems.empty()) return level + ": no problems found\n";
    std::string text = level + ": " + countOf(problems.size(), "problem", "problems") + "\n";
    for (const Problem& problem : problems) {
        text += "  " + std::string(problemKindName(problem.kind));
        if (problem.place) text += " at " + cellAreaText(*problem.place);
        text += ": " + problem.sentence + "\n";
    }
    return text;
}

nlohmann::json problemsJson(const std::string& level, const std::vector<Problem>& problems) {
    // Made an array from the start: a default json value is null, and a level without problems
    // would print that instead of [].
    nlohmann::json list = nlohmann::json::array();
    for (const Problem& problem : problems) {
        // Stays null for a problem without a place, so scripts find the same three keys in each
        // entry.
        nlohmann::json place = nullptr;
        if (problem.place)
            place = {{"x", problem.place->x},
                     {"y", problem.place->y},
                     {"width", problem.place->width},
                     {"height", problem.place->height}};
        list.push_back({{"kind", problemKindName(problem.kind)}, {"place", place}, {"sentence", problem.sentence}});
    }
    return {{"level", level}, {"problems", list}};
}

int runCheckCommand(const CheckOptions& options) {
    const std::filesystem::path level = pathFromUtf8(options.level);
    // Comes before the load, so these warnings are out even if the level then cannot be read.
    printWarnings(options.level, interruptedWriteWarnings(options.level));
    MapGrid grid;
    const MapLoadResult loaded = loadMapFile(grid, level, {});
    printWarnings(options.level, loaded.warnings);
    MapRegions regions;
    regions.read(loaded.metadata);
    CheckInput input;
    input.grid = &grid;
    input.regions = &regions;
    for (const AttributeEntry& entry : readAttributes(loaded.metadata)) input.attributes.push_back(entry.attribute);
    input.records = scanLevelRecords(level);
    std::vector<LvzFile> lvz;
    for (const std::string& path : options.lvz) {
        LvzRead read = readLvz(pathFromUtf8(path));
        printWarnings(path, read.warnings);
        lvz.push_back(std::move(read.file));
    }
    // Pointers into lvz are taken only now that it is full, since a push_back may move its
    // elements and leave earlier pointers dangling. Entry i of lvz belongs to path i of the
    // options, as the loop above adds one file for each path in order. Only the file name goes
    // along, without its folder.
    for (std::size_t i = 0; i < lvz.size(); ++i)
        input.lvz.push_back({pathToUtf8(pathFromUtf8(options.lvz[i]).filename()), &lvz[i]});
    // An empty path means that --settings was not given; input.settings then keeps the value
    // CheckInput starts with.
    if (!options.settings.empty()) {
        const SettingsRead read = readSettings(pathFromUtf8(options.settings));
        for (const std::string& warning : read.warnings)
            std::fprintf(stderr, "karvell-cli: warning: %s\n", warning.c_str());
        input.settings = arenaSettings(read.values);
    }
    const std::vector<Problem> problems = checkMap(input);
    if (options.json) {
        // A path need not be UTF-8; JSON text must be, so such bytes become U+FFFD.
        std::printf("%s\n",
                    problemsJson(options.level, problems).dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    } else {
        const std::string text = problemsText(options.level, problems);
        // Written by length and not as a format, so a percent sign in a file name or a sentence
        // comes out as it is.
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    // Groups as (strict and problems) ? 1 : 0, so without --strict the status is 0 whatever was
    // found.
    return options.strict && !problems.empty() ? 1 : 0;
}

void addCheckCommand(CLI::App& app, Command& command) {
    // Filled by the parser and read by the command, as long as the parser lives.
    auto options = std::make_shared<CheckOptions>();
    CLI::App* check = app.add_subcommand("check", "Check a level for what a server or a ship would trip on");
    check->add_option("level", options->level, "The level to check")->required()->type_name("LEVEL");
    check->add_option("--settings", options->settings, "The arena's settings (default: those of svs)")
        ->type_name("FILE");
    // Each --lvz takes exactly one value, so in `--lvz a.lvz my.lvl` the second word is left for
    // LEVEL. take_all keeps the values of repeated options, in the order given.
    check->add_option("--lvz", options->lvz, "One of the arena's LVZ files; may be given for each of them")
        ->type_name("FILE.lvz")
        ->expected(1)
        ->allow_extra_args(false)
        ->take_all();
    check->add_flag("--json", options->json, "Print one JSON object, for scripts");
    check->add_flag("--strict", options->strict, "Exit with status 1 when there is a problem");
    check->footer(R"(Names each problem with its place (cells of the map, 16 pixels to a cell):
large objects (217, 219, 220) that overlap each other or reach past the map's
edge; records of the level outside the map, or several on one cell; regions
without tiles, two regions of one name (servers ignore case), an auto-warp into
a solid cell or off the map, more regions overlapping than asss holds (255
combinations); attribute keys that differ only by case; spawn places of the
settings ([Spawn] TeamN-X, -Y, -Radius) in solid cells or with no room for a
ship; and open areas that no ship of a radius in the settings can reach from
the spawn places (without them, from where the game places ships: within
WarpRadiusLimit tiles of the centre), following auto-warps and counting doors
as open, with the flags and goals inside them, and flags no ship's square
reaches. The space outside a map's outer walls, and hollows in walls narrower
than 4 cells, are no areas to play in and are left out unless they hold flags
or goals. The settings are read as `fly` reads them.

With --lvz (once for each of the arena's LVZ files, in the order the server
lists them): more than the 16 files a server sends, file names longer than the
16 characters the map packet holds, map objects whose picture reaches past the
map's edge, and pictures the objects show that none of the files holds (or
only holds empty).

--json prints {"level", "problems": [{"kind", "place": {"x", "y", "width",
"height"} or null, "sentence"}, ...]}. The exit status is 0 with or without
problems, or 1 with --strict when there is one; 1 when the level or the
settings cannot be read, 2 for a command line it refuses.)");
    // Both functions hold a copy of the shared pointer, so the options live as long as the stored
    // command. `command` itself is held by reference and must still exist when the line is parsed.
    check->callback([options, &command] { command = [options] { return runCheckCommand(*options); }; });
}

}  // namespace karvell::cli
