#include "map/map_render.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_support.h"
#include "tileset/bmp.h"
#include "tileset/tile_grid.h"

namespace karvell {
namespace {

constexpr std::uint32_t kUntouched = 0x12345678;  // not opaque: no drawn pixel can be this

std::uint32_t argbOf(Rgb c) {
    return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

// The 1x pixel (dx, dy) of a cell holding code, worked out the slow way: the
// colour of (c * 300000) mod (2^24 - 1) as 0x00BBGGRR, covered by the tileset's
// pixel where the tileset holds the tile's rectangle.
std::uint32_t actualPixel(const Image& tileset, int code, int dx, int dy) {
    if (code >= 1 && code <= kTileCount) {
        const Rect tile = TileRect(code);
        if (tileset.contains(tile.left + dx, tile.top + dy))
            return argbOf(tileset.pixel(tile.left + dx, tile.top + dy));
    }
    const std::uint32_t v = (static_cast<std::uint32_t>(code) * 300000u) % 16777215u;
    return argbOf({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                   static_cast<std::uint8_t>(v >> 16)});
}

// Pixel (ox, oy) of a cell at p pixels a cell: a 1x pixel doubled at 2x, the
// rounded mean of the 1x block it stands for below 1x.
std::uint32_t scaledPixel(const Image& tileset, int code, int p, int ox, int oy) {
    if (p >= 16) return actualPixel(tileset, code, ox * 16 / p, oy * 16 / p);
    const int block = 16 / p;
    std::uint32_t sum[3] = {};
    for (int dy = oy * block; dy < (oy + 1) * block; ++dy)
        for (int dx = ox * block; dx < (ox + 1) * block; ++dx) {
            const std::uint32_t pixel = actualPixel(tileset, code, dx, dy);
            sum[0] += (pixel >> 16) & 0xFF;
            sum[1] += (pixel >> 8) & 0xFF;
            sum[2] += pixel & 0xFF;
        }
    const std::uint32_t n = static_cast<std::uint32_t>(block * block);
    for (std::uint32_t& s : sum) s = (s + n / 2) / n;
    return 0xFF000000u | (sum[0] << 16) | (sum[1] << 8) | sum[2];
}

// A 304 x 160 tileset whose neighbouring pixels all differ.
Image patternTileset() {
    Image image(kGridWidth, kGridHeight, 24);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, {static_cast<std::uint8_t>(x * 7 + 1), static_cast<std::uint8_t>(y * 13),
                                  static_cast<std::uint8_t>(201 + (x + y) % 3)});
    return image;
}

// 20 x 20 pixels: tile 1 whole, tile 2 a 4-pixel strip, tile 20 a 4-row strip.
Image smallTileset() {
    Image image(20, 20, 24);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixel(x, y, {static_cast<std::uint8_t>(10 * x), 2, static_cast<std::uint8_t>(9 * y)});
    return image;
}

// Every code somewhere, empty cells among them, and the first tiles often.
MapGrid mixedGrid() {
    MapGrid grid;
    for (int x = 0; x < MapGrid::kMapSize; ++x)
        for (int y = 0; y < MapGrid::kMapSize; ++y) {
            const int n = (x * 7919 + y * 104729 + x * y) % 300;
            grid.set(x, y, static_cast<std::uint8_t>(n < 256 ? n : n % 21));
        }
    return grid;
}

struct OwnedCanvas {
    OwnedCanvas(int width, int height, int stride)
        : pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), kUntouched),
          canvas{pixels.data(), stride, width, height} {}
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * canvas.stride + x]; }
    std::vector<std::uint32_t> pixels;
    PixelCanvas canvas;
};

struct DrawCase {
    const char* name;
    const char* tileset;  // "pattern", "small" or "none"
    MapView view;         // cellPixels is set per scale
    int width, height, stride;
    Rect cells;
};

void PrintTo(const DrawCase& c, std::ostream* out) { *out << c.name; }

Image tilesetFor(const std::string& name) {
    if (name == "pattern") return patternTileset();
    if (name == "small") return smallTileset();
    return Image();
}

constexpr Rect kWholeMap{0, 0, 1024, 1024};

class DrawMapAtEveryScale : public ::testing::TestWithParam<std::tuple<DrawCase, int>> {};

// Against the slow twin: every pixel of the canvas is either the pixel of the
// cell on it, or untouched where no drawn cell lies.
TEST_P(DrawMapAtEveryScale, MatchesTheSlowTwinPixelForPixel) {
    static const MapGrid grid = mixedGrid();
    const auto& [c, p] = GetParam();
    const Image tileset = tilesetFor(c.tileset);
    const MapTiles tiles(tileset);
    MapView view = c.view;
    view.cellPixels = p;
    OwnedCanvas out(c.width, c.height, c.stride);
    drawMap(out.canvas, grid, tiles, view, c.cells);

    int wrong = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.stride; ++x) {
            const int cx = view.left + x / p, cy = view.top + y / p;
            const bool drawn = x < c.width && MapGrid::inMap(cx, cy) && cx >= c.cells.left &&
                               cx < c.cells.right && cy >= c.cells.top && cy < c.cells.bottom;
            const std::uint32_t want =
                drawn ? scaledPixel(tileset, grid.at(cx, cy), p, x % p, y % p) : kUntouched;
            if (out.at(x, y) != want && ++wrong <= 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") of cell (" << cx << ", " << cy
                              << ") is " << std::hex << out.at(x, y) << ", expected " << want;
        }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Views, DrawMapAtEveryScale,
    ::testing::Combine(
        ::testing::Values(
            DrawCase{"wholeCellsOnly", "pattern", {512, 512}, 128, 96, 128, kWholeMap},
            // The canvas cuts the last column and row; the stride is wider than the canvas.
            DrawCase{"cellsCutAtTheEdges", "pattern", {100, 7}, 75, 53, 80, kWholeMap},
            DrawCase{"pastTheMapKeepsItsPixels", "pattern", {1015, 1020}, 160, 96, 160, kWholeMap},
            DrawCase{"beforeTheMapKeepsItsPixels", "none", {-3, -2}, 64, 64, 64, kWholeMap},
            DrawCase{"onlyTheCellsAsked", "pattern", {500, 500}, 96, 96, 96, {503, 501, 506, 503}},
            DrawCase{"smallTilesetCoversWhatItHas", "small", {0, 0}, 96, 64, 96, kWholeMap}),
        ::testing::ValuesIn(kCellPixelSteps)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" +
               std::to_string(std::get<1>(info.param)) + "px";
    });

TEST(DrawMap, TheWholeRealMapAtOneSixteenthIsEachTilesMeanColour) {
    const std::filesystem::path level = test::levelsDir() / "tactical2.lvl";
    const Image tileset = loadBmp(level);
    ASSERT_EQ(tileset.width(), kGridWidth);
    MapGrid grid;
    loadMap(grid, level.string(), {});
    ASSERT_GT(grid.countNonEmpty(), 0u);

    OwnedCanvas out(1024, 1024, 1024);
    drawMap(out.canvas, grid, MapTiles(tileset), {0, 0, 1});

    // The oracle: the tile's own pixels averaged, or the code's colour.
    std::vector<std::uint32_t> mean(256);
    for (int code = 0; code < 256; ++code) mean[code] = scaledPixel(tileset, code, 1, 0, 0);
    int wrong = 0;
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x)
            if (out.at(x, y) != mean[grid.at(x, y)] && ++wrong <= 3)
                ADD_FAILURE() << "cell (" << x << ", " << y << ") holding " << int(grid.at(x, y));
    EXPECT_EQ(wrong, 0);
}

TEST(DrawMap, TilesInCanvasOrderHoldTheSameColoursAsRgbaBytes) {
    const Image tileset = smallTileset();
    const MapTiles argb(tileset), rgba(tileset, MapTiles::Order::RgbaBytes);
    int wrong = 0;
    for (const int p : kCellPixelSteps)
        for (int code = 0; code < 256; ++code)
            for (int i = 0; i < p * p; ++i) {
                const std::uint32_t want = argb.picture(p, static_cast<std::uint8_t>(code))[i];
                std::uint8_t bytes[4];
                std::memcpy(bytes, rgba.picture(p, static_cast<std::uint8_t>(code)) + i, 4);
                const std::uint32_t got = std::uint32_t{bytes[3]} << 24 | std::uint32_t{bytes[0]} << 16 |
                                          std::uint32_t{bytes[1]} << 8 | bytes[2];
                if (got != want && ++wrong <= 3) ADD_FAILURE() << "code " << code << " at " << p << " px, pixel " << i;
            }
    EXPECT_EQ(wrong, 0);
}

TEST(DrawMap, CellColoursOfTheNamedCodes) {
    struct Row {
        int code;
        std::uint32_t argb;
    };
    for (const Row& row : {Row{0, 0xFF000000}, Row{1, 0xFFE09304}, Row{190, 0xFF43C065},
                           Row{191, 0xFF23546A}, Row{217, 0xFFE358E1}, Row{219, 0xFFA380EA},
                           Row{220, 0xFF8314EF}, Row{255, 0xFF244C8F}})
        EXPECT_EQ(cellColour(static_cast<std::uint8_t>(row.code)), row.argb) << row.code;
}

TEST(DrawMap, ScaleNamesAndScalesThatDoNotExist) {
    const std::vector<std::string> names = {"8x", "4x", "2x", "1x", "1/2", "1/4", "1/8", "1/16"};
    ASSERT_EQ(kCellPixelSteps.size(), names.size());
    for (std::size_t i = 0; i < kCellPixelSteps.size(); ++i)
        EXPECT_EQ(scaleName(kCellPixelSteps[i]), names[i]);
    for (int p : {0, 3, 48, 256, -16}) {
        EXPECT_FALSE(isCellPixels(p));
        OwnedCanvas out(8, 8, 8);
        EXPECT_THROW(drawMap(out.canvas, MapGrid(), MapTiles(), {0, 0, p}), std::invalid_argument);
    }
}

}  // namespace
}  // namespace karvell
