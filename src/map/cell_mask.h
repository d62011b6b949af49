#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "map/map_tools.h"
#include "tileset/image.h"

namespace karvell {

// The map's cells, 0-1023 on both axes.
inline Rect wholeMap() { return {0, 0, MapGrid::kMapSize, MapGrid::kMapSize}; }

class CellMask;
// The mask's cells inside the map: the mask itself when all are, otherwise
// its clipped copy, kept in `clipped`.
const CellMask& withinMap(const CellMask& cells, CellMask& clipped);

// One side of a cell on a mask's outline, joined with its neighbours along a
// row or a column: from (x0, y0) to (x1, y1) in cell corners, where corner
// (x, y) is the top-left corner of cell (x, y). Horizontal when y0 == y1.
struct MaskEdge {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const MaskEdge&, const MaskEdge&) = default;
};

// A set of cells of any shape: a selection, the cells of a line or an
// ellipse. It keeps the smallest rectangle holding its cells and a byte a
// cell inside it, column by column as the grid stores its cells, so that a
// pass over its cells reads the grid straight down each column. Cells may lie
// outside the map (a floating paste, a shape dragged past the edge); what
// works on the map clips them.
class CellMask {
public:
    CellMask() = default;
    // Every cell of `r`; none for an empty rectangle.
    static CellMask rectangle(Rect r);
    // The cells of `box` whose byte is not 0, `cells` column by column.
    static CellMask fromColumns(Rect box, std::vector<std::uint8_t> cells);
    // The cells of a bucket fill's area.
    static CellMask ofArea(const FillArea& area);
    static CellMask ofPoints(const std::vector<CellPoint>& points);

    // The smallest rectangle holding every cell; empty when there is none.
    Rect bounds() const { return bounds_; }
    std::size_t count() const { return count_; }
    bool empty() const { return count_ == 0; }
    bool has(int x, int y) const {
        return x >= bounds_.left && x < bounds_.right && y >= bounds_.top && y < bounds_.bottom &&
               cells_[index(x, y)] != 0;
    }
    // Whether it is every cell of its bounds (a rectangle selection).
    bool isRectangle() const {
        return count_ == static_cast<std::size_t>(bounds_.width()) * static_cast<std::size_t>(bounds_.height());
    }
    // The bytes of column x from bounds().top down, for x inside the bounds.
    const std::uint8_t* column(int x) const { return cells_.data() + index(x, bounds_.top); }

    // Adding (Shift) and taking away (Ctrl or Alt) from a selection.
    void unite(const CellMask& other);
    void subtract(const CellMask& other);
    // The cells that also lie in `r`: the map's cells of a shape.
    CellMask clippedTo(Rect r) const;
    CellMask moved(int dx, int dy) const;

    // visit(x, top, bottom) for each column's stretches of cells, rows top to
    // bottom - 1, column by column from the left.
    template <class Visit>
    void forEachRun(Visit visit) const {
        const int height = bounds_.height();
        for (int x = bounds_.left; x < bounds_.right; ++x) {
            const std::uint8_t* c = column(x);
            for (int y = 0; y < height;) {
                y = skip(c, y, height, 0);
                if (y >= height) break;
                const int end = skip(c, y, height, 1);
                visit(x, bounds_.top + y, bounds_.top + end);
                y = end;
            }
        }
    }
    // visit(x, y) for every cell, column by column.
    template <class Visit>
    void forEachCell(Visit visit) const {
        forEachRun([&](int x, int top, int bottom) {
            for (int y = top; y < bottom; ++y) visit(x, y);
        });
    }

    // The border between its cells and the rest, as the fewest straight
    // edges: what the editor draws as the selection.
    std::vector<MaskEdge> outline() const;
    // The same cells as a bucket fill's area (what the region edits take).
    FillArea asFillArea() const;

    friend bool operator==(const CellMask&, const CellMask&) = default;

private:
    // The first row from y on, below `height`, whose byte is not `value` (0 or 1).
    static int skip(const std::uint8_t* c, int y, int height, std::uint8_t value);
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(x - bounds_.left) * static_cast<std::size_t>(bounds_.height()) +
               static_cast<std::size_t>(y - bounds_.top);
    }
    // Shrinks the bounds to the cells, counts them, and makes every byte 0 or 1.
    void tighten();

    Rect bounds_;
    std::vector<std::uint8_t> cells_;
    std::size_t count_ = 0;
};

}  // namespace karvell
