#pragma once

#include <QImage>
#include <QWidget>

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

private:
    QImage picture_;
};
