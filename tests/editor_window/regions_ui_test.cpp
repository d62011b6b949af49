// Regions and map properties through the editor window: the dock lists and
// shows a real level's regions over the map and never in its picture, the
// region tool and the Map menu paint them, the dialogs set what the game does
// with them, and Save asks before a level without a tileset loses them.

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "common/error.h"
#include "editor_window/map_properties_dialog.h"
#include "editor_window/region_dialog.h"
#include "editor_window/region_layer.h"
#include "editor_window/regions_dock.h"
#include "editor_window/regions_ui.h"
#include "level/level_file.h"
#include "level/region_chunk.h"
#include "map/map_render.h"
#include "map_form_fixture.h"
#include "widgets/file_open_action.h"

namespace karvell::test {
namespace {

namespace fs = std::filesystem;

class RegionsTest : public MapEditorTest {
protected:
    void SetUp() override {
        MapEditorTest::SetUp();
        // Notes the offered text, then hands out the next queued name. With the queue empty it
        // returns no name at all, which differs from an empty name: that one is passed on and has
        // to be refused by the dock.
        dock()->setNameAsker([this](QWidget*, const QString&, const QString&, const QString& text) {
            suggested.push_back(text);
            std::optional<QString> name;
            if (!names.empty()) {
                name = names.front();
                names.erase(names.begin());
            }
            return name;
        });
    }
    RegionsDock* dock() const { return MapForm->regions().dock(); }
    QTreeWidget* list() const { return dock()->list(); }
    // A level copied here and opened as a map maker does: Source lvl..., Edit Map.
    void openLevel(const std::string& level) {
        // Tests work on a copy, so the shared level stays as it is. The copy may take over a
        // read-only mode from its source, hence the added write permission.
        fs::copy_file(levelsDir() / level, dir_ / level);
        fs::permissions(dir_ / level, fs::perms::owner_write, fs::perm_options::add);
        Form1->ui().FileOpen1->acceptPath(QString::fromStdString(level));
        Form1->ui().EditSourceMap1->trigger();
        Form1->ui().Edit2->setText("out.lvl");
        MapForm->scrollTo(360, 450);
    }
    QWidget* box() const { return MapForm->ui().MapImg; }
    // The middle of a cell in box coordinates, the reverse of finding the cell under a point. With
    // the view at (360, 450) and 16 pixels a cell, (370, 460) gives (168, 168). It depends on the
    // current scroll position and scale, so call it after scrolling or zooming.
    QPoint at(int x, int y) const {
        const int p = MapForm->cellPixels();
        return {p * (x - MapForm->viewLeft()) + p / 2, p * (y - MapForm->viewTop()) + p / 2};
    }
    // Both end cells belong to the drag: (370, 460) to (379, 469) covers 10 x 10 cells. The
    // rectangles given to regionRectangle leave out their right and bottom edge instead.
    void dragRegion(CellPoint from, CellPoint to, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QTest::mousePress(box(), button, keys, at(from.x, from.y));
        sendMove(box(), at(to.x, to.y), button);
        QTest::mouseRelease(box(), button, keys, at(to.x, to.y));
    }
    // The box as it shows on the screen: the picture with what is drawn over it.
    QImage onScreen() const { return box()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    std::size_t regionNamed(const std::string& name) const { return *session_.map().regions().named(name); }

    std::vector<QString> names;      // the names the user types, in turn
    std::vector<QString> suggested;  // what each name question offered
};

TEST_F(RegionsTest, HockeysRegionsAreListedWithTheirTilesAndProperties) {
    openLevel("hockey.lvl");
    // Stops the test here if the count is off, as the loop would otherwise read rows that don't
    // exist.
    ASSERT_EQ(list()->topLevelItemCount(), 12);
    const MapRegions& regions = session_.map().regions();
    // Rows stand in the order of the map's regions, so a row number is also a region's index.
    // Later tests build on this: a region added to these twelve is number 12.
    for (int i = 0; i < 12; ++i) {
        const QTreeWidgetItem* row = list()->topLevelItem(i);
        EXPECT_EQ(row->text(0).toStdString(), regions[static_cast<std::size_t>(i)].properties.name);
        EXPECT_EQ(row->text(1).toStdString(), withThousands(regions[static_cast<std::size_t>(i)].count));
        EXPECT_EQ(row->checkState(0), Qt::Checked);
        EXPECT_FALSE(row->icon(0).isNull());
    }
    // Opening a level lists its regions but chooses none, so a region tool has no target yet.
    EXPECT_FALSE(dock()->chosen());
}

// The picture of the map stays what Save writes, whatever regions show over
// it: equal to the renderer's picture of the saved level with the regions
// shown and hidden, while the screen shows them where they are.
TEST_F(RegionsTest, RegionsShowOverThePictureAndNeverInIt) {
    openLevel("hockey.lvl");
    // Queued before newRegion asks for it. The new region becomes the chosen one, so the first
    // drag paints it without a call to choose.
    names = {"Corner"};
    dock()->newRegion();
    MapForm->toolAction("region")->trigger();
    MapForm->scrollTo(0, 0);
    dragRegion({10, 10}, {15, 15});
    MapForm->scrollTo(360, 450);
    // A second region is painted in another part of the map, so that each of the two views
    // compared below has region cells in it.
    dock()->choose(0);
    dragRegion({370, 460}, {380, 470});
    MapForm->ui().Save1->trigger();
    ASSERT_TRUE(MapForm->statusText().startsWith("Saved")) << MapForm->statusText().toStdString();
    MapGrid grid;
    // The expected picture is drawn from the saved file and not from the session, so it shows what
    // Save really wrote.
    loadMap(grid, (dir_ / "out.lvl").string(), {});
    for (const CellPoint origin : {CellPoint{360, 450}, CellPoint{0, 0}}) {
        MapForm->scrollTo(origin.x, origin.y);
        QImage rendered(bitmap().size(), QImage::Format_RGB32);
        // drawMap may leave pixels outside the map alone, and a new QImage starts with undefined
        // contents, so it is filled first.
        rendered.fill(Qt::black);
        // The canvas counts its row length in pixels, while QImage gives bytes: a row of 1216
        // bytes is 304 pixels of 4 bytes.
        const PixelCanvas canvas{reinterpret_cast<std::uint32_t*>(rendered.bits()),
                                 rendered.bytesPerLine() / qsizetype(sizeof(QRgb)), rendered.width(), rendered.height()};
        drawMap(canvas, grid, MapTiles(session_.targetTileset()), {origin.x, origin.y, kActualCellPixels});
        // A cell inside the region painted in this view: (12, 12) lies in 10 to 15, and (375, 465)
        // in 370 to 380 by 460 to 470.
        const QPoint inside = origin.x == 0 ? at(12, 12) : at(375, 465);
        for (const bool shown : {true, false}) {
            SCOPED_TRACE(shown);
            dock()->showAll()->setChecked(shown);
            // Must hold for both settings, as the regions are laid over the box and not drawn into
            // the bitmap. The next check tells the two apart: screen and bitmap differ there
            // exactly while regions are shown.
            EXPECT_EQ(bitmap().convertToFormat(QImage::Format_RGB32), rendered);
            EXPECT_EQ(onScreen().pixel(inside) != bitmap().pixel(inside), shown);
        }
    }
    // One region hidden by its own box: the screen shows the picture there.
    dock()->showAll()->setChecked(true);
    // The loop ended with the view at (0, 0), so this cell is in sight and its point stays valid
    // for the checks below.
    const QPoint corner = at(12, 12);
    dock()->setShown(12, false);
    EXPECT_EQ(onScreen().pixel(corner), bitmap().pixel(corner));
    dock()->setShown(12, true);
    EXPECT_NE(onScreen().pixel(corner), bitmap().pixel(corner));
    // The overview shows them too, over its own picture.
    MapForm->setToolPanelsShown(true);
    const QImage overview = MapForm->ui().Overview->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // One probe where the region must change the colour, and one away from it where the overview's
    // picture must show unchanged.
    EXPECT_NE(overview.pixel(12, 12), MapForm->ui().Overview->picture().pixel(12, 12));
    EXPECT_EQ(overview.pixel(200, 5), MapForm->ui().Overview->picture().pixel(200, 5));
}

TEST_F(RegionsTest, ThePointerLineNamesTheRegionsUnderTheCell) {
    openLevel("hockey.lvl");
    MapForm->scrollTo(0, 0);
    // The level has twelve regions, so these two become numbers 12 and 13.
    ASSERT_TRUE(session_.map().newRegion("Base1").ok);
    ASSERT_TRUE(session_.map().newRegion("NoWeapons").ok);
    // The right and bottom edges are exclusive: region 12 takes columns 10 and 11, region 13
    // columns 11 to 19, both in rows 10 and 11. So (11, 11) lies in both and (15, 11) in the
    // second only.
    session_.map().regionRectangle(12, {10, 10, 12, 12}, true);
    session_.map().regionRectangle(13, {11, 10, 20, 12}, true);
    sendMove(box(), at(11, 11), Qt::NoButton);
    EXPECT_TRUE(MapForm->pointerText().endsWith(" \u00B7 regions: Base1, NoWeapons \u00B7 1x"))
        << MapForm->pointerText().toStdString();
    sendMove(box(), at(15, 11), Qt::NoButton);
    EXPECT_TRUE(MapForm->pointerText().contains(" \u00B7 regions: NoWeapons \u00B7 "));
    // Painting under the pointer tells it again.
    session_.map().regionRectangle(12, {15, 11, 16, 12}, true);
    // No mouse event came in between, so the change of the region refreshed the line. Base1 stands
    // first though its cell was added last: the names follow the order of the regions.
    EXPECT_TRUE(MapForm->pointerText().contains(" \u00B7 regions: Base1, NoWeapons \u00B7 "));
    sendMove(box(), at(15, 15), Qt::NoButton);
    EXPECT_FALSE(MapForm->pointerText().contains("regions:"));
}

TEST_F(RegionsTest, TheRegionToolAddsRectanglesTakesThemOutAndUsesTheWand) {
    openLevel("hockey.lvl");
    MapForm->setToolPanelsShown(true);
    // The tool is picked with a bare key, which needs the window to be active.
    MapForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(MapForm));
    QTest::keyClick(MapForm, Qt::Key_G);
    EXPECT_EQ(MapForm->tool(), "region");
    // Nothing chosen yet: the tool says what to do and paints nothing.
    dragRegion({370, 460}, {372, 462});
    EXPECT_TRUE(MapForm->statusText().startsWith("Choose a region")) << MapForm->statusText().toStdString();
    names = {"Safe"};
    // The action is looked up by its object name, so renaming it in the menu's code breaks this
    // line, while a new menu text does not.
    MapForm->regions().menu()->findChild<QAction*>("NewRegion1")->trigger();
    ASSERT_EQ(list()->topLevelItemCount(), 13);
    EXPECT_EQ(dock()->chosen(), std::optional<std::size_t>(12));
    const std::size_t safe = 12;
    // A reference, so the counts read below are those after each edit and undo.
    const MapRegions& regions = session_.map().regions();

    dragRegion({370, 460}, {379, 469});
    // 370 to 379 by 460 to 469 is 10 x 10 cells. The right button then takes out 2 x 2, leaving
    // 96, and a left drag with Shift another 2 x 2, leaving 92.
    EXPECT_EQ(regions[safe].count, 100u);
    EXPECT_EQ(MapForm->statusText(), "Added 100 cells to region \"Safe\" (100 tiles)");
    EXPECT_EQ(list()->topLevelItem(12)->text(1), "100");
    dragRegion({370, 460}, {371, 461}, Qt::RightButton);
    EXPECT_EQ(regions[safe].count, 96u);
    dragRegion({378, 468}, {379, 469}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(regions[safe].count, 92u);
    EXPECT_EQ(MapForm->ui().Undo1->text(), "Undo Remove from region \"Safe\"");

    // Ctrl+click: the connected cells of the clicked cell's saved code.
    const FillArea area = fillArea(session_.grid(), session_.table(), 390, 470);
    QTest::mouseClick(box(), Qt::LeftButton, Qt::ControlModifier, at(390, 470));
    // The bounds are a box around the filled cells, with right and bottom exclusive. The cells in
    // the box that are not part of the area are skipped by has().
    for (int x = area.bounds.left; x < area.bounds.right; ++x)
        for (int y = area.bounds.top; y < area.bounds.bottom; ++y)
            if (area.has(x, y)) {
                ASSERT_TRUE(regions[safe].tiles->test(x, y));
            }
    MapForm->ui().Undo1->trigger();
    // One undo takes back the whole click, however many cells it added, and leaves the earlier
    // drags in place.
    EXPECT_EQ(regions[safe].count, 92u);

    // The selection commands of the Map menu.
    MapForm->toolAction("select")->trigger();
    // Selects 380 to 384 by 460 to 461, so 5 x 2 = 10 cells. They begin just right of the region's
    // last column, 379, so none is in it yet and the count goes from 92 to 102 and back.
    QTest::mousePress(box(), Qt::LeftButton, Qt::NoModifier, at(380, 460));
    sendMove(box(), at(384, 461), Qt::LeftButton);
    QTest::mouseRelease(box(), Qt::LeftButton, Qt::NoModifier, at(384, 461));
    MapForm->regions().addSelection()->trigger();
    EXPECT_EQ(regions[safe].count, 102u);
    MapForm->regions().removeSelection()->trigger();
    EXPECT_EQ(regions[safe].count, 92u);
}

TEST_F(RegionsTest, NewRenameAndDeleteAreNamedStepsAndRefuseNamesInUse) {
    openLevel("hockey.lvl");
    // A name that exists in the level, used for both refusals: once for a new region and once for
    // a rename.
    const std::string taken = session_.map().regions()[3].properties.name;
    names = {QString::fromStdString(taken)};
    dock()->newRegion();
    // The suggestion is recorded even though the name given is refused. With twelve regions it
    // offers number 13.
    EXPECT_EQ(suggested.back(), "New Region 13");
    EXPECT_EQ(list()->topLevelItemCount(), 12);
    EXPECT_TRUE(MapForm->statusText().startsWith("There is a region")) << MapForm->statusText().toStdString();
    // An empty answer gets its own message and adds no region.
    names = {""};
    dock()->newRegion();
    EXPECT_EQ(MapForm->statusText(), "A region needs a name");
    names = {"Goalie"};
    dock()->newRegion();
    ASSERT_EQ(list()->topLevelItemCount(), 13);
    EXPECT_EQ(MapForm->ui().Undo1->text(), "Undo New region \"Goalie\"");
    // Gives the region 100 tiles, so the delete has a count to report and its undo has something
    // to bring back.
    session_.map().regionRectangle(12, {10, 10, 20, 20}, true);

    names = {"Keeper"};
    // Acts on the chosen region, which is still the one just made.
    dock()->renameRegion();
    EXPECT_EQ(list()->topLevelItem(12)->text(0), "Keeper");
    EXPECT_EQ(MapForm->ui().Undo1->text(), "Undo Rename region \"Goalie\" to \"Keeper\"");
    names = {QString::fromStdString(taken)};
    dock()->renameRegion();
    EXPECT_EQ(list()->topLevelItem(12)->text(0), "Keeper");

    MapForm->regions().menu()->findChild<QAction*>("DeleteRegion1")->trigger();
    EXPECT_EQ(list()->topLevelItemCount(), 12);
    EXPECT_EQ(MapForm->statusText(), "Deleted region \"Keeper\" (100 tiles)");
    MapForm->ui().Undo1->trigger();
    ASSERT_EQ(list()->topLevelItemCount(), 13);
    // The undo puts the region back at its old index with its tiles, not just its name.
    EXPECT_EQ(session_.map().regions()[12].count, 100u);
    EXPECT_EQ(MapForm->statusText(), "Undid Delete region \"Keeper\"");
}

TEST_F(RegionsTest, ThePropertiesDialogSetsWhatTheGameDoesAndListsWhatItKeeps) {
    openLevel("hockey.lvl");
    dock()->choose(2);
    const std::string name = session_.map().regions()[2].properties.name;
    // Takes the place of showing the dialog: it fills in the fields, accepts, and tells the dock
    // whether the dialog really closed as accepted.
    dock()->setDialogRunner([](QDialog& dialog) {
        // A cast to a reference throws if another dialog was opened, so the test fails here and
        // not on a null pointer later.
        auto& d = dynamic_cast<RegionDialog&>(dialog);
        EXPECT_EQ(d.kept()->text(), "Nothing else is stored with it.");
        d.flag(RegionFlag::NoWeapons)->setChecked(true);
        d.flag(RegionFlag::NoAntiwarp)->setChecked(true);
        d.autoWarp()->setChecked(true);
        d.warpX()->setValue(512);
        // Zero in the field is stored as AutoWarp::kShipsOwn, which the comparison of autoWarp
        // below checks.
        d.warpY()->setValue(0);  // where the ship is
        d.arena()->setText("duel");
        d.setColour(0x00FF00);
        d.accept();
        return d.result() == QDialog::Accepted;
    });
    MapForm->regions().menu()->findChild<QAction*>("RegionProperties1")->trigger();
    const RegionProperties& p = session_.map().regions()[2].properties;
    EXPECT_TRUE(p.noWeapons);
    EXPECT_TRUE(p.noAntiwarp);
    EXPECT_FALSE(p.base);
    ASSERT_TRUE(p.autoWarp);
    EXPECT_EQ(*p.autoWarp, (AutoWarp{512, AutoWarp::kShipsOwn, std::string("duel")}));
    EXPECT_EQ(p.colour, std::optional<std::uint32_t>(0x00FF00));
    // All the fields set in the dialog make a single undo step.
    EXPECT_EQ(MapForm->ui().Undo1->text(), QString::fromStdString("Undo Properties of region \"" + name + "\""));
    EXPECT_TRUE(list()->topLevelItem(2)->text(2).startsWith("no antiwarp, no weapons, auto-warp to (512, where"));

    // A name in use is refused in the dialog, which stays open and says why.
    dock()->setDialogRunner([&](QDialog& dialog) {
        auto& d = dynamic_cast<RegionDialog&>(dialog);
        d.name()->setText(QString::fromStdString(session_.map().regions()[0].properties.name));
        d.accept();
        // accept() can refuse: the dialog then keeps its old result and shows the reason in its
        // label, where the user can correct the name.
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_TRUE(d.findChild<QLabel*>("RegionError")->text().startsWith("There is a region"));
        return false;
    });
    dock()->editProperties();
    EXPECT_EQ(session_.map().regions()[2].properties.name, name);
}

TEST_F(RegionsTest, MapPropertiesEditTheAttributesKeepingTheirKeys) {
    openLevel("duelpub.lvl");
    dock()->setDialogRunner([](QDialog& dialog) {
        auto& d = dynamic_cast<MapPropertiesDialog&>(dialog);
        // Fields are numbered in the order of the file's entries, so 0 is Name and 3 is
        // MapCreator.
        EXPECT_EQ(d.field(0)->text(), "duelpub");  // "Name" in the file
        d.field(0)->setText("Duel pub");
        d.field(3)->setText("Me <me@example.org>");
        d.addRow("freq0boxX", "505");
        d.accept();
        return d.result() == QDialog::Accepted;
    });
    MapForm->regions().properties()->trigger();
    std::vector<std::string> keys;
    for (const AttributeEntry& e : session_.map().attributes())
        keys.push_back(e.attribute.key + "=" + e.attribute.value);
    // Edited entries keep their place and the spelling of their key, entries with an empty value
    // are kept too, and the added row comes last.
    EXPECT_EQ(keys, (std::vector<std::string>{"Name=Duel pub", "Version=1.0", "Zone=", "MapCreator=Me <me@example.org>",
                                              "Program=", "TilesetCreator=", "freq0boxX=505"}));
    EXPECT_EQ(MapForm->ui().Undo1->text(), "Undo Map properties");
    MapForm->ui().Undo1->trigger();
    EXPECT_EQ(session_.map().attributes()[0].attribute.value, "duelpub");

    // A key given twice is refused and changes nothing.
    dock()->setDialogRunner([](QDialog& dialog) {
        auto& d = dynamic_cast<MapPropertiesDialog&>(dialog);
        // Differs from the existing Name in case only, so this shows that keys are compared
        // without regard to case.
        d.addRow("NAME", "again");
        d.accept();
        EXPECT_EQ(d.findChild<QLabel*>("AttributeError")->text(),
                  "The key NAME is given twice: the servers read one entry a key");
        return d.result() == QDialog::Accepted;
    });
    MapForm->regions().properties()->trigger();
    // Six, since the undo above also took back the added row and the refused dialog changed
    // nothing.
    EXPECT_EQ(session_.map().attributes().size(), 6u);
}

// A level written without a tileset has no place for metadata: Save asks
// before edited regions are left out.
TEST_F(RegionsTest, SaveWithoutATilesetAsksToAddOneOrToLeaveTheRegionsOut) {
    fs::copy_file(levelsDir() / "smallmap.lvl", dir_ / "smallmap.lvl");
    Form1->ui().FileOpen1->acceptPath("smallmap.lvl");
    Form1->ui().EditSourceMap1->trigger();
    Form1->ui().Edit2->setText("out.lvl");
    // The rest depends on this: Save asks its question only while the target tileset is empty.
    ASSERT_TRUE(session_.targetTileset().empty());
    ASSERT_TRUE(session_.map().newRegion("Spawn").ok);
    // Index 0, as the level brings no regions of its own; the new one is the only region to lose.
    session_.map().regionRectangle(0, {500, 500, 510, 510}, true);
    // Captured by reference, so setting it later changes what the chooser returns. While it is
    // empty the chooser acts as if cancelled.
    QString chosen;
    MapForm->regions().setTilesetChooser([&](QWidget*) { return chosen; });
    const auto savedRegions = [&]() -> std::optional<std::uint64_t> {
        // Tells three outcomes apart: no value when no file was written, 0 for a file without
        // regions, and otherwise the number of regions read back.
        if (!fs::exists(dir_ / "out.lvl")) return std::nullopt;
        const std::vector<std::uint8_t> file = readBytes(dir_ / "out.lvl");
        return readMetadata(file.data(), file.size()).outcome.regions;
    };

    // An answer is the index of the button: 0 adds a tileset, 1 saves without the regions, 2
    // cancels.
    answers = {2};  // Cancel
    MapForm->ui().Save1->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].startsWith("out.lvl gets no tileset")) << asked[0].toStdString();
    EXPECT_EQ(MapForm->statusText().toStdString(), "Not saved: " + pathToUtf8(fs::path("out.lvl")) + " is as it was");
    EXPECT_FALSE(savedRegions());

    answers = {0};  // Add a tileset..., then cancel the file
    MapForm->ui().Save1->trigger();
    // Cancelling the file choice cancels the save as well, so there is still no file.
    EXPECT_FALSE(savedRegions());

    answers = {1};  // Save without them
    MapForm->ui().Save1->trigger();
    EXPECT_TRUE(MapForm->statusText().contains("metadata left out: the target tileset is empty"))
        << MapForm->statusText().toStdString();
    // The file exists now, with no regions in it. The session still holds the region, which is why
    // the next save can write it.
    EXPECT_EQ(savedRegions(), std::optional<std::uint64_t>(0));

    answers = {0};
    chosen = QString::fromStdString((levelsDir() / "hockey.lvl").string());
    MapForm->ui().Save1->trigger();
    EXPECT_FALSE(session_.targetTileset().empty());
    // The tileset taken from the other level gives the metadata a place. Only the region made here
    // is written, none of that level's own.
    EXPECT_EQ(savedRegions(), std::optional<std::uint64_t>(1));
    EXPECT_EQ(asked.size(), 4u);
    // With a tileset there is nothing to ask.
    MapForm->ui().Save1->trigger();
    // The count is still 4 after five saves with a question or none: the last one had a tileset
    // and went straight through.
    EXPECT_EQ(asked.size(), 4u);
}

}  // namespace
}  // namespace karvell::test
