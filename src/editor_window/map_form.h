#pragma once

#include <QImage>
#include <QMainWindow>

#include <array>
#include <optional>

#include "map/map_render.h"
#include "session/session.h"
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
class QWheelEvent;
class ElidedLabel;
class PictureBox;

// The map editor window: draws the session's MapGrid with its TargetTileset
// at one of six scales, scrolls, paints cells with the session's paint code,
// undoes and redoes, and saves into the target level.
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
        QAction* Save1 = nullptr;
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
        QAction* StampTool1 = nullptr;
        QAction* EraserTool1 = nullptr;
        QAction* FillTool1 = nullptr;
        QAction* RectangleTool1 = nullptr;
        QAction* SelectTool1 = nullptr;
        QAction* PickTool1 = nullptr;
        QDockWidget* PaletteDock = nullptr;
        TilePalette* Palette = nullptr;
        QDockWidget* OverviewDock = nullptr;
        PictureBox* Overview = nullptr;
        QScrollArea* OverviewScroller = nullptr;
    };
    // The editing tools, as Tiled users know them.
    enum class Tool { Stamp, Eraser, Fill, Rectangle, Select, Pick };
    Tool tool() const { return tool_; }
    // The selected cells (left, top, width, height); empty when none.
    QRect selection() const { return selection_; }
    // Whether a pasted copy follows the pointer, waiting for a click.
    bool pasteFloating() const { return floating_; }
    // The tool bar, the tile palette and the overview beside the map (View >
    // "Tool Bar", "Tile Palette", "Overview"): the program shows them.
    void setToolPanelsShown(bool shown);
    const Ui& ui() const { return ui_; }

    // The view: the map cell at the top-left corner, whole cells of the client
    // area at the current scale, the scale (pixels a cell takes on screen, one
    // of karvell::kCellPixelSteps), and whether the window is open (while it is
    // not, drawing, scrolling and painting do nothing). They change through
    // scrollTo, zoomTo and the window's own events, which redraw with them.
    int viewLeft() const { return ViewLeft; }
    int viewTop() const { return ViewTop; }
    int viewCols() const { return ViewCols; }
    int viewRows() const { return ViewRows; }
    int cellPixels() const { return CellPixels; }
    bool editorActive() const { return EditorActive; }

    // Shows a hidden window (FormShow draws it) or only raises a shown one.
    void showFromEditMap();

    // Before unsaved edits would go (closing, "Edit Map", leaving the
    // program): asks "Save changes to hockey-edit.lvl?". True when the caller
    // may go on: nothing was unsaved, the map was saved, or the user chose
    // Discard; false on Cancel or a failed save (its message then shows here).
    bool offerToSave();
    // Tests answer the questions in place of the user.
    void setAsker(Asker ask) { ask_ = std::move(ask); }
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
    QWidget* clientArea() const { return client_; }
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
    void Undo1Click();
    void Redo1Click();
    void ZoomIn1Click();
    void ZoomOut1Click();
    void ActualSize1Click();
    void WholeMap1Click();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void buildMenus();
    void layoutControls();
    // Sizes the view from the client area; `fresh` starts a black bitmap
    // instead of keeping what the old one showed.
    void sizeView(bool fresh = false);
    karvell::PixelCanvas canvas();
    karvell::MapView view() const;
    bool viewPastTheMap() const;
    QPoint cellAt(int x, int y) const;
    QPoint pictureCentre() const;
    // One step along the scales: +1 larger cells, -1 smaller.
    void zoomStep(int direction, QPoint anchor);
    // The view at this scale and origin, bars and session with it, drawn once.
    void setView(int cellPixels, int left, int top);
    void wheel(QWheelEvent* event);
    void paint(int x, int y, std::uint8_t code);
    void showReport(const karvell::Report& report);
    // "Save", asking first when an empty map would replace a level with tiles;
    // true when the map was saved.
    bool saveMap();
    void updateTitle();
    void showPointer();
    void updateHistoryActions();
    void updateZoomActions();
    void buildTools();
    void setTool(Tool tool);
    // Press, move and release for the tools other than the stamp and eraser strokes.
    bool toolPress(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint cell);
    void toolMove(QPoint cell);
    void toolRelease(QPoint cell);
    void pick(QPoint cell);
    void copySelection();
    void cutSelection();
    void deleteSelection();
    void startPaste();
    void selectAll();
    void drawOverlay(QPainter& painter);
    // The overview: one pixel a cell, and the view's rectangle over it.
    void rebuildOverview();
    void updateOverview(const karvell::Rect& cells);
    void drawOverviewFrame(QPainter& painter);
    void followInOverview();
    // What the tool bar and the dock area beside the map add to the window.
    QSize panelRoom(bool toolBar, bool dockArea) const;
    bool dockedBeside(const QDockWidget* dock) const;
    // Grows the window by `room` (as far as the screen allows) for the map view to keep its size.
    void growBy(QSize room);
    void overviewPressed(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y);
    QRect cellsToPixels(const QRect& cells) const;
    void paintCodeChanged() override;

    void targetTilesetChanged() override;
    void tableChanged(int source) override;
    void pathsChanged() override;
    void cellChanged(int x, int y) override;
    void gridReloaded() override;
    void cellsChanged(const karvell::Rect& cells) override;
    void gridReplaced() override;
    void historyChanged() override;

    karvell::Session& session_;
    Asker ask_;
    Ui ui_;
    int ViewLeft = 512;
    int ViewTop = 512;
    int ViewCols = 0;
    int ViewRows = 0;
    int CellPixels = karvell::kActualCellPixels;
    bool EditorActive = false;
    QWidget* client_ = nullptr;
    ElidedLabel* message_ = nullptr;
    QLabel* pointer_ = nullptr;
    // Every code's picture at every scale, rebuilt only when the tileset changes.
    karvell::MapTiles tiles_;
    std::optional<QPoint> lastPointer_;  // in the picture box
    bool spaceHeld_ = false;
    bool panning_ = false;
    QPoint panFrom_;
    int panLeft_ = 0, panTop_ = 0;
    // Wheel turns not yet a whole notch (touchpads send small ones).
    int wheelRestX_ = 0, wheelRestY_ = 0, zoomRest_ = 0;
    Tool tool_ = Tool::Stamp;
    enum class Drag { None, Stroke, Rectangle, Selecting, Moving };
    Drag drag_ = Drag::None;
    QPoint dragFrom_, dragTo_;  // cells
    int dragCode_ = 0;
    QRect selection_;
    // Copies live as long as the window: a paste may go into a map loaded later.
    karvell::CellBlock clipboard_;
    bool floating_ = false;
    QPoint floatingAt_;  // the cell under the copy's top-left corner
    std::array<QRgb, 256> overviewColours_{};
    QImage overview_;
};
