#pragma once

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

using DrawOp = std::variant<GridLines, PreviewBlock, CellFrame, CellOutline>;
using DrawOps = std::vector<DrawOp>;

// The outline of a set of cells (CellMask::outline), each edge turned to the
// side of the cells it bounds.
CellOutline outlineOf(const CellMask& cells, Rgba colour);

}  // namespace karvell
