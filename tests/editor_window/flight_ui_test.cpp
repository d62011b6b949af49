// Flying the map and the Problems dock through the editor window: Map > "Fly
// the map" with the arena's settings from File > "Open arena settings...",
// the arrows held for ticks of a clock the test holds, the view following
// the ship and put back by Esc, nothing of it in the map or its history;
// the Problems dock naming what an edit broke and going to its place.

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor_window/problems_panel.h"
#include "editor_window/regions_dock.h"
#include "editor_window/regions_ui.h"
#include "flight/flight_script.h"
#include "map_form_fixture.h"
#include "widgets/file_open_action.h"

namespace karvell::test {
namespace {

namespace fs = std::filesystem;

class FlightTest : public MapEditorTest {
protected:
    void SetUp() override {
        MapEditorTest::SetUp();
        MapForm->setFlightClock([this] { return now; });
        MapForm->setSettingsChooser([this] { return QString::fromStdString(settingsFile.string()); });
    }
    // A level copied here and opened as a map maker does: Source lvl..., Edit Map.
    void openLevel(const std::string& level) {
        fs::copy_file(levelsDir() / level, dir_ / level);
        fs::permissions(dir_ / level, fs::perms::owner_write, fs::perm_options::add);
        Form1->ui().FileOpen1->acceptPath(QString::fromStdString(level));
        Form1->ui().EditSourceMap1->trigger();
        Form1->ui().Edit2->setText("out.lvl");
    }
    QWidget* box() const { return MapForm->ui().MapImg; }
    QPoint at(int x, int y) const {
        const int p = MapForm->cellPixels();
        return {p * (x - MapForm->viewLeft()) + p / 2, p * (y - MapForm->viewTop()) + p / 2};
    }
    // Frames of 10 ticks each (the most one frame flies) until `ticks` more have flown.
    void fly(int ticks) {
        for (int done = 0; done < ticks; done += 10) {
            now += 100;
            MapForm->flightFrame();
        }
    }
    void press(Qt::Key key) { QTest::keyPress(box(), key); }
    void release(Qt::Key key) { QTest::keyRelease(box(), key); }
    bool said(const std::string& text) const {
        const auto& log = session_.messages().entries();
        return std::any_of(log.begin(), log.end(), [&](const MessageLog::Entry& e) { return e.text == text; });
    }

    double now = 0;
    fs::path settingsFile = levelsDir().parent_path() / "settings" / "arena.conf";
};

TEST_F(FlightTest, AWarbirdFromTheCentreIntoTheGoalIsWarpedByTheRegionGivenAnAutoWarpAndEscPutsTheViewBack) {
    openLevel("hockey.lvl");
    MapForm->ui().OpenArenaSettings1->trigger();
    EXPECT_EQ(MapForm->statusText().left(72),
              "Flights and the check use the settings of arena.conf and the 12 files it");
    EXPECT_TRUE(MapForm->statusText().contains("flags.conf\": No such file or directory")) << MapForm->statusText().toStdString();
    // The goal on the left warps a ship that enters it; saved, for the scripted flight to read.
    const std::size_t goal = *session_.map().regions().list().named("freq0goal");
    RegionProperties properties = session_.map().regions().list()[goal].properties;
    properties.autoWarp = AutoWarp{600, 470, std::nullopt};
    ASSERT_TRUE(session_.map().regions().setProperties(goal, properties).ok);
    MapForm->ui().Save1->trigger();
    ASSERT_TRUE(fs::exists(dir_ / "out.lvl")) << MapForm->statusText().toStdString();
    const QString undo = MapForm->ui().Undo1->text();
    const MapGrid grid = session_.map().grid();
    const LevelMetadata metadata = session_.map().metadata();

    MapForm->scrollTo(504, 505);
    const int left = MapForm->viewLeft(), top = MapForm->viewTop();
    sendMove(box(), at(512, 512), Qt::NoButton);
    MapForm->ui().FlyTheMap1->trigger();
    ASSERT_TRUE(MapForm->flying()) << MapForm->statusText().toStdString();
    EXPECT_TRUE(MapForm->statusText().startsWith("Flying a Warbird from (8200, 8200) with the settings of arena.conf"));
    // Nothing edits the map while it flies: the tools, the editing commands and the docks that edit wait.
    EXPECT_FALSE(MapForm->toolAction("stamp")->isEnabled());
    for (QAction* action : {MapForm->ui().Undo1, MapForm->ui().Save1, MapForm->ui().Cut1, MapForm->ui().Paste1})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_FALSE(MapForm->regions().dock()->isEnabled());
    EXPECT_TRUE(MapForm->ui().ZoomOut1->isEnabled());
    EXPECT_EQ(MapForm->ui().FlyTheMap1->text(), "End the flight");
    QTest::mouseClick(box(), Qt::LeftButton, Qt::NoModifier, at(520, 520));
    EXPECT_EQ(MapForm->statusText(), "The map cannot be edited while flying: Esc ends the flight");

    // A quarter turn to the left, then straight on down the rink; the line tells the flight.
    press(Qt::Key_Left);
    fly(50);
    release(Qt::Key_Left);
    press(Qt::Key_Up);
    EXPECT_TRUE(MapForm->pointerText().startsWith("Warbird \u00b7 x 8200, y 8200")) << MapForm->pointerText().toStdString();
    fly(1200);
    release(Qt::Key_Up);
    fly(100);
    EXPECT_TRUE(said("Enters region \"freq0goal\"")) << MapForm->statusText().toStdString();
    EXPECT_TRUE(said("Region \"freq0goal\" warps the ship to (9608, 7528)")) << MapForm->statusText().toStdString();
    const Flight& ship = *MapForm->flight().flight();
    EXPECT_EQ(ship.ticks(), 1350u);
    // The view follows the ship, its cell in the middle.
    EXPECT_EQ(MapForm->viewLeft() + MapForm->viewCols() / 2, static_cast<int>(ship.x() / 16000));
    EXPECT_EQ(MapForm->viewTop() + MapForm->viewRows() / 2, static_cast<int>(ship.y() / 16000));

    // The track is karvell-cli fly's for the same level, start and keys.
    FlightRequest request;
    request.level = dir_ / "out.lvl";
    request.settings = settingsFile;
    request.start = MapForm->flight().started();
    request.keys = parseKeys("50 left\n1200 up\n100\n", "keys");
    const FlownLevel flown = flyLevel(request);
    EXPECT_EQ(MapForm->flight().json(), flightJson(flown.record, flown.regionNames));

    press(Qt::Key_Escape);
    EXPECT_FALSE(MapForm->flying());
    EXPECT_EQ(MapForm->viewLeft(), left);
    EXPECT_EQ(MapForm->viewTop(), top);
    EXPECT_EQ(MapForm->cellPixels(), 16);
    EXPECT_EQ(MapForm->statusText(), "The flight ended: the view is back where it was");
    EXPECT_TRUE(MapForm->toolAction("stamp")->isEnabled());
    EXPECT_TRUE(MapForm->ui().Undo1->isEnabled());
    EXPECT_EQ(MapForm->ui().FlyTheMap1->text(), "&Fly the map");
    EXPECT_EQ(MapForm->ui().Undo1->text(), undo);
    EXPECT_EQ(session_.map().grid(), grid);
    EXPECT_EQ(session_.map().metadata(), metadata);
    EXPECT_FALSE(session_.mapModified());
}

TEST_F(FlightTest, ShipsAndDoorsChangeByTheirKeysAndTheFlightKeepsTheSettingsChosen) {
    openLevel("hockey.lvl");
    MapForm->ui().FlyTheMap1->trigger();
    ASSERT_TRUE(MapForm->flying());
    EXPECT_TRUE(MapForm->statusText().contains("with svs's settings")) << MapForm->statusText().toStdString();
    press(Qt::Key_3);
    EXPECT_EQ(MapForm->statusText(), "A Spider (radius 14)");
    press(Qt::Key_D);
    EXPECT_EQ(MapForm->statusText(), "Doors open: ships pass them");
    EXPECT_TRUE(MapForm->pointerText().endsWith("doors open")) << MapForm->pointerText().toStdString();
    // Map > "End the flight" ends it as Esc does.
    MapForm->ui().FlyTheMap1->trigger();
    EXPECT_FALSE(MapForm->flying());
    // A settings file that cannot be read leaves the choice as it was.
    settingsFile = dir_ / "none.conf";
    MapForm->ui().OpenArenaSettings1->trigger();
    EXPECT_TRUE(MapForm->statusText().startsWith("Cannot ")) << MapForm->statusText().toStdString();
    EXPECT_TRUE(MapForm->statusText().contains("none.conf")) << MapForm->statusText().toStdString();
    EXPECT_EQ(MapForm->arena().name(), "");
    // Another Edit Map ends a flight over the map it replaces.
    MapForm->ui().FlyTheMap1->trigger();
    ASSERT_TRUE(MapForm->flying());
    Form1->ui().EditSourceMap1->trigger();
    EXPECT_FALSE(MapForm->flying());
    EXPECT_TRUE(MapForm->toolAction("stamp")->isEnabled());
}

class ProblemsTest : public FlightTest {
protected:
    ProblemsPanel* panel() const { return MapForm->ui().Problems; }
    // Waits for the check after the last change, and returns its rows' kinds and places.
    std::vector<std::string> checkedRows(std::uint64_t after) const {
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel()->checks() > after && !panel()->busy(); }, 20000));
        std::vector<std::string> rows;
        for (const ProblemRow& row : MapForm->problems().rows()) rows.push_back(row.kind + " " + row.place);
        return rows;
    }
    int rowOf(const std::string& kindAndPlace) const {
        const auto& rows = MapForm->problems().rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].kind + " " + rows[i].place == kindAndPlace) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(ProblemsTest, TheListNamesASpawnMadeSolidAndAPocketWalledOffAndADoubleClickGoesThere) {
    openLevel("hockey.lvl");
    settingsFile = dir_ / "spawn.conf";
    std::ofstream(settingsFile) << "[Spawn]\nTeam0-X=420\nTeam0-Y=512\n";
    MapForm->ui().OpenArenaSettings1->trigger();
    MapForm->setToolPanelsShown(true);
    MapForm->ui().ProblemsDock->raise();
    std::vector<std::string> rows = checkedRows(0);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "spawn-in-wall (420, 512)"), 0);
    EXPECT_EQ(panel()->summary()->text().toStdString(),
              std::to_string(rows.size()) + " problems, checked with the settings of spawn.conf");

    // The spawn painted solid with the brush; a pocket walled off: a block of wall, its inside erased.
    session_.setPaintCode(1);
    MapForm->scrollTo(414, 506);
    MapForm->toolAction("stamp")->trigger();
    QTest::mouseClick(box(), Qt::LeftButton, Qt::NoModifier, at(420, 512));
    MapForm->scrollTo(438, 468);
    MapForm->toolAction("rectangle")->trigger();
    QTest::mousePress(box(), Qt::LeftButton, Qt::NoModifier, at(440, 470));
    sendMove(box(), at(451, 481), Qt::LeftButton);
    QTest::mouseRelease(box(), Qt::LeftButton, Qt::NoModifier, at(451, 481));
    MapForm->toolAction("select")->trigger();
    QTest::mousePress(box(), Qt::LeftButton, Qt::NoModifier, at(442, 472));
    sendMove(box(), at(449, 479), Qt::LeftButton);
    QTest::mouseRelease(box(), Qt::LeftButton, Qt::NoModifier, at(449, 479));
    const std::uint64_t before = panel()->checks();
    MapForm->ui().Delete1->trigger();
    rows = checkedRows(before);
    EXPECT_NE(rowOf("spawn-in-wall (420, 512)"), -1);
    const int pocket = rowOf("unreachable-area (442, 472), 8 x 8 cells");
    ASSERT_NE(pocket, -1);
    EXPECT_EQ(MapForm->problems().rows()[static_cast<std::size_t>(pocket)].sentence,
              "An open area of 64 cells from (442, 472) to (449, 479) that no ship can reach from the spawn places");
    const QString undo = MapForm->ui().Undo1->text();

    // A double-click on its row centres the view on the pocket and frames it.
    MapForm->scrollTo(700, 700);
    QListWidget* list = panel()->list();
    QListWidgetItem* item = list->item(pocket);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text().toStdString(), MapForm->problems().rows()[static_cast<std::size_t>(pocket)].sentence);
    list->scrollToItem(item);
    // As a mouse does it: press and release, then the second press as a double-click, and its release.
    const QPoint row = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
    EXPECT_EQ(MapForm->problems().chosen(), std::nullopt);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
    EXPECT_EQ(MapForm->viewLeft() + MapForm->viewCols() / 2, 446);
    EXPECT_EQ(MapForm->viewTop() + MapForm->viewRows() / 2, 476);
    EXPECT_EQ(MapForm->problems().chosen(), std::optional<std::size_t>(pocket));
    EXPECT_EQ(MapForm->statusText().toStdString(), item->text().toStdString());
    // Enter on another row goes to that one's place.
    const int spawn = rowOf("spawn-in-wall (420, 512)");
    list->setCurrentRow(spawn);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(MapForm->problems().chosen(), std::optional<std::size_t>(spawn));
    EXPECT_EQ(MapForm->viewLeft() + MapForm->viewCols() / 2, 420);
    // The check read the map and wrote nothing: no step of its own.
    EXPECT_EQ(MapForm->ui().Undo1->text(), undo);
}

}  // namespace
}  // namespace karvell::test
