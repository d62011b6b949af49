/*
 * Turns a text of key holds into a simulated flight, and the flight into a table or JSON.
 * parseKeys makes spans of ticks with their keys; flyLevel loads the level and the settings and
 * hands them with the spans to flyKeys, which steps a Flight tick by tick and records a point
 * after each. flightJson and flightText then only format that record. Positions and speeds stay
 * whole numbers of thousandths throughout and become decimals only in millisText.
 */
#include "cli/flight_script.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>

#include "common/error.h"
#include "common/file_io.h"
#include "common/text.h"
#include "level/swap_table.h"
#include "map/map_grid.h"
#include "map/map_regions.h"

namespace karvell::cli {

namespace {

// A keys file is a few lines; anything far larger is some other file.
constexpr std::uint64_t kLargestKeysFile = 16 * 1024 * 1024;

// The line feed is missing because parseKeys cuts lines at it. The carriage return is here, so
// files with CR LF line ends read the same.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Changes ASCII letters only, whatever the locale; the bytes of other UTF-8 characters pass
// through.
std::string lower(std::string_view word) {
    std::string out(word);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string shown(std::string_view word) {
    constexpr std::size_t kShown = 24;
    return printableText(word, kShown, AtNul::Show) + (word.size() > kShown ? "..." : "");
}

// Returns the text with its quotes and escapes. By default dump() throws on bytes that are not
// UTF-8; here they become U+FFFD.
std::string jsonText(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// Thousandths as a decimal without trailing zeros: 2000 gives "2", 5 gives "0.005", and -1250
// gives "-1", then "250" cut to "25", so "-1.25".
std::string millisText(std::int64_t millis) {
    // The sign is kept apart because -5 / 1000 is 0 and would lose it.
    const bool negative = millis < 0;
    // Negated as unsigned, since the lowest int64 has no positive counterpart in its own type.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(millis) : static_cast<std::uint64_t>(millis);
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / 1000);
    std::uint64_t fraction = magnitude % 1000;
    if (fraction == 0) return text;
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(fraction));
    // The fraction is not 0 here, so some digit stops the loop below before the string runs empty.
    std::string part = digits;
    while (part.back() == '0') part.pop_back();
    return text + "." + part;
}

// A line such as "100 up LEFT # climb" becomes 100 ticks with up and left held. A count alone is a
// span with no keys, and a key named twice counts once. A text without such lines gives an empty
// list.
std::vector<KeySpan> parseKeys(std::string_view text, const std::string& name) {
    std::vector<KeySpan> spans;
    std::uint64_t total = 0;
    std::uint64_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Blank and comment lines count too, so the number in an error matches the one an editor
        // shows.
        ++number;
        // Never returns: the code after each call relies on the tested condition being met.
        const auto fail = [&](const std::string& reason) {
            throw KarvellError(name + ", line " + std::to_string(number) + ": " + reason);
        };
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        std::vector<std::string_view> words;
        for (std::size_t i = 0; i < line.size();) {
            while (i < line.size() && isBlank(line[i])) ++i;
            const std::size_t start = i;
            while (i < line.size() && !isBlank(line[i])) ++i;
            if (i > start) words.push_back(line.substr(start, i - start));
        }
        if (words.empty()) continue;
        KeySpan span;
        const std::string_view count = words[0];
        const bool digits = count.find_first_not_of("0123456789") == std::string_view::npos;
        if (!digits) fail("\"" + shown(count) + "\" is not a tick count: a line starts with the ticks to hold its keys");
        // The length is tested first, as stoull throws its own exception on a number too large for
        // it. Leading zeros count towards the 7 digits, so "00000100" is refused.
        if (count.size() > 7 || std::stoull(std::string(count)) == 0 ||
            std::stoull(std::string(count)) > kLongestFlight)
            fail(shown(count) + " ticks: a line holds 1 to " + withThousands(kLongestFlight) + " ticks (an hour)");
        span.ticks = std::stoull(std::string(count));
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::string key = lower(words[i]);
            if (key == "up") span.keys.up = true;
            else if (key == "down") span.keys.down = true;
            else if (key == "left") span.keys.left = true;
            else if (key == "right") span.keys.right = true;
            else if (key == "shift") span.keys.shift = true;
            else fail("\"" + shown(words[i]) + "\" is no key: the keys are up, down, left, right and shift");
        }
        // Cannot overflow: both the total so far and this span are at most kLongestFlight.
        total += span.ticks;
        if (total > kLongestFlight)
            fail("the flight would last more than " + withThousands(kLongestFlight) + " ticks (an hour)");
        spans.push_back(span);
    }
    return spans;
}

std::vector<KeySpan> loadKeys(const std::filesystem::path& path) {
    BufferedReader reader(path, "keys file");
    // Tested before the buffer is made, so a huge file costs no memory.
    if (reader.size() > kLargestKeysFile)
        throwFileError("cannot read keys file", path,
                       "the file holds " + withThousands(reader.size()) + " bytes, more than a keys file's 16 MiB");
    std::string text(static_cast<std::size_t>(reader.size()), '\0');
    // Cut to what was really read, or a file that came up short would end in NUL bytes.
    text.resize(reader.read(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    return parseKeys(text, pathToUtf8(path));
}

FlightRecord flyKeys(const PlayMap& map, const MapRegions* regions, const ArenaSettings& settings,
                     const FlightStart& start, const std::vector<KeySpan>& keys) {
    Flight flight(map, regions, settings, start);
    FlightRecord record;
    // Ship, radius and place are asked of the flight and not copied from `start`, because the
    // flight may have moved the ship to where it fits. They must be read before the first tick;
    // the track holds no point for the start.
    record.ship = flight.ship();
    record.radius = flight.radius();
    record.startX = flight.x();
    record.startY = flight.y();
    record.movedAtStart = flight.movedAtStart();
    for (const KeySpan& span : keys)
        for (std::uint64_t i = 0; i < span.ticks; ++i) {
            flight.tick(span.keys);
            record.track.push_back({flight.ticks(), flight.x(), flight.y(), flight.vx(), flight.vy(), flight.inSafeZone()});
        }
    record.events = flight.events();
    return record;
}

FlownLevel flyLevel(const FlightRequest& request) {
    FlownLevel flown;
    MapGrid grid;
    const MapLoadResult loaded = loadMapFile(grid, request.level, {});
    flown.levelWarnings = loaded.warnings;
    MapRegions regions;
    regions.read(loaded.metadata);
    // Kept in the order of the regions, because flightJson finds an event's region by its index
    // here.
    for (std::size_t i = 0; i < regions.size(); ++i) flown.regionNames.push_back(regions[i].properties.name);
    ArenaSettings settings = ArenaSettings::svs();
    // A settings file replaces the svs settings as a whole with what arenaSettings makes of its
    // values.
    if (request.settings) {
        SettingsRead read = readSettings(*request.settings);
        flown.warnings = std::move(read.warnings);
        settings = arenaSettings(read.values);
    }
    const PlayMap play(grid, SwapTable{});
    flown.record = flyKeys(play, &regions, settings, request.start, request.keys);
    if (flown.record.movedAtStart)
        flown.warnings.push_back("a " + std::string(shipName(flown.record.ship)) + " (radius " +
                                 std::to_string(flown.record.radius) + ") does not fit at (" +
                                 millisText(request.start.x) + ", " + millisText(request.start.y) +
                                 "): it starts at (" + millisText(flown.record.startX) + ", " +
                                 millisText(flown.record.startY) + "), the nearest place where it fits");
    return flown;
}

std::string flightJson(const FlightRecord& record, const std::vector<std::string>& regionNames) {
    // The record counts ships from 0, the JSON from 1.
    std::string out = "{\n  \"ship\": " + std::to_string(record.ship + 1) + ",\n  \"radius\": " +
                      std::to_string(record.radius) + ",\n  \"track\": [";
    for (std::size_t i = 0; i < record.track.size(); ++i) {
        const TrackPoint& p = record.track[i];
        out += std::string(i == 0 ? "\n" : ",\n") + "    {\"tick\": " + std::to_string(p.tick) + ", \"x\": " +
               millisText(p.x) + ", \"y\": " + millisText(p.y) + ", \"vx\": " + millisText(p.vx) +
               ", \"vy\": " + millisText(p.vy) + "}";
    }
    out += record.track.empty() ? "],\n  \"events\": [" : "\n  ],\n  \"events\": [";
    for (std::size_t i = 0; i < record.events.size(); ++i) {
        const FlightEvent& e = record.events[i];
        // An event without a region, or with an index past the names given, gets null. "arena", by
        // contrast, is left out when the event has none.
        const std::string region =
            e.region && *e.region < regionNames.size() ? jsonText(regionNames[*e.region]) : std::string("null");
        out += std::string(i == 0 ? "\n" : ",\n") + "    {\"tick\": " + std::to_string(e.tick) + ", \"kind\": \"" +
               eventKindName(e.kind) + "\", \"x\": " + millisText(e.x) + ", \"y\": " + millisText(e.y) +
               ", \"region\": " + region + (e.arena ? ", \"arena\": " + jsonText(*e.arena) : std::string()) + "}";
    }
    out += record.events.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

std::string flightText(const FlightRecord& record, int heading) {
    char degrees[32];
    // Multiplied before dividing, as whole numbers: a quarter of kTurn gives 90, and a part of a
    // degree is dropped.
    std::snprintf(degrees, sizeof degrees, "%d", heading * 360 / kTurn);
    std::string out = std::string(shipName(record.ship)) + " (radius " + std::to_string(record.radius) + ") from (" +
                      millisText(record.startX) + ", " + millisText(record.startY) + "), heading " + degrees +
                      " degrees: " + countOf(record.track.size(), "tick", "ticks") + ", " +
                      countOf(record.events.size(), "event", "events") + "\n";
    out += "    tick          x          y         vx         vy\n";
    // Moves through the events once, alongside the track. They must be in tick order and each must
    // have a point of its tick; one that matches no point would hold back those after it.
    std::size_t next = 0;
    bool safe = false;
    for (const TrackPoint& p : record.track) {
        char line[128];
        // The widest values fit: 20 digits of tick, four times a blank and 21 characters, the line
        // feed and the NUL make 110 bytes.
        std::snprintf(line, sizeof line, "%8llu %10s %10s %10s %10s\n", static_cast<unsigned long long>(p.tick),
                      millisText(p.x).c_str(), millisText(p.y).c_str(), millisText(p.vx).c_str(),
                      millisText(p.vy).c_str());
        out += line;
        for (; next < record.events.size() && record.events[next].tick == p.tick; ++next)
            out += "         " + record.events[next].text + "\n";
        // `safe` starts as false, so a flight that is in a safe zone at its first point reports
        // entering it there.
        if (p.safe != safe) out += std::string("         ") + (p.safe ? "Enters a safe zone" : "Leaves the safe zone") + "\n";
        safe = p.safe;
    }
    return out;
}

}  // namespace karvell::cli
