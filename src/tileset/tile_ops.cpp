#include "tileset/tile_ops.h"

#include <array>

#include "tileset/tile_grid.h"

namespace karvell {

namespace {

constexpr int kMax = kTileSize - 1;

// Where pixel (x, y) of the old tile goes in the new one.
void destination(TileTransform transform, int x, int y, int& nx, int& ny) {
    switch (transform) {
        case TileTransform::MirrorTopBottom: nx = x; ny = kMax - y; break;
        case TileTransform::MirrorLeftRight: nx = kMax - x; ny = y; break;
        case TileTransform::RotateRight: nx = kMax - y; ny = x; break;
        case TileTransform::RotateLeft: nx = y; ny = kMax - x; break;
    }
}

bool inside(const Image& image, const Rect& r) {
    return r.left >= 0 && r.top >= 0 && r.right <= image.width() && r.bottom <= image.height();
}

}  // namespace

void transformTiles(Image& tileset, TileTransform transform) {
    // Stored values move within one image, so no pixel can take a value it
    // did not have, whatever the format.
    std::array<std::uint32_t, kTileSize * kTileSize> tile{};
    for (int code = 1; code <= kTileCount; ++code) {
        const Rect r = TileRect(code);
        if (!inside(tileset, r)) continue;
        for (int y = 0; y < kTileSize; ++y)
            for (int x = 0; x < kTileSize; ++x)
                tile[y * kTileSize + x] = tileset.raw(r.left + x, r.top + y);
        int nx = 0, ny = 0;
        for (int y = 0; y < kTileSize; ++y)
            for (int x = 0; x < kTileSize; ++x) {
                destination(transform, x, y, nx, ny);
                tileset.setRaw(r.left + nx, r.top + ny, tile[y * kTileSize + x]);
            }
    }
}

TileCopyOutcome copyTile(const Image& source, int s, Image& target, int t) {
    if (s > kTileCount || t > kTileCount || s < 1) return TileCopyOutcome::Refused;
    if (t < 1) return TileCopyOutcome::NoTargetCell;
    copyRect(target, TileRect(t), source, TileRect(s));
    return TileCopyOutcome::Copied;
}

}  // namespace karvell
