/*
 * Shows a scrollable, zoomable part of the map and turns mouse, wheel and key input into view
 * moves or signals that carry map cells. The viewport holds origin and scale; the picture is a
 * bitmap of whole cells, sized by sizeView and filled by drawMap from the session's grid.
 * Scrolling by keys, wheel or panning goes through scrollTo and zooming through zoomTo, and both
 * end in setView, which brings scroll bars, viewport and bitmap into step with one redraw.
 * EditorActive gates drawing and scrolling, so show() has to come first, and close() turns them
 * off again.
 */
#include "editor_window/map_pane.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cstring>

#include "editor/zoom.h"
#include "widgets/picture_box.h"

namespace {

constexpr int kMapSize = karvell::MapGrid::kMapSize;
constexpr int kNotch = 120;  // one wheel notch in QWheelEvent's eighths of a degree
constexpr int kScrollBarThickness = 15;

}  // namespace

MapPane::MapPane(const karvell::Session& session, const karvell::MapTiles& tiles, QWidget* parent)
    : QObject(parent), session_(session), tiles_(tiles) {
    client_ = new QWidget(parent);
    QPalette black = client_->palette();
    black.setColor(QPalette::Window, Qt::black);
    client_->setPalette(black);
    client_->setAutoFillBackground(true);

    MapImg = new PictureBox(client_);
    // Keys go to the map: arrows and pages scroll, Space held pans.
    MapImg->setFocusPolicy(Qt::StrongFocus);
    ScrollBar1 = new QScrollBar(Qt::Horizontal, client_);
    ScrollBar2 = new QScrollBar(Qt::Vertical, client_);
    for (QScrollBar* bar : {ScrollBar1, ScrollBar2}) {
        // The range is the whole map at every scale, not the map less one view, so the view can
        // run past the right and bottom edges; sizeView and redrawmap deal with the places that
        // have no cell.
        bar->setRange(0, kMapSize);
        bar->setSingleStep(1);
        bar->setPageStep(1);
        // Set before the slots are connected, so the starting value causes no scroll.
        bar->setValue(512);
        // Clicking a bar leaves the focus on the map box, where the arrow keys are wanted.
        bar->setFocusPolicy(Qt::NoFocus);
    }
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &MapPane::ScrollBar1Change);
    connect(ScrollBar2, &QScrollBar::valueChanged, this, &MapPane::ScrollBar2Change);
    connect(MapImg, &PictureBox::mousePressed, this, &MapPane::mouseDown);
    connect(MapImg, &PictureBox::mouseMoved, this, &MapPane::mouseMove);
    connect(MapImg, &PictureBox::mouseReleased, this, &MapPane::mouseUp);
    // The client area is watched for resizing, the map box for the wheel and for the pointer
    // leaving.
    client_->installEventFilter(this);
    MapImg->installEventFilter(this);
}

void MapPane::setOverlay(std::function<void(QPainter&)> overlay) { MapImg->setOverlay(std::move(overlay)); }

// The hand shown for Space or a pan takes precedence: the tool's cursor is then only remembered,
// and restoreCursor applies it when the hand goes.
void MapPane::setToolCursor(std::optional<Qt::CursorShape> cursor) {
    toolCursor_ = cursor;
    if (!spaceHeld_ && !panning_) restoreCursor();
}

void MapPane::restoreCursor() {
    if (toolCursor_)
        MapImg->setCursor(*toolCursor_);
    else
        MapImg->unsetCursor();
}

// The canvas points straight into the picture's pixels, so it is good only until the picture is
// replaced. Its row stride counts pixels, not bytes: 1152 bytes a row is 288. Without a picture it
// is empty.
karvell::PixelCanvas MapPane::canvas() {
    QImage& bitmap = MapImg->picture();
    if (bitmap.isNull()) return {};
    // bits() detaches once here, not once per row of every cell.
    return {reinterpret_cast<std::uint32_t*>(bitmap.bits()), bitmap.bytesPerLine() / qsizetype(sizeof(QRgb)),
            bitmap.width(), bitmap.height()};
}

// The cell rectangle leaves out its right and bottom edges, so {x, y, x + 1, y + 1} is one cell.
// Just that cell's square is repainted, which keeps painting with a tool cheap.
void MapPane::redrawtile(int x, int y) {
    if (!EditorActive || !karvell::MapGrid::inMap(x, y)) return;
    karvell::drawMap(canvas(), session_.grid(), tiles_, viewport_.view(), {x, y, x + 1, y + 1}, &session_.table());
    const int p = viewport_.cellPixels();
    MapImg->update(viewport_.pixelX(x), viewport_.pixelY(y), p, p);
}

void MapPane::redrawCells(const karvell::Rect& cells) {
    if (!EditorActive) return;
    karvell::drawMap(canvas(), session_.grid(), tiles_, viewport_.view(), cells, &session_.table());
    MapImg->update(cellsToPixels(cells));
}

void MapPane::redrawmap() {
    if (!EditorActive) return;
    // Taken before the fill below, which writes to the same pixels: bits() has already made the
    // image unshared.
    const karvell::PixelCanvas target = canvas();
    // At 1x the places past the map keep what they showed; at the other
    // scales what they showed belongs to another scale or origin.
    if (viewport_.cellPixels() != karvell::kActualCellPixels && viewport_.pastTheMap())
        MapImg->picture().fill(Qt::black);
    karvell::drawMap(target, session_.grid(), tiles_, viewport_.view(), viewport_.cells(), &session_.table());
    MapImg->update();
    emit viewChanged();
}

QRect MapPane::cellsToPixels(const karvell::Rect& cells) const {
    const int p = viewport_.cellPixels();
    return QRect(viewport_.pixelX(cells.left), viewport_.pixelY(cells.top), cells.width() * p, cells.height() * p);
}

// Makes the bitmap fit a whole number of cells. An unchanged size keeps the bitmap as it is,
// unless `fresh` is set because the scale changed and the old pixels no longer fit any cell.
void MapPane::sizeView(bool fresh) {
    viewport_.setArea(client_->width(), client_->height(), MapImg->width(), MapImg->height());
    const int p = viewport_.cellPixels();
    const QSize size(p * viewport_.cols(), p * viewport_.rows());
    const QImage& old = MapImg->picture();
    if (!fresh && old.size() == size) return;
    // Places no cell is drawn on (past column or row 1023) keep what they showed.
    QImage bitmap(size, QImage::Format_RGB32);
    bitmap.fill(Qt::black);
    // Keeps the top-left part common to both sizes: growing from 304 to 320 pixels copies 304 and
    // leaves 16 black until the next redraw. Copying raw rows relies on the old picture also
    // having 4 bytes a pixel.
    const int copyWidth = fresh ? 0 : std::min(old.width(), size.width());
    for (int row = 0; copyWidth > 0 && row < std::min(old.height(), size.height()); ++row)
        std::memcpy(bitmap.scanLine(row), old.constScanLine(row), static_cast<std::size_t>(copyWidth) * sizeof(QRgb));
    // Comes last, because `old` refers to the very picture this replaces.
    MapImg->setPicture(std::move(bitmap));
}

// The bottom bar takes the full width and the right one stops above it. A client area of 306 by
// 280 leaves 291 by 265 for the map; a tiny window gives sizes of 0, not negative ones.
void MapPane::layoutControls() {
    const int w = client_->width(), h = client_->height();
    const int bar = kScrollBarThickness;
    ScrollBar1->setGeometry(0, h - bar, w, bar);
    ScrollBar2->setGeometry(w - bar, 0, bar, std::max(h - bar, 0));
    MapImg->setGeometry(0, 0, std::max(w - bar, 0), std::max(h - bar, 0));
}

// The flag goes up first, since redrawmap returns at once without it, and the bitmap must have its
// size before it is drawn.
void MapPane::show() {
    EditorActive = true;
    sizeView();
    redrawmap();
    MapImg->setFocus();
}

// The layout is kept up even while closed. It comes before sizeView, which reads the map box's new
// size.
void MapPane::resized() {
    layoutControls();
    if (!EditorActive) return;
    sizeView();
    redrawmap();
}

// Space and the pan are dropped here, as their release events may not arrive once the window is
// gone.
void MapPane::close() {
    EditorActive = false;
    panning_ = false;
    spaceHeld_ = false;
    restoreCursor();
}

void MapPane::ScrollBar1Change(int) {
    if (!EditorActive) return;
    viewport_.setOrigin(ScrollBar1->value(), viewport_.top());
    redrawmap();
}

void MapPane::ScrollBar2Change(int) {
    if (!EditorActive) return;
    viewport_.setOrigin(viewport_.left(), ScrollBar2->value());
    redrawmap();
}

// Clamps, so callers may pass any origin, even a negative one. The bars are compared as well as
// the viewport, so a bar out of step with the origin is still corrected.
void MapPane::scrollTo(int left, int top) {
    if (!EditorActive) return;
    left = std::clamp(left, ScrollBar1->minimum(), ScrollBar1->maximum());
    top = std::clamp(top, ScrollBar2->minimum(), ScrollBar2->maximum());
    if (left == viewport_.left() && top == viewport_.top() && left == ScrollBar1->value() &&
        top == ScrollBar2->value())
        return;
    setView(viewport_.cellPixels(), left, top);
}

// Takes the origin as given, without clamping; scrollTo clamps before calling.
void MapPane::setView(int cellPixels, int left, int top) {
    const bool rescaled = cellPixels != viewport_.cellPixels();
    viewport_.setCellPixels(cellPixels);
    {
        // With signals on, each bar would run its own slot and redraw, the first time with only
        // one axis moved.
        const QSignalBlocker block1(ScrollBar1), block2(ScrollBar2);
        ScrollBar1->setValue(left);
        ScrollBar2->setValue(top);
    }
    viewport_.setOrigin(left, top);
    // Needs the new scale, set above, to work out columns and rows, and has to precede the redraw
    // that fills the new bitmap.
    if (rescaled) sizeView(true);
    redrawmap();
    if (rescaled) emit scaleChanged();
}

void MapPane::zoomTo(int cellPixels, QPoint anchor) {
    if (!EditorActive || !karvell::isCellPixels(cellPixels) || cellPixels == viewport_.cellPixels()) return;
    // Worked out while the viewport still has the old scale, which it needs to know what lies
    // under the anchor.
    const karvell::CellPoint origin = viewport_.originZoomedAt(cellPixels, anchor.x(), anchor.y());
    setView(cellPixels, origin.x, origin.y);
}

void MapPane::zoomStep(int direction, QPoint anchor) {
    // A step of 0 means there is no scale to go to, and nothing happens.
    if (const int next = karvell::zoomStep(viewport_.cellPixels(), direction)) zoomTo(next, anchor);
}

QPoint MapPane::pictureCentre() const { return {MapImg->width() / 2, MapImg->height() / 2}; }

// Stores pixels and converts on request, so the answer stays right when the map scrolls or zooms
// under a resting pointer.
std::optional<karvell::CellPoint> MapPane::pointerCell() const {
    if (!EditorActive || !lastPointer_) return std::nullopt;
    return viewport_.cellAt(lastPointer_->x(), lastPointer_->y());
}

void MapPane::mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y) {
    if (!EditorActive) return;
    lastPointer_ = QPoint(x, y);
    if (spaceHeld_ && button == Qt::LeftButton) {
        panning_ = true;
        panFrom_ = {x, y};
        panLeft_ = viewport_.left();
        panTop_ = viewport_.top();
        MapImg->setCursor(Qt::ClosedHandCursor);
        return;
    }
    emit pressed(button, modifiers, viewport_.cellAt(x, y));
}

void MapPane::mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x, int y) {
    if (!EditorActive) return;
    lastPointer_ = QPoint(x, y);
    if (panning_) {
        const int p = viewport_.cellPixels();
        // Measured from where the pan began, not from the last move, so the remainders of the
        // division do not add up. With 16-pixel cells, 40 pixels to the right move the origin 2
        // columns left, and 15 move nothing.
        scrollTo(panLeft_ - (x - panFrom_.x()) / p, panTop_ - (y - panFrom_.y()) / p);
        return;
    }
    const karvell::CellPoint cell = viewport_.cellAt(x, y);
    emit moved(buttons, cell);
}

void MapPane::mouseUp(Qt::MouseButton button, Qt::MouseButtons held, int x, int y) {
    if (panning_) {
        // A pan lasts until the last button is up, even if Space was let go before; the cursor
        // then depends on whether Space is still down.
        if (held != Qt::NoButton) return;
        panning_ = false;
        if (spaceHeld_)
            MapImg->setCursor(Qt::OpenHandCursor);
        else
            restoreCursor();
        return;
    }
    emit released(button, held, viewport_.cellAt(x, y));
}

void MapPane::wheel(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        // Fine wheels send parts of a notch, so the rest is carried over: three turns of 50 make
        // 150, one zoom step with 30 left.
        zoomRest_ += angle.y();
        const QPoint at = event->position().toPoint();
        for (; zoomRest_ >= kNotch; zoomRest_ -= kNotch) zoomStep(+1, at);
        for (; zoomRest_ <= -kNotch; zoomRest_ += kNotch) zoomStep(-1, at);
        return;
    }
    int dx = angle.x(), dy = angle.y();
    // Shift turns a vertical wheel sideways, unless the event already has a horizontal part.
    if ((event->modifiers() & Qt::ShiftModifier) && dx == 0) std::swap(dx, dy);
    wheelRestX_ += dx;
    wheelRestY_ += dy;
    // Division and remainder both round toward zero, so either direction works alike: -150 gives
    // -1 notch and leaves -30.
    const int notchesX = wheelRestX_ / kNotch, notchesY = wheelRestY_ / kNotch;
    wheelRestX_ %= kNotch;
    wheelRestY_ %= kNotch;
    // A notch moves as many screen pixels at every scale: a few cells at 1x, many at 1/16.
    const int step =
        std::max(1, QApplication::wheelScrollLines() * karvell::kActualCellPixels / viewport_.cellPixels());
    // Turning the wheel up is positive and moves toward the top, hence the minus. With 3 lines
    // set, a notch is 3 cells at actual size and 6 at half of it.
    scrollTo(viewport_.left() - notchesX * step, viewport_.top() - notchesY * step);
}

// Returns whether the key was used. Home and End move one view sideways, not to the map's edges; a
// box 291 pixels wide with 16-pixel cells pages by 18.
bool MapPane::keyPressed(QKeyEvent* event) {
    if (!EditorActive) return false;
    // A view: the cells the picture box shows whole.
    const int p = viewport_.cellPixels();
    const int pageX = std::max(1, MapImg->width() / p);
    const int pageY = std::max(1, MapImg->height() / p);
    const int left = viewport_.left(), top = viewport_.top();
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
                if (!panning_) MapImg->setCursor(Qt::OpenHandCursor);
            }
            break;
        default: return false;
    }
    return true;
}

bool MapPane::keyReleased(QKeyEvent* event) {
    // The releases a held key repeats are passed over, or the hand cursor would drop while Space
    // is still down.
    if (event->key() != Qt::Key_Space || event->isAutoRepeat()) return false;
    spaceHeld_ = false;
    if (!panning_) restoreCursor();
    return true;
}

bool MapPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) {
        resized();
    } else if (watched == MapImg && event->type() == QEvent::Wheel && EditorActive) {
        wheel(static_cast<QWheelEvent*>(event));
        // Consumed here, so the wheel does not also reach the widgets around the map; the other
        // events go on to their usual handling.
        return true;
    } else if (watched == MapImg && event->type() == QEvent::Leave) {
        lastPointer_.reset();
        emit pointerLeft();
    }
    return QObject::eventFilter(watched, event);
}
