#pragma once

#include <cstdint>

#include "level/code_usage.h"
#include "level/swap_table.h"
#include "map/cell_edit.h"
#include "map/cell_mask.h"
#include "map/map_grid.h"
#include "map/map_tools.h"

namespace karvell {

// The magic wand: the cells a bucket fill at (x, y) would reach, the
// side-connected cells of that cell's saved code (empty cells too); none
// outside the map.
CellMask wandCells(const MapGrid& grid, const SwapTable& table, int x, int y);
// Every cell of the map whose saved code is `code`.
CellMask cellsOfCode(const MapGrid& grid, const SwapTable& table, std::uint8_t code);

// Cells lifted off the map in the shape they were selected in: what Copy
// keeps of a selection, and what a paste carries while it floats.
struct MaskedBlock {
    // Saved codes, row by row; 0 leaves the map under it as it is. A turned
    // large object may lie outside the mask (see turnBlock).
    CellBlock block;
    // The selected cells, in the block's own cells: (0, 0) is its top-left.
    CellMask mask;
    friend bool operator==(const MaskedBlock&, const MaskedBlock&) = default;
};

// The selection's cells inside the map, with its bounds' top-left as the
// block's (0, 0); cells of the bounds outside the selection hold 0.
MaskedBlock copySelection(const MapGrid& grid, const SwapTable& table, const CellMask& selection);
// Every cell of the selection inside the map emptied (Delete, and Cut after Copy).
CellEdit eraseSelection(const MapGrid& grid, const CellMask& selection);
// The block's codes other than 0 painted with its (0, 0) at `at`; what falls
// outside the map is left out.
CellEdit pasteBlock(const MapGrid& grid, const SwapTable& table, const MaskedBlock& block, CellPoint at);

struct MoveEdit {
    CellEdit edit;
    CellMask selection;  // where the cells went, inside the map
};
// The selection's cells moved by (dx, dy): the selection emptied, then its
// tiles painted where it went; what would land outside the map is left out.
MoveEdit moveSelection(const MapGrid& grid, const SwapTable& table, const CellMask& selection, int dx, int dy);

struct ReplaceEdit {
    CellEdit edit;
    // The cells it changed, by the saved code each held.
    CodeCounts from{};
    std::uint64_t changed = 0;
};
// Map > "Replace in selection...": each cell of the selection inside the map
// whose saved code `replacement` sends elsewhere gets that code (0 empties
// it); every other cell, and every cell outside the selection, stays.
ReplaceEdit replaceInSelection(const MapGrid& grid, const SwapTable& table, const CellMask& selection,
                               const SwapTable& replacement);

}  // namespace karvell
