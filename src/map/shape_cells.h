#pragma once

#include "map/cell_mask.h"

namespace karvell {

// The rectangle of cells from one corner cell to the other, both included.
Rect boxBetween(CellPoint a, CellPoint b);
// Where a drag from a towards b ends when Shift makes its box a square (a
// circle for an ellipse): as far as the longer of the two distances, on
// the pointer's side.
CellPoint squareEnd(CellPoint a, CellPoint b);

// The shapes of the shape tool; each one's cells are those of `box` it
// covers, as far as they lie in `clip` (the map, where it draws).
//
// A rectangle's outline is its border.
CellMask rectangleCells(Rect box, bool filled, Rect clip = wholeMap());
// An ellipse touching all four sides of its box: a cell belongs to it when
// its centre lies inside the ellipse through the box's sides; its middle row
// always spans the box and its top and bottom rows hold at least the middle
// cell (or two), so that a thin ellipse still touches every side. Symmetric
// about both of the box's axes. The outline is every cell of it with a side
// neighbour outside it: closed for a bucket fill, and with its inside the
// filled ellipse.
CellMask ellipseCells(Rect box, bool filled, Rect clip = wholeMap());
// An ellipse's outline for walls, which join only at their sides: every cell
// of it with a side or corner neighbour outside it, so each cell of the ring
// is a side step from the next. Ends of one or two cells are first widened
// to three or four (a ring cannot pass through a one-cell tip without a dead
// end or a fork), so that from 3 x 3 on every cell of the ring has exactly
// two neighbours in it. Symmetric about both axes and inside the box.
CellMask wallEllipseCells(Rect box, Rect clip = wholeMap());

}  // namespace karvell
