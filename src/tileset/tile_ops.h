#pragma once

#include "tileset/image.h"

namespace karvell {

// Named as the menu names them, after the axis the picture turns about:
// MirrorTopBottom flips each tile top to bottom (about its horizontal
// axis), MirrorLeftRight left to right (about its vertical axis).
enum class TileTransform { MirrorTopBottom, MirrorLeftRight, RotateRight, RotateLeft };

// Transforms the picture of each of the 190 cells in place, each tile staying
// in its own cell. Cells partly outside the image are skipped whole.
void transformTiles(Image& tileset, TileTransform transform);

enum class TileCopyOutcome { Copied, Refused, NoTargetCell };

// Copies tile s of source into cell t of target ("Copy from Left to Right").
// Refused (nothing changes) when s or t is above 190 or s is below 1;
// NoTargetCell (nothing written) when t is below 1.
TileCopyOutcome copyTile(const Image& source, int s, Image& target, int t);

}  // namespace karvell
