#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class QPainter;

// Shows its own image unscaled from the top-left corner, clipped to the box,
// and reports presses and moves in its own pixel coordinates. Both windows use it.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    const QImage& picture() const { return picture_; }
    // Replaces the picture and repaints.
    void setPicture(QImage picture);
    // For drawing into the picture in place; call update() afterwards.
    QImage& picture() { return picture_; }

    // Makes the box a keyboard picker over a grid of cells: it takes the
    // focus, the arrow keys move a highlighted cell, and Space or Return press
    // it as a click in its middle would. The highlight is drawn over the
    // picture, never into it.
    void setCellCursor(int cellSize, int columns, int rows);
    QPoint cursorCell() const { return cursor_; }
    void setCursorCell(QPoint cell);
    // Drawn over the picture on every paint (marks that are not part of it:
    // a selection, a grid, a preview).
    void setOverlay(std::function<void(QPainter&)> overlay) { overlay_ = std::move(overlay); }

signals:
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void mouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
    // buttons: those still held after the release.
    void mouseReleased(Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool picksCells() const { return cellSize_ > 0; }

    QImage picture_;
    int cellSize_ = 0;
    int columns_ = 0;
    int rows_ = 0;
    QPoint cursor_;
    std::function<void(QPainter&)> overlay_;
};
