#pragma once

#include <span>

#include "map/map_render.h"

namespace karvell {

// The editor's zoom steps, as pixels a cell takes on screen, largest first:
// 8x down to 1/16, the scales the renderer draws. The window's View menu and
// wheel and the page's scale list, keys and wheel all zoom along them.
inline constexpr std::span<const int> kZoomSteps = kCellPixelSteps;
// "Actual size": a tile's own 16 pixels.
inline constexpr int kActualSize = kActualCellPixels;

// The step after `cellPixels` (+1 larger cells, -1 smaller); 0 when there is
// none, at either end or from a scale that is no step.
int zoomStep(int cellPixels, int direction);

}  // namespace karvell
