/*
 * Turns the words of a `fly` command line into a FlightRequest, flies it and prints the track.
 * addFlyCommand registers the options and stores a closure; the parser fills one shared
 * FlyOptions, which runFlyCommand reads later, when the stored command is run. From parsePlace on,
 * a place travels as whole millipixels, so its decimals are never rounded through floating point.
 * Every step that can throw comes before the output is written, so a refused input leaves no
 * half-printed track behind.
 */
#include "cli/fly_command.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <memory>

#include "cli/flight_script.h"
#include "cli/leftover_files.h"
#include "cli/messages.h"
#include "cli/usage_error.h"
#include "common/error.h"
#include "flight/play_map.h"

namespace karvell::cli {

namespace {

// The first factor is 64 bits wide, so the whole product is worked out in 64 bits, as wide as the
// coordinates compared with it.
constexpr std::int64_t kMapMillis = std::int64_t{PlayMap::kSize} * PlayMap::kCell * 1000;

// Pixels with up to three decimals, as millipixels; nothing for any other text.
std::optional<std::int64_t> millisOf(std::string_view text) {
    // Traced: "8200.5" gives whole 8200, fraction 5 and one decimal; the fraction is padded to 500
    // and the result is 8200500. A sign, a blank or an exponent stops the scan early and is
    // refused at the end.
    std::size_t i = 0;
    std::int64_t whole = 0, fraction = 0;
    int digits = 0, decimals = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        // An eighth digit is refused here, so whole stays below ten million and its product with
        // 1000 cannot overflow.
        if (digits > 6) return std::nullopt;
        whole = whole * 10 + (text[i] - '0');
    }
    if (i < text.size() && text[i] == '.') {
        // Decimals past the third are walked over and dropped, not rounded: "1.2399" gives 1239.
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++decimals)
            if (decimals < 3) fraction = fraction * 10 + (text[i] - '0');
        // A point must have digits after it: "5." is refused.
        if (decimals == 0) return std::nullopt;
        for (int d = decimals; d < 3; ++d) fraction *= 10;
    }
    // Text left over, or no digit before the point (".5"), refuses the whole.
    if (i != text.size() || digits == 0) return std::nullopt;
    return whole * 1000 + fraction;
}

}  // namespace

void parsePlace(const std::string& text, std::int64_t& x, std::int64_t& y) {
    // Only the first comma splits; a second one stays in the Y part, where millisOf refuses it.
    const std::size_t comma = text.find(',');
    const std::optional<std::int64_t> px = comma == std::string::npos ? std::nullopt : millisOf(std::string_view(text).substr(0, comma));
    const std::optional<std::int64_t> py = comma == std::string::npos ? std::nullopt : millisOf(std::string_view(text).substr(comma + 1));
    if (!px || !py) throw UsageError("--at " + text + " is not X,Y in pixels of the map, such as 8200,8192");
    // The far edge itself is allowed: 16384 passes, 16384.001 does not. No lower bound is tested
    // because millisOf accepts no minus sign.
    if (*px > kMapMillis || *py > kMapMillis)
        throw UsageError("--at " + text + " lies outside the map: X and Y are 0 to 16384 pixels (16 to a cell)");
    // Written only once both have passed, so a throw leaves the caller's values as they were.
    x = *px;
    y = *py;
}

int runFlyCommand(const FlyOptions& options) {
    FlightRequest request;
    request.level = pathFromUtf8(options.level);
    // The command line counts ships from 1 to 8, the flight from 0 to 7.
    request.start.ship = options.ship - 1;
    parsePlace(options.at, request.start.x, request.start.y);
    // NaN and infinity parse as a double but give no direction, so they are stopped before the
    // conversion.
    if (!std::isfinite(options.heading)) throw UsageError("--heading is a number of degrees, 0 up, clockwise");
    request.start.heading = headingFromDegrees(options.heading);
    if (!options.settings.empty()) request.settings = pathFromUtf8(options.settings);
    request.keys = loadKeys(pathFromUtf8(options.keys));
    // Comes before the level is read: should that read throw over a file cut short, the user has
    // already been told of the interrupted write.
    printWarnings(options.level, interruptedWriteWarnings(options.level));
    const FlownLevel flown = flyLevel(request);
    printWarnings(options.level, flown.levelWarnings);
    for (const std::string& warning : flown.warnings) std::fprintf(stderr, "karvell-cli: warning: %s\n", warning.c_str());
    const std::string out = options.json ? flightJson(flown.record, flown.regionNames)
                                         : flightText(flown.record, request.start.heading);
    // Written by length rather than as a format, so a % in a region's name prints as it stands.
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

void addFlyCommand(CLI::App& app, Command& command) {
    // Filled by the parser and read by the command, as long as the parser lives.
    auto options = std::make_shared<FlyOptions>();
    CLI::App* fly = app.add_subcommand("fly", "Fly a ship through a level with scripted keys and print its track");
    fly->add_option("level", options->level, "The level to fly in")->required()->type_name("LEVEL");
    // The range check's description is emptied so that the help shows N alone, without the
    // validator's own text beside it.
    fly->add_option("--ship", options->ship, "1 Warbird, 2 Javelin, 3 Spider, 4 Leviathan, 5 Terrier, 6 Weasel, "
                                             "7 Lancaster, 8 Shark")
        ->required()
        ->check(CLI::Range(1, 8).description(""))
        ->type_name("N");
    fly->add_option("--at", options->at, "Where the ship's centre starts, in pixels (16 to a cell)")
        ->required()
        ->type_name("X,Y");
    fly->add_option("--heading", options->heading, "Where it points: 0 up, 90 right (default 0)")
        ->type_name("DEGREES");
    fly->add_option("--settings", options->settings, "The arena's settings (default: those of svs)")
        ->type_name("FILE");
    fly->add_option("--keys", options->keys, "The keys to hold, tick by tick")->required()->type_name("FILE");
    fly->add_flag("--json", options->json, "Print one JSON object, for scripts");
    fly->footer(R"(The game moves ships in ticks of 1/100 s, and so does this flight, the same
one the map editor flies. Each line of the keys file holds a tick count and the
keys held for those ticks: up thrusts, down thrusts backwards, left and right
turn, shift is the afterburner; "#" starts a comment:

  120 up
  30 up left
  50 up shift
  40

The ship's radius, speeds, thrust, turning, afterburner and wormhole pull come
from the settings: a file of [Section] and Key=Value lines as servers read them,
with the files it #includes (named as the server's conf folder names them:
conf/svs/svs.conf is svs/svs.conf beside it), later values winning; what they
leave out, and everything without --settings, is what svs gives. An include
that cannot be read is named on standard error and the flight goes on.

The ship is a square of its radius: a wall turns the speed across it round and
scales both parts by 16 / BounceFactor. Doors are closed; fly-over and
fly-under tiles let it pass; a wormhole pulls it and sends it to a spawn place;
a region's auto-warp sends it to its target (its own coordinate where the warp
says so; another arena is named, not followed). A ship that does not fit at
--at starts at the nearest place where it fits, and says so.

It prints a line a tick: the tick, the centre x and y in pixels and the
velocity in pixels a second, and under it what happened. --json prints
{"ship", "radius", "track": [{"tick", "x", "y", "vx", "vy"}, ...], "events":
[{"tick", "kind", "x", "y", "region"}, ...]}, the events of kind bounce, warp,
enter and leave, with the region's name where one applies (and "arena" for a
warp to another arena). Every build prints the same bytes for the same keys.)");
    // Runs during parsing and flies nothing yet. The stored closure holds its own share of the
    // options, while `command` is held by reference and must outlive the parse.
    fly->callback([options, &command] { command = [options] { return runFlyCommand(*options); }; });
}

}  // namespace karvell::cli
