#pragma once

#include <QImage>
#include <QScrollArea>

#include <functional>

#include "map/map_render.h"
#include "map/viewport.h"
#include "session/session.h"

class PictureBox;

// The whole map at one pixel a cell, drawn by the map renderer as the map
// view draws it at 1/16, with the view's rectangle over it; a click or a drag
// moves the view there. It shows a part of the map at a time and keeps the
// view's rectangle in sight.
class OverviewPanel : public QScrollArea {
    Q_OBJECT
public:
    OverviewPanel(const karvell::Session& session, const karvell::MapTiles& tiles, QWidget* parent = nullptr);

    PictureBox* picture() const { return picture_; }
    // Draws the cells of `cells` again (the whole map after a reload or a new tileset or table).
    void redraw(const karvell::Rect& cells);
    void redrawAll();
    // The view's rectangle moved or changed size.
    void follow(const karvell::Viewport& view);
    // Drawn over the map, under the view's rectangle (the regions).
    void setRegionOverlay(std::function<void(QPainter&)> overlay) { regionOverlay_ = std::move(overlay); }

signals:
    // The clicked cell, to become the view's top-left corner.
    void moveViewTo(int left, int top);

private:
    void pressed(Qt::MouseButton button, int x, int y);

    const karvell::Session& session_;
    const karvell::MapTiles& tiles_;
    PictureBox* picture_ = nullptr;
    QRect frame_;  // the view's cells
    std::function<void(QPainter&)> regionOverlay_;
};
