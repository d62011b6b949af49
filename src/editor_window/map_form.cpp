/*
 * Assembles the map editor's window around a session and relays between its parts. The pane's
 * pointer signals go to the form's handlers, and changes to the session come back through the
 * observer callbacks, which redraw the pane and the overview and bring the title and the pointer
 * line up to date. Messages end in showReport, which writes the status line and the session's log.
 * The building steps depend on their order: menus, pane and status labels, then tools and docks,
 * and the observer's registration after them all.
 */
#include "editor_window/map_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <utility>

#include "common/error.h"
#include "common/path_text.h"
#include "editor/pointer_line.h"
#include "editor/zoom.h"
#include "editor_window/map_pane.h"
#include "editor_window/overview_panel.h"
#include "editor_window/regions_dock.h"
#include "editor_window/regions_ui.h"
#include "editor_window/tile_palette.h"
#include "editor_window/tool_actions.h"
#include "editor_window/window_sizing.h"
#include "editor_window/wall_sets_panel.h"
#include "level/tile_kind.h"
#include "widgets/elided_label.h"
#include "widgets/command_actions.h"
#include "widgets/picture_box.h"

namespace {

constexpr int kMapSize = karvell::MapGrid::kMapSize;

// The file name a path box's text names, for titles and questions.
QString fileNameOf(const std::string& pathText) {
    const std::filesystem::path path = karvell::pathFromText(pathText);
    // A path without a file name part gives an empty string, which titleText replaces with words
    // of its own.
    return QString::fromStdString(karvell::pathToUtf8(path.filename()));
}

}  // namespace

// commands_ is handed tools_ and regionList_. Members are initialised in the order the class
// declares them, whatever the order here, so keep those two declared ahead of it.
TMapForm::TMapForm(karvell::Session& session, QWidget* parent)
    : QMainWindow(parent), session_(session), ask_(&askWithMessageBox), tiles_(session.translation().targetTileset()),
      tools_(session), regionList_(session.map()), commands_(session, tools_, regionList_) {
    setWindowTitle(QStringLiteral("Map editor"));
    // The editor must not keep the program alive once the main window closes.
    setAttribute(Qt::WA_QuitOnClose, false);

    // Held as a function value, so the question can be replaced without touching the code that
    // asks it. The dialog gives an empty string when the user cancels.
    chooseSaveAs_ = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save the map as"), suggested,
                                            QStringLiteral("Subspace map files (*.lvl)"));
    };
    setAcceptDrops(true);
    // Comes before the tools and docks, which put their actions into ToolsMenu, MapMenu and
    // ViewMenu.
    buildMenus();

    pane_ = new MapPane(session_, tiles_, this);
    setCentralWidget(pane_->clientArea());
    // The picture and the scroll bars come from the pane; these fields are only other names for
    // them.
    ui_.MapImg = pane_->picture();
    ui_.ScrollBar1 = pane_->horizontalBar();
    ui_.ScrollBar2 = pane_->verticalBar();
    connect(pane_, &MapPane::pressed, this, &TMapForm::mapPressed);
    connect(pane_, &MapPane::moved, this, &TMapForm::mapMoved);
    connect(pane_, &MapPane::released, this, &TMapForm::mapReleased);
    connect(pane_, &MapPane::viewChanged, this, &TMapForm::viewChanged);
    connect(pane_, &MapPane::scaleChanged, this, &TMapForm::updateZoomActions);
    // Cleared here because showPointer leaves the old text standing when no cell is under the
    // pointer.
    connect(pane_, &MapPane::pointerLeft, this, [this] { pointer_->clear(); });
    pane_->setOverlay([this](QPainter& painter) { drawOverlay(painter); });

    message_ = new ElidedLabel;
    connect(message_, &ElidedLabel::clicked, this, &TMapForm::messagesRequested);
    pointer_ = new QLabel;
    // The stretch of 1 gives the message the free width, while the permanent label keeps its place
    // at the right.
    statusBar()->addWidget(message_, 1);
    statusBar()->addPermanentWidget(pointer_);

    move(349, 158);
    // Sized before the tool bar and the docks exist, so the constants measure the map view alone.
    sizeClientTo(*this, clientArea(), {kClientWidth, kClientHeight});
    pane_->resized();

    buildTools();
    buildDocks();
    buildWallTools();
    bindCommands();

    // The callbacks use the overview, the palette and the labels, so registration waits until
    // these are built. The two calls after it set the first state of the title and the actions,
    // which otherwise would wait for a change.
    session_.addObserver(this);
    historyChanged();
    updateZoomActions();
}

// The session must still be alive here, and it must not call back into a form that is gone.
TMapForm::~TMapForm() { session_.removeObserver(this); }

void TMapForm::buildTools() {
    ui_.ToolBar1 = addToolBar(QStringLiteral("Tools"));
    ui_.ToolBar1->setObjectName("ToolBar1");
    ui_.ToolBar1->setMovable(false);
    // One object serves both the menu and the bar, so a choice in either arrives through the same
    // signal at setTool.
    toolActions_ = new ToolActions(tools_, ui_.ToolsMenu, ui_.ToolBar1, this);
    connect(toolActions_, &ToolActions::chosen, this, &TMapForm::setTool);
}

void TMapForm::buildDocks() {
    ui_.Palette = new TilePalette;
    ui_.Palette->setTileset(session_.translation().targetTileset());
    ui_.Palette->setBrush(session_.paintCode());
    ui_.Palette->setDescriber([](int code) {
        // The cast keeps the low eight bits, so the name fits the number shown only for codes 0 to
        // 255.
        return QString("code %1 \u00B7 %2").arg(code).arg(karvell::kindName(static_cast<std::uint8_t>(code)));
    });
    connect(ui_.Palette, &TilePalette::brushChosen, this, [this](int code) {
        // Only the brush: the table stays as it is.
        session_.setPaintCode(code);
        showReport({true, "Brush: code " + std::to_string(code)});
    });
    ui_.PaletteDock = new QDockWidget(QStringLiteral("Tiles"), this);
    ui_.PaletteDock->setObjectName("PaletteDock");
    ui_.PaletteDock->setWidget(ui_.Palette);
    ui_.PaletteDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                                 QDockWidget::DockWidgetClosable);
    addDockWidget(Qt::RightDockWidgetArea, ui_.PaletteDock);

    overview_ = new OverviewPanel(session_, tiles_);
    ui_.OverviewScroller = overview_;
    ui_.Overview = overview_->picture();
    connect(overview_, &OverviewPanel::moveViewTo, this, [this](int left, int top) { scrollTo(left, top); });
    ui_.OverviewDock = new QDockWidget(QStringLiteral("Overview"), this);
    ui_.OverviewDock->setObjectName("OverviewDock");
    ui_.OverviewDock->setWidget(overview_);
    ui_.OverviewDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                                  QDockWidget::DockWidgetClosable);
    addDockWidget(Qt::RightDockWidgetArea, ui_.OverviewDock);

    // Takes the pane and the overview, so it is built after both.
    regions_ = new RegionsUi(this, ui_.MapMenu, actions_, session_, tools_, regionList_, commands_, pane_, overview_);
    connect(regions_, &RegionsUi::reported, this, &TMapForm::showReport);
    tabifyDockWidget(ui_.OverviewDock, regions_->dock());
    // Overview and Regions now share one place as tabs; this puts Overview in front.
    ui_.OverviewDock->raise();

    // Hidden until asked for: the window keeps the size of its map view.
    // View has them, and the program shows them (setToolPanelsShown).
    ui_.ToolBar1->hide();
    // Qt's own toggle action follows the bar's visibility, so its check mark needs no code here.
    // The docks' actions below work the same way.
    QAction* toolsShown = ui_.ToolBar1->toggleViewAction();
    toolsShown->setText(QStringLiteral("&Tool Bar"));
    toolsShown->setObjectName("ToolBar1Shown");
    ui_.ViewMenu->addAction(toolsShown);
    ui_.PaletteDock->hide();
    ui_.OverviewDock->hide();
    regions_->dock()->hide();
    QAction* paletteShown = ui_.PaletteDock->toggleViewAction();
    paletteShown->setText(QStringLiteral("Tile &Palette"));
    paletteShown->setObjectName("TilePalette1");
    paletteShown->setShortcut(QKeySequence(Qt::Key_F2));
    QAction* overviewShown = ui_.OverviewDock->toggleViewAction();
    overviewShown->setText(QStringLiteral("&Overview"));
    overviewShown->setObjectName("Overview1");
    overviewShown->setShortcut(QKeySequence(Qt::Key_F3));
    ui_.ViewMenu->addAction(paletteShown);
    ui_.ViewMenu->addAction(overviewShown);
    QAction* regionsShown = regions_->shown();
    regionsShown->setText(QStringLiteral("&Regions"));
    regionsShown->setObjectName("Regions1");
    regionsShown->setShortcut(QKeySequence(Qt::Key_F5));
    ui_.ViewMenu->addAction(regionsShown);
    // A panel the user brings back makes room for itself rather than
    // taking it from the map.
    connect(toolsShown, &QAction::triggered, this, [this](bool on) {
        if (on) growBy(panelRoom(true, false));
    });
    connect(paletteShown, &QAction::triggered, this, [this](bool on) {
        // Palette and Overview share the right-hand area. With the other one already docked there
        // the width has been made, so no more is asked for.
        if (on) growBy(panelRoom(false, !dockedBeside(ui_.OverviewDock)));
    });
    connect(overviewShown, &QAction::triggered, this, [this](bool on) {
        if (on) growBy(panelRoom(false, !dockedBeside(ui_.PaletteDock)));
    });
}

// These read the pane's viewport at each call; the form keeps no copy that could fall out of step.
int TMapForm::viewLeft() const { return pane_->viewport().left(); }
int TMapForm::viewTop() const { return pane_->viewport().top(); }
int TMapForm::viewCols() const { return pane_->viewport().cols(); }
int TMapForm::viewRows() const { return pane_->viewport().rows(); }
int TMapForm::cellPixels() const { return pane_->viewport().cellPixels(); }
bool TMapForm::editorActive() const { return pane_->active(); }
QWidget* TMapForm::clientArea() const { return pane_->clientArea(); }

QRect TMapForm::selection() const {
    const karvell::Rect r = tools_.selection();
    // The right and bottom edges of a Rect are exclusive, so the size is passed rather than the
    // corners: columns 2 to 5 give a QRect at 2 of width 3. No selection gives a null QRect.
    return r.width() > 0 ? QRect(r.left, r.top, r.width(), r.height()) : QRect();
}

QString TMapForm::statusText() const { return message_->fullText(); }

QString TMapForm::pointerText() const { return pointer_->text(); }

void TMapForm::showReport(const karvell::Report& report) {
    QString details;
    // The line break goes before each detail but the first, so "a" and "b" become two lines with
    // no empty one around them.
    for (const std::string& line : report.details) details += (details.isEmpty() ? "" : "\n") + QString::fromStdString(line);
    message_->setFullText(QString::fromStdString(report.text), details);
    session_.logMessage("Map editor", report);
}

void TMapForm::showOutcome(const karvell::ToolOutcome& outcome) {
    // An outcome without a report leaves the last message standing.
    if (outcome.report) showReport(*outcome.report);
}

void TMapForm::showFromEditMap() {
    if (isVisible()) {
        // Qt counts a minimised window as visible, so it comes this way and has to be restored
        // before it can be raised.
        if (isMinimized()) showNormal();
        raise();
        activateWindow();
        return;
    }
    show();
}

// The map shows what Save would write now: a new tileset or table shows at once.
void TMapForm::targetTilesetChanged() {
    // Replaced before the redraws below are asked for, so that they find the new tiles.
    tiles_ = karvell::MapTiles(session_.translation().targetTileset());
    ui_.Palette->setTileset(session_.translation().targetTileset());
    overview_->redrawAll();
    redrawmap();
    updateTitle();
}

void TMapForm::tableChanged(int) {
    // The argument goes unused: cells that one change of the table affects can lie anywhere, so
    // everything is redrawn.
    overview_->redrawAll();
    redrawmap();
    showPointer();
    // Save would now write other codes for loaded cells: the title's mark says so.
    updateTitle();
}

void TMapForm::pathsChanged() {
    updateTitle();
    // The target box no longer names the level Save writes: said, not followed.
    const std::string& saves = session_.map().savePath();
    // True only with a loaded map that has a save path different from the target box.
    const bool elsewhere = !session_.map().sourcePath().empty() && !saves.empty() && session_.targetPath() != saves;
    // Said once, not at every key typed into the box.
    if (elsewhere && !targetMoveSaid_)
        showReport({true, "Save still writes " + fileNameOf(saves).toStdString() + "; Edit Map loads the new target"});
    // Remembers the state, not just that the message was shown. Typing the save path back into the
    // box clears it, and the next move away is reported again.
    targetMoveSaid_ = elsewhere;
}

void TMapForm::cellChanged(int x, int y) {
    redrawtile(x, y);
    // The rectangle's far edges are exclusive: cell (5, 9) becomes {5, 9, 6, 10}.
    overview_->redraw({x, y, x + 1, y + 1});
}

// "Edit Map" starts the view in the middle of the map and says what it loaded.
void TMapForm::gridReloaded() {
    overview_->redrawAll();
    tools_.mapReloaded();
    // Passes the current scale back in, so a reload moves the view without changing the zoom.
    pane_->setView(cellPixels(), 512, 512);
    showReport({true, session_.map().loadReport()});
    updateTitle();
}

void TMapForm::cellsChanged(const karvell::Rect& cells) {
    overview_->redraw(cells);
    pane_->redrawCells(cells);
    showPointer();
}

// Unlike gridReloaded, this keeps the view, the selection and the last message.
void TMapForm::gridReplaced() {
    overview_->redrawAll();
    redrawmap();
    showPointer();
}

void TMapForm::historyChanged() {
    // The unqualified command is the form's own lookup, the qualified one the namespace's. The
    // title is refreshed too, because an undo or redo can change whether the map counts as
    // modified.
    for (const char* id : {"map.undo", "map.redo"}) showCommandState(command(id), karvell::command(id), commands_.state(id));
    updateTitle();
}

// The pointer line names the regions under the pointer.
void TMapForm::contentChanged(const karvell::ContentKind& kind, const karvell::Rect&) {
    if (kind == karvell::RegionsContent::kind()) showPointer();
}

void TMapForm::paintCodeChanged() {
    // Brush changes made outside the palette, such as a pick from the map, reach it here.
    if (ui_.Palette) ui_.Palette->setBrush(session_.paintCode());
}

QString TMapForm::titleText() const {
    // Both tests are needed: a map drawn from nothing has no source but is modified, and reads
    // "empty map", the arrow, then its target and the mark. A changed a.lvl saved to b.lvl reads
    // "a.lvl → b.lvl * - Map editor".
    if (session_.map().sourcePath().empty() && !session_.mapModified()) return QStringLiteral("Map editor");
    const QString source = fileNameOf(session_.map().sourcePath());
    const QString target = fileNameOf(session_.mapSavePath());
    QString title = (source.isEmpty() ? QStringLiteral("empty map") : source) + QStringLiteral(" \u2192 ") +
                    (target.isEmpty() ? QStringLiteral("no target level") : target);
    if (session_.mapModified()) title += QStringLiteral(" *");
    return title + QStringLiteral(" - Map editor");
}

void TMapForm::updateTitle() { setWindowTitle(titleText()); }

void TMapForm::updateZoomActions() {
    // zoomStep gives 0 past either end, so Zoom In is disabled at the largest cells and Zoom Out
    // at one pixel a cell.
    ui_.ZoomIn1->setEnabled(karvell::zoomStep(cellPixels(), +1) != 0);
    ui_.ZoomOut1->setEnabled(karvell::zoomStep(cellPixels(), -1) != 0);
}

void TMapForm::redrawtile(int x, int y) { pane_->redrawtile(x, y); }

void TMapForm::redrawmap() { pane_->redrawmap(); }

void TMapForm::viewChanged() {
    overview_->follow(pane_->viewport());
    // Scrolling or zooming puts another cell under a pointer that has not moved.
    showPointer();
}

void TMapForm::FormShow() { pane_->show(); }

void TMapForm::FormResize() { pane_->resized(); }

void TMapForm::FormClose() {
    pane_->close();
    // Once the window is closed no release will arrive, so a drag still open is ended here.
    tools_.cancelDrag();
}

void TMapForm::ScrollBar1Change(int position) { pane_->ScrollBar1Change(position); }

void TMapForm::ScrollBar2Change(int position) { pane_->ScrollBar2Change(position); }

void TMapForm::MapImgMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    pane_->mouseDown(button, shift, x, y);
}

void TMapForm::MapImgMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y) {
    pane_->mouseMove(buttons, shift, x, y);
}

void TMapForm::MapImgMouseUp(Qt::MouseButton button, Qt::MouseButtons held, int x, int y) {
    pane_->mouseUp(button, held, x, y);
}

void TMapForm::scrollTo(int left, int top) { pane_->scrollTo(left, top); }

void TMapForm::zoomTo(int cellPixels, QPoint anchor) { pane_->zoomTo(cellPixels, anchor); }

// A menu or key command has no pointer position to zoom around, so the picture's centre serves as
// the anchor.
void TMapForm::ZoomIn1Click() { pane_->zoomStep(+1, pane_->pictureCentre()); }

void TMapForm::ZoomOut1Click() { pane_->zoomStep(-1, pane_->pictureCentre()); }

void TMapForm::ActualSize1Click() { zoomTo(karvell::kActualSize, pane_->pictureCentre()); }

void TMapForm::WholeMap1Click() {
    if (!editorActive()) return;
    // At one pixel a cell the map takes 1024 by 1024 pixels. If that scale is already set, only
    // the scroll position has to change.
    if (cellPixels() != 1)
        pane_->setView(1, 0, 0);
    else
        scrollTo(0, 0);
    // The picture box must hold 1024 x 1024 pixels: grow the window as far as the screen allows.
    growClientTo(*this, clientArea(), {kMapSize + kScrollBarThickness, kMapSize + kScrollBarThickness});
}

void TMapForm::showPointer() {
    const auto cell = pane_->pointerCell();
    if (!cell) return;
    pointer_->setText(QString::fromStdString(karvell::pointerLine(session_, *cell, cellPixels())));
}

namespace {

// The first local level a drag carries.
QString droppedLevel(const QMimeData* data) {
    // Only the first entry is looked at; a drag that starts with anything but a local file gives
    // an empty string.
    if (!data || !data->hasUrls() || data->urls().isEmpty() || !data->urls().first().isLocalFile()) return {};
    const QString path = data->urls().first().toLocalFile();
    // suffix() is what follows the last dot, and lowering it lets ARENA.LVL through as well.
    return QFileInfo(path).suffix().toLower() == "lvl" ? path : QString();
}

}  // namespace

void TMapForm::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers no drop for a drag that was not accepted on entry, so other files are turned
    // away here.
    if (!droppedLevel(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TMapForm::dropEvent(QDropEvent* event) {
    const QString path = droppedLevel(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    // The form does not load the level itself; whoever listens to the signal decides.
    emit levelDropped(path);
}

void TMapForm::setToolPanelsShown(bool shown) {
    // Measured before anything is shown, because the answer depends on what is hidden now.
    // Afterwards the tool bar would no longer count as hidden, and no room would be asked for it.
    const QSize room =
        panelRoom(ui_.ToolBar1->isHidden(), !dockedBeside(ui_.PaletteDock) && !dockedBeside(ui_.OverviewDock));
    ui_.ToolBar1->setVisible(shown);
    ui_.PaletteDock->setVisible(shown);
    ui_.OverviewDock->setVisible(shown);
    regions_->dock()->setVisible(shown);
    ui_.OverviewDock->raise();
    // Only showing changes the window's size; hiding the panels gives their room to the map.
    if (shown) growBy(room);
}

QSize TMapForm::panelRoom(bool toolBar, bool dockArea) const {
    // The leading :: is needed, since inside the class the member of the same name hides the free
    // function; without it the call would not find the one meant. growBy does the same.
    return ::panelRoom(*this, ui_.ToolBar1, {ui_.PaletteDock, ui_.OverviewDock}, toolBar, dockArea);
}

void TMapForm::growBy(QSize room) { ::growBy(*this, room, ui_.PaletteDock); }

void TMapForm::Undo1Click() { runCommand("map.undo"); }

void TMapForm::Redo1Click() { runCommand("map.redo"); }

void TMapForm::keyPressEvent(QKeyEvent* event) {
    if (editorActive() && event->key() == Qt::Key_Escape) {
        // Escape is handled ahead of the pane's keys. The selection and a floating copy are drawn
        // over the map rather than stored in it, so repainting the picture is enough to remove
        // them.
        tools_.escape();
        showReport({true, tools_.hint()});
        ui_.MapImg->update();
        event->accept();
        return;
    }
    // The pane has first refusal; keys it does not use go on to the base class, and key releases
    // follow the same path.
    if (pane_->keyPressed(event)) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TMapForm::keyReleaseEvent(QKeyEvent* event) {
    if (pane_->keyReleased(event)) {
        event->accept();
        return;
    }
    QMainWindow::keyReleaseEvent(event);
}

bool TMapForm::event(QEvent* event) {
    // Hovering a menu item sends its (empty) status tip, which would hide the
    // last report; the editor shows no hints.
    if (event->type() == QEvent::StatusTip) return true;
    return QMainWindow::event(event);
}

void TMapForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Restoring a minimised window is spontaneous; only going from hidden to shown draws.
    if (!event->spontaneous()) FormShow();
}

void TMapForm::closeEvent(QCloseEvent* event) {
    // When the answer is no, the window stays open and FormClose is not run, so the pane and any
    // drag are left as they were.
    if (!offerToSave()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}
