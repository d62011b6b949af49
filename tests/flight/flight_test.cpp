/*
 * Flies simulated ships over maps built in the test and checks where they end, how fast they go
 * and which events they record. A test typically paints cells and regions into a TestMap, takes a
 * PlayMap from it, starts a Flight and calls tick with the keys held. Positions are compared in
 * millipixels and speeds in millipixels a second, at a hundred ticks a second. Events pile up in
 * the Flight until clearEvents, so tests that wait for one loop until it shows up in the list.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cmath>
#include <random>
#include <string>

#include "common/error.h"
#include "flight/flight.h"
#include "flight/play_fixture.h"

namespace karvell {
namespace {

using test::kWall;
using test::named;
using test::TestMap;
using ::testing::HasSubstr;

constexpr std::int64_t kPixel = 1000;  // millipixels

// A flight with svs's settings, or these, from the centre of cell (x, y).
Flight flyFrom(const PlayMap& map, int x, int y, int headingDegrees = 0, ArenaSettings settings = ArenaSettings::svs(),
               const MapRegions* regions = nullptr, int ship = 0) {
    // A cell is 16 pixels wide and 8 is half of that: cell 512 gives 512 x 16 + 8 = 8,200 pixels,
    // or 8,200,000 millipixels.
    return Flight(map, regions, settings,
                  {ship, (x * 16 + 8) * kPixel, (y * 16 + 8) * kPixel, headingFromDegrees(headingDegrees)});
}

// In millipixels a second. The cast drops the fraction, so a speed at the top may read one too
// low; the top speed checks allow 2 for such rounding.
std::int64_t speedOf(const Flight& f) {
    return static_cast<std::int64_t>(std::sqrt(double(f.vx()) * f.vx() + double(f.vy()) * f.vy()));
}

// Whether the ship's square (a millipixel inside its edges, for the rounding
// of its centre) meets a cell that blocks, asked of the map cell by cell.
bool inWall(const PlayMap& map, const Flight& f) {
    // Without the millipixel taken off, a ship that only touches a wall would count as inside it.
    // With radius 8 in the middle of cell 0 the square runs from 1 to 15,999, which is cell 0
    // alone; a right edge at 16,000 would already be cell 1.
    const std::int64_t r = f.radius() * kPixel - 1;
    // Rounds down, where integer division would round towards zero: -1 has to give cell -1, which
    // is off the map and blocks, not cell 0.
    const auto cell = [](std::int64_t millis) { return static_cast<int>(std::floor(millis / 16000.0)); };
    for (int x = cell(f.x() - r); x <= cell(f.x() + r); ++x)
        for (int y = cell(f.y() - r); y <= cell(f.y() + r); ++y)
            if (map.blocks(x, y, f.doorsOpen())) return true;
    return false;
}

TEST(PlayMap, CellsDoWhatTheGameDoesWithTheirCodes) {
    // The rows stand on both sides of the codes where the flags change, such as 161 and 162, or
    // 169, 170 and 171. The code is an int so that a failure prints it as a number and not as a
    // character.
    const std::pair<int, std::uint8_t> rows[] = {
        {0, 0},           {1, PlayMap::kSolid},   {161, PlayMap::kSolid},     {162, PlayMap::kDoor},
        {169, PlayMap::kDoor}, {170, PlayMap::kFlag}, {171, PlayMap::kSafeZone}, {172, PlayMap::kGoal},
        {173, 0},         {190, 0},               {191, 0},                   {192, PlayMap::kSolid},
        {216, PlayMap::kSolid}, {220, PlayMap::kWormhole}, {240, PlayMap::kSolid}, {241, 0},
        {242, PlayMap::kSolid}, {252, PlayMap::kSolid}, {253, 0},               {255, 0},
    };
    for (const auto& [code, flags] : rows) EXPECT_EQ(PlayMap::codeFlags(static_cast<std::uint8_t>(code)), flags) << code;
}

TEST(PlayMap, LargeObjectsCoverAllTheirCellsAndTheTableIsSaveIs) {
    TestMap m;
    m.grid->set(100, 100, 219);    // station: 6 x 6 solid
    m.grid->set(200, 200, 220);    // wormhole: 5 x 5, not solid
    m.grid->set(300, 300, 217);    // big asteroid: 2 x 2
    // Of the 6 x 6 cells only 2 x 2 lie on the map, so (1023, 1023) has to block although the
    // object was placed at (1022, 1022).
    m.grid->set(1022, 1022, 219);  // past the edge: what lies inside counts
    m.grid->set(400, 400, 5);      // loaded: the table sends it to 0
    m.grid->paint(401, 400, 5);    // painted: saved as it is
    SwapTable table;
    table.set(5, 0);
    const PlayMap map(*m.grid, table);
    // The first check runs along the diagonal from (100, 105) to (105, 100), the second down the
    // last column. Cells 106 just after then show that the object ends where it should.
    for (int d = 0; d < 6; ++d) {
        EXPECT_TRUE(map.blocks(100 + d, 105 - d, false));
        EXPECT_TRUE(map.blocks(105, 100 + d, false));
    }
    EXPECT_FALSE(map.blocks(106, 100, false));
    EXPECT_FALSE(map.blocks(100, 106, false));
    EXPECT_EQ(map.at(204, 204), PlayMap::kWormhole);
    EXPECT_EQ(map.at(205, 204), 0);
    // A wormhole is listed once, by its top left cell, and not once for each of the 25 cells it
    // covers.
    EXPECT_EQ(map.wormholes(), (std::vector<PlayMap::Cell>{{200, 200}}));
    EXPECT_TRUE(map.blocks(301, 301, false));
    EXPECT_FALSE(map.blocks(302, 301, false));
    EXPECT_TRUE(map.blocks(1023, 1023, false));
    EXPECT_FALSE(map.blocks(400, 400, false));
    EXPECT_TRUE(map.blocks(401, 400, false));
    // Cells off the map block, which keeps a ship from flying over the edge.
    EXPECT_TRUE(map.blocks(-1, 5, false));
    EXPECT_TRUE(map.blocks(5, 1024, false));
}

TEST(Flight, HeadingsAreTheGamesFortyDirections) {
    for (int i = 0; i < kHeadings; ++i) {
        // Heading i is i x 9 degrees clockwise from straight up. Since y grows downwards, up is
        // -cos. The tolerance of 0.5 is what rounding to the nearest whole number can cost.
        const double angle = i * 9.0 * std::acos(-1.0) / 180.0;
        EXPECT_NEAR(headingVector(i).x, std::sin(angle) * kVelocityScale, 0.5) << i;
        EXPECT_NEAR(headingVector(i).y, -std::cos(angle) * kVelocityScale, 0.5) << i;
    }
    EXPECT_EQ(headingFromDegrees(90), kTurn / 4);
    // Angles outside one turn wrap round: -90 is 270 degrees, three quarters of a turn, and 765 is
    // 45, an eighth.
    EXPECT_EQ(headingFromDegrees(-90), 3 * kTurn / 4);
    EXPECT_EQ(headingFromDegrees(720 + 45), kTurn / 8);
}

TEST(Flight, ThrustTurningAndTopSpeedAreInTheSettingsUnits) {
    const PlayMap open;
    // Thrust 15: 150 pixels a second gained each second, up to 2010 / 10.
    Flight f = flyFrom(open, 512, 512, 90);
    // Each tick adds 1.5 pixels a second, so 100 ticks give 150. The top of 201 is reached after
    // 134 ticks, well within the next hundred.
    for (int i = 0; i < 100; ++i) f.tick({.up = true});
    EXPECT_EQ(f.vx(), 150 * kPixel);
    EXPECT_EQ(f.vy(), 0);
    for (int i = 0; i < 100; ++i) f.tick({.up = true});
    EXPECT_EQ(f.vx(), 201 * kPixel);
    // 200 of 400 a second: half a turn in a second.
    Flight turn = flyFrom(open, 512, 512);
    for (int i = 0; i < 100; ++i) turn.tick({.right = true});
    EXPECT_EQ(turn.heading(), kTurn / 2);
    // Half a turn to the right less a quarter to the left leaves a quarter.
    for (int i = 0; i < 50; ++i) turn.tick({.left = true});
    EXPECT_EQ(turn.heading(), kTurn / 4);
    // Down thrusts backwards.
    Flight back = flyFrom(open, 512, 512, 0);
    // Heading 0 points up, so thrust backwards makes vy positive: 10 ticks of 1.5 give 15 pixels a
    // second.
    for (int i = 0; i < 10; ++i) back.tick({.down = true});
    EXPECT_EQ(back.vy(), 15 * kPixel);
}

TEST(Flight, SpeedNeverPassesTheTopAndTheAfterburnersTopIsHigherWhileItsEnergyLasts) {
    const PlayMap open;
    const ShipSettings ship = ArenaSettings::svs().ships[0];
    Flight plain = flyFrom(open, 200, 512, 90);
    Flight burner = flyFrom(open, 200, 512, 90);
    std::int64_t plainTop = 0, burnerTop = 0;
    for (int i = 0; i < 500; ++i) {
        // The turn on every seventh tick keeps the velocity off the axes, so the limit is tested
        // on the length of the vector and not on one component.
        plain.tick({.up = true, .right = i % 7 == 0});
        burner.tick({.up = true, .right = i % 7 == 0, .shift = true});
        plainTop = std::max(plainTop, speedOf(plain));
        burnerTop = std::max(burnerTop, speedOf(burner));
        // Speed settings are in tenths of a pixel a second, so times 100 gives millipixels: 2010
        // becomes 201,000. The later checks against the top less 2 show that the limit is also
        // reached.
        ASSERT_LE(speedOf(plain), ship.initialSpeed * 100) << i;
        ASSERT_LE(speedOf(burner), ship.maximumSpeed * 100) << i;
    }
    EXPECT_GE(plainTop, ship.initialSpeed * 100 - 2);
    EXPECT_GE(burnerTop, ship.maximumSpeed * 100 - 2);
    // 1.2 energy a tick against 0.4 regained: 1,000 lasts 1,250 ticks; then the top is the plain one.
    Flight spent = flyFrom(open, 100, 512, 90);
    std::int64_t lateTop = 0;
    for (int i = 0; i < 1400; ++i) {
        spent.tick({.up = true, .right = i % 3 == 0, .shift = true});
        // Measured from tick 1,300, 50 ticks after the energy has run out by the sum above, so
        // that the faster flight before it does not count.
        if (i >= 1300) lateTop = std::max(lateTop, speedOf(spent));
    }
    EXPECT_LT(spent.energy(), 2);
    // What energy comes back lets it burn one tick in a few, for a tick's thrust more.
    EXPECT_LE(lateTop, ship.initialSpeed * 100 + ship.maximumThrust * 100);
}

// A factor of 16 keeps the speed, a larger one takes some away: 22 leaves 16/22, about 73 percent,
// and 64 leaves a quarter.
struct BounceRow {
    const char* name;
    int bounceFactor;
    int headingDegrees;  // towards the wall
};

class Bounce : public ::testing::TestWithParam<BounceRow> {};

TEST_P(Bounce, AShipLeavesAWallAtItsSpeedTimesSixteenOverTheBounceFactor) {
    const BounceRow& row = GetParam();
    TestMap m;
    m.box(400, 400, 200, 200);
    const PlayMap map = m.play();
    ArenaSettings settings = ArenaSettings::svs();
    settings.bounceFactor = row.bounceFactor;
    Flight f = flyFrom(map, 500, 500, row.headingDegrees, settings);
    // Up to top speed, then coasting straight on into the wall.
    for (int i = 0; i < 300; ++i) f.tick({.up = true});
    std::int64_t vx = f.vx(), vy = f.vy();
    while (f.events().empty()) {
        // Holds the velocity from before the tick that bounces, which is gone from the Flight once
        // the event is there.
        vx = f.vx(), vy = f.vy();
        f.tick({});
    }
    ASSERT_EQ(f.events()[0].kind, FlightEvent::Kind::Bounce);
    EXPECT_EQ(std::max(std::abs(vx), std::abs(vy)), 201 * kPixel);
    // With factor 22, 201,000 towards the wall becomes about -146,182 away from it. The other
    // component is 0 and stays so.
    EXPECT_NEAR(f.vx(), -vx * 16.0 / row.bounceFactor, 2.0);
    EXPECT_NEAR(f.vy(), -vy * 16.0 / row.bounceFactor, 2.0);
    EXPECT_FALSE(inWall(map, f));
}

INSTANTIATE_TEST_SUITE_P(Walls, Bounce,
                         ::testing::Values(BounceRow{"SvsRight", 22, 90}, BounceRow{"SvsLeft", 22, 270},
                                           BounceRow{"SvsUp", 22, 0}, BounceRow{"SvsDown", 22, 180},
                                           BounceRow{"NoLoss", 16, 90}, BounceRow{"Soft", 64, 180}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Bounce, AlongTheWallTheSpeedShrinksByTheSameFactor) {
    TestMap m;
    m.box(400, 400, 200, 200);
    const PlayMap map = m.play();
    // At 45 degrees the ship flies right and up. The right wall is 1,578 pixels from its edge and
    // the top one 1,594, so it meets the right wall first: vx turns round while vy keeps its sign
    // and only shrinks.
    Flight f = flyFrom(map, 500, 500, 45);
    for (int i = 0; i < 300; ++i) f.tick({.up = true});
    ASSERT_TRUE(f.events().empty());
    std::int64_t vy = f.vy();
    while (f.events().empty()) {
        vy = f.vy();
        f.tick({});
    }
    EXPECT_LT(f.vx(), 0);
    EXPECT_NEAR(f.vy(), vy * 16.0 / 22, 2.0);
}

struct GapRow {
    const char* name;
    int radius;
    int gap;  // empty cells in a wall across the map
    bool passes;
};

class Gap : public ::testing::TestWithParam<GapRow> {};

// The ship fits when twice its radius is at most 16 pixels times the gap. Radius 16 needs exactly
// the 32 pixels of two cells and passes; radius 17 needs 34 and does not.
TEST_P(Gap, AShipPassesAGapItsSquareFitsThrough) {
    const GapRow& row = GetParam();
    TestMap m;
    m.fill(0, 500, 1024, 1, kWall);
    m.fill(510, 500, row.gap, 1, 0);
    const PlayMap map = m.play();
    ArenaSettings settings = ArenaSettings::svs();
    settings.ships[0].radius = row.radius;
    // Straight down through the middle of the gap.
    Flight f(map, nullptr, settings, {0, (510 * 16 + row.gap * 8) * kPixel, 480 * 16 * kPixel, headingFromDegrees(180)});
    for (int i = 0; i < 300; ++i) f.tick({.up = true});
    // Row 500 ends at 8,016 pixels. From 7,680 a free ship flies about 470 pixels, far past it,
    // while a stopped one stays above the wall.
    EXPECT_EQ(f.y() > 501 * 16 * kPixel, row.passes) << f.y();
    EXPECT_FALSE(inWall(map, f));
}

INSTANTIATE_TEST_SUITE_P(Walls, Gap,
                         ::testing::Values(GapRow{"Radius14TwoCells", 14, 2, true},
                                           GapRow{"Radius14OneCell", 14, 1, false},
                                           GapRow{"Radius16TwoCells", 16, 2, true},
                                           GapRow{"Radius17TwoCells", 17, 2, false},
                                           GapRow{"Radius8OneCell", 8, 1, true},
                                           GapRow{"Radius9OneCell", 9, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Flight, OverRandomMapsAndKeysNoTickEndsInsideASolidCell) {
    // The fixed seed repeats the same flights on every run with the same standard library, so the
    // map and tick in a failure message can be found again.
    std::mt19937 random(46);
    for (int map = 0; map < 8; ++map) {
        TestMap m;
        m.box(440, 440, 140, 140);
        std::uniform_int_distribution<int> cell(440, 579), code(0, 255), length(1, 6);
        for (int i = 0; i < 900; ++i) {
            // Each draw that the next depends on stands in its own declaration, which fixes the
            // order of the draws and with it the maps.
            const int x = cell(random), y = cell(random);
            const int c = code(random);
            if (random() % 2) m.fill(x, y, length(random), 1, static_cast<std::uint8_t>(c));
            else m.fill(x, y, 1, length(random), static_cast<std::uint8_t>(c));
        }
        const PlayMap play = m.play();
        ArenaSettings settings = ArenaSettings::svs();
        // A factor of 10 makes each bounce 1.6 times faster.
        settings.bounceFactor = map % 2 ? 10 : 22;  // bouncier than the walls give back, too
        for (int ship = 0; ship < kShipTypes; ++ship) settings.ships[static_cast<std::size_t>(ship)].radius = 3 + 5 * ship;
        // The start may lie in a painted cell; the Flight then moves the ship, so the check right
        // after covers the constructor too.
        Flight f(play, nullptr, settings, {map % kShipTypes, 510 * 16000, 510 * 16000, 0});
        ASSERT_FALSE(inWall(play, f));
        for (int tick = 0; tick < 3000; ++tick) {
            // One draw gives all keys, a bit each, but down needs two bits. It is held in a
            // quarter of the ticks against half for up, so the ship gets around instead of
            // hovering.
            const unsigned keys = random();
            f.tick({.up = (keys & 1) != 0, .down = (keys & 6) == 6, .left = (keys & 8) != 0,
                    .right = (keys & 16) != 0, .shift = (keys & 32) != 0});
            // Changes of ship and doors come between the tick and the check, so a larger ship or a
            // closing door must not leave the ship in a wall either.
            if (tick % 500 == 499) f.setShip(static_cast<int>(random() % kShipTypes));
            if (tick % 700 == 350) f.setDoorsOpen(!f.doorsOpen());
            ASSERT_FALSE(inWall(play, f)) << "map " << map << " tick " << tick << " at " << f.x() << ", " << f.y();
        }
    }
}

TEST(Flight, AShipThatDoesNotFitStartsAtTheNearestOpenPlace) {
    TestMap m;
    m.fill(500, 500, 10, 10, kWall);
    const PlayMap map = m.play();
    const Flight f = flyFrom(map, 501, 505);
    EXPECT_TRUE(f.movedAtStart());
    EXPECT_FALSE(inWall(map, f));
    // The nearest side is the left one, 2 cells away.
    EXPECT_LE(f.x(), 500 * 16 * kPixel - 14 * kPixel);
    // The wall starts at 8,000 pixels, so a ship of radius 14 fits from 7,986 leftwards; up to 2
    // pixels more are allowed. The top side would be over 100 pixels away.
    EXPECT_GE(f.x(), 500 * 16 * kPixel - 16 * kPixel);

    TestMap full;
    full.fill(0, 0, 1024, 1024, kWall);
    // With no open cell anywhere there is no place to move to, and the constructor throws.
    EXPECT_THROW(flyFrom(full.play(), 5, 5), KarvellError);
}

TEST(Flight, DoorsAreClosedUntilOpenedAndACloseOneSendsTheShipAway) {
    TestMap m;
    m.fill(0, 500, 1024, 1, kWall);
    m.fill(510, 500, 3, 1, 162);
    const PlayMap map = m.play();
    Flight f(map, nullptr, ArenaSettings::svs(), {0, 511 * 16 * kPixel + 8 * kPixel, 490 * 16 * kPixel, headingFromDegrees(180)});
    // Long enough to reach the door 146 pixels below the ship's edge, so staying above row 500
    // means that the door held.
    for (int i = 0; i < 200; ++i) f.tick({.up = true});
    EXPECT_LT(f.y(), 500 * 16 * kPixel);
    f.setDoorsOpen(true);
    // At 2 pixels a tick the loop stops with the ship's centre just past 8,004 pixels, inside the
    // door's row of 8,000 to 8,016.
    for (int i = 0; i < 300 && f.y() < 500 * 16 * kPixel + 4 * kPixel; ++i) f.tick({.up = true});
    ASSERT_GE(f.y(), 500 * 16 * kPixel + 4 * kPixel);
    ASSERT_LT(f.y(), 502 * 16 * kPixel);
    // The door closes on the ship: it is moved out, and says so.
    f.clearEvents();
    f.setDoorsOpen(false);
    EXPECT_FALSE(inWall(map, f));
    ASSERT_EQ(f.events().size(), 1u);
    EXPECT_EQ(f.events()[0].kind, FlightEvent::Kind::Warp);
    EXPECT_THAT(f.events()[0].text, HasSubstr("A closing door sends the ship to"));
}

TEST(Flight, FlyOverFlyUnderSafeZonesAndFlagsLetShipsPass) {
    TestMap m;
    m.fill(500, 400, 1, 200, 175);
    m.fill(501, 400, 1, 200, 180);
    m.fill(502, 400, 1, 200, 171);
    m.fill(503, 400, 1, 200, 170);
    m.fill(504, 400, 1, 200, 172);
    const PlayMap map = m.play();
    Flight f = flyFrom(map, 490, 500, 90);
    bool wasSafe = false;
    for (int i = 0; i < 300; ++i) {
        f.tick({.up = true});
        // Gathered on each tick, because the safe column is crossed on the way and the ship is out
        // of it at the end.
        wasSafe = wasSafe || f.inSafeZone();
    }
    EXPECT_GT(f.x(), 510 * 16 * kPixel);
    EXPECT_TRUE(wasSafe);
    EXPECT_FALSE(f.inSafeZone());
    EXPECT_TRUE(f.events().empty());
}

TEST(Flight, AWormholePullsWithinItsReachAndSendsAShipThatReachesItToASpawnPlace) {
    TestMap m;
    // The 5 x 5 cells start at (600, 510), so the middle is cell (602, 512). The ships start in
    // its row, which is why vy stays 0.
    m.grid->set(600, 510, 220);
    const PlayMap map = m.play();
    ArenaSettings settings = ArenaSettings::svs();
    settings.spawns.push_back({0, 300, 300, 3});
    // At rest 30 cells left of its middle: sqrt(1500 x 1000) pixels reach 76 cells.
    Flight pulled = flyFrom(map, 572, 512, 0, settings);
    pulled.tick({});
    EXPECT_GT(pulled.vx(), 0);
    EXPECT_EQ(pulled.vy(), 0);
    // The Shark has no gravity in svs.
    Flight shark = flyFrom(map, 572, 512, 0, settings, nullptr, 7);
    shark.tick({});
    EXPECT_EQ(shark.vx(), 0);
    // Out of reach.
    Flight far = flyFrom(map, 500, 512, 0, settings);
    far.tick({});
    EXPECT_EQ(far.vx(), 0);

    for (int i = 0; i < 2000 && pulled.events().empty(); ++i) pulled.tick({});
    ASSERT_EQ(pulled.events().size(), 1u);
    const FlightEvent& warp = pulled.events()[0];
    EXPECT_EQ(warp.kind, FlightEvent::Kind::Warp);
    EXPECT_FALSE(warp.region);
    EXPECT_THAT(warp.text, HasSubstr("A wormhole sends the ship to"));
    // The landing place varies around the spawn point, so it is checked to within 4 cells.
    EXPECT_NEAR(pulled.x() / 16000.0, 300, 4);
    EXPECT_NEAR(pulled.y() / 16000.0, 300, 4);
    EXPECT_EQ(pulled.vx(), 0);
}

TEST(Flight, RegionsAreEnteredAndLeftAndSayWhatTheyForbid) {
    TestMap m;
    RegionProperties quiet = named("Quiet");
    quiet.noWeapons = true;
    quiet.noFlagDrops = true;
    // Regions are numbered in the order they are added: Quiet is 0 and Wide is 1, which the checks
    // on indices below rely on.
    m.addRegion(quiet, 520, 500, 10, 30);
    m.addRegion(named("Wide"), 500, 500, 100, 30);
    const PlayMap map = m.play();
    Flight f = flyFrom(map, 505, 510, 90, ArenaSettings::svs(), &m.regions);
    // Flies from cell 505 to about 534, past the end of Quiet at 530 but still inside Wide.
    // Starting inside Wide counts as entering it.
    for (int i = 0; i < 300; ++i) f.tick({.up = true});
    std::vector<std::string> texts;
    for (const FlightEvent& e : f.events()) texts.push_back(e.text);
    EXPECT_THAT(texts, ::testing::ElementsAre("Enters region \"Wide\"",
                                              "Enters region \"Quiet\": no weapons, no flag drops",
                                              "Leaves region \"Quiet\""));
    EXPECT_EQ(f.regions(), (std::vector<std::size_t>{1}));
    EXPECT_THAT(f.statusLine(), ::testing::StartsWith("Warbird · x "));
    EXPECT_THAT(f.statusLine(), ::testing::EndsWith(", y 8168 · 201 pixels a second · energy 1,000 · regions: Wide"));
    EXPECT_EQ(f.events()[1].region, std::optional<std::size_t>(0));
    EXPECT_EQ(f.events()[1].kind, FlightEvent::Kind::Enter);
}

struct WarpRow {
    const char* name;
    std::int16_t x, y;
    std::optional<std::string> arena;
    // Where the ship's centre lands, in cells; nothing: it stays.
    std::optional<std::pair<double, double>> lands;
};

class AutoWarpFlight : public ::testing::TestWithParam<WarpRow> {};

TEST_P(AutoWarpFlight, EnteringTheRegionSendsTheShipWhereTheWarpSays) {
    const WarpRow& row = GetParam();
    TestMap m;
    m.fill(300, 200, 20, 20, kWall);  // a wall to land in: the ship is moved out of it
    RegionProperties warp = named("Exit");
    warp.autoWarp = AutoWarp{row.x, row.y, row.arena};
    m.addRegion(warp, 520, 500, 10, 30);
    m.addRegion(named("Landing"), 200, 500, 20, 20);
    const PlayMap map = m.play();
    Flight f = flyFrom(map, 505, 510, 90, ArenaSettings::svs(), &m.regions);
    std::optional<std::int64_t> entered;
    for (int i = 0; i < 300 && !entered; ++i) {
        f.tick({.up = true});
        // The list still holds the entry into the region, so it is searched for the warp. The
        // position saved only marks that one was found.
        for (const FlightEvent& e : f.events())
            if (e.kind == FlightEvent::Kind::Warp) entered = f.x();
    }
    ASSERT_TRUE(entered);
    const FlightEvent& event = f.events().back();
    EXPECT_EQ(event.region, std::optional<std::size_t>(0));
    // A warp to another arena is reported but not flown: the ship keeps its speed and place.
    if (!row.lands) {
        EXPECT_EQ(event.arena, row.arena);
        EXPECT_THAT(event.text, HasSubstr("in arena duel: the flight stays here"));
        EXPECT_GT(f.vx(), 0);
        return;
    }
    EXPECT_EQ(f.vx(), 0);
    EXPECT_EQ(f.vy(), 0);
    EXPECT_NEAR(f.x() / 16000.0, row.lands->first, 0.001);
    EXPECT_NEAR(f.y() / 16000.0, row.lands->second, 0.001);
    EXPECT_FALSE(inWall(map, f));
    // The region it lands in is entered on the next tick, as the server learns of it.
    f.tick({});
    // Only the rows aimed at (210, 505) land in the region Landing.
    if (row.x == 210) {
        EXPECT_EQ(f.events().back().text, "Enters region \"Landing\"");
    }
}

// Places are in cells, with .5 for the middle of one. The ship in the wall ends at 299.0, or 4,784
// pixels, which puts its right edge at 4,798, just short of the wall at 4,800.
INSTANTIATE_TEST_SUITE_P(
    Warps, AutoWarpFlight,
    ::testing::Values(WarpRow{"ToATile", 210, 505, std::nullopt, std::pair{210.5, 505.5}},
                      // Its own row: the cell it entered the region from, 510.
                      WarpRow{"KeepsItsRow", 700, -1, std::nullopt, std::pair{700.5, 510.5}},
                      WarpRow{"KeepsItsColumn", -1, 100, std::nullopt, std::pair{520.5, 100.5}},
                      WarpRow{"TwentyByteFormWithoutArena", 210, 505, std::string(), std::pair{210.5, 505.5}},
                      // Into the wall's middle: moved out to its nearest side.
                      WarpRow{"IntoAWall", 301, 210, std::nullopt, std::pair{299.0, 210.5}},
                      WarpRow{"AnotherArena", 10, 10, std::string("duel"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Flight, AnotherShipTakesTheSamePlaceOrTheNearestWhereItFits) {
    TestMap m;
    // Leaves a corridor of two rows, 32 pixels high: a ship of radius 14 fits, one of radius 40
    // needs 80 and has to be moved out.
    m.fill(0, 499, 1024, 1, kWall);
    m.fill(0, 502, 1024, 1, kWall);
    const PlayMap map = m.play();
    ArenaSettings settings = ArenaSettings::svs();
    settings.ships[3].radius = 40;
    settings.ships[3].initialEnergy = 1500;
    Flight f(map, nullptr, settings, {0, 8000 * kPixel, 8016 * kPixel, 0});
    for (int i = 0; i < 20; ++i) f.tick({.up = true, .left = true});
    const std::int64_t x = f.x();
    // The new ship fits where the old one was, so the place is kept, but it starts at rest.
    f.setShip(1);
    EXPECT_EQ(f.x(), x);
    EXPECT_EQ(f.vx(), 0);
    EXPECT_EQ(f.ship(), 1);
    f.setShip(3);
    EXPECT_EQ(f.radius(), 40);
    EXPECT_EQ(f.energy(), 1500);
    EXPECT_FALSE(inWall(map, f));
}

TEST(FlightClock, AFrameRunsTheTicksOfItsTimeAndCarriesTheRest) {
    FlightClock clock;
    // Frames of 16 ms: a tick in each, a second one when the carried rest makes one.
    EXPECT_EQ(clock.advance(16), 1);
    EXPECT_EQ(clock.advance(16), 2);
    EXPECT_EQ(clock.advance(16), 1);
    EXPECT_EQ(clock.advance(2), 1);
    EXPECT_EQ(clock.advance(9), 0);
    EXPECT_EQ(clock.advance(1), 1);
    // A frame after a long pause flies a tenth of a second, not the pause.
    EXPECT_EQ(clock.advance(5000), FlightClock::kMostTicks);
    // Time that runs backwards gives no ticks.
    EXPECT_EQ(clock.advance(-3), 0);
}

TEST(ShipShape, AnArrowAlongTheHeadingInsideTheShipsSquare) {
    const PlayMap open;
    const Flight f = flyFrom(open, 512, 512, 90);
    const ShipShape shape = shipShape(f);
    // Shapes are in pixels, not millipixels. With heading 90 the tip, corner 0, lies one radius to
    // the right of the centre.
    EXPECT_EQ(shape.centreX, 512 * 16 + 8);
    EXPECT_EQ(shape.radius, 14);
    EXPECT_NEAR(shape.arrow[0][0], shape.centreX + 14, 1e-9);
    EXPECT_NEAR(shape.arrow[0][1], shape.centreY, 1e-9);
    for (const auto& corner : shape.arrow) {
        EXPECT_LE(std::abs(corner[0] - shape.centreX), 14.0);
        EXPECT_LE(std::abs(corner[1] - shape.centreY), 14.0);
    }
}

}  // namespace
}  // namespace karvell
