#pragma once

#include <cstddef>

#include "level/orientation.h"
#include "level/tile_match.h"
#include "map/selection_edit.h"

namespace karvell {

// How the editor turns a selection or a floating paste: Z turns right,
// Shift+Z left, X mirrors left to right, Y top to bottom.
enum class Turn { Right, Left, MirrorLeftRight, MirrorTopBottom };

// The whole-map transform that turns the same way: the one whose turned
// twins (turnedTwins) "Remap turned tiles" takes.
OrientationFlags turnFlags(Turn turn);

struct TurnedBlock {
    MaskedBlock block;
    // Where the turned block's (0, 0) lies among the old block's cells.
    CellPoint shift;
    // Cells of codes that have a picture but no turned twin, kept as they are.
    std::size_t withoutTwin = 0;
};

// Turns a block about the middle of its mask's bounds (a turn keeps the
// middle, to within half a cell, and turning back undoes it exactly). Each
// code moves with its cell; a large object (217, 219, 220: the square of
// cells right and down from its cell) moves so that its square covers the
// turned place of its old square, as the whole-map turn moves it, which for
// one at the mask's edge may be outside the mask: the block then holds it
// beyond the mask. Turning four times, or mirroring twice, gives the block
// back. With twins, each code becomes its turned twin as "Remap turned
// tiles" makes it (a code without one stays).
TurnedBlock turnBlock(const MaskedBlock& block, Turn turn, const TurnedTwins* twins = nullptr);

struct TurnEdit {
    CellEdit edit;
    CellMask selection;  // the turned selection
    std::size_t withoutTwin = 0;
    // Large objects the turn would put outside the map, left out.
    std::size_t lostObjects = 0;
};

// Turns the selection's cells inside the map in place: the selection
// emptied and its turned tiles painted. A turned selection that would
// reach past the map's edge is moved back inside, so that no cell is lost;
// an object anchored at the selection's edge whose square would then start
// outside the map is left out and counted.
TurnEdit turnSelection(const MapGrid& grid, const SwapTable& table, const CellMask& selection, Turn turn,
                       const TurnedTwins* twins = nullptr);

}  // namespace karvell
