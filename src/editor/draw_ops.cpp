#include "editor/draw_ops.h"

namespace karvell {

CellOutline outlineOf(const CellMask& cells, Rgba colour) {
    using Side = OutlineRun::Side;
    CellOutline outline{{}, colour};
    for (const MaskEdge& e : cells.outline()) {
        // An edge lies between two cells, one of them the set's: it is drawn inside that one.
        if (e.y0 == e.y1)
            outline.runs.push_back(cells.has(e.x0, e.y0) ? OutlineRun{Side::Top, e.y0, e.x0, e.x1}
                                                          : OutlineRun{Side::Bottom, e.y0 - 1, e.x0, e.x1});
        else
            outline.runs.push_back(cells.has(e.x0, e.y0) ? OutlineRun{Side::Left, e.x0, e.y0, e.y1}
                                                          : OutlineRun{Side::Right, e.x0 - 1, e.y0, e.y1});
    }
    return outline;
}

}  // namespace karvell
