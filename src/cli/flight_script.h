#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/warning.h"
#include "flight/flight.h"

namespace karvell::cli {

// One line of a keys file: hold these keys for this many ticks.
struct KeySpan {
    std::uint64_t ticks = 0;
    FlightKeys keys;
};

// Longer than this, a track is no test of a map but a mistake (and its JSON
// tens of megabytes): an hour.
inline constexpr std::uint64_t kLongestFlight = 3600ull * kTicksPerSecond;

// A keys file: lines of a tick count and the keys held for those ticks
// ("120 up", "30 up left", "50 up shift", "40" for none); "#" starts a
// comment. Throws KarvellError naming `name` and the line of a bad one.
std::vector<KeySpan> parseKeys(std::string_view text, const std::string& name);
std::vector<KeySpan> loadKeys(const std::filesystem::path& path);

// The ship after each tick.
struct TrackPoint {
    std::uint64_t tick = 0;
    std::int64_t x = 0, y = 0;    // millipixels
    std::int64_t vx = 0, vy = 0;  // millipixels a second
    bool safe = false;
    friend bool operator==(const TrackPoint&, const TrackPoint&) = default;
};

struct FlightRecord {
    int ship = 0;  // 0-7
    int radius = 0;
    std::int64_t startX = 0, startY = 0;  // where it started, millipixels
    bool movedAtStart = false;
    std::vector<TrackPoint> track;
    std::vector<FlightEvent> events;
};

// Flies the keys from the start, one track point a tick.
FlightRecord flyKeys(const PlayMap& map, const MapRegions* regions, const ArenaSettings& settings,
                     const FlightStart& start, const std::vector<KeySpan>& keys);

// What `karvell-cli fly` asks for, and what the page's core asks for alike.
struct FlightRequest {
    std::filesystem::path level;
    std::optional<std::filesystem::path> settings;  // none: svs
    FlightStart start;
    std::vector<KeySpan> keys;
};
// Reads the level and the settings and flies: the record, what is odd about
// the inputs (an include the settings name that cannot be read, a start in a
// wall), and the names of the level's regions, which the events name by place.
// Throws KarvellError when a file cannot be read.
struct FlownLevel {
    FlightRecord record;
    Warnings levelWarnings;  // what loading the level found odd (bytes that are no part of it)
    std::vector<std::string> warnings;
    std::vector<std::string> regionNames;
};
FlownLevel flyLevel(const FlightRequest& request);

// {"ship": N (1-8), "radius": R, "track": [{"tick", "x", "y", "vx", "vy"}, ...],
//  "events": [{"tick", "kind", "x", "y", "region"}, ...]}: pixels and pixels a
// second, written from the integers so that every build writes the same bytes.
std::string flightJson(const FlightRecord& record, const std::vector<std::string>& regionNames);
// The same for a person: a line a tick, and what happened under it.
std::string flightText(const FlightRecord& record, int heading);

// 8199998 -> "8199.998", -150 -> "-0.15", 8200000 -> "8200".
std::string millisText(std::int64_t millis);

}  // namespace karvell::cli
