#pragma once
// A tileset whose pictures come in turned families, for the turns of a
// selection with "Remap turned tiles": every other picture is random, with
// no twin any way.

#include <random>

#include "tileset/image.h"
#include "tileset/tile_grid.h"
#include "tileset/tile_ops.h"

namespace karvell::test {

// Tile `to` becomes tile `from` turned by one tile transform.
inline void putTurnedTile(Image& tiles, int to, int from, TileTransform transform) {
    Image turned = tiles;
    transformTiles(turned, transform);
    copyRect(tiles, TileRect(to), turned, TileRect(from));
}

// Codes 10, 11, 12, 13: each the one before turned right (so turning right
// goes round them); 31 is 30 mirrored left to right, 41 is 40 mirrored top
// to bottom; 14 is one colour, its own twin every way.
inline Image twinTileset() {
    Image tiles(kGridWidth, kGridHeight, 24);
    std::mt19937 random(21);
    std::uniform_int_distribution<int> channel(0, 255);
    for (int y = 0; y < tiles.height(); ++y)
        for (int x = 0; x < tiles.width(); ++x)
            tiles.setPixel(x, y, {static_cast<std::uint8_t>(channel(random)), static_cast<std::uint8_t>(channel(random)),
                                  static_cast<std::uint8_t>(channel(random))});
    for (int code = 11; code <= 13; ++code) putTurnedTile(tiles, code, code - 1, TileTransform::RotateRight);
    putTurnedTile(tiles, 31, 30, TileTransform::MirrorLeftRight);
    putTurnedTile(tiles, 41, 40, TileTransform::MirrorTopBottom);
    const Rect plain = TileRect(14);
    for (int y = plain.top; y < plain.bottom; ++y)
        for (int x = plain.left; x < plain.right; ++x) tiles.setPixel(x, y, {90, 90, 90});
    return tiles;
}

}  // namespace karvell::test
