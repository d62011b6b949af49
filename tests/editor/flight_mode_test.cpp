// Map > "Fly the map" without a window: the editor's flight over the map as
// Save would write it, its keys and frames, the view it follows and puts
// back, and that nothing of it reaches the map, its history or the tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>

#include "editor/arena_choice.h"
#include "editor/command_runs.h"
#include "editor/flight_mode.h"
#include "editor/region_list.h"
#include "editor/tool_controller.h"
#include "flight/flight_script.h"
#include "level/region_chunk.h"
#include "session/session.h"
#include "test_support.h"

namespace karvell {
namespace {

namespace fs = std::filesystem;
using test::levelsDir;

// Milliseconds in one frame at 60 Hz, about 16.67.
constexpr double kFrame = 1000.0 / 60;

class FlightModeTest : public ::testing::Test {
protected:
    // hockey.lvl in the editor, as "Edit Map" loads it.
    void openHockey() {
        ASSERT_TRUE(session_.acceptSourceLevel((levelsDir() / "hockey.lvl").string()).ok);
        ASSERT_TRUE(session_.editMap().ok);
    }
    // Frames of a 60 Hz display until the flight has flown `ticks` ticks.
    void flyUntil(std::uint64_t ticks) {
        while (flight_.flight()->ticks() < ticks) flight_.frame(kFrame);
    }

    // Declared in the order they depend on each other: the tools and regions need the session, and
    // the commands and the flight need the tools. An ArenaChoice that has opened no file stands
    // for svs's settings.
    Session session_;
    ToolController tools_{session_};
    RegionList regions_{session_.map()};
    EditorCommands commands_{session_, tools_, regions_};
    FlightMode flight_{session_, tools_};
    ArenaChoice arena_;
};

TEST_F(FlightModeTest, TheTrackIsTheScriptedFlightOfTheKeysHeldFrameByFrame) {
    openHockey();
    ASSERT_TRUE(flight_.start({512, 512}, arena_, {480, 490, 16}).ok);
    // Left for a quarter turn, then thrust with the afterburner now and then, in uneven frames.
    flight_.key("Left", true);
    // Flies whole frames until at least 50 ticks are done, so the key is let go at a frame's end.
    flyUntil(50);
    flight_.key("Left", false);
    flight_.key("Up", true);
    for (int i = 0; i < 200; ++i) {
        // Shift goes down at i = 0, 80 and 160 and up at 40 and 120, so the afterburner is still
        // held when the loop ends.
        if (i % 40 == 0) flight_.key("Shift", i % 80 == 0);
        // Each three frames last 25 + 7.5 + 7.5 = 40 ms. The scripted flight below is given no
        // frame times, so the tracks can match only if the result does not depend on how time was
        // cut into frames.
        flight_.frame(i % 3 == 0 ? 25.0 : 7.5);
    }
    // Keeps the comparison from passing on two empty or very short tracks.
    ASSERT_GT(flight_.record().track.size(), 300u);

    // The map and its regions are read again from the file, so the expected flight shares no grid
    // or region list with the editor's session.
    MapGrid grid;
    const MapLoadResult loaded = loadMapFile(grid, levelsDir() / "hockey.lvl", {});
    MapRegions regions;
    regions.read(loaded.metadata);
    // Replays the start and the keys that the live flight recorded. Both must use the same
    // settings, which holds because arena_ has opened no file.
    const FlightRecord scripted =
        flyKeys(PlayMap(grid, SwapTable{}), &regions, ArenaSettings::svs(), flight_.started(), flight_.keys());
    EXPECT_EQ(flight_.record().track, scripted.track);
    std::vector<std::string> names;
    // The names go in the order of the regions' places in the list.
    for (std::size_t i = 0; i < regions.size(); ++i) names.push_back(regions[i].properties.name);
    EXPECT_EQ(flight_.json(), flightJson(scripted, names));
    // It started in the middle of the cell, pointing up, as karvell-cli fly --at 8200,8200 does.
    EXPECT_EQ(flight_.started().x, 8200000);
    // Positions are in thousandths of a pixel and a cell is 16 pixels wide: (512 * 16 + 8) * 1000
    // = 8200000.
    EXPECT_EQ(flight_.started().y, 8200000);
    EXPECT_EQ(flight_.started().heading, 0);
}

TEST_F(FlightModeTest, WhileItFliesTheMapCannotBeEditedAndItsEndPutsTheViewBack) {
    openHockey();
    // Gives the map an undo step, so that "map.undo" being off during the flight is due to the
    // flight and not to an empty history. The caption and the grid are kept after this edit for
    // the comparison at the end.
    session_.map().paintCell(600, 600, 5);
    const std::string undo = session_.map().captions().undo;
    const MapGrid before = session_.map().grid();
    const EditorView view{470, 480, 4};
    ASSERT_TRUE(flight_.start({512, 512}, arena_, view).ok);
    // The fixture builds the commands without a flight, so they are told of it here.
    commands_.setFlight(&flight_);

    // The tools and the editing commands wait; the view's and the flight's run.
    EXPECT_FALSE(tools_.press(PointerButton::Left, false, {600, 600}).report->ok);
    // The button comes up after a refused press too, and the hint must still give the reason
    // afterwards.
    tools_.release({}, {600, 600});
    EXPECT_EQ(tools_.hint(), "The map cannot be edited while flying: Esc ends the flight");
    for (const char* id : {"map.undo", "map.cut", "map.save", "region.new", "walls.clear", "map.properties"})
        EXPECT_FALSE(commands_.state(id).enabled) << id;
    // "map.fly" has to stay enabled, since during a flight it is the command that ends it.
    for (const char* id : {"map.zoomIn", "map.grid", "map.fly", "map.arenaSettings"})
        EXPECT_TRUE(commands_.state(id).enabled) << id;
    EXPECT_EQ(commands_.state("map.fly").caption, "End the flight");
    // A command refused because of the flight gives a report that is not ok, where an empty result
    // would say nothing to the user.
    EXPECT_FALSE(commands_.run("map.undo")->ok);
    EXPECT_FALSE(commands_.run("region.new", {{}, "Goal"})->ok);

    flight_.key("Up", true);
    flight_.key("Right", true);
    flyUntil(300);
    const FlightKeyOutcome ended = flight_.key("Esc", true);
    EXPECT_TRUE(ended.taken);
    // The view handed to start comes back in the outcome of Esc, for the caller to show again.
    EXPECT_EQ(ended.ended, std::optional<EditorView>(view));
    EXPECT_FALSE(flight_.flying());

    EXPECT_EQ(session_.map().grid(), before);
    // An unchanged caption shows that the flight added no step of its own to the history.
    EXPECT_EQ(session_.map().captions().undo, undo);
    EXPECT_TRUE(tools_.locked().empty());
    EXPECT_TRUE(commands_.state("map.undo").enabled);
    EXPECT_EQ(commands_.state("map.fly").caption, "");
    // With no flight left to end there is no view to put back.
    EXPECT_EQ(flight_.end(), std::nullopt);
}

TEST_F(FlightModeTest, KeysChangeTheShipAndTheDoorsAndOnlyTheFlightsKeysAreTaken) {
    openHockey();
    ASSERT_TRUE(flight_.start({512, 512}, arena_, {}).ok);
    // A key that is not taken is left for the caller to handle; neither B nor 9 belongs to the
    // flight.
    EXPECT_FALSE(flight_.key("B", true).taken);
    EXPECT_FALSE(flight_.key("9", true).taken);
    const FlightKeyOutcome shark = flight_.key("8", true);
    ASSERT_TRUE(shark.report);
    EXPECT_EQ(shark.report->text, "A Shark (radius 14)");
    // Ships are counted from 0, so key 8 gives ship 7.
    EXPECT_EQ(flight_.flight()->ship(), 7);
    // The release of a ship key is taken as well, though it changes nothing here.
    EXPECT_TRUE(flight_.key("8", false).taken);
    EXPECT_EQ(flight_.key("D", true).report->text, "Doors open: ships pass them");
    EXPECT_TRUE(flight_.flight()->doorsOpen());
    // Each press flips the doors, even when no release came between the two.
    EXPECT_EQ(flight_.key("D", true).report->text, "Doors closed");
    // The line names the ship and where it is; the next flight takes the same ship.
    EXPECT_EQ(flight_.line().rfind("Shark \u00b7 x 8200, y 8200", 0), 0u) << flight_.line();
    flight_.end();
    EXPECT_EQ(flight_.line(), "");
    ASSERT_TRUE(flight_.start({512, 512}, arena_, {}).ok);
    EXPECT_EQ(flight_.flight()->ship(), 7);
}

TEST_F(FlightModeTest, AShipStartsAtTheNearestOpenPlaceOrNotAtAll) {
    // A cell in a wall: the nearest place where the ship's square fits, said.
    for (int x = 500; x < 525; ++x)
        for (int y = 500; y < 525; ++y) session_.map().paintCell(x, y, 1);
    // The block covers cells 500 to 524 each way, 12 on every side of the cell asked for, so no
    // place near the start is open.
    const Report moved = flight_.start({512, 512}, arena_, {});
    ASSERT_TRUE(moved.ok) << moved.text;
    EXPECT_NE(moved.text.find("so it starts at the nearest open place"), std::string::npos) << moved.text;
    EXPECT_TRUE(flight_.record().movedAtStart);
    flight_.end();

    // A map all wall: no flight, and the tools stay free.
    session_.map().fillRectangle({0, 0, 1024, 1024}, 1);
    // The rectangle's right and bottom are exclusive, so it fills cells 0 to 1023 both ways. A
    // start that fails must leave neither a flight nor a lock on the tools.
    const Report none = flight_.start({512, 512}, arena_, {});
    EXPECT_FALSE(none.ok);
    EXPECT_NE(none.text.find("fits nowhere on this map"), std::string::npos) << none.text;
    EXPECT_FALSE(flight_.flying());
    EXPECT_TRUE(tools_.locked().empty());
}

TEST_F(FlightModeTest, EnteringAnAutoWarpRegionIsSaidAndTheViewFollowsTheShip) {
    openHockey();
    const auto goal = session_.map().regions().list().named("freq0goal");
    ASSERT_TRUE(goal);
    // A copy is changed and set back as a whole, so the properties not touched here keep their
    // values.
    RegionProperties properties = session_.map().regions().list()[*goal].properties;
    properties.noWeapons = true;
    // The target is a cell, but the sentence expected below gives pixels at its middle: 600 * 16 +
    // 8 = 9608 and 470 * 16 + 8 = 7528.
    properties.autoWarp = AutoWarp{600, 470, std::nullopt};
    ASSERT_TRUE(session_.map().regions().setProperties(*goal, properties).ok);
    ASSERT_TRUE(flight_.start({512, 512}, arena_, {}).ok);
    flight_.key("Left", true);
    flyUntil(50);
    flight_.key("Left", false);
    flight_.key("Up", true);
    std::vector<std::string> said;
    while (flight_.flight()->ticks() < 1500) {
        flight_.frame(kFrame);
        // Gathered after every frame, so the test need not know in which frame the ship enters the
        // region or is warped.
        for (std::string& text : flight_.takeSaid()) said.push_back(std::move(text));
    }
    EXPECT_NE(std::find(said.begin(), said.end(), "Enters region \"freq0goal\": no weapons"), said.end());
    EXPECT_NE(std::find(said.begin(), said.end(), "Region \"freq0goal\" warps the ship to (9608, 7528)"), said.end());
    // The view's middle is the ship's cell.
    const CellPoint origin = flight_.follow(40, 30);
    // follow gives the top-left cell of a view 40 by 30 cells, so the ship is 20 cells right of it
    // and 15 below. Dividing by 16000 turns thousandths of a pixel into cells: 8200000 gives 512.
    EXPECT_EQ(origin.x + 20, static_cast<int>(flight_.flight()->x() / 16000));
    EXPECT_EQ(origin.y + 15, static_cast<int>(flight_.flight()->y() / 16000));
}

TEST_F(FlightModeTest, TheShipIsDrawnAtItsSizeAndNeverSmallerThanAFewPixels) {
    openHockey();
    ASSERT_TRUE(flight_.start({512, 512}, arena_, {}).ok);
    // half is in map pixels, of which a cell has 16. At 16 and 128 screen pixels per cell the
    // ship's own 14 is used. At 4 it would be 3.5 on the screen, so it grows to 24, which is 24 *
    // 4 / 16 = 6 screen pixels; at 1 that same 6 needs 96.
    for (const auto [cellPixels, half] : {std::pair{16, 14.0}, {128, 14.0}, {4, 24.0}, {1, 96.0}}) {
        const DrawOps ops = flight_.overlay(cellPixels);
        ASSERT_EQ(ops.size(), 1u);
        const auto* ship = std::get_if<ShipMark>(&ops[0]);
        ASSERT_NE(ship, nullptr);
        EXPECT_DOUBLE_EQ(ship->half, half) << cellPixels;
        EXPECT_DOUBLE_EQ(ship->centreX, 8200);
        // The nose points up, inside the square.
        EXPECT_DOUBLE_EQ(ship->arrow[0][0], 8200);
        // y grows downwards, so the tip is on the top edge of the square: 8200 - 14 = 8186 at full
        // size.
        EXPECT_DOUBLE_EQ(ship->arrow[0][1], 8200 - half);
    }
    flight_.end();
    EXPECT_TRUE(flight_.overlay(16).empty());
}

TEST(ArenaChoice, ReadsASettingsFileWithItsIncludesAndKeepsTheLastGoodOne) {
    ArenaChoice arena;
    EXPECT_EQ(arena.described(), "svs's settings");
    const fs::path conf = fs::path(KARVELL_SETTINGS_DIR) / "arena.conf";
    const Report read = arena.open(conf, "arena.conf");
    ASSERT_TRUE(read.ok) << read.text;
    // Only the start of the text is compared, as the warnings that follow contain paths that
    // depend on the machine.
    EXPECT_EQ(read.text.rfind("Flights and the check use the settings of arena.conf and the 12 files it includes; "
                              "2 warnings: ",
                              0),
              0u)
        << read.text;
    // An included file that cannot be found is a warning, and the settings are still taken.
    EXPECT_NE(read.text.find("flags.conf\": No such file or directory"), std::string::npos);
    ASSERT_EQ(arena.warnings().size(), 2u);
    EXPECT_EQ(read.details, arena.warnings());
    EXPECT_EQ(arena.described(), "the settings of arena.conf");
    EXPECT_EQ(arena.settings().ships[0].initialRotation, 200);
    // Kept so that the failed open below can be shown not to count as a change.
    const std::uint64_t changes = arena.changes();

    const Report missing = arena.open(conf.parent_path() / "none.conf", "none.conf");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.text.find("none.conf"), std::string::npos) << missing.text;
    // The name moves only with a successful open, so it still matches the settings in use.
    EXPECT_EQ(arena.name(), "arena.conf");
    EXPECT_EQ(arena.changes(), changes);
}

}  // namespace
}  // namespace karvell
