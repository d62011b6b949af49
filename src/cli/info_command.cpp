/*
 * Describes each named level or LVZ file in turn, as text printed at once or as one JSON array
 * printed at the end. runInfoCommand first reads the --lvz files, which are then compared with
 * each level but not with LVZ files named among the levels. A path that fails is reported and
 * skipped, and the exit status remembers it. addInfoCommand ties this to the command line through
 * options shared by the parser and the stored command.
 */
#include "cli/info_command.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <memory>

#include "cli/arguments.h"
#include "cli/level_info.h"
#include "cli/lvz_info.h"
#include "cli/messages.h"
#include "common/error.h"
#include "common/text.h"
#include "map/map_grid.h"

namespace karvell::cli {

int runInfoCommand(const InfoOptions& options) {
    int status = 0;
    nlohmann::json all = nlohmann::json::array();
    // Text descriptions are parted by a blank line; this stays true until one has been printed, so
    // a failed first path leaves no blank line at the top.
    bool first = true;
    KeptCopyFinder keptCopies;
    // The --lvz files, read once for every level.
    std::vector<LvzFile> arena;
    // Outside the try below: an --lvz file that cannot be read ends the whole command, since every
    // level's answer would depend on it.
    for (const std::string& path : options.lvz) {
        LvzRead read = readLvz(pathFromUtf8(path));
        printWarnings(path, read.warnings);
        arena.push_back(std::move(read.file));
    }
    // The pointers are taken only once arena is full, because push_back may move its elements.
    // They keep the order of options.lvz, which placeMapObjects relies on to name the files.
    std::vector<const LvzFile*> arenaFiles;
    for (const LvzFile& file : arena) arenaFiles.push_back(&file);
    for (const std::string& path : options.levels) {
        // One try for each path, so an exception costs only that path. Output is added as the last
        // step of each branch; a failed path therefore has no JSON object, and the array can be
        // shorter than the list of paths.
        try {
            if (isLvzFile(path)) {
                const LvzInfo info = inspectLvz(path);
                printWarnings(path, info.warnings);
                if (options.json) {
                    all.push_back(lvzInfoJson(info));
                } else {
                    // The description is passed as an argument, not as the format, so a % in a
                    // file name is harmless.
                    std::printf("%s%s", first ? "" : "\n", lvzInfoText(info).c_str());
                    first = false;
                }
                continue;
            }
            const LevelInfo info = inspectLevel(path, &keptCopies);
            printWarnings(path, info.warnings);
            std::vector<MapObjectPlaces> places;
            // The level is loaded into a fresh grid only when there are map objects to compare
            // with it; without --lvz this second read is spared.
            if (!arena.empty()) {
                MapGrid grid;
                loadMapFile(grid, pathFromUtf8(path), {});
                places = placeMapObjects(grid, options.lvz, arenaFiles);
            }
            if (options.json) {
                nlohmann::json level = infoJson(info);
                // The "lvz" key is present only when --lvz was given, so scripts must not expect
                // it otherwise.
                if (!arena.empty()) {
                    nlohmann::json lvz = nlohmann::json::array();
                    for (const MapObjectPlaces& p : places)
                        lvz.push_back({{"path", p.path}, {"mapObjects", p.mapObjects}, {"outsideMap", p.outsideMap},
                                       {"overNoTile", p.overNoTile}});
                    level["lvz"] = lvz;
                }
                all.push_back(std::move(level));
            } else {
                std::string text = infoText(info);
                // With two --lvz files the first line bears the label and the second starts with
                // blanks of the same width, which lines the paths up. Without --lvz places is
                // empty and nothing is added.
                for (std::size_t i = 0; i < places.size(); ++i) {
                    const MapObjectPlaces& p = places[i];
                    text += std::string(i == 0 ? "  lvz:           " : "                 ") + p.path + ": " +
                            countOf(p.mapObjects, "map object", "map objects") + ", " + withThousands(p.outsideMap) +
                            " outside the map, " + withThousands(p.overNoTile) + " over no tile\n";
                }
                std::printf("%s%s", first ? "" : "\n", text.c_str());
                first = false;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "karvell-cli: %s\n", statusSentence(e.what()).c_str());
            // Kept to the end: one bad path among many gives 1 even when all the later ones
            // succeed.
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
    info->add_option("levels", options->levels, "Levels and LVZ files to describe")->required()->type_name("LEVEL|LVZ");
    // Each --lvz takes exactly one value, so in "--lvz a.lvz b.lvl" the second name is still a
    // level and is not swallowed by the option. Repeated options are gathered into the list by
    // take_all.
    info->add_option("--lvz", options->lvz, "Also tell where these LVZ files' map objects lie on each level")
        ->type_name("FILE.lvz")
        ->expected(1)
        ->allow_extra_args(false)
        ->take_all();
    info->add_flag("--json", options->json, "Print a JSON array, one object a level or LVZ file, for scripts");
    info->footer(R"(For each level: its tileset (size, bits per pixel, compression) or none; the
record count and how many lie outside the map; every code used with its count;
the tiles of each kind (wall tiles, doors, flags, safe zones, goals, fly-over
and fly-under tiles, asteroids, stations, wormholes, codes without a picture);
the large objects (codes 217, 219 and 220, anchors of 2 x 2, 6 x 6 and 5 x 5
cells); the extended-level metadata: regions with their names and tile counts,
attributes, the types of the other chunks, and what each region does in the
game (base, no antiwarp, no weapons, no flag drops, auto-warp and the others).
A level that cannot be read is named on standard error and the others are
still described.

An LVZ file (told by its first bytes, "CONT") is described by its embedded
files (name, size, stored or compressed, time), its pictures (file, frames
across and down, animation time, size in pixels when it decodes) and its
objects, one a line: map objects at their pixels, screen objects at their
reference point and offset, each with its id, picture, layer, mode and display
time. In JSON: {"files": [{"name", "size", "time", "compressed"}], "images":
[{"file", "framesAcross", "framesDown", "animationTime", "width", "height"}],
"objects": [{"id", "map", "x", "y", "image", "layer", "mode", "time"}]}, with
"xReference" and "yReference" for screen objects, whose x and y are their
offsets. Damage (a section past the end, more objects claimed than held, a
zlib stream that does not inflate) is warned of on standard error.

With --lvz, each level also says how many of the files' map objects reach
outside the map and how many lie over no tile ("lvz" in JSON).)");
    // Parsing only stores the command. Patterns are expanded when it runs, in place in the shared
    // options, so runInfoCommand sees plain paths.
    info->callback([options, &command] {
        command = [options] {
            options->levels = expandPatterns(options->levels);
            return runInfoCommand(*options);
        };
    });
}

}  // namespace karvell::cli
