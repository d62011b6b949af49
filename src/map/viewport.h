#pragma once

#include <algorithm>

#include "map/map_render.h"
#include "map/map_tools.h"

namespace karvell {

// Which part of the map a view shows: the cell at its top-left corner, the
// scale (pixels a cell takes, one of kCellPixelSteps), and how many whole
// cells its area holds. The origin may run past the map's edge (up to 1024),
// as a scroll bar at its end puts it.
class Viewport {
public:
    static constexpr int kFarthest = MapGrid::kMapSize;

    int left() const { return ViewLeft; }
    int top() const { return ViewTop; }
    int cols() const { return ViewCols; }
    int rows() const { return ViewRows; }
    int cellPixels() const { return CellPixels; }
    MapView view() const { return {ViewLeft, ViewTop, CellPixels}; }
    // The cells the area shows, right and bottom exclusive (some may lie past the map).
    Rect cells() const { return {ViewLeft, ViewTop, ViewLeft + ViewCols, ViewTop + ViewRows}; }
    bool pastTheMap() const {
        return ViewLeft < 0 || ViewTop < 0 || ViewLeft + ViewCols > kFarthest || ViewTop + ViewRows > kFarthest;
    }

    // The area's size in pixels: whole cells of it make the columns and rows.
    void setArea(int width, int height) { setArea(width, height, width, height); }
    // The same when only a part of the area is seen (the rest lies under the
    // scroll bars): at least the cells that part touches, so that cells
    // larger than the hidden strip still fill what is seen.
    void setArea(int width, int height, int shownWidth, int shownHeight) {
        ViewCols = std::max(width / CellPixels, (shownWidth + CellPixels - 1) / CellPixels);
        ViewRows = std::max(height / CellPixels, (shownHeight + CellPixels - 1) / CellPixels);
    }
    // The cell under a pixel of the area. Division truncates toward zero: at
    // 1x, -15..-1 fall in the same cell as 0..15.
    CellPoint cellAt(int x, int y) const { return {x / CellPixels + ViewLeft, y / CellPixels + ViewTop}; }
    // A cell's top-left pixel in the area.
    int pixelX(int cellX) const { return (cellX - ViewLeft) * CellPixels; }
    int pixelY(int cellY) const { return (cellY - ViewTop) * CellPixels; }

    // Sets the origin as it is (a scroll bar's value); true when it moved.
    bool setOrigin(int left, int top) {
        const bool moved = left != ViewLeft || top != ViewTop;
        ViewLeft = left;
        ViewTop = top;
        return moved;
    }
    // The nearest origin a scroll bar allows.
    static int clampOrigin(int value) { return value < 0 ? 0 : value > kFarthest ? kFarthest : value; }
    // Sets the scale; the columns and rows follow at the next setArea.
    void setCellPixels(int cellPixels) { CellPixels = cellPixels; }

    // The origin that keeps the cell under the pixel `anchor` of the area where
    // it is at the new scale, as far as the scroll bars' range allows.
    CellPoint originZoomedAt(int cellPixels, int anchorX, int anchorY) const {
        const CellPoint cell = cellAt(anchorX, anchorY);
        return {clampOrigin(cell.x - anchorX / cellPixels), clampOrigin(cell.y - anchorY / cellPixels)};
    }

private:
    int ViewLeft = 512;
    int ViewTop = 512;
    int ViewCols = 0;
    int ViewRows = 0;
    int CellPixels = kActualCellPixels;
};

}  // namespace karvell
