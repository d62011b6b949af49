#pragma once

#include <QSize>

#include "editor/draw_ops.h"
#include "map/map_render.h"
#include "map/viewport.h"

class QPainter;

// Draws the editor's overlay (the core's draw operations) over the map
// picture of a view, in its order: `area` is the picture box's size, beyond
// which nothing is drawn; the tiles of a block come from `tiles` at the
// view's scale, as the map picture draws them.
void paintOverlay(QPainter& painter, const karvell::DrawOps& ops, const karvell::Viewport& view,
                  const karvell::MapTiles& tiles, QSize area);
