#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "level/swap_table.h"
#include "level/tile_match.h"
#include "map/block_turn.h"
#include "map/cell_mask.h"
#include "map/selection_edit.h"
#include "session/map_document.h"
#include "session/report.h"

namespace karvell {

// The drawing tools' edits of a map document: each works out its cells with
// the map's own operations (src/map) and takes them as one undo step named
// after the tool, which restores every cell it changed. Cells are painted
// with codes saved as they are, and a cell that saves the code already keeps
// what it holds; what lies outside the map is left out. An edit that would
// change no cell adds no step and says so.

// The shapes of the shape tool; the filled rectangle is the rectangle tool's.
enum class Shape { RectangleOutline, Rectangle, EllipseOutline, Ellipse };

// The step's name: "Rectangle outline", "Ellipse".
const char* shapeName(Shape shape);

// "Line of 14 cells": the cells of lineCells, painted with `code`.
Report drawLine(MapDocument& map, CellPoint from, CellPoint to, std::uint8_t code, const SwapTable& table);
// The shape in `box` (boxBetween the drag's ends), painted with `code`.
Report drawShape(MapDocument& map, Shape shape, Rect box, std::uint8_t code, const SwapTable& table);
// The same with a wall-tile set (0-7), its walls joined as one wall stroke
// joins them: a line of sideLineCells, a rectangle's border, an ellipse's
// ring (wallEllipseCells) or the filled shape. Says which slots it lacked.
Report drawWallLine(MapDocument& map, CellPoint from, CellPoint to, int set, const SwapTable& table);
Report drawWallShape(MapDocument& map, Shape shape, Rect box, int set, const SwapTable& table);

// Copy keeps the selection's tiles in its shape (no step).
MaskedBlock copySelection(const MapDocument& map, const CellMask& selection, const SwapTable& table);
// Delete and Cut: the selection's cells emptied, as a step named `name`.
Report eraseSelection(MapDocument& map, const CellMask& selection, const std::string& name);
// "Paste": the block's tiles put down with its (0, 0) at `at`.
Report pasteBlock(MapDocument& map, const MaskedBlock& block, CellPoint at, const SwapTable& table);

// An edit of a selection, with where the selection is now.
struct SelectionOutcome {
    Report report;
    CellMask selection;
};

// "Move": the selection's tiles moved by (dx, dy).
SelectionOutcome moveSelection(MapDocument& map, const CellMask& selection, int dx, int dy, const SwapTable& table);

// What a turn did with "Remap turned tiles" (nothing without it).
struct TurnOutcome {
    Report report;
    CellMask selection;
    std::size_t withoutTwin = 0;  // cells whose code has no turned twin, kept as they were
};

// "Turn selection right" (left, "Mirror selection left to right", top to
// bottom), in place (turnSelection). With `twins` (turnedTwins of the target
// tileset for turnFlags(turn)), each tile becomes its turned twin, and the
// sentence counts the cells that have none.
const char* turnName(Turn turn);
TurnOutcome turnSelection(MapDocument& map, const CellMask& selection, Turn turn, const SwapTable& table,
                          const TurnedTwins* twins = nullptr);
// A floating paste turned where it floats (no step: the map is not changed
// until it is put down); `at` is where its (0, 0) is, and moves with it.
Report turnFloating(MaskedBlock& block, CellPoint& at, Turn turn, const TurnedTwins* twins = nullptr);

// Map > "Replace in selection...": each cell of the selection whose saved
// code `replacement` sends elsewhere takes that code; the sentence says how
// many cells changed, of which kinds they were, and which kinds they became
// ("Replace in selection: 40 cells (30 wall tiles, 10 flags); 10 flags become
// wall tiles").
Report replaceInSelection(MapDocument& map, const CellMask& selection, const SwapTable& replacement,
                          const SwapTable& table);
// The same for one pair: code `from` becomes `to`.
Report replaceInSelection(MapDocument& map, const CellMask& selection, std::uint8_t from, std::uint8_t to,
                          const SwapTable& table);

}  // namespace karvell
