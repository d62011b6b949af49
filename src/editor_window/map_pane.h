#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

#include <functional>
#include <optional>

#include "map/map_render.h"
#include "map/viewport.h"
#include "session/session.h"

class PictureBox;
class QKeyEvent;
class QPainter;
class QScrollBar;
class QWheelEvent;
class QWidget;

// The map view of the editor: the client area with the picture box MapImg and
// the scroll bars ScrollBar1 and ScrollBar2, the viewport (origin, scale,
// whole cells) and the drawing of the session's grid into the picture, as
// Save would write it. It scrolls, zooms and pans by the wheel, the keys and
// Space held; the pointer's cells go to whoever listens.
class MapPane : public QObject {
    Q_OBJECT
public:
    MapPane(const karvell::Session& session, const karvell::MapTiles& tiles, QWidget* parent);

    QWidget* clientArea() const { return client_; }
    PictureBox* picture() const { return MapImg; }
    QScrollBar* horizontalBar() const { return ScrollBar1; }
    QScrollBar* verticalBar() const { return ScrollBar2; }
    const karvell::Viewport& viewport() const { return viewport_; }
    bool active() const { return EditorActive; }

    // Shown: draws the whole view and takes the keys; closed: nothing draws
    // or scrolls until it is shown again.
    void show();
    void close();
    // The client area was resized.
    void resized();

    void redrawmap();
    void redrawtile(int x, int y);
    // Cells changed in this rectangle.
    void redrawCells(const karvell::Rect& cells);

    // Moves the origin, clamped to the scroll bars' range, with one redraw.
    void scrollTo(int left, int top);
    // The scale, keeping the cell under `anchor` (a pixel of the picture) in place.
    void zoomTo(int cellPixels, QPoint anchor);
    // One step along the scales: +1 larger cells, -1 smaller.
    void zoomStep(int direction, QPoint anchor);
    // The scale and origin together, drawn once.
    void setView(int cellPixels, int left, int top);
    QPoint pictureCentre() const;
    void wheel(QWheelEvent* event);
    // Arrows, pages, Home/End scroll; Space held pans. True when taken.
    bool keyPressed(QKeyEvent* event);
    bool keyReleased(QKeyEvent* event);

    // The cell under the last pointer position over the picture; none once it left.
    std::optional<karvell::CellPoint> pointerCell() const;
    // Cells to the picture's pixels.
    QRect cellsToPixels(const karvell::Rect& cells) const;
    // Drawn over the picture on every paint, never into it.
    void setOverlay(std::function<void(QPainter&)> overlay);
    // The pointer over the map when it does not pan; none for the usual arrow.
    void setToolCursor(std::optional<Qt::CursorShape> cursor);

    // The picture box's pointer, in its own pixels.
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
    void mouseUp(Qt::MouseButton button, Qt::MouseButtons held, int x, int y);
    // The scroll bars' handlers.
    void ScrollBar1Change(int position);
    void ScrollBar2Change(int position);

signals:
    void pressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, karvell::CellPoint cell);
    void moved(Qt::MouseButtons buttons, karvell::CellPoint cell);
    void released(Qt::MouseButton button, Qt::MouseButtons held, karvell::CellPoint cell);
    // The origin or the scale changed (the overview follows, the pointer line too).
    void viewChanged();
    void scaleChanged();
    void pointerLeft();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutControls();
    // The tool's pointer again, once a pan ends.
    void restoreCursor();
    // Sizes the view from the client area; `fresh` starts a black bitmap
    // instead of keeping what the old one showed.
    void sizeView(bool fresh = false);
    karvell::PixelCanvas canvas();

    const karvell::Session& session_;
    const karvell::MapTiles& tiles_;
    QWidget* client_ = nullptr;
    PictureBox* MapImg = nullptr;
    QScrollBar* ScrollBar1 = nullptr;
    QScrollBar* ScrollBar2 = nullptr;
    karvell::Viewport viewport_;
    bool EditorActive = false;
    std::optional<QPoint> lastPointer_;  // in the picture box
    std::optional<Qt::CursorShape> toolCursor_;
    bool spaceHeld_ = false;
    bool panning_ = false;
    QPoint panFrom_;
    int panLeft_ = 0, panTop_ = 0;
    // Wheel turns not yet a whole notch (touchpads send small ones).
    int wheelRestX_ = 0, wheelRestY_ = 0, zoomRest_ = 0;
};
