#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "map/map_grid.h"
#include "tileset/image.h"

namespace karvell {

// The scales the map is drawn at as pixels per cell, largest first: 8x, 4x,
// 2x, 1x (a tile's own 16 pixels), 1/2, 1/4, 1/8 and 1/16 (one pixel a cell,
// the whole map in 1024 x 1024). They are the editor's zoom steps too
// (editor/zoom.h).
inline constexpr std::array<int, 8> kCellPixelSteps = {128, 64, 32, 16, 8, 4, 2, 1};
inline constexpr int kActualCellPixels = 16;

bool isCellPixels(int cellPixels);
// "8x", "4x", "2x", "1x", "1/2", "1/4", "1/8", "1/16".
std::string scaleName(int cellPixels);

// The colour of an empty cell or of a code without a picture:
// (c * 300000) mod (2^24 - 1) read as 0x00BBGGRR, returned as 0xFFRRGGBB.
std::uint32_t cellColour(std::uint8_t code);

// What every code looks like at every scale, worked out once per tileset.
// At 1x a cell is its colour with the tile picture of codes 1-190 over it,
// as far as the tileset covers the tile. 2x, 4x and 8x repeat those pixels;
// below 1x each pixel is the mean of the 1x block it stands for (each channel
// rounded half up), so at 1/16 a cell is its 1x picture's mean colour. Codes
// without a picture therefore keep their colour at every scale. The pictures
// of 4x and 8x (20 MiB) are made when first asked for, which most views never
// do; that makes picture() no call for two threads at once.
class MapTiles {
public:
    // How a pixel's word holds its colour: 0xFFRRGGBB (Qt's RGB32), or the
    // bytes R, G, B, A in memory order (what a browser canvas takes), so a
    // page's picture needs no pass of its own to reorder it.
    enum class Order { Argb, RgbaBytes };

    // No tileset: every code is its colour.
    MapTiles();
    explicit MapTiles(const Image& tileset, Order order = Order::Argb);

    // cellPixels x cellPixels pixels in the tiles' order, top row first.
    const std::uint32_t* picture(int cellPixels, std::uint8_t code) const;
    Order order() const { return order_; }
    // Whether a code's 1x picture is black all over (code 0's is): map
    // objects under the tiles show through black.
    bool allBlack(std::uint8_t code) const { return black_[code]; }

private:
    static std::size_t stepIndex(int cellPixels);
    // The pictures at a scale larger than 1x, each 1x pixel repeated.
    void enlarge(int cellPixels) const;
    mutable std::array<std::vector<std::uint32_t>, kCellPixelSteps.size()> pictures_;
    Order order_ = Order::Argb;
    std::array<bool, 256> black_{};
};

// A caller's pixels, in the order of the tiles drawn into them (0xFFRRGGBB
// unless they were made otherwise); stride counts pixels, not bytes.
struct PixelCanvas {
    std::uint32_t* pixels = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0, height = 0;
};

// Which map cell lands on the canvas' top-left pixel, and how large cells are.
struct MapView {
    int left = 0, top = 0;
    int cellPixels = kActualCellPixels;
};

// Draws the cells of `cells` (right and bottom exclusive) that lie in the map
// onto the canvas, cell (x, y) with its top-left pixel at
// ((x - view.left) * p, (y - view.top) * p); what falls outside the canvas is
// clipped. Pixels no such cell covers keep what they held. With a table, a
// loaded cell shows the code the table sends it to, as Save writes it (the
// editor); without one it shows its own code (a level as it is). A painted
// cell always shows its own code.
void drawMap(const PixelCanvas& canvas, const MapGrid& grid, const MapTiles& tiles,
             const MapView& view, const Rect& cells, const SwapTable* table = nullptr);
// Every map cell that falls on the canvas.
void drawMap(const PixelCanvas& canvas, const MapGrid& grid, const MapTiles& tiles,
             const MapView& view, const SwapTable* table = nullptr);

}  // namespace karvell
