/*
 * Carries one ship through a map tick by tick, from the keys held to the events it leaves behind.
 * Within a tick, wormholes and thrust change the velocity, the top speed caps it, and then the
 * ship moves along x and after that along y. The cell it ends on decides between a warp to a spawn
 * place and a look at the regions. Position, velocity and energy are scaled integers, and the
 * getters turn them into millipixels or whole units. Every warp ends in the search for an open
 * place, which rests on the same test for solid cells as the constructor and the ship and door
 * changes.
 */
#include "flight/flight.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "common/error.h"
#include "common/text.h"
#include "level/region_chunk.h"

namespace karvell {

namespace {

// sin and -cos of i x 9 degrees, times kVelocityScale: the game's 40 headings,
// written out so that no build's sine decides a track.
constexpr std::array<HeadingVector, kHeadings> kHeadingTable = {{
    {0, -16384}, {2563, -16182}, {5063, -15582}, {7438, -14598}, {9630, -13255},
    {11585, -11585}, {13255, -9630}, {14598, -7438}, {15582, -5063}, {16182, -2563},
    {16384, 0}, {16182, 2563}, {15582, 5063}, {14598, 7438}, {13255, 9630},
    {11585, 11585}, {9630, 13255}, {7438, 14598}, {5063, 15582}, {2563, 16182},
    {0, 16384}, {-2563, 16182}, {-5063, 15582}, {-7438, 14598}, {-9630, 13255},
    {-11585, 11585}, {-13255, 9630}, {-14598, 7438}, {-15582, 5063}, {-16182, 2563},
    {-16384, 0}, {-16182, -2563}, {-15582, -5063}, {-14598, -7438}, {-13255, -9630},
    {-11585, -11585}, {-9630, -13255}, {-7438, -14598}, {-5063, -15582}, {-2563, -16182},
}};

constexpr std::int64_t kCellUnits = PlayMap::kCell * kPositionScale;
// A velocity part past this is past any setting's top speed, and squares safely.
constexpr std::int64_t kFastest = std::int64_t{1} << 30;
// A wormhole's pull aims at the middle of its 5 x 5 cells.
constexpr int kWormholeMiddle = 5 * PlayMap::kCell / 2;

// Division in C++ cuts towards zero, which would put a place just left of the map into cell 0.
// Rounding down keeps cells equally wide on both sides of zero: -1 by 16 gives -1, not 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Half away from zero, b > 0.
std::int64_t roundDiv(std::int64_t a, std::int64_t b) {
    // The negative side mirrors the positive one, so motion to the left reads like motion to the
    // right: 5 by 2 gives 3, and -5 by 2 gives -3.
    return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

// Finds the root bit by bit with integers alone, so the result does not depend on a build's
// floating point. With n = 10, bit starts at 4: 4 is taken off, leaving 6 and root 4. At bit 1, 5
// is taken off and root becomes 2 + 1 = 3. For n = 0 both loops end with root 0.
std::uint64_t floorSqrt(std::uint64_t n) {
    std::uint64_t root = 0;
    std::uint64_t bit = std::uint64_t{1} << 62;
    while (bit > n) bit >>= 2;
    while (bit != 0) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

std::uint64_t ceilSqrt(std::uint64_t n) {
    const std::uint64_t root = floorSqrt(n);
    // A root of a 64-bit number is below 2^32, so its square cannot overflow here. 10 gives 4,
    // while the exact square 9 stays at 3.
    return root * root < n ? root + 1 : root;
}

std::string regionText(const MapRegions* regions, std::size_t index) {
    return "region \"" + printableText((*regions)[index].properties.name, 40) + "\"";
}

// What the game says as a ship enters the region.
std::string enterRemarks(const RegionProperties& properties) {
    // The first remark brings the colon and later ones a comma, as in ": no weapons, no flag
    // drops". With no remark the text stays empty, so the caller can append it as it is.
    std::string text;
    const auto add = [&](bool on, const char* words) {
        if (on) text += (text.empty() ? ": " : ", ") + std::string(words);
    };
    add(properties.noWeapons, "no weapons");
    add(properties.noAntiwarp, "no antiwarp");
    add(properties.noFlagDrops, "no flag drops");
    return text;
}

}  // namespace

HeadingVector headingVector(int heading) {
    // The second remainder brings negative headings into the table: -1 becomes 39.
    return kHeadingTable[static_cast<std::size_t>(((heading % kHeadings) + kHeadings) % kHeadings)];
}

int headingFromDegrees(double degrees) {
    // Plain arithmetic, the same in every build.
    const double units = std::floor(degrees * (kTurn / 360.0) + 0.5);
    // Whole turns come off while the value is still a double, so many turns do not overflow the
    // int. -90 degrees gives -10000 units, less -1 turn of 40000, which is 30000.
    const double turn = units - std::floor(units / kTurn) * kTurn;
    return static_cast<int>(turn) % kTurn;
}

const char* eventKindName(FlightEvent::Kind kind) {
    switch (kind) {
        case FlightEvent::Kind::Bounce: return "bounce";
        case FlightEvent::Kind::Warp: return "warp";
        case FlightEvent::Kind::Enter: return "enter";
        case FlightEvent::Kind::Leave: return "leave";
    }
    return "event";
}

Flight::Flight(const PlayMap& map, const MapRegions* regions, ArenaSettings settings, FlightStart start)
    : map_(map), regions_(regions), settings_(std::move(settings)) {
    // The ship type is set first, because the energy and the radius below are read through it. The
    // clamp keeps it a valid index into the settings' ships.
    ship_ = std::clamp(start.ship, 0, kShipTypes - 1);
    // headingIndex() divides this angle to pick one of the 40 headings, so it is held from 0 to
    // kTurn - 1 here and after each turn in tick().
    angle_ = ((start.heading % kTurn) + kTurn) % kTurn;
    energy_ = std::int64_t{shipSettings().initialEnergy} * 1000;
    x_ = start.x * kMilliScale;
    y_ = start.y * kMilliScale;
    // A moved start adds no event and shows in movedAtStart() alone. Regions at the start are not
    // looked up here; a tick that reaches followRegions() reports them.
    if (!fits(x_, y_, radius())) {
        const auto place = nearestOpenPlace(x_, y_, radius());
        if (!place)
            throw KarvellError("a " + std::string(shipName(ship_)) + " (radius " + std::to_string(radius()) +
                               ") fits nowhere on this map");
        x_ = (*place)[0];
        y_ = (*place)[1];
        movedAtStart_ = true;
    }
    safe_ = (map_.at(static_cast<int>(floorDiv(x_, kCellUnits)), static_cast<int>(floorDiv(y_, kCellUnits))) &
             PlayMap::kSafeZone) != 0;
}

std::int64_t Flight::x() const { return roundDiv(x_, kMilliScale); }
std::int64_t Flight::y() const { return roundDiv(y_, kMilliScale); }
// A pixel per 10 seconds is 100 millipixels a second, hence the factor: a velocity of 2010 x
// kVelocityScale gives 201000.
std::int64_t Flight::vx() const { return roundDiv(vx_ * 100, kVelocityScale); }
std::int64_t Flight::vy() const { return roundDiv(vy_ * 100, kVelocityScale); }

std::int64_t Flight::speed() const {
    // Both parts are held within kFastest, 2^30, so each square is at most 2^60 and their sum
    // fits. The factor of 10 below turns pixels per 10 seconds into pixels a second, cut to a
    // whole number.
    const std::uint64_t square = static_cast<std::uint64_t>(vx_ * vx_) + static_cast<std::uint64_t>(vy_ * vy_);
    return static_cast<std::int64_t>(floorSqrt(square)) / (10 * kVelocityScale);
}

bool Flight::fits(std::int64_t x, std::int64_t y, int radius) const {
    const std::int64_t half = std::int64_t{radius} * kPositionScale;
    // The square's right and bottom edges lie outside it, hence the - 1. Without it a ship exactly
    // flush with a wall on its right or below would count as being inside that wall.
    return !map_.blocksAny(static_cast<int>(floorDiv(x - half, kCellUnits)),
                           static_cast<int>(floorDiv(y - half, kCellUnits)),
                           static_cast<int>(floorDiv(x + half - 1, kCellUnits)),
                           static_cast<int>(floorDiv(y + half - 1, kCellUnits)), doorsOpen_);
}

std::optional<std::array<std::int64_t, 2>> Flight::nearestOpenPlace(std::int64_t x, std::int64_t y,
                                                                      int radius) const {
    if (fits(x, y, radius)) return std::array<std::int64_t, 2>{x, y};
    // Places 8 pixels apart: the middle of every gap between cells is one.
    constexpr std::int64_t kStep = 8 * kPositionScale;
    // The last grid place is the map's far edge itself, so the grid has kLast + 1 places each way.
    constexpr std::int64_t kLast = PlayMap::kSize * PlayMap::kCell / 8;
    // The search runs around this grid place, and distances are counted in steps from it. The
    // clamp lets a place outside the map start from the nearest edge.
    const std::int64_t cx = std::clamp<std::int64_t>(floorDiv(x, kStep), 0, kLast);
    const std::int64_t cy = std::clamp<std::int64_t>(floorDiv(y, kStep), 0, kLast);
    std::optional<std::array<std::int64_t, 2>> best;
    std::int64_t bestDistance = 0;
    for (std::int64_t ring = 0; ring <= kLast; ++ring) {
        // A place in a ring is at least ring steps away, so later rings cannot beat a best below
        // ring squared. A corner found at (3, 3) has distance 18: ring 4 may still hold (4, 0)
        // with 16, and ring 5, at 25 or more, ends the search.
        if (best && ring * ring > bestDistance) break;
        for (std::int64_t j = -ring; j <= ring; ++j) {
            const bool edgeRow = j == -ring || j == ring;
            // The top and bottom rows of a ring are walked in full, the rows between at their two
            // ends: in ring 2, row 0 visits -2 and 2. Rings thus share no place.
            for (std::int64_t i = -ring; i <= ring; i += edgeRow ? 1 : 2 * std::max<std::int64_t>(ring, 1)) {
                const std::int64_t px = cx + i, py = cy + j;
                if (px < 0 || py < 0 || px > kLast || py > kLast) continue;
                const std::int64_t distance = i * i + j * j;
                // Of places equally far away the first one met stays, which makes the choice
                // depend on the scan order: rings outwards, then rows downwards, then left to
                // right.
                if (best && distance >= bestDistance) continue;
                if (fits(px * kStep, py * kStep, radius)) {
                    best = std::array<std::int64_t, 2>{px * kStep, py * kStep};
                    bestDistance = distance;
                }
            }
        }
    }
    return best;
}

void Flight::add(FlightEvent::Kind kind, std::optional<std::size_t> region, std::string text,
                 std::optional<std::string> arena) {
    // The event takes the tick and the position as they are now, so a caller has to move the ship
    // before adding the event that tells of it.
    FlightEvent event;
    event.tick = tick_;
    event.kind = kind;
    event.x = x();
    event.y = y();
    event.region = region;
    event.arena = std::move(arena);
    event.text = std::move(text);
    events_.push_back(std::move(event));
}

std::string Flight::placeText() const {
    return "(" + std::to_string(roundDiv(x_, kPositionScale)) + ", " + std::to_string(roundDiv(y_, kPositionScale)) +
           ")";
}

std::uint32_t Flight::random() {
    // A plain linear congruential generator: the same sequence in every build.
    seed_ = seed_ * 1103515245u + 12345u;
    // The low bits of such a generator repeat in short cycles, so the lowest eight are dropped
    // before callers take a remainder. From seed 1 the first result is 1103527590 / 256 = 4310654.
    return seed_ >> 8;
}

void Flight::pullTowardsWormholes(std::int64_t& topSpeed) {
    const ShipSettings& ship = shipSettings();
    if (ship.gravity == 0) return;
    // The distance squared, in pixels, below which the pull is at least one unit. A gravity of
    // 1500 gives 1,500,000, a reach of about 1224 pixels.
    const std::int64_t reach = std::int64_t{std::abs(ship.gravity)} * 1000;
    const std::int64_t sx = floorDiv(x_, kPositionScale), sy = floorDiv(y_, kPositionScale);
    for (const PlayMap::Cell& hole : map_.wormholes()) {
        const std::int64_t dx = hole.x * PlayMap::kCell + kWormholeMiddle - sx;
        const std::int64_t dy = hole.y * PlayMap::kCell + kWormholeMiddle - sy;
        // A quick test before the squares: an offset above reach has a square above it too, so no
        // hole that would pull is dropped.
        if (dx > reach || dx < -reach || dy > reach || dy < -reach) continue;
        // The added 1 keeps the division below from meeting zero when the ship is exactly at the
        // middle.
        const std::int64_t square = dx * dx + dy * dy + 1;
        if (square >= reach) continue;
        // In the settings' unit gained a tick, as thrust is.
        const std::int64_t pull = std::int64_t{ship.gravity} * 1000 / square;
        if (pull == 0) continue;
        // Raises the caller's cap, which tick() applies after this call, and does not lower a
        // higher one such as the afterburner's. It comes before the length test, so it holds even
        // at the exact middle, where the pull has no direction.
        topSpeed = std::max<std::int64_t>(topSpeed, ship.gravityTopSpeed);
        const std::int64_t length = static_cast<std::int64_t>(floorSqrt(static_cast<std::uint64_t>(square - 1)));
        if (length == 0) continue;
        // dx / length is the direction's x part, multiplied first so that the division loses
        // little. With gravity 1500 at 100 pixels the pull is 1,500,000 / 10001 = 149 units. A
        // negative gravity makes pull negative and turns it into a push.
        vx_ += pull * kVelocityScale * dx / length;
        vy_ += pull * kVelocityScale * dy / length;
        vx_ = std::clamp(vx_, -kFastest, kFastest);
        vy_ = std::clamp(vy_, -kFastest, kFastest);
    }
}

bool Flight::moveAxis(int axis) {
    std::int64_t& position = axis == 0 ? x_ : y_;
    std::int64_t& velocity = axis == 0 ? vx_ : vy_;
    std::int64_t& across = axis == 0 ? vy_ : vx_;
    if (velocity == 0) return false;
    const std::int64_t half = std::int64_t{radius()} * kPositionScale;
    const std::int64_t to = position + velocity;
    const std::int64_t other = axis == 0 ? y_ : x_;
    // Every cell the square sweeps on its way, so that no wall is jumped.
    const int from = static_cast<int>(floorDiv(std::min(position, to) - half, kCellUnits));
    const int till = static_cast<int>(floorDiv(std::max(position, to) + half - 1, kCellUnits));
    // The other axis counts where it stands now. As tick() moves x first, the y move sees the new
    // x, and a diagonal step is tested as two straight ones.
    const int sideFrom = static_cast<int>(floorDiv(other - half, kCellUnits));
    const int sideTill = static_cast<int>(floorDiv(other + half - 1, kCellUnits));
    const bool blocked = axis == 0 ? map_.blocksAny(from, sideFrom, till, sideTill, doorsOpen_)
                                   : map_.blocksAny(sideFrom, from, sideTill, till, doorsOpen_);
    if (!blocked) {
        position = to;
        return false;
    }
    // On a bounce the position stays as it was for this tick, short of the wall, and the velocity
    // alone changes. The lower bound of 1 keeps a factor of 0 from dividing by zero.
    const std::int64_t factor = std::max(settings_.bounceFactor, 1);
    // A factor below 16 gives speed back: held where it squares safely.
    velocity = std::clamp(-velocity * 16 / factor, -kFastest, kFastest);
    // The speed along the wall is scaled but keeps its direction. With factor 22, 2200 across the
    // wall becomes -1600 and 2200 along it becomes 1600. After a bounce in x, the y move of the
    // same tick already uses the scaled value.
    across = std::clamp(across * 16 / factor, -kFastest, kFastest);
    return true;
}

void Flight::tick(const FlightKeys& keys) {
    // Counted first, so the events of the first tick carry the number 1.
    ++tick_;
    const ShipSettings& ship = shipSettings();
    const bool thrusting = keys.up || keys.down;
    // Tested against the energy before this tick's recharge. The ship needs more than the cost, so
    // paying it below leaves something over.
    const bool afterburner = keys.shift && energy_ > ship.afterburnerEnergy;
    // Shift alone does not raise the cap: letting go of the thrust brings the ship back to its
    // initial top speed at once.
    std::int64_t topSpeed = afterburner && thrusting ? ship.maximumSpeed : ship.initialSpeed;
    pullTowardsWormholes(topSpeed);

    // Read before the turn further down, so a turn steers the thrust from the next tick on. The 40
    // steps are 1000 units of angle each, and smaller turns leave the thrust's direction as it is.
    const HeadingVector heading = headingVector(headingIndex());
    const std::int64_t thrust = afterburner ? ship.maximumThrust : ship.initialThrust;
    // With both keys held, down wins.
    if (keys.down) {
        vx_ -= thrust * heading.x;
        vy_ -= thrust * heading.y;
    } else if (keys.up) {
        vx_ += thrust * heading.x;
        vy_ += thrust * heading.y;
    }
    // The clamp has to come before the squares below, which would otherwise be able to overflow.
    vx_ = std::clamp(vx_, -kFastest, kFastest);
    vy_ = std::clamp(vy_, -kFastest, kFastest);
    const std::uint64_t cap = static_cast<std::uint64_t>(topSpeed * kVelocityScale);
    const std::uint64_t square = static_cast<std::uint64_t>(vx_ * vx_) + static_cast<std::uint64_t>(vy_ * vy_);
    if (square > cap * cap) {
        // Rounded up, so that the speed left is never above the top.
        const std::int64_t length = static_cast<std::int64_t>(ceilSqrt(square));
        // Both parts shrink by the same ratio, so the direction is kept but for rounding: (30, 40)
        // has length 50, and under a cap of 25 it becomes (15, 20).
        vx_ = vx_ * static_cast<std::int64_t>(cap) / length;
        vy_ = vy_ * static_cast<std::int64_t>(cap) / length;
    }

    // Left and right held together cancel out.
    if (keys.left) angle_ -= ship.initialRotation;
    if (keys.right) angle_ += ship.initialRotation;
    angle_ = ((angle_ % kTurn) + kTurn) % kTurn;

    // Shift without thrust costs nothing. The recharge goes on during the burn, so the default
    // settings lose 1200 - 400 = 800 thousandths a tick, and a full 1000 energy lasts about 12.5
    // seconds.
    if (afterburner && thrusting) energy_ -= ship.afterburnerEnergy;
    energy_ = std::min(energy_ + ship.initialRecharge, std::int64_t{ship.initialEnergy} * 1000);

    // Both moves run before the results are joined, so a bounce in x does not skip the y move. A
    // corner hit gives one event.
    const bool bouncedX = moveAxis(0);
    const bool bouncedY = moveAxis(1);
    if (bouncedX || bouncedY) add(FlightEvent::Kind::Bounce, std::nullopt, "Bounces off a wall at " + placeText());

    const int cellX = static_cast<int>(floorDiv(x_, kCellUnits)), cellY = static_cast<int>(floorDiv(y_, kCellUnits));
    // A ship sent to spawn skips the regions this tick; those at its new place are found on the
    // next one.
    if ((map_.at(cellX, cellY) & PlayMap::kWormhole) != 0) {
        sendToSpawn();
    } else {
        followRegions();
    }
    // The cell is worked out again because a warp may have moved the ship since cellX and cellY
    // were taken.
    safe_ = (map_.at(static_cast<int>(floorDiv(x_, kCellUnits)), static_cast<int>(floorDiv(y_, kCellUnits))) &
             PlayMap::kSafeZone) != 0;
}

void Flight::warpTo(std::int64_t x, std::int64_t y, std::optional<std::size_t> region, const std::string& why) {
    // As the game's warp: at rest, and moved out of any wall it lands in.
    const auto place = nearestOpenPlace(x, y, radius());
    // When no place is found the ship stays where it is, but it is still stopped and the event
    // still added.
    if (place) {
        x_ = (*place)[0];
        y_ = (*place)[1];
    }
    vx_ = vy_ = 0;
    // Added after the move, so both the text and the event's position give the landing place.
    add(FlightEvent::Kind::Warp, region, why + " to " + placeText());
}

void Flight::sendToSpawn() {
    // Where the server would spawn the ship: the first team's place the
    // settings give, or else near the centre within WarpRadiusLimit.
    const SpawnPlace area = settings_.spawns.empty() ? SpawnPlace{0, 512, 512, settings_.warpRadiusLimit}
                                                     : settings_.spawns.front();
    // The width of the area in tiles with the middle one counted: radius 20 around 512 gives 41
    // tiles, 492 to 532. Radius 0 gives 1, so the remainder is 0 and the middle tile is used.
    const std::int64_t side = 2 * std::int64_t{area.radius} + 1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // x and y are drawn in separate statements, which fixes their order, so the same flight
        // lands on the same spawn place.
        const std::int64_t tx = area.x - area.radius + static_cast<std::int64_t>(random() % side);
        const std::int64_t ty = area.y - area.radius + static_cast<std::int64_t>(random() % side);
        const std::int64_t px = (tx * PlayMap::kCell + PlayMap::kCell / 2) * kPositionScale;
        const std::int64_t py = (ty * PlayMap::kCell + PlayMap::kCell / 2) * kPositionScale;
        if (fits(px, py, radius())) {
            warpTo(px, py, std::nullopt, "A wormhole sends the ship");
            return;
        }
    }
    // After 100 tries that fit nowhere the middle of the area is taken, and warpTo() searches
    // outwards from there, beyond the area if need be.
    warpTo((std::int64_t{area.x} * PlayMap::kCell + PlayMap::kCell / 2) * kPositionScale,
           (std::int64_t{area.y} * PlayMap::kCell + PlayMap::kCell / 2) * kPositionScale, std::nullopt,
           "A wormhole sends the ship");
}

void Flight::followRegions() {
    if (!regions_) return;
    const int cellX = static_cast<int>(floorDiv(x_, kCellUnits)), cellY = static_cast<int>(floorDiv(y_, kCellUnits));
    const RegionCoverage& coverage = regions_->coverage();
    const std::uint32_t set =
        coverage.empty() || !PlayMap::inMap(cellX, cellY) ? RegionCoverage::kNone : coverage.at(cellX, cellY);
    // The set's number stands for the whole list of regions, so a ship that stays within one set
    // costs a single lookup a tick.
    if (set == regionSet_) return;
    std::vector<std::size_t> now;
    for (const std::uint32_t key : coverage.regions(set))
        if (const std::optional<std::size_t> index = regions_->indexOf(key)) now.push_back(*index);
    // set_difference needs both lists sorted, and inRegions_ is so because it is a copy of an
    // earlier sorted list. From {1, 3} to {3, 5} gives left {1} and entered {5}.
    std::sort(now.begin(), now.end());
    std::vector<std::size_t> left, entered;
    std::set_difference(inRegions_.begin(), inRegions_.end(), now.begin(), now.end(), std::back_inserter(left));
    std::set_difference(now.begin(), now.end(), inRegions_.begin(), inRegions_.end(), std::back_inserter(entered));
    // Stored before any warp below, so the next tick compares the landing place with the regions
    // the ship has just entered.
    regionSet_ = set;
    inRegions_ = now;
    for (const std::size_t region : left)
        add(FlightEvent::Kind::Leave, region, "Leaves " + regionText(regions_, region));
    for (const std::size_t region : entered)
        add(FlightEvent::Kind::Enter, region,
            "Enters " + regionText(regions_, region) + enterRemarks((*regions_)[region].properties));
    // A server warps on entering: another arena is only named; in this arena
    // the first such region in the map's order warps the ship. A region the
    // warp lands in counts from the next tick, as the server learns of it.
    for (const std::size_t region : entered) {
        const std::optional<AutoWarp>& warp = (*regions_)[region].properties.autoWarp;
        if (!warp) continue;
        // An empty arena name counts as this arena. After a named one the loop goes on, so a later
        // region can still warp the ship here.
        if (warp->arena && !warp->arena->empty()) {
            add(FlightEvent::Kind::Warp, region,
                "Entering " + regionText(regions_, region) + " sends a ship to " + autoWarpText(*warp) +
                    ": the flight stays here",
                printableText(*warp->arena));
            continue;
        }
        // A negative coordinate keeps the ship's own column or row, so a warp with x -1 and y 300
        // moves it to row 300 in the same column.
        const std::int64_t tx = warp->x < 0 ? cellX : warp->x;
        const std::int64_t ty = warp->y < 0 ? cellY : warp->y;
        warpTo((tx * PlayMap::kCell + PlayMap::kCell / 2) * kPositionScale,
               (ty * PlayMap::kCell + PlayMap::kCell / 2) * kPositionScale, region,
               "Region \"" + printableText((*regions_)[region].properties.name, 40) + "\" warps the ship");
        return;
    }
}

std::string Flight::statusLine() const {
    std::string line = std::string(shipName(ship_)) + " \u00b7 x " + std::to_string(roundDiv(x_, kPositionScale)) +
                       ", y " + std::to_string(roundDiv(y_, kPositionScale)) + " \u00b7 " +
                       countOf(static_cast<std::uint64_t>(speed()), "pixel a second", "pixels a second") +
                       " \u00b7 energy " + withThousands(static_cast<std::uint64_t>(energy()));
    if (regions_ && !inRegions_.empty()) {
        line += " \u00b7 regions: ";
        for (std::size_t i = 0; i < inRegions_.size(); ++i)
            line += (i == 0 ? "" : ", ") + printableText((*regions_)[inRegions_[i]].properties.name, 40);
    }
    if (safe_) line += " \u00b7 safe zone";
    if (doorsOpen_) line += " \u00b7 doors open";
    return line;
}

void Flight::setShip(int ship) {
    // Set before the energy and the fit are worked out, as both depend on the new type. Regions
    // and the safe zone are not looked up until the next tick.
    ship_ = std::clamp(ship, 0, kShipTypes - 1);
    vx_ = vy_ = 0;
    energy_ = std::int64_t{shipSettings().initialEnergy} * 1000;
    if (!fits(x_, y_, radius())) warpTo(x_, y_, std::nullopt, "The " + std::string(shipName(ship_)) + " is moved");
}

void Flight::setDoorsOpen(bool open) {
    // The new state has to be in place before fits(), which reads it. Opening needs no such test.
    doorsOpen_ = open;
    if (!open && !fits(x_, y_, radius())) warpTo(x_, y_, std::nullopt, "A closing door sends the ship");
}

int FlightClock::advance(double milliseconds) {
    // Written as a negation so that a time that is not a number also gives no ticks and does not
    // spoil the carried rest.
    if (!(milliseconds > 0)) return 0;
    carried_ += milliseconds;
    const double tick = 1000.0 / kTicksPerSecond;
    // 25 ms give 2 ticks and carry 5 ms. The limit is applied while the value is still a double,
    // so a very long pause cannot overflow the int.
    const int ticks = static_cast<int>(std::min(std::floor(carried_ / tick), double(kMostTicks)));
    // At the limit the rest is dropped: a pause of 500 ms runs 10 ticks and forgets 400 ms, where
    // carrying it would make the next frames catch up.
    carried_ = ticks == kMostTicks ? 0 : carried_ - ticks * tick;
    return ticks;
}

ShipShape shipShape(const Flight& flight) {
    ShipShape shape;
    shape.centreX = static_cast<double>(flight.x()) / 1000.0;
    shape.centreY = static_cast<double>(flight.y()) / 1000.0;
    shape.radius = flight.radius();
    const HeadingVector h = headingVector(flight.headingIndex());
    const double hx = h.x / double(kVelocityScale), hy = h.y / double(kVelocityScale);
    const double r = shape.radius;
    shape.arrow[0] = {shape.centreX + hx * r, shape.centreY + hy * r};
    // The tail corners: back along the heading and out to either side.
    shape.arrow[1] = {shape.centreX - hx * r * 0.7 - hy * r * 0.7, shape.centreY - hy * r * 0.7 + hx * r * 0.7};
    // (-hy, hx) is the heading turned a quarter. Pointing up with radius 14, the tail corners lie
    // 9.8 below the centre and 9.8 to the right and left. That is about 0.99 of the radius away,
    // so the arrow stays within the square at every heading.
    shape.arrow[2] = {shape.centreX - hx * r * 0.7 + hy * r * 0.7, shape.centreY - hy * r * 0.7 - hx * r * 0.7};
    return shape;
}

}  // namespace karvell
