#pragma once

#include "map/cell_edit.h"
#include "map/wall_brush.h"

namespace karvell {

struct WallCellsEdit {
    CellEdit edit;
    MissingSlots missing;
};

// The cells of a mask drawn as one wall stroke of a set at once, what the
// wall brush leaves after painting each of them (wall lines and shapes):
// each cell of the mask inside the map gets the set's slot for its side
// neighbours that are in the mask or hold a tile of the set, and each tile
// of the set beside the mask is drawn again from its own neighbours. A slot
// without a tile leaves its cell as it is; a cell is painted only where its
// saved code changes.
WallCellsEdit paintWallCells(const MapGrid& grid, const SwapTable& table, const WallCodes& codes,
                             const CellMask& cells);

}  // namespace karvell
