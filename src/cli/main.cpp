#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "cli/info_command.h"
#include "cli/match_command.h"
#include "cli/render_command.h"
#include "cli/swap_command.h"
#include "cli/usage_error.h"
#include "session/report.h"

namespace {

using namespace karvell::cli;

constexpr int kUsageStatus = 2;

const char* const kOverview =
    "karvell-cli re-tiles Subspace levels (*.lvl) as Karvell's \"Swap tiles!\" does, byte for "
    "byte, one level or a whole collection at a time, and looks inside levels without an editor.";

const char* const kExamples = R"(Examples:
  karvell-cli swap maps/a.lvl -o out/a.lvl --tileset new.bmp --rotate right
  karvell-cli swap maps/*.lvl --out-dir out --mirror top-bottom --jobs 4
  karvell-cli info --json maps/a.lvl
  karvell-cli match old.bmp new.bmp -o old-to-new.txt
  karvell-cli render maps/a.lvl -o a.png --scale 1/4 --area 400,400,200,100

Exit status: 0 when everything worked, 1 when a level or file failed (each
failure is named on standard error), 2 for a command line it will not run.)";

// The command the line chose, run once parsing has succeeded.
using Command = std::function<int()>;

void addSwap(CLI::App& app, SwapOptions& options, Command& command) {
    CLI::App* swap = app.add_subcommand(
        "swap",
        "Re-tile levels: the target tileset, then every record of the source moved by the "
        "rotation and mirrors and translated through the table, as \"Swap tiles!\" writes it.");
    swap->add_option("sources", options.sources, "Source levels")->required();
    swap->add_option("-o,--output", options.output, "The new level (one source only)");
    swap->add_option("--out-dir", options.outDir,
                     "Folder for the new levels, each under its source's file name; made when missing");
    swap->add_option("--tileset", options.tileset,
                     "Target tileset: a BMP file, or a level whose tileset is taken "
                     "(default: each source keeps its own; a source without one gets none)");
    swap->add_option("--table", options.table, "Translation table file (default: every code to itself)");
    swap->add_flag("--match", options.match,
                   "Fill the table by matching the tile pictures of each source's tileset to --tileset");
    swap->add_option("--rotate", options.rotate, "Turn the map a quarter turn: right or left")
        ->check(CLI::IsMember({"right", "left"}));
    swap->add_option("--mirror", options.mirrors,
                     "Mirror the map: top-bottom (rows reversed, the Map menu's \"Horizontally\") or "
                     "left-right (columns reversed, \"Vertically\"); may be given twice. Whatever the "
                     "order on the line, the transforms run as in the Map menu: rotate right, rotate "
                     "left, mirror top-bottom, mirror left-right")
        ->check(CLI::IsMember({"top-bottom", "left-right"}))
        ->expected(1)
        ->allow_extra_args(false)
        ->take_all();
    swap->add_option("--jobs", options.jobs, "Levels swapped at once (default: one a processor core)")
        ->check(CLI::Range(1u, 1024u));
    swap->add_flag("--in-place", options.inPlace,
                   "Allow writing over a source; without -o or --out-dir, each source is replaced "
                   "by its new level (only once that is complete)");
    swap->add_flag("-q,--quiet", options.quiet, "No progress line and no summary, only errors");
    swap->footer(
        "Each new level is written beside its target under a temporary name and renamed over it "
        "only when complete, so a failure leaves every file as it was. A batch goes on past a "
        "failing level and ends with a summary on standard error; on a terminal a progress line "
        "shows how far it is.");
    swap->callback([&] { command = [&options] { return runSwapCommand(options); }; });
}

void addInfo(CLI::App& app, InfoOptions& options, Command& command) {
    CLI::App* info = app.add_subcommand(
        "info",
        "Describe levels: the tileset (size, bits per pixel, compression, or none), the record "
        "count, the codes used with their counts, the large objects (codes 217, 219, 220).");
    info->add_option("levels", options.levels, "Levels to describe")->required();
    info->add_flag("--json", options.json, "Print a JSON array, one object a level, for scripts");
    info->callback([&] { command = [&options] { return runInfoCommand(options); }; });
}

void addMatch(CLI::App& app, MatchOptions& options, Command& command) {
    CLI::App* match = app.add_subcommand(
        "match", "Write the table Swap > \"Match tiles by picture\" makes for two tilesets.");
    match->add_option("source_tileset", options.sourceTileset,
                      "BMP file or level: the tiles the table maps from; a level (.lvl) also counts "
                      "its records of the codes left unmatched")
        ->required();
    match->add_option("target_tileset", options.targetTileset, "BMP file or level: the tiles it maps to")
        ->required();
    match->add_option("-o,--output", options.output, "The table file to write")->required();
    match->callback([&] { command = [&options] { return runMatchCommand(options); }; });
}

void addRender(CLI::App& app, RenderOptions& options, Command& command) {
    CLI::App* render = app.add_subcommand("render", "Draw a level into a PNG picture, as the map editor shows it.");
    render->add_option("level", options.level, "The level to draw")->required();
    render->add_option("-o,--output", options.output, "The PNG file to write")->required();
    render->add_option("--scale", options.scale, "Pixels a cell: 1/16 (one pixel a cell, the default) up to 1 (16 pixels)")
        ->check(CLI::IsMember({"1/16", "1/8", "1/4", "1/2", "1"}));
    render->add_option("--area", options.area, "The part to draw, in cells: X,Y,WIDTH,HEIGHT (default: the whole map)");
    render->add_flag("--regions", options.regions, "Outline the level's regions");
    render->add_option("--tileset", options.tileset, "Draw with this tileset (a BMP file or a level) instead of the level's own");
    render->callback([&] { command = [&options] { return runRenderCommand(options); }; });
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app(kOverview, "karvell-cli");
    app.set_version_flag("--version", "karvell-cli " KARVELL_VERSION);
    app.require_subcommand(1);
    app.footer(kExamples);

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
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : kUsageStatus;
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
