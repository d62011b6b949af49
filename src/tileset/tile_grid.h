#pragma once

#include "tileset/image.h"

namespace karvell {

inline constexpr int kTileSize = 16;
inline constexpr int kTileColumns = 19;
inline constexpr int kTileRows = 10;
inline constexpr int kTileCount = kTileColumns * kTileRows;  // 190: the highest code with a picture
inline constexpr int kGridWidth = kTileColumns * kTileSize;    // 304
inline constexpr int kGridHeight = kTileRows * kTileSize;      // 160

// The 16 x 16 cell of code c. Division truncates toward zero, so codes outside
// 1-190 give cells outside the grid (the pickers frame those too).
constexpr Rect TileRect(int code) {
    const int column = (code - 1) % kTileColumns;
    const int row = (code - 1) / kTileColumns;
    return {kTileSize * column, kTileSize * row, kTileSize * column + kTileSize,
            kTileSize * row + kTileSize};
}

// The code whose cell holds pixel (x, y), for x, y inside the grid.
constexpr int TileCodeAt(int x, int y) {
    return kTileColumns * (y / kTileSize) + (x / kTileSize) + 1;
}

// A tileset smaller than one cell has no tile picture at all (nothing to match).
inline bool hasTilePictures(const Image& tileset) {
    return tileset.width() >= kTileSize && tileset.height() >= kTileSize;
}

}  // namespace karvell
