#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "editor/command_runs.h"
#include "editor/region_list.h"
#include "editor/tool_controller.h"
#include "session/report.h"
#include "session/session.h"
#include "widgets/command_actions.h"
#include "widgets/question.h"

class MapPane;
class OverviewPanel;
class QAction;
class QMainWindow;
class QMenu;
class QPainter;
class RegionLayer;
class RegionsDock;

// The editor's regions and map properties: the Regions dock, the regions
// drawn over the map view and the overview, the Map menu's commands, and
// the tileset Save takes when the level it writes has no place for them.
class RegionsUi : public QObject {
    Q_OBJECT
public:
    // Chooses a file to take a tileset from; empty when the user cancelled.
    using TilesetChooser = std::function<QString(QWidget*)>;

    // `menu` is the editor's Map menu; its region and map items (in
    // `actions`) run here, on the chosen region of `regions`.
    RegionsUi(QMainWindow* window, QMenu* menu, const CommandActions& actions, karvell::Session& session,
              karvell::ToolController& tools, karvell::RegionList& regions, karvell::EditorCommands& commands,
              MapPane* pane, OverviewPanel* overview);
    ~RegionsUi() override;

    RegionsDock* dock() const { return dock_; }
    QMenu* menu() const { return menu_; }
    QAction* properties() const { return properties_; }
    QAction* addSelection() const { return addSelection_; }
    QAction* removeSelection() const { return removeSelection_; }
    // View > "Regions".
    QAction* shown() const;
    // The regions over the map view and over the overview.
    RegionLayer& mapLayer() const { return *mapLayer_; }
    RegionLayer& overviewLayer() const { return *overviewLayer_; }

    // Draws the regions over the map view (its picture box's overlay).
    void paintMap(QPainter& painter);
    // Map > "Properties...".
    void editMapProperties();

    // The file Save's "Add a tileset..." takes the target tileset from; empty when cancelled.
    QString chooseTileset() const;
    void setTilesetChooser(TilesetChooser choose) { chooseTileset_ = std::move(choose); }

signals:
    void reported(const karvell::Report& report);

private:
    QMainWindow* window_;
    karvell::Session& session_;
    karvell::ToolController& tools_;
    RegionsDock* dock_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* properties_ = nullptr;
    QAction* addSelection_ = nullptr;
    QAction* removeSelection_ = nullptr;
    std::unique_ptr<RegionLayer> mapLayer_, overviewLayer_;
    TilesetChooser chooseTileset_;
};
