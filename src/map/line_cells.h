#pragma once

#include <vector>

#include "map/map_tools.h"

namespace karvell {

// The cells of the line from a to b, both ends included, each one a side or
// corner step from the last (Bresenham's): a stroke's pointer positions
// joined, so that a fast hand leaves no gaps.
template <class Visit>
void visitLine(CellPoint a, CellPoint b, Visit visit) {
    const int dx = b.x > a.x ? b.x - a.x : a.x - b.x, sx = a.x < b.x ? 1 : -1;
    const int dy = b.y > a.y ? a.y - b.y : b.y - a.y, sy = a.y < b.y ? 1 : -1;
    int error = dx + dy;
    for (CellPoint at = a;;) {
        visit(at);
        if (at == b) return;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            at.x += sx;
        }
        if (twice <= dx) {
            error += dx;
            at.y += sy;
        }
    }
}

// The cells of the line from a to b, both ends included, each one a side
// step from the last: a wall stroke's pointer positions joined so that its
// walls join too (walls meet only at their sides). Of the two cells a
// diagonal step could pass, it takes the one nearer the true line.
template <class Visit>
void visitSideLine(CellPoint a, CellPoint b, Visit visit) {
    const long long dx = b.x > a.x ? b.x - a.x : a.x - b.x, sx = a.x < b.x ? 1 : -1;
    const long long dy = b.y > a.y ? b.y - a.y : a.y - b.y, sy = a.y < b.y ? 1 : -1;
    CellPoint at = a;
    visit(at);
    for (long long ix = 0, iy = 0; ix < dx || iy < dy;) {
        // Step along x while the next column's middle comes before the next row's.
        if ((1 + 2 * ix) * dy < (1 + 2 * iy) * dx) {
            at.x += static_cast<int>(sx);
            ++ix;
        } else {
            at.y += static_cast<int>(sy);
            ++iy;
        }
        visit(at);
    }
}

// The line tool's cells from a to b, both ends included, in order from a:
// one cell a column (a row, for a line steeper than 45 degrees), the one
// whose centre lies nearest the true line, the upper (left) one of two as
// near. So each cell touches the next at least at a corner, and the cells
// are the same whichever end the line starts from.
std::vector<CellPoint> lineCells(CellPoint a, CellPoint b);

// The same for a line of walls: each cell a side step from the last (walls
// join only at their sides), the cells whose square the true line crosses;
// where it passes through a corner, the lower of the two cells beside it.
// The same cells whichever end it starts from.
std::vector<CellPoint> sideLineCells(CellPoint a, CellPoint b);

// Where a line from a towards b ends when Shift holds it horizontal,
// vertical or at 45 degrees: the nearest of the eight directions, a
// diagonal as long as the longer of the two distances.
CellPoint constrainedLineEnd(CellPoint a, CellPoint b);

}  // namespace karvell
