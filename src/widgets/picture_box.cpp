/*
 * Paints in three layers: the picture, then the owner's overlay, then the cell cursor if the box
 * has focus. Mouse events go out as signals in widget pixels, which are picture pixels too because
 * the picture is drawn unscaled at the origin. With a positive cell size, a press also moves the
 * cursor, and the keyboard can move it or send the same press signal.
 */
#include "widgets/picture_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    // Moves are reported with no button held too (the editor redraws the cell under the pointer).
    setMouseTracking(true);
}

void PictureBox::setPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

void PictureBox::setCellCursor(int cellSize, int columns, int rows) {
    cellSize_ = cellSize;
    columns_ = columns;
    rows_ = rows;
    // Tab reaches it; a click does not take the focus from the box being typed in.
    setFocusPolicy(Qt::TabFocus);
    // Fits the kept cursor into the new grid: cell (15, 15) becomes (7, 3) when the grid is now 8
    // by 4.
    setCursorCell(cursor_);
}

void PictureBox::setCursorCell(QPoint cell) {
    if (!picksCells()) return;
    // Needs at least one column and one row, as std::clamp requires a low bound no higher than the
    // high one.
    const QPoint clamped(std::clamp(cell.x(), 0, columns_ - 1), std::clamp(cell.y(), 0, rows_ - 1));
    if (clamped == cursor_) return;
    cursor_ = clamped;
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!picture_.isNull()) painter.drawImage(QPoint(0, 0), picture_);
    if (overlay_) {
        // Keeps the overlay's pen, transform or clipping from affecting the cursor drawn next.
        painter.save();
        overlay_(painter);
        painter.restore();
    }
    if (picksCells() && hasFocus()) {
        // Dashes of black on white show on any tile.
        const QRect cell(cursor_.x() * cellSize_, cursor_.y() * cellSize_, cellSize_ - 1, cellSize_ - 1);
        // A one-pixel outline reaches one pixel past its rectangle's size, so with 16-pixel cells
        // a size of 15 covers pixels 0 to 15.
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(cell);
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawRect(cell);
    }
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // Negative positions are ruled out before dividing, since -3 / 16 gives 0 and would pick the
    // first cell.
    if (picksCells() && cellSize_ > 0 && p.x() >= 0 && p.y() >= 0)
        setCursorCell(QPoint(p.x() / cellSize_, p.y() / cellSize_));
    emit mousePressed(event->button(), event->modifiers(), p.x(), p.y());
}

void PictureBox::keyPressEvent(QKeyEvent* event) {
    if (!picksCells()) {
        QWidget::keyPressEvent(event);
        return;
    }
    QPoint step;
    switch (event->key()) {
        case Qt::Key_Left: step = {-1, 0}; break;
        case Qt::Key_Right: step = {1, 0}; break;
        case Qt::Key_Up: step = {0, -1}; break;
        case Qt::Key_Down: step = {0, 1}; break;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit mousePressed(Qt::LeftButton, Qt::NoModifier, cursor_.x() * cellSize_ + cellSize_ / 2,
                              cursor_.y() * cellSize_ + cellSize_ / 2);
            return;
        default: QWidget::keyPressEvent(event); return;
    }
    setCursorCell(cursor_ + step);
}

void PictureBox::focusInEvent(QFocusEvent* event) {
    // The cursor is painted only with focus, so gaining or losing focus needs a repaint.
    update();
    QWidget::focusInEvent(event);
}

void PictureBox::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    emit mouseMoved(event->buttons(), event->modifiers(), p.x(), p.y());
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    emit mouseReleased(event->button(), event->buttons(), p.x(), p.y());
}
