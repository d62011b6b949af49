/*
 * Turns the editor's draw operations into QPainter calls over the map picture. paintOverlay builds
 * one Painter and visits the operations in list order, so a later one covers an earlier one.
 * std::visit picks the overload by the operation's type. Cell positions become pixels through the
 * view's pixelX and pixelY, while the ship's finer positions go through at().
 */
#include "editor_window/overlay_painter.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <variant>

namespace {

QColor colourOf(const karvell::Rgba& c) { return QColor(c.r, c.g, c.b, c.a); }

// A line drawn as a frame is: solid black under, dashed colour over.
template <class Draw>
void framed(QPainter& painter, const karvell::Rgba& colour, Draw draw) {
    // The line is drawn twice because the gaps between the dashes then show black, which keeps a
    // frame visible on bright and dark tiles alike. `draw` must leave the pen alone, or both
    // passes would look the same.
    painter.setPen(QPen(Qt::black, 1));
    draw();
    painter.setPen(QPen(colourOf(colour), 1, Qt::DashLine));
    draw();
}

// It holds references, so it must not outlive the paintOverlay call that makes it. A new kind of
// DrawOp needs its own overload here, or std::visit will not compile.
struct Painter {
    QPainter& painter;
    const karvell::Viewport& view;
    const karvell::MapTiles& tiles;
    QSize area;

    void operator()(const karvell::GridLines& grid) const {
        const int p = view.cellPixels();
        painter.setPen(colourOf(grid.colour));
        // The right edge is included, which gives the last column its closing line: 3 cells of 16
        // pixels starting at pixel 0 get lines at 0, 16, 32 and 48.
        for (int x = view.pixelX(grid.cells.left); x <= std::min(view.pixelX(grid.cells.right), area.width()); x += p)
            painter.drawLine(x, 0, x, area.height());
        for (int y = view.pixelY(grid.cells.top); y <= std::min(view.pixelY(grid.cells.bottom), area.height()); y += p)
            painter.drawLine(0, y, area.width(), y);
    }

    void operator()(const karvell::PreviewBlock& tilesOp) const {
        const karvell::CellBlock& block = *tilesOp.block;
        const karvell::CellPoint at = tilesOp.at;
        const karvell::Rect shown = view.cells();
        const int p = view.cellPixels();
        // Only the part of the block inside the view is walked, with right and bottom exclusive. A
        // block 4 wide at x = 10 in a view of cells 12 to 30 gives left 12 and right 14, the
        // block's columns 2 and 3.
        const int left = std::max(at.x, shown.left), right = std::min(at.x + block.width, shown.right);
        const int top = std::max(at.y, shown.top), bottom = std::min(at.y + block.height, shown.bottom);
        for (int x = left; x < right; ++x)
            for (int y = top; y < bottom; ++y) {
                const std::uint8_t code = block.at(x - at.x, y - at.y);
                // Code 0 leaves the map's own tile showing, and a block that hangs over the map's
                // edge is cut there.
                if (code == 0 || !karvell::MapGrid::inMap(x, y)) continue;
                // The image wraps the tile's pixels without copying them, 4 bytes a pixel, so it
                // is used at once and not kept.
                const QImage tile(reinterpret_cast<const uchar*>(tiles.picture(p, code)), p, p, p * 4,
                                  QImage::Format_RGB32);
                painter.drawImage(view.pixelX(x), view.pixelY(y), tile);
            }
    }

    void operator()(const karvell::CellFrame& frame) const {
        if (frame.cells.width() <= 0 || frame.cells.height() <= 0) return;
        const int p = view.cellPixels();
        // A one-pixel pen covers one pixel more than the rectangle's size, hence the -1: 2 cells
        // of 16 pixels give a width of 31 and fill pixels 0 to 31.
        const QRect r(view.pixelX(frame.cells.left), view.pixelY(frame.cells.top), frame.cells.width() * p - 1,
                      frame.cells.height() * p - 1);
        framed(painter, frame.colour, [&] { painter.drawRect(r); });
    }

    void operator()(const karvell::CellOutline& outline) const {
        using Side = karvell::OutlineRun::Side;
        const int p = view.cellPixels();
        framed(painter, outline.colour, [&] {
            for (const karvell::OutlineRun& run : outline.runs) {
                const bool across = run.side == Side::Top || run.side == Side::Bottom;
                // The line stays inside the run's own cells. With 16-pixel cells and a row
                // starting at pixel 32, a top side is drawn at 32 and a bottom side at 47.
                const int far = run.side == Side::Right || run.side == Side::Bottom ? p - 1 : 0;
                if (across) {
                    const int y = view.pixelY(run.line) + far;
                    painter.drawLine(view.pixelX(run.from), y, view.pixelX(run.to) - 1, y);
                } else {
                    const int x = view.pixelX(run.line) + far;
                    painter.drawLine(x, view.pixelY(run.from), x, view.pixelY(run.to) - 1);
                }
            }
        });
    }

    // Map pixels (16 a cell) to the picture's.
    QPointF at(double mapX, double mapY) const {
        // At 8 pixels a cell the scale is 0.5, so map pixel 40 (two and a half cells) lands 20
        // pixels from the map's left edge.
        const double scale = view.cellPixels() / 16.0;
        return {view.pixelX(0) + mapX * scale, view.pixelY(0) + mapY * scale};
    }

    void operator()(const karvell::ShipMark& ship) const {
        const double scale = view.cellPixels() / 16.0;
        const QPointF centre = at(ship.centreX, ship.centreY);
        const double half = ship.half * scale;
        // Without the save and restore, the filled brush would carry over and fill the next
        // frame's rectangle.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colourOf(ship.colour), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half));
        const QPointF arrow[3] = {at(ship.arrow[0][0], ship.arrow[0][1]), at(ship.arrow[1][0], ship.arrow[1][1]),
                                  at(ship.arrow[2][0], ship.arrow[2][1])};
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(colourOf(ship.colour));
        painter.drawPolygon(arrow, 3);
        painter.restore();
    }
};

}  // namespace

void paintOverlay(QPainter& painter, const karvell::DrawOps& ops, const karvell::Viewport& view,
                  const karvell::MapTiles& tiles, QSize area) {
    const Painter paint{painter, view, tiles, area};
    for (const karvell::DrawOp& op : ops) std::visit(paint, op);
}
