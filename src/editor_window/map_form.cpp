#include "editor_window/map_form.h"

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
#include <QWheelEvent>

#include <algorithm>
#include <cstring>

#include "common/error.h"
#include "level/level_file.h"
#include "widgets/elided_label.h"
#include "widgets/picture_box.h"

namespace {

constexpr int kMapSize = karvell::MapGrid::kMapSize;
constexpr int kNotch = 120;  // one wheel notch in QWheelEvent's eighths of a degree

// The file name a path box's text names, for titles and questions.
QString fileNameOf(const std::string& pathText) {
    const std::filesystem::path path = karvell::levelPathFromText(pathText);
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
    redrawmap();
}

void TMapForm::tableChanged(int) {
    redrawmap();
    showPointer();
}

void TMapForm::pathsChanged() { updateTitle(); }

void TMapForm::cellChanged(int x, int y) { redrawtile(x, y); }

// "Edit Map" starts the view in the middle of the map and says what it loaded.
void TMapForm::gridReloaded() {
    setView(CellPixels, 512, 512);
    showReport({true, session_.mapLoadReport()});
    updateTitle();
}

void TMapForm::cellsChanged(const karvell::Rect& cells) {
    if (!EditorActive) return;
    karvell::drawMap(canvas(), session_.grid(), tiles_, view(), cells, &session_.table());
    const int p = CellPixels;
    ui_.MapImg->update(p * (cells.left - ViewLeft), p * (cells.top - ViewTop),
                   p * cells.width(), p * cells.height());
    showPointer();
}

void TMapForm::gridReplaced() {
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

void TMapForm::MapImgMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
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
    session_.beginStroke();
    const QPoint cell = cellAt(x, y);
    paint(cell.x(), cell.y(), button == Qt::RightButton ? 0 : session_.paintCode());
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
    // With both buttons held the cell ends empty.
    if (buttons & Qt::RightButton)
        paint(cell.x(), cell.y(), 0);
    else if (buttons & Qt::LeftButton)
        paint(cell.x(), cell.y(), session_.paintCode());
    else
        redrawtile(cell.x(), cell.y());
    showPointer();
}

void TMapForm::MapImgMouseUp(Qt::MouseButton, Qt::MouseButtons held, int, int) {
    if (held != Qt::NoButton) return;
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
                                               karvell::levelPathFromText(session_.targetPath())) +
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
