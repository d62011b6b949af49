#pragma once

#include <QMainWindow>
#include <QRect>

#include <functional>
#include <string>
#include <string_view>

#include "editor/command_runs.h"
#include "editor/region_list.h"
#include "editor/tool_controller.h"
#include "map/map_render.h"
#include "session/session.h"
#include "widgets/command_actions.h"
#include "widgets/question.h"

class QAction;
class QDockWidget;
class QToolBar;
class TilePalette;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QScrollBar;
class ElidedLabel;
class MapPane;
class OverviewPanel;
class PictureBox;
class RegionsUi;
class ToolActions;
class WallSetsPanel;

namespace karvell {
class SaveFlow;
}

// The map editor window: its menus, tool bar and docks, its questions, and
// the wiring of its pieces to the session: the map view (MapPane) draws the
// session's MapGrid with its TargetTileset at one of eight scales and scrolls,
// the tool controller paints, fills, selects and pastes through the session,
// the overview and the palette sit beside them.
class TMapForm : public QMainWindow, private karvell::SessionObserver {
    Q_OBJECT
public:
    explicit TMapForm(karvell::Session& session, QWidget* parent = nullptr);
    ~TMapForm() override;

    // The controls under their form names. They belong to the window: others
    // may read and drive them (tests do), but only the window builds them.
    struct Ui {
        PictureBox* MapImg = nullptr;
        QScrollBar* ScrollBar1 = nullptr;
        QScrollBar* ScrollBar2 = nullptr;
        QMenuBar* MainMenu1 = nullptr;
        QMenu* FileMenu = nullptr;
        QAction* Save1 = nullptr;
        QAction* SaveAs1 = nullptr;
        QAction* Messages1 = nullptr;
        QMenu* EditMenu = nullptr;
        QAction* Undo1 = nullptr;
        QAction* Redo1 = nullptr;
        QMenu* ViewMenu = nullptr;
        QAction* ZoomIn1 = nullptr;
        QAction* ZoomOut1 = nullptr;
        QAction* ActualSize1 = nullptr;
        QAction* WholeMap1 = nullptr;
        QAction* Grid1 = nullptr;
        QAction* Cut1 = nullptr;
        QAction* Copy1 = nullptr;
        QAction* Paste1 = nullptr;
        QAction* Delete1 = nullptr;
        QAction* SelectAll1 = nullptr;
        QToolBar* ToolBar1 = nullptr;
        // Edit > "Tools": the tools of the core's registry, as on the tool bar.
        QMenu* ToolsMenu = nullptr;
        QDockWidget* PaletteDock = nullptr;
        TilePalette* Palette = nullptr;
        QDockWidget* OverviewDock = nullptr;
        PictureBox* Overview = nullptr;
        QScrollArea* OverviewScroller = nullptr;
        QDockWidget* WallSetsDock = nullptr;
        WallSetsPanel* WallSets = nullptr;
        QMenu* MapMenu = nullptr;
        QAction* WallsAllTiles1 = nullptr;
        QAction* WallsAnySet1 = nullptr;
        QAction* WallsChosenSet1 = nullptr;
    };
    // The tool in use, by its id ("stamp").
    const std::string& tool() const { return tools_.tool().info().id; }
    // The Tools menu's and the tool bar's action of a tool; none for an id no tool has.
    QAction* toolAction(std::string_view id) const;
    // The selected cells (left, top, width, height); empty when none.
    QRect selection() const;
    // Whether a pasted copy follows the pointer, waiting for a click.
    bool pasteFloating() const { return tools_.pasteFloating(); }
    // The tool bar, the tile palette and the overview beside the map (View >
    // "Tool Bar", "Tile Palette", "Overview"): the program shows them.
    void setToolPanelsShown(bool shown);
    const Ui& ui() const { return ui_; }
    // The Regions dock, the regions over the map and the Map menu.
    RegionsUi& regions() const { return *regions_; }

    // The view: the map cell at the top-left corner, whole cells of the client
    // area at the current scale, the scale (pixels a cell takes on screen, one
    // of karvell::kZoomSteps), and whether the window is open (while it is
    // not, drawing, scrolling and painting do nothing). They change through
    // scrollTo, zoomTo and the window's own events, which redraw with them.
    int viewLeft() const;
    int viewTop() const;
    int viewCols() const;
    int viewRows() const;
    int cellPixels() const;
    bool editorActive() const;

    // Shows a hidden window (FormShow draws it) or only raises a shown one.
    void showFromEditMap();

    // Before unsaved edits of the map would go (closing, "Edit Map", leaving
    // the program): asks "Save changes to hockey-edit.lvl?". True when the caller
    // may go on: nothing was unsaved, the map was saved, or the user chose
    // Discard; false on Cancel or a failed save (its message then shows here).
    bool offerToSave();
    // Tests answer the questions in place of the user.
    void setAsker(Asker ask) { ask_ = std::move(ask); }
    // Who names the level of "Save As..." (the save dialog, unless a test
    // does); an empty name cancels.
    using SaveAsChooser = std::function<QString(const QString& suggested)>;
    void setSaveAsChooser(SaveAsChooser choose) { chooseSaveAs_ = std::move(choose); }
    // "hockey.lvl → hockey-edit.lvl * - Map editor"; "Map editor" before any map.
    QString titleText() const;

    void redrawmap();
    void redrawtile(int x, int y);

    // Changes the scale, keeping the cell under `anchor` (a point of the
    // picture box) where it is as far as the scroll bars' range allows.
    void zoomTo(int cellPixels, QPoint anchor);
    // Moves the view origin, clamped to the scroll bars' range, with one redraw.
    void scrollTo(int left, int top);

    // The area the view is sized from: the picture box plus the scroll bar strips.
    QWidget* clientArea() const;
    // The status line below the client area: the last report, in full ("Save",
    // undo and redo report here), and the cell under the pointer.
    QString statusText() const;
    ElidedLabel* statusLine() const { return message_; }
    QString pointerText() const;

    // The client area at the design size; the menu bar and status line lie outside it.
    static constexpr int kClientWidth = 306;
    static constexpr int kClientHeight = 280;
    static constexpr int kScrollBarThickness = 15;

public slots:
    void FormShow();
    void FormResize();
    void FormClose();
    void ScrollBar1Change(int position);
    void ScrollBar2Change(int position);
    void MapImgMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MapImgMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void MapImgMouseUp(Qt::MouseButton button, Qt::MouseButtons held, int x, int y);
    void Save1Click();
    void SaveAs1Click();
    void Undo1Click();
    void Redo1Click();
    void ZoomIn1Click();
    void ZoomOut1Click();
    void ActualSize1Click();
    void WholeMap1Click();

signals:
    // The status line was clicked, or File > "Messages...": the message history.
    void messagesRequested();
    // A level was dropped on the editor: "Edit Map" of it is asked for.
    void levelDropped(const QString& path);

protected:
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    // The action of a command of the table (karvell::commands()).
    QAction* command(std::string_view id) const;

private:
    // The menus of the table (karvell::editorMenus()), and what their items run.
    void buildMenus();
    void bindCommands();
    // A command the editor's core runs alone; what it did shows in the status line.
    void runCommand(std::string_view id);
    void buildTools();
    void buildDocks();
    // The wall brush's panel, its View item and Map > "Walls of the selection".
    void buildWallTools();
    void showReport(const karvell::Report& report);
    void showOutcome(const karvell::ToolOutcome& outcome);
    // "Save", with the questions it asks (SaveFlow); true when the map was saved.
    bool saveMap();
    // Asks a save or close flow's questions here, and shows what it did.
    void finish(karvell::SaveFlow& flow);
    void updateTitle();
    void showPointer();
    void updateZoomActions();
    void setTool(const std::string& id);
    void mapPressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, karvell::CellPoint cell);
    void mapMoved(Qt::MouseButtons buttons, karvell::CellPoint cell);
    void mapReleased(Qt::MouseButton button, Qt::MouseButtons held, karvell::CellPoint cell);
    void startPaste();
    void drawOverlay(QPainter& painter);
    void viewChanged();
    // What the tool bar and the dock area beside the map add to the window (window_sizing.h).
    QSize panelRoom(bool toolBar, bool dockArea) const;
    // Grows the window by `room` (as far as the screen allows) for the map view to keep its size.
    void growBy(QSize room);

    void paintCodeChanged() override;
    void targetTilesetChanged() override;
    void tableChanged(int source) override;
    void pathsChanged() override;
    void cellChanged(int x, int y) override;
    void gridReloaded() override;
    void cellsChanged(const karvell::Rect& cells) override;
    void gridReplaced() override;
    void historyChanged() override;
    void contentChanged(const karvell::ContentKind& kind, const karvell::Rect& cells) override;

    karvell::Session& session_;
    Asker ask_;
    SaveAsChooser chooseSaveAs_;
    Ui ui_;
    // Every code's picture at every scale, rebuilt only when the tileset
    // changes; the map view and the overview draw with it.
    karvell::MapTiles tiles_;
    MapPane* pane_ = nullptr;
    OverviewPanel* overview_ = nullptr;
    karvell::ToolController tools_;
    karvell::RegionList regionList_;
    karvell::EditorCommands commands_;
    CommandActions actions_;
    RegionsUi* regions_ = nullptr;
    ToolActions* toolActions_ = nullptr;
    ElidedLabel* message_ = nullptr;
    QLabel* pointer_ = nullptr;
    // Whether the editor has said that the target box no longer names the level Save writes.
    bool targetMoveSaid_ = false;
};
