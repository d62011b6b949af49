#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "cli/arguments.h"
#include "cli/info_command.h"
#include "cli/match_command.h"
#include "cli/render_command.h"
#include "cli/swap_command.h"
#include "cli/usage_error.h"
#include "common/text.h"

namespace {

using namespace karvell::cli;

constexpr int kUsageStatus = 2;

// The command the line chose, run once parsing has succeeded.
using Command = std::function<int()>;

const char* const kOverview =
    "karvell-cli re-tiles Subspace levels (*.lvl) byte for byte as Karvell's \"Swap tiles!\"\n"
    "does, one level or a whole collection at a time, and looks inside levels without\n"
    "an editor. Run a command with --help for its options.";

const char* const kExamples = R"(Examples:
  karvell-cli swap maps/a.lvl -o new/a.lvl --tileset new.bmp --table old-to-new.txt
  karvell-cli swap maps/*.lvl --out-dir new --rotate right --mirror top-bottom
  karvell-cli swap maps/a.lvl -o turned/a.lvl --rotate left --remap-tiles
  karvell-cli info --json maps/a.lvl
  karvell-cli match old.bmp new.bmp -o old-to-new.txt
  karvell-cli render maps/a.lvl -o a.png --scale 1/4 --area 400,400,200,100

Exit status: 0 when everything worked; 1 when a level or file failed (each
failure is named on standard error, with its path and reason); 2 for a command
line it will not run, before it has touched any file; 130 when Ctrl-C stopped
a batch (levels already renamed are whole, the rest are left as they were).)";

const char* const kSwapDetails = R"(The new level is the target tileset as a BMP image, then every record of the
source moved by the rotation and mirrors and translated through the table; a
record whose code translates to 0 is left out. Whatever their order on the
command line, the transforms run in the Map menu's order: rotate right, rotate
left, mirror top-bottom (the menu's "Horizontally"), mirror left-right
("Vertically").

A table file holds one "source target" pair of codes a line, as Swap > "Save
table..." writes it; codes it does not list translate to themselves. --match
then fills the codes 1-190 whose pictures it finds in --tileset, for each
level from its own tileset, as Swap > "Match tiles by picture" does: a code is
only paired with a code of the same kind (wall tile, door, flag, safe zone,
goal, fly-over, fly-under).

A table that sends codes a level uses to another kind, or to 0, is warned of
on standard error ("12 flags become wall tiles; 40 safe-zone tiles are
dropped"); the level is still written.

--remap-tiles, with --rotate or --mirror, keeps the target tileset's pictures
as they are and sends each code (after the table) to the code of the same kind
whose picture is its own turned or mirrored as the map is, the same picture
first, then the nearest close enough. Used codes without such a twin stay as
they were and are named in a warning.

--out-dir is made when missing. Each new level is written under a temporary
name and renamed over its target only once complete, so a failure leaves every
file as it was. A batch goes on past a failing level, names it on standard
error, and ends with a summary ("Swapped 1,323 levels, 3 failed, in 4.2 s"); on
a terminal a progress line shows how far it is. Two sources with the same file
name in one --out-dir, and an output that is a source without --in-place, are
refused before anything is written.

Odd inputs are written with a warning on standard error that says what: a
tileset cut short (its missing rows read as black), records outside the map
(most of them: "is this a level?"), a tileset and no tiles, metadata damaged or
lost on the way. --strict makes each warning a failure of that level: it is
not written, and the exit status is 1.)";

// Checked before the conversion, whose own message ("Could not convert") does not say why.
const CLI::Validator wholeNumber(
    [](std::string& value) {
        const bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
        return digits ? std::string() : value + " is not a number";
    },
    "");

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

void addSwap(CLI::App& app, SwapOptions& options, Command& command) {
    CLI::App* swap = app.add_subcommand("swap", "Re-tile levels as \"Swap tiles!\" does");
    swap->add_option("sources", options.sources, "Source levels")->required()->type_name("SOURCE");
    swap->add_option("-o,--output", options.output, "The new level (one source only)")
        ->type_name("TARGET");
    swap->add_option("--out-dir", options.outDir,
                     "Folder for the new levels, under their sources' names")
        ->type_name("DIR");
    swap->add_option("--tileset", options.tileset,
                     "Target tileset: a BMP file or a level's (default: its own)")
        ->type_name("FILE");
    swap->add_option("--table", options.table, "Translation table file (default: every code to itself)")
        ->type_name("FILE");
    swap->add_flag("--match", options.match, "Fill the table by matching tile pictures to --tileset");
    swap->add_option("--rotate", options.rotate, "Turn the map a quarter turn")
        ->check(CLI::IsMember({"right", "left"}).description(""))
        ->type_name("right|left");
    swap->add_option("--mirror", options.mirrors, "Mirror the map; may be given for both")
        ->check(CLI::IsMember({"top-bottom", "left-right"}).description(""))
        ->type_name("top-bottom|left-right")
        ->expected(1)
        ->allow_extra_args(false)
        ->take_all();
    swap->add_flag("--remap-tiles", options.remapTiles, "Keep the tileset: each code to its turned twin");
    swap->add_option("--jobs", options.jobs, "Levels swapped at once (default: one a processor core)")
        ->check(wholeNumber)
        ->check(CLI::Range(1u, 1024u).description(""))
        ->type_name("N");
    swap->add_flag("--in-place", options.inPlace,
                   "Allow writing over sources; alone, replaces each one");
    swap->add_flag("-q,--quiet", options.quiet, "No progress line and no summary, only errors");
    swap->add_flag("--strict", options.strict, "A level with a warning fails and is not written");
    swap->footer(kSwapDetails);
    swap->callback([&] {
        command = [&options] {
            options.sources = expandPatterns(options.sources);
            return runSwapCommand(options);
        };
    });
}

void addInfo(CLI::App& app, InfoOptions& options, Command& command) {
    CLI::App* info = app.add_subcommand("info", "Describe levels: tileset, records, codes, objects, metadata");
    info->add_option("levels", options.levels, "Levels to describe")->required()->type_name("LEVEL");
    info->add_flag("--json", options.json, "Print a JSON array, one object a level, for scripts");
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
    info->callback([&] {
        command = [&options] {
            options.levels = expandPatterns(options.levels);
            return runInfoCommand(options);
        };
    });
}

void addMatch(CLI::App& app, MatchOptions& options, Command& command) {
    CLI::App* match = app.add_subcommand("match", "Write the table \"Match tiles by picture\" makes");
    match->add_option("source_tileset", options.sourceTileset, "BMP file or level: the tiles to map from")
        ->required()
        ->type_name("SOURCE_TILESET");
    match->add_option("target_tileset", options.targetTileset, "BMP file or level: the tiles to map to")
        ->required()
        ->type_name("TARGET_TILESET");
    match->add_option("-o,--output", options.output, "The table file to write")->required()->type_name("TABLE");
    match->footer(R"(Each code 1-190 maps to the target tile of the same kind with the same
picture (the same code first, then the lowest), or else to the nearest one of
that kind close enough; the rest translate to themselves, and those whose
picture only tiles of another kind match are counted apart. The report of the window goes to standard error; with a
level (.lvl) as the source it also tells how many codes left as they were the
level uses.)");
    match->callback([&] { command = [&options] { return runMatchCommand(options); }; });
}

void addRender(CLI::App& app, RenderOptions& options, Command& command) {
    CLI::App* render = app.add_subcommand("render", "Draw a level into a PNG picture as the map editor shows it");
    render->add_option("level", options.level, "The level to draw")->required()->type_name("LEVEL");
    render->add_option("-o,--output", options.output, "The PNG file to write")->required()->type_name("PICTURE.png");
    render->add_option("--scale", options.scale, "1/16 (one pixel a cell, the default), 1/8, 1/4, 1/2 or 1")
        ->check(CLI::IsMember({"1/16", "1/8", "1/4", "1/2", "1"}).description(""))
        ->type_name("SCALE");
    render->add_option("--area", options.area, "Only these cells (default: the whole map)")
        ->type_name("X,Y,WIDTH,HEIGHT");
    render->add_flag("--regions", options.regions, "Outline the level's regions in their colours");
    render->add_option("--tileset", options.tileset, "Draw with this tileset (BMP file or level)")
        ->type_name("FILE");
    render->footer(R"(Every pixel is what the map editor shows at that scale: at 1 a cell's tile
picture (16 x 16 pixels), at smaller scales the mean colour of each block of it;
empty cells and codes without a picture are plain squares of their colour. The
default tileset is the level's own. --regions draws a one-pixel line along each
edge of a region's cells that faces no cell of the same region, in the colour
the map editor shows it in (the level's own colour for it, or one of a fixed
palette by its place), and names each region and colour on standard error.
Pictures larger than 8,192 x 8,192 pixels are refused: draw the whole map at 1/2
or less, or a part of it at 1.)");
    render->callback([&] { command = [&options] { return runRenderCommand(options); }; });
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

    SwapOptions swapOptions;
    InfoOptions infoOptions;
    MatchOptions matchOptions;
    RenderOptions renderOptions;
    Command command;
    addSwap(app, swapOptions, command);
    addInfo(app, infoOptions, command);
    addMatch(app, matchOptions, command);
    addRender(app, renderOptions, command);

    try {
        app.parse(static_cast<int>(argumentPointers.size()), argumentPointers.data());
    } catch (const CLI::Success& e) {
        // --help and --version.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "karvell-cli: %s\nRun with --help for more information.\n",
                     parseErrorMessage(app, e).c_str());
        return kUsageStatus;
    }
    try {
        return command();
    } catch (const UsageError& e) {
        std::fprintf(stderr, "karvell-cli: %s\nRun with --help for more information.\n",
                     karvell::statusSentence(e.what()).c_str());
        return kUsageStatus;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "karvell-cli: %s\n", karvell::statusSentence(e.what()).c_str());
        return 1;
    }
}
