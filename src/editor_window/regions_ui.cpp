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

RegionsUi::RegionsUi(QMainWindow* window, QMenu* menu, karvell::Session& session, karvell::ToolController& tools,
                     MapPane* pane, OverviewPanel* overview)
    : QObject(window), window_(window), session_(session), tools_(tools), menu_(menu),
      chooseTileset_(&chooseWithFileDialog) {
    dock_ = new RegionsDock(session, window);
    window->addDockWidget(Qt::RightDockWidgetArea, dock_);
    connect(dock_, &RegionsDock::reported, this, &RegionsUi::reported);
    connect(dock_, &RegionsDock::chosenChanged, this, [this](std::uint32_t key) { tools_.setRegion(key); });

    mapLayer_ = std::make_unique<RegionLayer>(
        session, pane->picture(), [pane] { return pane->viewport().view(); }, [this] { return dock_->show(); });
    overviewLayer_ = std::make_unique<RegionLayer>(
        session, overview->picture(), [] { return karvell::MapView{0, 0, 1}; }, [this] { return dock_->show(); });
    overview->setRegionOverlay([this](QPainter& painter) { overviewLayer_->paint(painter); });
    connect(dock_, &RegionsDock::shownChanged, this, [this] {
        mapLayer_->showChanged();
        overviewLayer_->showChanged();
    });

    const auto item = [this](const char* name, const QString& text, auto slot) {
        QAction* action = menu_->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    properties_ = item("MapProperties1", QStringLiteral("&Properties..."), [this] { editMapProperties(); });
    menu_->addSeparator();
    item("NewRegion1", QStringLiteral("&New Region..."), [this] { dock_->newRegion(); });
    item("RenameRegion1", QStringLiteral("Rena&me Region..."), [this] { dock_->renameRegion(); });
    item("DeleteRegion1", QStringLiteral("&Delete Region"), [this] { dock_->deleteRegion(); });
    item("RegionProperties1", QStringLiteral("Region P&roperties..."), [this] { dock_->editProperties(); });
    menu_->addSeparator();
    addSelection_ = item("AddSelectionToRegion1", QStringLiteral("&Add selection to region"),
                         [this] { emit reported(tools_.addSelectionToRegion()); });
    removeSelection_ = item("RemoveSelectionFromRegion1", QStringLiteral("R&emove selection from region"),
                            [this] { emit reported(tools_.removeSelectionFromRegion()); });
}

RegionsUi::~RegionsUi() = default;

QAction* RegionsUi::shown() const { return dock_->toggleViewAction(); }

void RegionsUi::paintMap(QPainter& painter) { mapLayer_->paint(painter); }

void RegionsUi::editMapProperties() {
    MapPropertiesDialog dialog(session_.map().attributes(), window_);
    if (!dock_->run(dialog)) return;
    emit reported(session_.map().setAttributes(dialog.edits()));
}

QString RegionsUi::chooseTileset() const { return chooseTileset_(window_); }
