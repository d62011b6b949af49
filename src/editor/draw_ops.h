#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "map/cell_mask.h"
#include "map/map_tools.h"

namespace karvell {

// A colour and its opacity (255 opaque).
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The colours of what the tools lay over the map: a rectangle being dragged,
// the selection, a floating copy, and the grid.
inline constexpr Rgba kDragFrame{255, 255, 0};
inline constexpr Rgba kSelectionFrame{255, 255, 255};
inline constexpr Rgba kPasteFrame{0, 255, 255};
inline constexpr Rgba kGridLines{255, 255, 255, 60};
// A flying ship, and the place of the problem chosen in the Problems list.
inline constexpr Rgba kShipColour{255, 128, 0};
inline constexpr Rgba kProblemFrame{255, 64, 64};

// What the editor draws over the map picture, never into it, in map cells:
// the core makes the list (ToolController::overlay) and each front end only
// draws it, in its order, at its view's scale (the window's OverlayPainter,
// the page's drawOps). A new kind of mark is a new alternative here and a
// case in both painters.

// A one-pixel line along every cell edge of `cells`.
struct GridLines {
    Rect cells;
    Rgba colour = kGridLines;
};

// The tiles a paste or a move would put down, as Save would write them, with
// the block's top-left cell at `at`; its empty cells show the map under them.
// The block is the controller's, good until its next event.
struct PreviewBlock {
    CellPoint at;
    const CellBlock* block = nullptr;
};

// A frame just inside the edge of `cells`: a dashed line in `colour` over a
// solid black one, so that it shows on any tile.
struct CellFrame {
    Rect cells;
    Rgba colour;
};

// The edges of a set of cells of any shape, drawn as a frame is: each edge a
// run of cell sides, just inside the set.
struct OutlineRun {
    enum class Side { Left, Right, Top, Bottom };
    Side side = Side::Left;
    // The cell column of a left or right run, the row of a top or bottom one.
    int line = 0;
    // The rows of a left or right run, the columns of a top or bottom one; `to` exclusive.
    int from = 0, to = 0;
    friend bool operator==(const OutlineRun&, const OutlineRun&) = default;
};
struct CellOutline {
    std::vector<OutlineRun> runs;
    Rgba colour;
};

// A flying ship, drawn by Karvell itself (no game graphics): the square it
// occupies (side 2 x radius) as a line, and an arrow inside it along its
// heading, filled. In pixels of the map (16 a cell), not cells: the ship
// moves by fractions of a cell. Where the ship is smaller than a few screen
// pixels the core has made the shape larger, so that it still shows.
struct ShipMark {
    double centreX = 0, centreY = 0;
    double half = 0;  // half the square's side
    std::array<std::array<double, 2>, 3> arrow{};  // nose, then the two tail corners
    Rgba colour = kShipColour;
};

using DrawOp = std::variant<GridLines, PreviewBlock, CellFrame, CellOutline, ShipMark>;
using DrawOps = std::vector<DrawOp>;

// The outline of a set of cells (CellMask::outline), each edge turned to the
// side of the cells it bounds.
CellOutline outlineOf(const CellMask& cells, Rgba colour);

}  // namespace karvell
