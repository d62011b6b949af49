#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flight/arena_settings.h"
#include "flight/play_map.h"
#include "map/map_regions.h"

namespace karvell {

// The flight keeps its state in integers, so that every build (native,
// Windows, the browser) flies the same keys along the same track to the bit.
// A velocity unit is 1/kVelocityScale of the settings' speed unit (a pixel
// per 10 seconds); a position unit is what such a velocity moves a ship in
// one tick of 1/100 s.
inline constexpr std::int64_t kVelocityScale = 16384;
inline constexpr std::int64_t kPositionScale = 1000 * kVelocityScale;  // position units a pixel
inline constexpr std::int64_t kMilliScale = kPositionScale / 1000;     // position units a millipixel
inline constexpr int kTicksPerSecond = 100;
// Headings in 1/40,000 of a turn, clockwise from up, so that a rotation
// setting (400 = a turn a second) is what one tick turns.
inline constexpr int kTurn = 40000;
// The game's ships point in 40 directions; thrust follows the one shown.
inline constexpr int kHeadings = 40;

// A heading's direction: x to the right, y down, kVelocityScale long.
struct HeadingVector {
    std::int32_t x, y;
};
HeadingVector headingVector(int heading);
// The heading of a bearing in degrees (0 up, clockwise), any number of turns.
int headingFromDegrees(double degrees);

// The keys held for a tick: up thrusts, down thrusts backwards, left and
// right turn, shift is the afterburner.
struct FlightKeys {
    bool up = false, down = false, left = false, right = false, shift = false;
    friend bool operator==(const FlightKeys&, const FlightKeys&) = default;
};

struct FlightEvent {
    enum class Kind { Bounce, Warp, Enter, Leave };
    std::uint64_t tick = 0;
    Kind kind = Kind::Bounce;
    std::int64_t x = 0, y = 0;          // the ship's centre then, in millipixels
    std::optional<std::size_t> region;  // the region's place among the map's regions
    // A warp to another arena: named, not followed.
    std::optional<std::string> arena;
    // What happened, for a person: "Enters region Goal: no weapons".
    std::string text;
};

// "bounce", "warp", "enter", "leave".
const char* eventKindName(FlightEvent::Kind kind);

// Where a flight starts: a ship 0-7 (Warbird to Shark) with its centre at
// (x, y) in millipixels of the map.
struct FlightStart {
    int ship = 0;
    std::int64_t x = 0, y = 0;
    int heading = 0;
};

// A ship flying through a map as the game flies it, one tick of 1/100 s at a
// time: thrust, top speed, turning and the afterburner from the ship's
// settings; collision with solid cells one axis after the other, the
// speed across a wall turned round and both parts of it scaled by
// 16 / BounceFactor; wormholes pulling within their reach and sending a ship
// that reaches one to a spawn place; regions entered and left, an auto-warp
// acting as a server makes it act. The ship is never inside a solid cell
// after a tick. The map and the regions are read, never written, and must
// outlive the flight.
class Flight {
public:
    // Puts the ship at the start, or at the nearest open place when it does
    // not fit there. Throws KarvellError when it fits nowhere on the map.
    Flight(const PlayMap& map, const MapRegions* regions, ArenaSettings settings, FlightStart start);

    void tick(const FlightKeys& keys);

    std::uint64_t ticks() const { return tick_; }
    int ship() const { return ship_; }
    int radius() const { return shipSettings().radius; }
    const ArenaSettings& settings() const { return settings_; }
    // The ship's centre in millipixels, its velocity in millipixels a second.
    std::int64_t x() const;
    std::int64_t y() const;
    std::int64_t vx() const;
    std::int64_t vy() const;
    // Whole pixels a second.
    std::int64_t speed() const;
    int heading() const { return angle_; }
    int headingIndex() const { return angle_ / (kTurn / kHeadings); }
    // Energy in whole units: the afterburner spends it.
    std::int64_t energy() const { return energy_ / 1000; }
    // Whether the start had to move the ship to the nearest open place.
    bool movedAtStart() const { return movedAtStart_; }
    // The regions the ship's centre is in, by their place in the map's list.
    const std::vector<std::size_t>& regions() const { return inRegions_; }
    bool inSafeZone() const { return safe_; }

    // Another ship type at the same place (the nearest open place when it does
    // not fit), at rest, with full energy, as the game's ship change does.
    void setShip(int ship);
    // Doors open or closed; a door closing on the ship sends it to the nearest open place.
    void setDoorsOpen(bool open);
    bool doorsOpen() const { return doorsOpen_; }

    // What the editor's line under the map says while flying: "Warbird · x 8200,
    // y 8192 · 201 pixels a second · energy 1,000 · regions: goal, area · safe zone".
    std::string statusLine() const;

    // Every event so far, in order; clearEvents() forgets them.
    const std::vector<FlightEvent>& events() const { return events_; }
    void clearEvents() { events_.clear(); }

    // Whether a ship of this radius fits with its centre at (x, y), in
    // position units: its square of side 2 x radius meets no solid cell.
    bool fits(std::int64_t x, std::int64_t y, int radius) const;
    // The nearest place to (x, y) where it fits, in position units; nothing
    // when none does anywhere.
    std::optional<std::array<std::int64_t, 2>> nearestOpenPlace(std::int64_t x, std::int64_t y, int radius) const;

private:
    const ShipSettings& shipSettings() const { return settings_.ships[static_cast<std::size_t>(ship_)]; }
    // Moves along one axis (0 x, 1 y) unless that meets a wall; true when it bounced.
    bool moveAxis(int axis);
    void pullTowardsWormholes(std::int64_t& topSpeed);
    void warpTo(std::int64_t x, std::int64_t y, std::optional<std::size_t> region, const std::string& why);
    void sendToSpawn();
    void followRegions();
    std::string placeText() const;
    void add(FlightEvent::Kind kind, std::optional<std::size_t> region, std::string text,
             std::optional<std::string> arena = std::nullopt);
    std::uint32_t random();

    const PlayMap& map_;
    const MapRegions* regions_;
    ArenaSettings settings_;
    int ship_ = 0;
    std::int64_t x_ = 0, y_ = 0;    // position units
    std::int64_t vx_ = 0, vy_ = 0;  // velocity units
    int angle_ = 0;
    std::int64_t energy_ = 0;  // thousandths
    std::uint64_t tick_ = 0;
    bool doorsOpen_ = false;
    bool movedAtStart_ = false;
    bool safe_ = false;
    std::uint32_t regionSet_ = 0;  // the coverage set of the ship's cell
    std::vector<std::size_t> inRegions_;
    std::vector<FlightEvent> events_;
    std::uint32_t seed_ = 1;
};

// How many ticks a frame of the editor runs: the time since the last frame
// in whole ticks of 10 ms, the rest carried to the next, and never more than
// kMostTicks, so that a frame after a pause (a hidden page, a dragged window)
// does not fly seconds at once.
class FlightClock {
public:
    static constexpr int kMostTicks = 10;
    int advance(double milliseconds);

private:
    double carried_ = 0;
};

// The ship as a shape to draw, in pixels of the map: the square it occupies
// and an arrow inside it along its heading (nose, then the two tail corners).
struct ShipShape {
    double centreX = 0, centreY = 0, radius = 0;
    std::array<std::array<double, 2>, 3> arrow{};
};
ShipShape shipShape(const Flight& flight);

}  // namespace karvell
