#include "editor_window/map_form.h"

#include <QActionGroup>
#include <QDockWidget>
#include <QPainter>
#include <QScrollArea>
#include <QToolBar>

#include "editor_window/tile_palette.h"
#include "level/tile_kind.h"
#include "tileset/tile_grid.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/error.h"
#include "level/level_file.h"
#include "widgets/elided_label.h"
#include "widgets/picture_box.h"

namespace {

constexpr int kMapSize = karvell::MapGrid::kMapSize;
constexpr int kNotch = 120;  // one wheel notch in QWheelEvent's eighths of a degree

// The file name a path box's text names, for titles and questions.
QString fileNameOf(const std::string& pathText) {
    const std::filesystem::path path = karvell::pathFromText(pathText);
    return QString::fromStdString(karvell::pathToUtf8(path.filename()));
}

}  // namespace

TMapForm::TMapForm(karvell::Session& session, QWidget* parent)
    : QMainWindow(parent), session_(session), ask_(&askWithMessageBox),
      tiles_(session.targetTileset()) {
    setWindowTitle(QStringLiteral("Map editor"));
    // The editor must not keep the program alive once the main window closes.
    setAttribute(Qt::WA_QuitOnClose, false);

    ui_.MainMenu1 = menuBar();
    ui_.Save1 = ui_.MainMenu1->addAction(QStringLiteral("&Save"));
    connect(ui_.Save1, &QAction::triggered, this, &TMapForm::Save1Click);
    buildMenus();

    client_ = new QWidget(this);
    QPalette black = client_->palette();
    black.setColor(QPalette::Window, Qt::black);
    client_->setPalette(black);
    client_->setAutoFillBackground(true);
    setCentralWidget(client_);

    ui_.MapImg = new PictureBox(client_);
    // Keys go to the map: arrows and pages scroll, Space held pans.
    ui_.MapImg->setFocusPolicy(Qt::StrongFocus);
    ui_.ScrollBar1 = new QScrollBar(Qt::Horizontal, client_);
    ui_.ScrollBar2 = new QScrollBar(Qt::Vertical, client_);
    for (QScrollBar* bar : {ui_.ScrollBar1, ui_.ScrollBar2}) {
        bar->setRange(0, kMapSize);
        bar->setSingleStep(1);
        bar->setPageStep(1);
        bar->setValue(512);
        bar->setFocusPolicy(Qt::NoFocus);
    }
    connect(ui_.ScrollBar1, &QScrollBar::valueChanged, this, &TMapForm::ScrollBar1Change);
    connect(ui_.ScrollBar2, &QScrollBar::valueChanged, this, &TMapForm::ScrollBar2Change);
    connect(ui_.MapImg, &PictureBox::mousePressed, this, &TMapForm::MapImgMouseDown);
    connect(ui_.MapImg, &PictureBox::mouseMoved, this, &TMapForm::MapImgMouseMove);
    connect(ui_.MapImg, &PictureBox::mouseReleased, this, &TMapForm::MapImgMouseUp);

    message_ = new ElidedLabel;
    pointer_ = new QLabel;
    statusBar()->addWidget(message_, 1);
    statusBar()->addPermanentWidget(pointer_);
    client_->installEventFilter(this);
    ui_.MapImg->installEventFilter(this);

    // The menu bar and the status line sit outside the client area, so the
    // window grows by their heights; measure them once the layout has run.
    move(349, 158);
    resize(kClientWidth, kClientHeight);
    layout()->activate();
    resize(width() + kClientWidth - client_->width(), height() + kClientHeight - client_->height());
    layout()->activate();
    layoutControls();

    buildTools();
    ui_.MapImg->setOverlay([this](QPainter& painter) { drawOverlay(painter); });

    session_.addObserver(this);
    updateHistoryActions();
    updateZoomActions();
}

TMapForm::~TMapForm() { session_.removeObserver(this); }

void TMapForm::buildMenus() {
    ui_.EditMenu = ui_.MainMenu1->addMenu(QStringLiteral("&Edit"));
    ui_.Undo1 = ui_.EditMenu->addAction(QStringLiteral("Undo"));
    ui_.Undo1->setShortcut(QKeySequence::Undo);
    ui_.Redo1 = ui_.EditMenu->addAction(QStringLiteral("Redo"));
    ui_.Redo1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    connect(ui_.Undo1, &QAction::triggered, this, &TMapForm::Undo1Click);
    connect(ui_.Redo1, &QAction::triggered, this, &TMapForm::Redo1Click);

    ui_.ViewMenu = ui_.MainMenu1->addMenu(QStringLiteral("&View"));
    ui_.ZoomIn1 = ui_.ViewMenu->addAction(QStringLiteral("Zoom &In"));
    // Ctrl+= as well: on most keyboards "+" needs Shift.
    ui_.ZoomIn1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    ui_.ZoomOut1 = ui_.ViewMenu->addAction(QStringLiteral("Zoom &Out"));
    ui_.ZoomOut1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    ui_.ActualSize1 = ui_.ViewMenu->addAction(QStringLiteral("&Actual Size"));
    ui_.ActualSize1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    ui_.WholeMap1 = ui_.ViewMenu->addAction(QStringLiteral("&Whole Map"));
    connect(ui_.ZoomIn1, &QAction::triggered, this, &TMapForm::ZoomIn1Click);
    connect(ui_.ZoomOut1, &QAction::triggered, this, &TMapForm::ZoomOut1Click);
    connect(ui_.ActualSize1, &QAction::triggered, this, &TMapForm::ActualSize1Click);
    connect(ui_.WholeMap1, &QAction::triggered, this, &TMapForm::WholeMap1Click);
}

QString TMapForm::statusText() const { return message_->fullText(); }

QString TMapForm::pointerText() const { return pointer_->text(); }

void TMapForm::showReport(const karvell::Report& report) {
    message_->setFullText(QString::fromStdString(report.text));
}

void TMapForm::showFromEditMap() {
    if (isVisible()) {
        if (isMinimized()) showNormal();
        raise();
        activateWindow();
        return;
    }
    show();
}

// The map shows what Save would write now: a new tileset or table shows at once.
void TMapForm::targetTilesetChanged() {
    tiles_ = karvell::MapTiles(session_.targetTileset());
    ui_.Palette->setTileset(session_.targetTileset());
    rebuildOverview();
    redrawmap();
}

void TMapForm::tableChanged(int) {
    updateOverview({0, 0, kMapSize, kMapSize});
    redrawmap();
    showPointer();
}

void TMapForm::pathsChanged() { updateTitle(); }

void TMapForm::cellChanged(int x, int y) {
    redrawtile(x, y);
    updateOverview({x, y, x + 1, y + 1});
}

// "Edit Map" starts the view in the middle of the map and says what it loaded.
void TMapForm::gridReloaded() {
    updateOverview({0, 0, kMapSize, kMapSize});
    selection_ = QRect();
    setView(CellPixels, 512, 512);
    showReport({true, session_.mapLoadReport()});
    updateTitle();
}

void TMapForm::cellsChanged(const karvell::Rect& cells) {
    updateOverview(cells);
    if (!EditorActive) return;
    karvell::drawMap(canvas(), session_.grid(), tiles_, view(), cells, &session_.table());
    const int p = CellPixels;
    ui_.MapImg->update(p * (cells.left - ViewLeft), p * (cells.top - ViewTop),
                   p * cells.width(), p * cells.height());
    showPointer();
}

void TMapForm::gridReplaced() {
    updateOverview({0, 0, kMapSize, kMapSize});
    redrawmap();
    showPointer();
}

void TMapForm::historyChanged() {
    updateHistoryActions();
    updateTitle();
}

QString TMapForm::titleText() const {
    if (session_.mapSourcePath().empty() && !session_.mapModified()) return QStringLiteral("Map editor");
    const QString source = fileNameOf(session_.mapSourcePath());
    const QString target = fileNameOf(session_.targetPath());
    QString title = (source.isEmpty() ? QStringLiteral("empty map") : source) +
                    QStringLiteral(" \u2192 ") +
                    (target.isEmpty() ? QStringLiteral("no target level") : target);
    if (session_.mapModified()) title += QStringLiteral(" *");
    return title + QStringLiteral(" - Map editor");
}

void TMapForm::updateTitle() { setWindowTitle(titleText()); }

void TMapForm::updateHistoryActions() {
    ui_.Undo1->setText(QString::fromStdString(session_.undoCaption()));
    ui_.Undo1->setEnabled(session_.history().canUndo());
    ui_.Redo1->setText(QString::fromStdString(session_.redoCaption()));
    ui_.Redo1->setEnabled(session_.history().canRedo());
}

void TMapForm::updateZoomActions() {
    ui_.ZoomIn1->setEnabled(CellPixels != karvell::kCellPixelSteps.front());
    ui_.ZoomOut1->setEnabled(CellPixels != karvell::kCellPixelSteps.back());
}

karvell::PixelCanvas TMapForm::canvas() {
    QImage& bitmap = ui_.MapImg->picture();
    if (bitmap.isNull()) return {};
    // bits() detaches once here, not once per row of every cell.
    return {reinterpret_cast<std::uint32_t*>(bitmap.bits()),
            bitmap.bytesPerLine() / qsizetype(sizeof(QRgb)), bitmap.width(), bitmap.height()};
}

karvell::MapView TMapForm::view() const {
    return {ViewLeft, ViewTop, CellPixels};
}

bool TMapForm::viewPastTheMap() const {
    const int left = ViewLeft, top = ViewTop;
    return left < 0 || top < 0 || left + ViewCols > kMapSize || top + ViewRows > kMapSize;
}

void TMapForm::redrawtile(int x, int y) {
    if (!EditorActive || !karvell::MapGrid::inMap(x, y)) return;
    karvell::drawMap(canvas(), session_.grid(), tiles_, view(), {x, y, x + 1, y + 1}, &session_.table());
    const int p = CellPixels;
    ui_.MapImg->update(p * (x - ViewLeft), p * (y - ViewTop), p, p);
}

void TMapForm::redrawmap() {
    if (!EditorActive) return;
    const karvell::PixelCanvas target = canvas();
    // At 1x the places past the map keep what they showed; at the other
    // scales what they showed belongs to another scale or origin.
    if (CellPixels != karvell::kActualCellPixels && viewPastTheMap()) ui_.MapImg->picture().fill(Qt::black);
    const int left = ViewLeft, top = ViewTop;
    karvell::drawMap(target, session_.grid(), tiles_, view(),
                     {left, top, left + ViewCols, top + ViewRows}, &session_.table());
    ui_.MapImg->update();
    followInOverview();
}

void TMapForm::sizeView(bool fresh) {
    const int p = CellPixels;
    ViewCols = client_->width() / p;
    ViewRows = client_->height() / p;
    const QSize size(p * ViewCols, p * ViewRows);
    const QImage& old = ui_.MapImg->picture();
    if (!fresh && old.size() == size) return;
    // Places no cell is drawn on (past column or row 1023) keep what they showed.
    QImage bitmap(size, QImage::Format_RGB32);
    bitmap.fill(Qt::black);
    const int copyWidth = fresh ? 0 : std::min(old.width(), size.width());
    for (int row = 0; copyWidth > 0 && row < std::min(old.height(), size.height()); ++row)
        std::memcpy(bitmap.scanLine(row), old.constScanLine(row),
                    static_cast<std::size_t>(copyWidth) * sizeof(QRgb));
    ui_.MapImg->setPicture(std::move(bitmap));
}

void TMapForm::layoutControls() {
    const int w = client_->width(), h = client_->height();
    const int bar = kScrollBarThickness;
    ui_.ScrollBar1->setGeometry(0, h - bar, w, bar);
    ui_.ScrollBar2->setGeometry(w - bar, 0, bar, std::max(h - bar, 0));
    ui_.MapImg->setGeometry(0, 0, std::max(w - bar, 0), std::max(h - bar, 0));
}

void TMapForm::FormShow() {
    EditorActive = true;
    sizeView();
    redrawmap();
    ui_.MapImg->setFocus();
}

void TMapForm::FormResize() {
    if (!EditorActive) return;
    sizeView();
    redrawmap();
}

void TMapForm::FormClose() {
    EditorActive = false;
    session_.endStroke();
    panning_ = false;
    spaceHeld_ = false;
    ui_.MapImg->unsetCursor();
}

void TMapForm::ScrollBar1Change(int) {
    if (!EditorActive) return;
    ViewLeft = ui_.ScrollBar1->value();
    redrawmap();
    showPointer();
}

void TMapForm::ScrollBar2Change(int) {
    if (!EditorActive) return;
    ViewTop = ui_.ScrollBar2->value();
    redrawmap();
    showPointer();
}

void TMapForm::scrollTo(int left, int top) {
    if (!EditorActive) return;
    left = std::clamp(left, ui_.ScrollBar1->minimum(), ui_.ScrollBar1->maximum());
    top = std::clamp(top, ui_.ScrollBar2->minimum(), ui_.ScrollBar2->maximum());
    if (left == ViewLeft && top == ViewTop && left == ui_.ScrollBar1->value() &&
        top == ui_.ScrollBar2->value())
        return;
    setView(CellPixels, left, top);
}

void TMapForm::setView(int cellPixels, int left, int top) {
    const bool rescaled = cellPixels != CellPixels;
    CellPixels = cellPixels;
    {
        const QSignalBlocker block1(ui_.ScrollBar1), block2(ui_.ScrollBar2);
        ui_.ScrollBar1->setValue(left);
        ui_.ScrollBar2->setValue(top);
    }
    ViewLeft = left;
    ViewTop = top;
    if (rescaled) sizeView(true);
    redrawmap();
    if (rescaled) updateZoomActions();
    showPointer();
}

void TMapForm::zoomTo(int cellPixels, QPoint anchor) {
    if (!EditorActive || !karvell::isCellPixels(cellPixels) || cellPixels == CellPixels) return;
    const QPoint cell = cellAt(anchor.x(), anchor.y());
    const int left = std::clamp(cell.x() - anchor.x() / cellPixels, 0, kMapSize);
    const int top = std::clamp(cell.y() - anchor.y() / cellPixels, 0, kMapSize);
    setView(cellPixels, left, top);
}

void TMapForm::zoomStep(int direction, QPoint anchor) {
    const auto& steps = karvell::kCellPixelSteps;
    const auto at = std::find(steps.begin(), steps.end(), CellPixels) - steps.begin();
    const auto next = at - direction;
    if (next < 0 || next >= static_cast<std::ptrdiff_t>(steps.size())) return;
    zoomTo(steps[static_cast<std::size_t>(next)], anchor);
}

QPoint TMapForm::pictureCentre() const { return {ui_.MapImg->width() / 2, ui_.MapImg->height() / 2}; }

void TMapForm::ZoomIn1Click() { zoomStep(+1, pictureCentre()); }

void TMapForm::ZoomOut1Click() { zoomStep(-1, pictureCentre()); }

void TMapForm::ActualSize1Click() { zoomTo(karvell::kActualCellPixels, pictureCentre()); }

void TMapForm::WholeMap1Click() {
    if (!EditorActive) return;
    if (CellPixels != 1)
        setView(1, 0, 0);
    else
        scrollTo(0, 0);
    // The picture box must hold 1024 x 1024 pixels: grow the window as far as the screen allows.
    const int bar = kScrollBarThickness;
    const QSize client = client_->size();
    const QSize need = client.expandedTo({kMapSize + bar, kMapSize + bar});
    if (need == client) return;
    QSize outer = size() + (need - client);
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect();
    if (screenArea.isValid()) {
        const QSize frame = frameGeometry().size() - size();
        outer = outer.boundedTo(screenArea.size() - frame);
    }
    resize(outer);
    if (screenArea.isValid()) {
        QRect frame = frameGeometry();
        frame.moveRight(std::min(frame.right(), screenArea.right()));
        frame.moveBottom(std::min(frame.bottom(), screenArea.bottom()));
        frame.moveLeft(std::max(frame.left(), screenArea.left()));
        frame.moveTop(std::max(frame.top(), screenArea.top()));
        move(frame.topLeft());
    }
}

QPoint TMapForm::cellAt(int x, int y) const {
    // C++ division truncates toward zero: at 1x, -15..-1 fall in the same cell as 0..15.
    return {x / CellPixels + ViewLeft, y / CellPixels + ViewTop};
}

void TMapForm::paint(int x, int y, std::uint8_t code) {
    // A changed cell is redrawn through the session's notice; an unchanged one here.
    if (!session_.paintCell(x, y, code)) redrawtile(x, y);
}

void TMapForm::MapImgMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y) {
    if (!EditorActive) return;
    lastPointer_ = QPoint(x, y);
    if (spaceHeld_ && button == Qt::LeftButton) {
        panning_ = true;
        panFrom_ = {x, y};
        panLeft_ = ViewLeft;
        panTop_ = ViewTop;
        ui_.MapImg->setCursor(Qt::ClosedHandCursor);
        return;
    }
    const QPoint cell = cellAt(x, y);
    if (drag_ == Drag::None && toolPress(button, modifiers, cell)) {
        showPointer();
        return;
    }
    session_.beginStroke();
    drag_ = Drag::Stroke;
    const bool erase = button == Qt::RightButton || tool_ == Tool::Eraser;
    paint(cell.x(), cell.y(), erase ? 0 : session_.paintCode());
    showPointer();
}

void TMapForm::MapImgMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x, int y) {
    if (!EditorActive) return;
    lastPointer_ = QPoint(x, y);
    if (panning_) {
        scrollTo(panLeft_ - (x - panFrom_.x()) / CellPixels, panTop_ - (y - panFrom_.y()) / CellPixels);
        return;
    }
    const QPoint cell = cellAt(x, y);
    if (floating_) {
        floatingAt_ = cell;
        ui_.MapImg->update();
    }
    if (drag_ == Drag::Rectangle || drag_ == Drag::Selecting || drag_ == Drag::Moving) {
        toolMove(cell);
        showPointer();
        return;
    }
    const bool brush = tool_ == Tool::Stamp || tool_ == Tool::Eraser;
    // With both buttons held the cell ends empty.
    if ((buttons & Qt::RightButton) && brush)
        paint(cell.x(), cell.y(), 0);
    else if ((buttons & Qt::LeftButton) && brush)
        paint(cell.x(), cell.y(), tool_ == Tool::Eraser ? 0 : session_.paintCode());
    else
        redrawtile(cell.x(), cell.y());
    showPointer();
}

void TMapForm::MapImgMouseUp(Qt::MouseButton, Qt::MouseButtons held, int x, int y) {
    if (held != Qt::NoButton) return;
    if (drag_ == Drag::Rectangle || drag_ == Drag::Selecting || drag_ == Drag::Moving)
        toolRelease(cellAt(x, y));
    drag_ = Drag::None;
    // The release of the last button ends the stroke: one undo step.
    session_.endStroke();
    if (panning_) {
        panning_ = false;
        if (spaceHeld_)
            ui_.MapImg->setCursor(Qt::OpenHandCursor);
        else
            ui_.MapImg->unsetCursor();
    }
}

void TMapForm::showPointer() {
    if (!EditorActive || !lastPointer_) return;
    const QPoint cell = cellAt(lastPointer_->x(), lastPointer_->y());
    pointer_->setText(QString::fromStdString(
        karvell::cellUnderPointer(cell.x(), cell.y(), session_.grid(), session_.table(), CellPixels)));
}

void TMapForm::Save1Click() { saveMap(); }

bool TMapForm::saveMap() {
    const std::string question = session_.emptyMapQuestion();
    if (!question.empty() &&
        ask_(this, {QString::fromStdString(question), {"Save anyway", "Cancel"}}) != 0) {
        showReport({false, "Not saved: " + karvell::pathToUtf8(
                                               karvell::pathFromText(session_.targetPath())) +
                               " is as it was"});
        return false;
    }
    const karvell::Report report = session_.saveMap();
    showReport(report);
    return report.ok;
}

bool TMapForm::offerToSave() {
    if (!session_.mapModified()) return true;
    if (isVisible()) {
        raise();
        activateWindow();
    }
    const QString target = fileNameOf(session_.targetPath());
    const int answer = ask_(this, {QString("Save changes to %1?")
                                       .arg(target.isEmpty() ? QStringLiteral("the map") : target),
                                   {"Save", "Discard", "Cancel"}});
    if (answer == 0) {
        if (saveMap()) return true;
        // The message stays in view: the editor shows it.
        showFromEditMap();
        return false;
    }
    if (answer == 1) {
        session_.forgetMapEdits();
        return true;
    }
    return false;
}

void TMapForm::buildTools() {
    auto* group = new QActionGroup(this);
    auto tool = [&](const char* name, const QString& text, Qt::Key key, Tool which) {
        QAction* action = new QAction(text, this);
        action->setObjectName(name);
        action->setCheckable(true);
        action->setShortcut(QKeySequence(key));
        action->setToolTip(QString("%1 (%2)").arg(QString(text).remove('&'), QKeySequence(key).toString()));
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, which] { setTool(which); });
        return action;
    };
    ui_.StampTool1 = tool("StampTool1", "&Stamp brush", Qt::Key_B, Tool::Stamp);
    ui_.EraserTool1 = tool("EraserTool1", "&Eraser", Qt::Key_E, Tool::Eraser);
    ui_.FillTool1 = tool("FillTool1", "Bucket &fill", Qt::Key_F, Tool::Fill);
    ui_.RectangleTool1 = tool("RectangleTool1", "&Rectangle", Qt::Key_P, Tool::Rectangle);
    ui_.SelectTool1 = tool("SelectTool1", "Rectangular se&lect", Qt::Key_R, Tool::Select);
    ui_.PickTool1 = tool("PickTool1", "&Pick", Qt::Key_I, Tool::Pick);
    ui_.StampTool1->setChecked(true);
    ui_.ToolBar1 = addToolBar(QStringLiteral("Tools"));
    ui_.ToolBar1->setObjectName("ToolBar1");
    ui_.ToolBar1->setMovable(false);
    ui_.ToolBar1->addActions(group->actions());

    ui_.EditMenu->addSeparator();
    auto edit = [&](const char* name, const QString& text, const QKeySequence& key, void (TMapForm::*slot)()) {
        QAction* action = ui_.EditMenu->addAction(text);
        action->setObjectName(name);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    ui_.Cut1 = edit("Cut1", "Cu&t", QKeySequence::Cut, &TMapForm::cutSelection);
    ui_.Copy1 = edit("Copy1", "&Copy", QKeySequence::Copy, &TMapForm::copySelection);
    ui_.Paste1 = edit("Paste1", "&Paste", QKeySequence::Paste, &TMapForm::startPaste);
    ui_.Delete1 = edit("Delete1", "&Delete", QKeySequence::Delete, &TMapForm::deleteSelection);
    ui_.SelectAll1 = edit("SelectAll1", "Select &All", QKeySequence::SelectAll, &TMapForm::selectAll);

    ui_.ViewMenu->addSeparator();
    ui_.Grid1 = ui_.ViewMenu->addAction(QStringLiteral("&Grid"));
    ui_.Grid1->setObjectName("Grid1");
    ui_.Grid1->setCheckable(true);
    connect(ui_.Grid1, &QAction::toggled, ui_.MapImg, qOverload<>(&QWidget::update));

    ui_.Palette = new TilePalette;
    ui_.Palette->setTileset(session_.targetTileset());
    ui_.Palette->setBrush(session_.paintCode());
    ui_.Palette->setDescriber([](int code) {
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
    ui_.PaletteDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::RightDockWidgetArea, ui_.PaletteDock);

    ui_.Overview = new PictureBox;
    ui_.Overview->setObjectName("Overview");
    ui_.Overview->setFixedSize(kMapSize, kMapSize);
    ui_.Overview->setOverlay([this](QPainter& painter) { drawOverviewFrame(painter); });
    connect(ui_.Overview, &PictureBox::mousePressed, this, &TMapForm::overviewPressed);
    connect(ui_.Overview, &PictureBox::mouseMoved, this,
            [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y) {
                if (buttons & Qt::LeftButton) overviewPressed(Qt::LeftButton, modifiers, x, y);
            });
    ui_.OverviewScroller = new QScrollArea;
    ui_.OverviewScroller->setWidget(ui_.Overview);
    ui_.OverviewScroller->setMinimumSize(160, 160);
    ui_.OverviewDock = new QDockWidget(QStringLiteral("Overview"), this);
    ui_.OverviewDock->setObjectName("OverviewDock");
    ui_.OverviewDock->setWidget(ui_.OverviewScroller);
    ui_.OverviewDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::RightDockWidgetArea, ui_.OverviewDock);
    // Hidden until asked for: the window keeps the size of its map view.
    // View has them, and the program shows them (setToolPanelsShown).
    ui_.ToolBar1->hide();
    QAction* toolsShown = ui_.ToolBar1->toggleViewAction();
    toolsShown->setText(QStringLiteral("&Tool Bar"));
    toolsShown->setObjectName("ToolBar1Shown");
    ui_.ViewMenu->addAction(toolsShown);
    ui_.PaletteDock->hide();
    ui_.OverviewDock->hide();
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
    // A panel the user brings back makes room for itself rather than
    // taking it from the map.
    connect(toolsShown, &QAction::triggered, this, [this](bool on) {
        if (on) growBy(panelRoom(true, false));
    });
    connect(paletteShown, &QAction::triggered, this, [this](bool on) {
        if (on) growBy(panelRoom(false, !dockedBeside(ui_.OverviewDock)));
    });
    connect(overviewShown, &QAction::triggered, this, [this](bool on) {
        if (on) growBy(panelRoom(false, !dockedBeside(ui_.PaletteDock)));
    });
    rebuildOverview();
}

void TMapForm::setToolPanelsShown(bool shown) {
    const QSize room = panelRoom(ui_.ToolBar1->isHidden(),
                                 !dockedBeside(ui_.PaletteDock) && !dockedBeside(ui_.OverviewDock));
    ui_.ToolBar1->setVisible(shown);
    ui_.PaletteDock->setVisible(shown);
    ui_.OverviewDock->setVisible(shown);
    if (shown) growBy(room);
}

bool TMapForm::dockedBeside(const QDockWidget* dock) const { return !dock->isHidden() && !dock->isFloating(); }

// Measured from the panels' own sizes: a window not yet on the screen has
// not laid them out.
QSize TMapForm::panelRoom(bool toolBar, bool dockArea) const {
    const int separator = style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
    const int dockWidth = std::max(ui_.PaletteDock->sizeHint().width(), ui_.OverviewDock->sizeHint().width());
    return {dockArea ? dockWidth + separator : 0, toolBar ? ui_.ToolBar1->sizeHint().height() : 0};
}

void TMapForm::growBy(QSize room) {
    QSize outer = (size() + room).expandedTo(minimumSizeHint());
    if (const QScreen* s = screen()) {
        const QSize frame = frameGeometry().size() - size();
        outer = outer.boundedTo(s->availableGeometry().size() - frame);
    }
    resize(outer);
    // The window's new width goes to the map; the panels keep what they need.
    resizeDocks({ui_.PaletteDock}, {ui_.PaletteDock->sizeHint().width()}, Qt::Horizontal);
}

void TMapForm::setTool(Tool tool) {
    tool_ = tool;
    QAction* actions[] = {ui_.StampTool1, ui_.EraserTool1, ui_.FillTool1,
                          ui_.RectangleTool1, ui_.SelectTool1, ui_.PickTool1};
    actions[static_cast<int>(tool)]->setChecked(true);
    ui_.MapImg->update();
}

void TMapForm::paintCodeChanged() {
    if (ui_.Palette) ui_.Palette->setBrush(session_.paintCode());
}

void TMapForm::pick(QPoint cell) {
    if (!karvell::MapGrid::inMap(cell.x(), cell.y())) return;
    const int code = session_.savedCodeAt(cell.x(), cell.y());
    session_.setPaintCode(code);
    showReport({true, "Brush: code " + std::to_string(code) + ", picked at " + std::to_string(cell.x()) +
                          ", " + std::to_string(cell.y())});
}

namespace {

QRect spanning(QPoint a, QPoint b) {
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

karvell::Rect toRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

}  // namespace

bool TMapForm::toolPress(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint cell) {
    if (floating_) {
        // The floating copy goes down where it is; any other button drops it.
        if (button == Qt::LeftButton) {
            showReport(session_.pasteCells(clipboard_, floatingAt_.x(), floatingAt_.y()));
            selection_ = QRect(floatingAt_, QSize(clipboard_.width, clipboard_.height));
        }
        floating_ = false;
        ui_.MapImg->update();
        return true;
    }
    if ((modifiers & Qt::AltModifier) || tool_ == Tool::Pick) {
        pick(cell);
        return true;
    }
    const int code = button == Qt::RightButton ? 0 : session_.paintCode();
    switch (tool_) {
        case Tool::Stamp:
        case Tool::Eraser:
        case Tool::Pick: return false;
        case Tool::Fill:
            showReport(session_.fillCells(cell.x(), cell.y(), static_cast<std::uint8_t>(code)));
            return true;
        case Tool::Rectangle:
            drag_ = Drag::Rectangle;
            dragCode_ = code;
            break;
        case Tool::Select:
            if (button != Qt::LeftButton) return true;
            if (selection_.contains(cell)) {
                drag_ = Drag::Moving;
            } else {
                drag_ = Drag::Selecting;
                selection_ = QRect(cell, QSize(1, 1));
            }
            break;
    }
    dragFrom_ = dragTo_ = cell;
    ui_.MapImg->update();
    return true;
}

void TMapForm::toolMove(QPoint cell) {
    dragTo_ = cell;
    if (drag_ == Drag::Selecting) selection_ = spanning(dragFrom_, dragTo_) & QRect(0, 0, kMapSize, kMapSize);
    ui_.MapImg->update();
}

void TMapForm::toolRelease(QPoint cell) {
    dragTo_ = cell;
    const Drag drag = drag_;
    drag_ = Drag::None;
    switch (drag) {
        case Drag::Rectangle:
            showReport(session_.fillRectangle(toRect(spanning(dragFrom_, dragTo_)),
                                              static_cast<std::uint8_t>(dragCode_)));
            break;
        case Drag::Selecting:
            selection_ = spanning(dragFrom_, dragTo_) & QRect(0, 0, kMapSize, kMapSize);
            showReport({true, "Selected " + std::to_string(selection_.width()) + " \u00D7 " +
                                  std::to_string(selection_.height()) + " cells"});
            break;
        case Drag::Moving: {
            const QPoint by = dragTo_ - dragFrom_;
            if (!by.isNull()) {
                showReport(session_.moveCells(toRect(selection_), selection_.left() + by.x(),
                                              selection_.top() + by.y()));
                selection_.translate(by);
            }
            break;
        }
        default: break;
    }
    ui_.MapImg->update();
}

void TMapForm::copySelection() {
    if (selection_.isEmpty()) {
        showReport({false, "Nothing to copy: select cells first (R)"});
        return;
    }
    clipboard_ = session_.copyCells(toRect(selection_));
    showReport({true, "Copied " + std::to_string(clipboard_.width) + " \u00D7 " +
                          std::to_string(clipboard_.height) + " cells"});
}

void TMapForm::cutSelection() {
    if (selection_.isEmpty()) {
        showReport({false, "Nothing to cut: select cells first (R)"});
        return;
    }
    clipboard_ = session_.copyCells(toRect(selection_));
    showReport(session_.eraseCells(toRect(selection_), "Cut"));
}

void TMapForm::deleteSelection() {
    if (selection_.isEmpty()) return;
    showReport(session_.eraseCells(toRect(selection_), "Delete"));
}

void TMapForm::startPaste() {
    if (clipboard_.empty()) {
        showReport({false, "Nothing to paste: copy cells first"});
        return;
    }
    floating_ = true;
    floatingAt_ = lastPointer_ ? cellAt(lastPointer_->x(), lastPointer_->y()) : QPoint(ViewLeft, ViewTop);
    showReport({true, "Click to place the copy; Escape drops it"});
    ui_.MapImg->update();
}

void TMapForm::selectAll() {
    selection_ = QRect(0, 0, kMapSize, kMapSize);
    ui_.MapImg->update();
}

QRect TMapForm::cellsToPixels(const QRect& cells) const {
    const int p = CellPixels;
    return QRect((cells.left() - ViewLeft) * p, (cells.top() - ViewTop) * p, cells.width() * p,
                 cells.height() * p);
}

void TMapForm::drawOverlay(QPainter& painter) {
    if (!EditorActive) return;
    const int p = CellPixels;
    if (ui_.Grid1->isChecked() && p >= karvell::kActualCellPixels) {
        painter.setPen(QColor(255, 255, 255, 60));
        for (int x = 0; x <= ui_.MapImg->width(); x += p) painter.drawLine(x, 0, x, ui_.MapImg->height());
        for (int y = 0; y <= ui_.MapImg->height(); y += p) painter.drawLine(0, y, ui_.MapImg->width(), y);
    }
    auto frame = [&](const QRect& cells, const QColor& colour) {
        const QRect r = cellsToPixels(cells).adjusted(0, 0, -1, -1);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(r);
        painter.setPen(QPen(colour, 1, Qt::DashLine));
        painter.drawRect(r);
    };
    if (drag_ == Drag::Rectangle) frame(spanning(dragFrom_, dragTo_), Qt::yellow);
    if (!selection_.isEmpty()) {
        QRect shown = selection_;
        if (drag_ == Drag::Moving) shown.translate(dragTo_ - dragFrom_);
        frame(shown, Qt::white);
    }
    if (floating_) frame(QRect(floatingAt_, QSize(clipboard_.width, clipboard_.height)), Qt::cyan);
}

void TMapForm::rebuildOverview() {
    // Each code's colour: its tile's average, grey for codes without a picture.
    const karvell::Image& tiles = session_.targetTileset();
    overviewColours_.fill(qRgb(128, 128, 128));
    overviewColours_[0] = qRgb(0, 0, 0);
    for (int code = 1; code <= karvell::kTileCount; ++code) {
        const karvell::Rect r = karvell::TileRect(code);
        if (r.right > tiles.width() || r.bottom > tiles.height()) continue;
        long red = 0, green = 0, blue = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const karvell::Rgb c = tiles.pixel(x, y);
                red += c.r;
                green += c.g;
                blue += c.b;
            }
        const long n = static_cast<long>(r.width()) * r.height();
        overviewColours_[static_cast<std::size_t>(code)] =
            qRgb(static_cast<int>(red / n), static_cast<int>(green / n), static_cast<int>(blue / n));
    }
    overview_ = QImage(kMapSize, kMapSize, QImage::Format_RGB32);
    updateOverview({0, 0, kMapSize, kMapSize});
}

void TMapForm::updateOverview(const karvell::Rect& cells) {
    if (overview_.isNull()) return;
    const karvell::MapGrid& grid = session_.grid();
    const karvell::SwapTable& table = session_.table();
    for (int y = cells.top; y < cells.bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(overview_.scanLine(y));
        for (int x = cells.left; x < cells.right; ++x) line[x] = overviewColours_[grid.savedCode(x, y, table)];
    }
    ui_.Overview->setPicture(overview_);
}

void TMapForm::followInOverview() {
    // The overview shows a part of the map at a time: keep the view's
    // rectangle in it (its middle when it is the larger), scrolling only
    // when it has left.
    QScrollArea* scroller = ui_.OverviewScroller;
    const QRect frame(ViewLeft, ViewTop, std::max(1, ViewCols), std::max(1, ViewRows));
    const QSize port = scroller->viewport()->size();
    const QRect shown(-ui_.Overview->pos(), port);
    const bool fits = frame.width() <= port.width() && frame.height() <= port.height();
    if (fits ? !shown.contains(frame) : !shown.contains(frame.center())) {
        constexpr int kAround = 8;
        scroller->ensureVisible(frame.center().x(), frame.center().y(),
                                std::min(frame.width() / 2 + kAround, port.width() / 2),
                                std::min(frame.height() / 2 + kAround, port.height() / 2));
    }
    ui_.Overview->update();
}

void TMapForm::drawOverviewFrame(QPainter& painter) {
    painter.setPen(QPen(Qt::yellow, 1));
    painter.drawRect(ViewLeft, ViewTop, std::max(1, ViewCols) - 1, std::max(1, ViewRows) - 1);
}

void TMapForm::overviewPressed(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    if (button != Qt::LeftButton) return;
    // The clicked cell becomes the view's top-left corner.
    scrollTo(x, y);
    ui_.Overview->update();
}

void TMapForm::Undo1Click() { showReport(session_.undo()); }

void TMapForm::Redo1Click() { showReport(session_.redo()); }

void TMapForm::wheel(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        zoomRest_ += angle.y();
        const QPoint at = event->position().toPoint();
        for (; zoomRest_ >= kNotch; zoomRest_ -= kNotch) zoomStep(+1, at);
        for (; zoomRest_ <= -kNotch; zoomRest_ += kNotch) zoomStep(-1, at);
        return;
    }
    int dx = angle.x(), dy = angle.y();
    if ((event->modifiers() & Qt::ShiftModifier) && dx == 0) std::swap(dx, dy);
    wheelRestX_ += dx;
    wheelRestY_ += dy;
    const int notchesX = wheelRestX_ / kNotch, notchesY = wheelRestY_ / kNotch;
    wheelRestX_ %= kNotch;
    wheelRestY_ %= kNotch;
    // A notch moves as many screen pixels at every scale: a few cells at 1x, many at 1/16.
    const int step = std::max(1, QApplication::wheelScrollLines() * karvell::kActualCellPixels / CellPixels);
    scrollTo(ViewLeft - notchesX * step, ViewTop - notchesY * step);
}

void TMapForm::keyPressEvent(QKeyEvent* event) {
    if (!EditorActive) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    // A view: the cells the picture box shows whole.
    const int pageX = std::max(1, ui_.MapImg->width() / CellPixels);
    const int pageY = std::max(1, ui_.MapImg->height() / CellPixels);
    const int left = ViewLeft, top = ViewTop;
    switch (event->key()) {
        case Qt::Key_Escape:
            // Drops a floating copy first, then the selection.
            if (floating_)
                floating_ = false;
            else
                selection_ = QRect();
            ui_.MapImg->update();
            break;
        case Qt::Key_Left: scrollTo(left - 1, top); break;
        case Qt::Key_Right: scrollTo(left + 1, top); break;
        case Qt::Key_Up: scrollTo(left, top - 1); break;
        case Qt::Key_Down: scrollTo(left, top + 1); break;
        case Qt::Key_PageUp: scrollTo(left, top - pageY); break;
        case Qt::Key_PageDown: scrollTo(left, top + pageY); break;
        case Qt::Key_Home: scrollTo(left - pageX, top); break;
        case Qt::Key_End: scrollTo(left + pageX, top); break;
        case Qt::Key_Space:
            if (!event->isAutoRepeat()) {
                spaceHeld_ = true;
                if (!panning_) ui_.MapImg->setCursor(Qt::OpenHandCursor);
            }
            break;
        default: QMainWindow::keyPressEvent(event); return;
    }
    event->accept();
}

void TMapForm::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space || event->isAutoRepeat()) {
        QMainWindow::keyReleaseEvent(event);
        return;
    }
    spaceHeld_ = false;
    if (!panning_) ui_.MapImg->unsetCursor();
    event->accept();
}

bool TMapForm::event(QEvent* event) {
    // Hovering a menu item sends its (empty) status tip, which would hide the
    // last report; the editor shows no hints.
    if (event->type() == QEvent::StatusTip) return true;
    return QMainWindow::event(event);
}

bool TMapForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) {
        layoutControls();
        FormResize();
    } else if (watched == ui_.MapImg && event->type() == QEvent::Wheel && EditorActive) {
        wheel(static_cast<QWheelEvent*>(event));
        return true;
    } else if (watched == ui_.MapImg && event->type() == QEvent::Leave) {
        lastPointer_.reset();
        pointer_->clear();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMapForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Restoring a minimised window is spontaneous; only going from hidden to shown draws.
    if (!event->spontaneous()) FormShow();
}

void TMapForm::closeEvent(QCloseEvent* event) {
    if (!offerToSave()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}
