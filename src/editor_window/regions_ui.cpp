/*
 * Builds the regions part of the editor window and wires it together: the dock, one overlay layer
 * for the map view and one for the overview, and the menu actions. A choice in the dock goes to
 * the tool controller as a region key, and a change in what is shown makes both layers redraw.
 * Reports from the dock and from the map properties leave through one signal, reported.
 */
#include "editor_window/regions_ui.h"

#include <QAction>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "editor_window/map_pane.h"
#include "editor_window/map_properties_dialog.h"
#include "editor_window/overview_panel.h"
#include "editor_window/region_layer.h"
#include "editor_window/regions_dock.h"
#include "widgets/picture_box.h"

namespace {

QString chooseWithFileDialog(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("A tileset for the level"), QString(),
                                        QStringLiteral("Tilesets and levels (*.bmp *.lvl);;All files (*)"));
}

}  // namespace

RegionsUi::RegionsUi(QMainWindow* window, QMenu* menu, const CommandActions& actions, karvell::Session& session,
                     karvell::ToolController& tools, karvell::RegionList& regions, karvell::EditorCommands& commands,
                     MapPane* pane, OverviewPanel* overview)
    : QObject(window), window_(window), session_(session), tools_(tools), menu_(menu),
      chooseTileset_(&chooseWithFileDialog) {
    // The dock comes first because both layers ask it what to show each time they paint.
    dock_ = new RegionsDock(session, regions, commands, window);
    window->addDockWidget(Qt::RightDockWidgetArea, dock_);
    connect(dock_, &RegionsDock::reported, this, &RegionsUi::reported);
    connect(dock_, &RegionsDock::chosenChanged, this, [this](std::uint32_t key) { tools_.setRegion(key); });

    // The view is asked for at each paint, so the layer follows scrolling and zooming without
    // being told.
    mapLayer_ = std::make_unique<RegionLayer>(
        session, pane->picture(), [pane] { return pane->viewport().view(); }, [this] { return dock_->show(); });
    // The overview has a fixed view: the map's top left corner at one pixel a cell, so cell (300,
    // 200) lies at pixel (300, 200).
    overviewLayer_ = std::make_unique<RegionLayer>(
        session, overview->picture(), [] { return karvell::MapView{0, 0, 1}; }, [this] { return dock_->show(); });
    overview->setRegionOverlay([this](QPainter& painter) { overviewLayer_->paint(painter); });
    connect(dock_, &RegionsDock::shownChanged, this, [this] {
        mapLayer_->showChanged();
        overviewLayer_->showChanged();
    });

    const auto item = [&](std::string_view id, auto slot) {
        QAction* action = actions.at(std::string(id));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    properties_ = item("map.properties", [this] { editMapProperties(); });
    item("region.new", [this] { dock_->newRegion(); });
    item("region.rename", [this] { dock_->renameRegion(); });
    item("region.delete", [this] { dock_->deleteRegion(); });
    item("region.properties", [this] { dock_->editProperties(); });
    // These two are only looked up and handed out by their accessors; no slot is connected to them
    // here.
    addSelection_ = actions.at("region.addSelection");
    removeSelection_ = actions.at("region.removeSelection");
}

// Defined here, where RegionLayer is a complete type, as the unique_ptr members need it to delete
// the layers.
RegionsUi::~RegionsUi() = default;

QAction* RegionsUi::shown() const { return dock_->toggleViewAction(); }

void RegionsUi::paintMap(QPainter& painter) { mapLayer_->paint(painter); }

void RegionsUi::editMapProperties() {
    MapPropertiesDialog dialog(session_.map().attributes().list(), window_);
    // Goes through the dock's runner, so one setDialogRunner call covers this dialog as well as
    // the region's. Cancel returns before anything is written to the map.
    if (!dock_->run(dialog)) return;
    emit reported(session_.map().attributes().set(dialog.edits()));
}

QString RegionsUi::chooseTileset() const { return chooseTileset_(window_); }
