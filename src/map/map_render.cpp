/*
 * Draws a tile map onto a pixel canvas by copying ready-made cell pictures. MapTiles holds 256
 * pictures for a scale, one after another by code: the 1x set comes from the tileset, smaller ones
 * are averaged from it and larger ones repeat its pixels. drawMap clips the wanted cells to map
 * and canvas, folds the swap table into a lookup of shown codes, then sends whole cells to a fast
 * copier and cells cut by the right or bottom edge to a slower one.
 */
#include "map/map_render.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "tileset/tile_grid.h"

namespace karvell {

namespace {

constexpr int kCodes = 256;

// Guards the scale lookups: an unknown size throws here instead of giving an index past the last
// step.
void requireCellPixels(int cellPixels) {
    if (!isCellPixels(cellPixels))
        throw std::invalid_argument("not a map scale: " + std::to_string(cellPixels) +
                                    " pixels per cell");
}

// The code each cell shows, looked up by (painted << 8) | code: a loaded code
// through the table (or as it is, without one), a painted code as it is.
using ShownCodes = std::array<std::uint8_t, 512>;

ShownCodes shownCodes(const SwapTable* table) {
    ShownCodes shown{};
    for (int code = 0; code < kCodes; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        // Unpainted code 5 is entry 5 and goes through the table; painted code 5 is entry 256 + 5
        // = 261 and stays 5.
        shown[static_cast<std::size_t>(code)] = table ? (*table)[c] : c;
        shown[static_cast<std::size_t>(kCodes + code)] = c;
    }
    return shown;
}

// The painted value must be 0 or 1, or the index would run past the 512 entries.
std::size_t shownIndex(const MapGrid& grid, std::size_t at) {
    return (std::size_t{grid.paintedData()[at]} << 8) | grid.data()[at];
}

// A cell's picture at a given size, over the cells of one column strip at a
// time, so that both the grid's columns and the canvas rows are read and
// written in order: the whole map at 1/16 is a 1024 x 1024 transpose.
template <int P>
void drawWholeCells(const PixelCanvas& canvas, const MapGrid& grid, const MapTiles& tiles,
                    const ShownCodes& shown, const MapView& view, int xs, int xe, int ys, int ye) {
    // At P = 4 a strip is 4 cells, 16 pixels wide; from P = 16 up it is a single cell.
    constexpr int kStrip = P >= 16 ? 1 : 16 / P;  // 64 bytes of a canvas row
    // Fetched once for code 0; code c's picture starts c * P * P pixels further on.
    const std::uint32_t* pictures = tiles.picture(P, 0);
    const std::uint8_t* cells = grid.data();
    const std::uint8_t* painted = grid.paintedData();
    for (int x0 = xs; x0 < xe; x0 += kStrip) {
        const int x1 = std::min(x0 + kStrip, xe);
        for (int y = ys; y < ye; ++y) {
            // There is no clipping here, so the caller must pass only cells that lie wholly on the
            // canvas. The stride counts pixels, not bytes.
            std::uint32_t* out = canvas.pixels + std::ptrdiff_t{y - view.top} * P * canvas.stride +
                                 std::ptrdiff_t{x0 - view.left} * P;
            for (int x = x0; x < x1; ++x, out += P) {
                // The grid is stored column by column: the next y is the next byte, the next x is
                // kStride bytes on.
                const std::size_t at = std::size_t(x) * MapGrid::kStride + std::size_t(y);
                const std::uint8_t code = shown[(std::size_t{painted[at]} << 8) | cells[at]];
                const std::uint32_t* picture = pictures + std::size_t{code} * (P * P);
                for (int row = 0; row < P; ++row)
                    std::memcpy(out + row * canvas.stride, picture + row * P,
                                P * sizeof(std::uint32_t));
            }
        }
    }
}

// One pixel a cell: each cell's colour straight from one table, the shown
// code and its picture folded together, as the whole map at 1/16 is drawn
// for every overview and zoomed-out view.
void drawWholeMapPixels(const PixelCanvas& canvas, const MapGrid& grid, const MapTiles& tiles,
                        const ShownCodes& shown, const MapView& view, int xs, int xe, int ys, int ye) {
    constexpr int kStrip = 16;  // 64 bytes of a canvas row
    std::array<std::uint32_t, 512> colour;
    const std::uint32_t* pictures = tiles.picture(1, 0);
    // At this scale a picture is one pixel, so the code itself is the offset. The loop fills all
    // 512 entries, which start uninitialised.
    for (std::size_t i = 0; i < colour.size(); ++i) colour[i] = pictures[shown[i]];
    const std::uint8_t* cells = grid.data();
    const std::uint8_t* painted = grid.paintedData();
    for (int x0 = xs; x0 < xe; x0 += kStrip) {
        const int x1 = std::min(x0 + kStrip, xe);
        for (int y = ys; y < ye; ++y) {
            std::uint32_t* out = canvas.pixels + std::ptrdiff_t{y - view.top} * canvas.stride + (x0 - view.left);
            // Walks along one canvas row, so each step to the next column jumps kStride in the
            // grid.
            std::size_t at = std::size_t(x0) * MapGrid::kStride + std::size_t(y);
            for (int x = x0; x < x1; ++x, at += MapGrid::kStride)
                *out++ = colour[(std::size_t{painted[at]} << 8) | cells[at]];
        }
    }
}

// A cell the canvas cuts off at its right or bottom edge.
void drawClippedCell(const PixelCanvas& canvas, const MapGrid& grid, const MapTiles& tiles,
                     const ShownCodes& shown, const MapView& view, int x, int y) {
    const int p = view.cellPixels;
    // Widened before multiplying, so a far-off view cannot overflow an int.
    const long long left = (static_cast<long long>(x) - view.left) * p;
    const long long top = (static_cast<long long>(y) - view.top) * p;
    // On a canvas 100 pixels wide at 16 a cell, the cell in column 6 starts at 96 and keeps
    // min(16, 4) = 4 pixels of each row. The picture is still stepped by the full p.
    const int width = static_cast<int>(std::min<long long>(p, canvas.width - left));
    const int height = static_cast<int>(std::min<long long>(p, canvas.height - top));
    if (left < 0 || top < 0 || width <= 0 || height <= 0) return;
    const std::uint8_t code =
        shown[shownIndex(grid, std::size_t(x) * MapGrid::kStride + std::size_t(y))];
    const std::uint32_t* picture = tiles.picture(p, code);
    for (int row = 0; row < height; ++row)
        std::memcpy(canvas.pixels + (top + row) * canvas.stride + left, picture + row * p,
                    static_cast<std::size_t>(width) * sizeof(std::uint32_t));
}

}  // namespace

bool isCellPixels(int cellPixels) {
    return std::find(kCellPixelSteps.begin(), kCellPixelSteps.end(), cellPixels) !=
           kCellPixelSteps.end();
}

std::string scaleName(int cellPixels) {
    requireCellPixels(cellPixels);
    // At 16 pixels for 1x, 32 gives "2x" and 4 gives "1/4".
    if (cellPixels >= kActualCellPixels) return std::to_string(cellPixels / kActualCellPixels) + "x";
    return "1/" + std::to_string(kActualCellPixels / cellPixels);
}

std::uint32_t cellColour(std::uint8_t code) {
    // The largest product, 255 * 300000, fits in 32 bits. Code 1 gives 0x0493E0, whose low byte
    // becomes red: 0xFFE09304. Code 0 gives opaque black.
    const std::uint32_t value = (static_cast<std::uint32_t>(code) * 300000u) % 16777215u;
    const std::uint32_t r = value & 0xFF, g = (value >> 8) & 0xFF, b = (value >> 16) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

MapTiles::MapTiles() : MapTiles(Image()) {}

MapTiles::MapTiles(const Image& tileset, Order order) {
    const std::vector<std::uint32_t> argb = toArgb32(tileset);
    // Without pixels the size is taken as 0, so the copy loops below do nothing and the codes keep
    // their cellColour.
    const int width = argb.empty() ? 0 : tileset.width();
    const int height = argb.empty() ? 0 : tileset.height();
    constexpr int kA = kActualCellPixels;

    std::vector<std::uint32_t>& actual = pictures_[stepIndex(kA)];
    actual.resize(std::size_t{kCodes} * kA * kA);
    for (int code = 0; code < kCodes; ++code) {
        std::uint32_t* picture = actual.data() + std::size_t(code) * kA * kA;
        // Filled first, so codes without a tile, and the parts of a tile that lie beyond a smaller
        // tileset, still have a defined colour.
        std::fill(picture, picture + kA * kA, cellColour(static_cast<std::uint8_t>(code)));
        if (code < 1 || code > kTileCount) continue;
        const Rect tile = TileRect(code);
        for (int dy = 0; dy < kA && tile.top + dy < height; ++dy)
            for (int dx = 0; dx < kA && tile.left + dx < width; ++dx)
                picture[dy * kA + dx] =
                    argb[std::size_t(tile.top + dy) * std::size_t(width) + std::size_t(tile.left + dx)];
    }

    // Judged on the full 1x picture, with alpha masked off, so one pixel of any other colour makes
    // a code not black.
    for (int code = 0; code < kCodes; ++code) {
        const std::uint32_t* picture = actual.data() + std::size_t(code) * kA * kA;
        black_[static_cast<std::size_t>(code)] =
            std::all_of(picture, picture + kA * kA, [](std::uint32_t pixel) { return (pixel & 0xFFFFFFu) == 0; });
    }
    order_ = order;

    for (int p : kCellPixelSteps) {
        // The 1x set is done, and larger ones are left to enlarge.
        if (p >= kA) continue;
        std::vector<std::uint32_t>& scaled = pictures_[stepIndex(p)];
        scaled.resize(std::size_t{kCodes} * p * p);
        for (int code = 0; code < kCodes; ++code) {
            const std::uint32_t* from = actual.data() + std::size_t(code) * kA * kA;
            std::uint32_t* to = scaled.data() + std::size_t(code) * p * p;
            // At p = 4 each pixel stands for a block of 4 x 4, so count is 16. At p = 1 it is 256,
            // and the channel sums stay far within 32 bits.
            const int block = kA / p;
            const std::uint32_t count = static_cast<std::uint32_t>(block * block);
            for (int y = 0; y < p; ++y)
                for (int x = 0; x < p; ++x) {
                    std::uint32_t r = 0, g = 0, b = 0;
                    for (int sy = y * block; sy < (y + 1) * block; ++sy)
                        for (int sx = x * block; sx < (x + 1) * block; ++sx) {
                            const std::uint32_t pixel = from[sy * kA + sx];
                            r += (pixel >> 16) & 0xFF;
                            g += (pixel >> 8) & 0xFF;
                            b += pixel & 0xFF;
                        }
                    // Adding half the count rounds to the nearest value: a sum of 40 over 16
                    // pixels gives (40 + 8) / 16 = 3, where plain division would give 2.
                    r = (r + count / 2) / count;
                    g = (g + count / 2) / count;
                    b = (b + count / 2) / count;
                    to[y * p + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
                }
        }
    }
    // The larger scales repeat the 1x pixels, so they take the order from them.
    if (order == Order::RgbaBytes)
        for (std::vector<std::uint32_t>& pictures : pictures_)
            for (std::uint32_t& pixel : pictures) {
                // Runs after the averaging, whose shifts expect ARGB. Going through bytes gives
                // the same memory order on any machine: 0xFF102030 is stored as 10 20 30 FF.
                const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                                               static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 24)};
                std::memcpy(&pixel, bytes, sizeof pixel);
            }
    // Only the 2x set is made up front; still larger ones wait until picture is first asked for
    // them.
    enlarge(2 * kA);
}

// The size must be a multiple of the 1x size, as k divides below. At 64 pixels k is 4, so target
// columns 0 to 3 all read source column 0. The source pixels are already in their final order.
void MapTiles::enlarge(int cellPixels) const {
    constexpr int kA = kActualCellPixels;
    const int p = cellPixels, k = p / kA;
    const std::vector<std::uint32_t>& actual = pictures_[stepIndex(kA)];
    std::vector<std::uint32_t>& scaled = pictures_[stepIndex(p)];
    scaled.resize(std::size_t{kCodes} * p * p);
    for (int code = 0; code < kCodes; ++code) {
        const std::uint32_t* from = actual.data() + std::size_t(code) * kA * kA;
        std::uint32_t* to = scaled.data() + std::size_t(code) * p * p;
        for (int y = 0; y < p; ++y)
            for (int x = 0; x < p; ++x) to[y * p + x] = from[(y / k) * kA + x / k];
    }
}

std::size_t MapTiles::stepIndex(int cellPixels) {
    requireCellPixels(cellPixels);
    return static_cast<std::size_t>(
        std::find(kCellPixelSteps.begin(), kCellPixelSteps.end(), cellPixels) -
        kCellPixelSteps.begin());
}

// The first call at a large scale builds its whole set, so it costs more than later ones and
// writes pictures_ despite the const. An empty vector marks a set not built yet.
const std::uint32_t* MapTiles::picture(int cellPixels, std::uint8_t code) const {
    const std::size_t step = stepIndex(cellPixels);
    if (pictures_[step].empty()) enlarge(cellPixels);
    return pictures_[step].data() + std::size_t{code} * std::size_t(cellPixels) * std::size_t(cellPixels);
}

void drawMap(const PixelCanvas& canvas, const MapGrid& grid, const MapTiles& tiles,
             const MapView& view, const Rect& cells, const SwapTable* table) {
    const int p = view.cellPixels;
    // Checked before the canvas, so a wrong scale throws even when there is nothing to draw on.
    requireCellPixels(p);
    if (canvas.pixels == nullptr || canvas.width <= 0 || canvas.height <= 0) return;

    // Cells that touch the canvas, and among them those it shows whole.
    const long long touchedCols = (canvas.width + p - 1) / p, wholeCols = canvas.width / p;
    // A canvas 100 pixels high at 16 a cell touches 7 rows and shows 6 whole.
    const long long touchedRows = (canvas.height + p - 1) / p, wholeRows = canvas.height / p;
    // The view may start outside the map. With view.left at -2 drawing begins at cell 0, two cells
    // in from the canvas' left edge, and the pixels before it are left untouched.
    const long long xs = std::max<long long>({cells.left, 0, view.left});
    const long long xe = std::min<long long>({cells.right, MapGrid::kMapSize, view.left + touchedCols});
    const long long ys = std::max<long long>({cells.top, 0, view.top});
    const long long ye = std::min<long long>({cells.bottom, MapGrid::kMapSize, view.top + touchedRows});
    if (xs >= xe || ys >= ye) return;
    const int x0 = static_cast<int>(xs), x1 = static_cast<int>(xe);
    const int y0 = static_cast<int>(ys), y1 = static_cast<int>(ye);
    // This can fall below x0 when the wanted cells begin in the cut-off column; the whole-cell
    // loops then do nothing.
    const int xWhole = static_cast<int>(std::min<long long>(xe, view.left + wholeCols));
    const int yWhole = static_cast<int>(std::min<long long>(ye, view.top + wholeRows));
    const ShownCodes shown = shownCodes(table);

    // Each size has its own instance, so the copy lengths are compile-time constants. A new scale
    // step needs a case here, or its whole cells would be skipped.
    switch (p) {
        case 1: drawWholeMapPixels(canvas, grid, tiles, shown, view, x0, xWhole, y0, yWhole); break;
        case 128: drawWholeCells<128>(canvas, grid, tiles, shown, view, x0, xWhole, y0, yWhole); break;
        case 64: drawWholeCells<64>(canvas, grid, tiles, shown, view, x0, xWhole, y0, yWhole); break;
        case 32: drawWholeCells<32>(canvas, grid, tiles, shown, view, x0, xWhole, y0, yWhole); break;
        case 16: drawWholeCells<16>(canvas, grid, tiles, shown, view, x0, xWhole, y0, yWhole); break;
        case 8: drawWholeCells<8>(canvas, grid, tiles, shown, view, x0, xWhole, y0, yWhole); break;
        case 4: drawWholeCells<4>(canvas, grid, tiles, shown, view, x0, xWhole, y0, yWhole); break;
        case 2: drawWholeCells<2>(canvas, grid, tiles, shown, view, x0, xWhole, y0, yWhole); break;
    }
    // Takes the cut-off column over its full height, corner included. The max keeps it from
    // starting left of the wanted cells.
    for (int x = std::max(xWhole, x0); x < x1; ++x)
        for (int y = y0; y < y1; ++y) drawClippedCell(canvas, grid, tiles, shown, view, x, y);
    // The cut-off bottom row stops before xWhole, so the corner cell is not drawn twice.
    for (int x = x0; x < xWhole; ++x)
        for (int y = std::max(yWhole, y0); y < y1; ++y) drawClippedCell(canvas, grid, tiles, shown, view, x, y);
}

void drawMap(const PixelCanvas& canvas, const MapGrid& grid, const MapTiles& tiles,
             const MapView& view, const SwapTable* table) {
    drawMap(canvas, grid, tiles, view, {0, 0, MapGrid::kMapSize, MapGrid::kMapSize}, table);
}

}  // namespace karvell
