#include "cli/render_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/level_metadata.h"
#include "cli/png_file.h"
#include "cli/same_file.h"
#include "cli/swap_batch.h"
#include "cli/usage_error.h"
#include "common/error.h"
#include "common/text.h"
#include "map/map_grid.h"
#include "map/map_render.h"
#include "tileset/bmp.h"

namespace karvell::cli {

namespace {

// Far beyond any screen, and still a picture the encoder holds twice in memory.
constexpr std::uint64_t kLargestPicture = 8192ull * 8192ull;

int cellPixelsOf(const std::string& scale) {
    static const std::pair<const char*, int> scales[] = {
        {"1/16", 1}, {"1/8", 2}, {"1/4", 4}, {"1/2", 8}, {"1", kActualCellPixels}};
    for (const auto& [name, pixels] : scales)
        if (scale == name) return pixels;
    throw UsageError("--scale " + scale + " is not a scale: use 1/16, 1/8, 1/4, 1/2 or 1");
}

Rect areaOf(const std::string& text) {
    if (text.empty()) return {0, 0, MapGrid::kMapSize, MapGrid::kMapSize};
    std::istringstream in(text);
    long long v[4];
    char comma[3];
    in >> v[0] >> comma[0] >> v[1] >> comma[1] >> v[2] >> comma[2] >> v[3];
    const bool parsed = in && in.peek() == std::char_traits<char>::eof() && comma[0] == ',' &&
                        comma[1] == ',' && comma[2] == ',';
    if (!parsed)
        throw UsageError("--area " + text + " is not X,Y,WIDTH,HEIGHT in cells, such as 400,400,200,100");
    const long long x = v[0], y = v[1], w = v[2], h = v[3];
    if (x < 0 || y < 0 || w < 1 || h < 1 || x + w > MapGrid::kMapSize || y + h > MapGrid::kMapSize)
        throw UsageError("--area " + text + " does not lie in the map: X and Y from 0, WIDTH and "
                         "HEIGHT from 1, X + WIDTH and Y + HEIGHT at most 1024");
    return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w), static_cast<int>(y + h)};
}

// A region to outline: its cells and the colour to draw their edges in.
struct Outline {
    std::string name;
    const RegionTiles* tiles;
    std::uint32_t colour;  // 0xFFRRGGBB
};

// Outlines point into the summary, which must outlive them.
std::vector<Outline> outlinesOf(const std::optional<MetadataSummary>& summary) {
    // For regions that name no colour of their own: bright, and far from each other.
    static constexpr std::uint32_t kColours[] = {0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFF4040,
                                                 0x40FF40, 0x4080FF, 0xFF9900, 0xFFFFFF};
    std::vector<Outline> outlines;
    if (!summary) return outlines;
    for (std::size_t i = 0; i < summary->regions.size(); ++i) {
        const RegionSummary& region = summary->regions[i];
        if (!region.tiles) continue;
        const std::string name = regionName(region.name, i + 1);
        const std::uint32_t rgb = region.colour ? *region.colour : kColours[i % std::size(kColours)];
        outlines.push_back({name, &*region.tiles, 0xFF000000u | rgb});
    }
    return outlines;
}

// The pixels along each side of a region's cell that no cell of the region
// lies beyond: the region's outline, one pixel wide at every scale.
void drawOutline(const PixelCanvas& canvas, const Outline& outline, const MapView& view, const Rect& cells) {
    const int p = view.cellPixels;
    const auto in = [&](int x, int y) { return MapGrid::inMap(x, y) && outline.tiles->test(x, y); };
    for (int y = cells.top; y < cells.bottom; ++y)
        for (int x = cells.left; x < cells.right; ++x) {
            if (!in(x, y)) continue;
            std::uint32_t* block = canvas.pixels + std::ptrdiff_t{y - view.top} * p * canvas.stride +
                                   std::ptrdiff_t{x - view.left} * p;
            const bool left = !in(x - 1, y), right = !in(x + 1, y), top = !in(x, y - 1), bottom = !in(x, y + 1);
            for (int sy = 0; sy < p; ++sy)
                for (int sx = 0; sx < p; ++sx)
                    if ((left && sx == 0) || (right && sx == p - 1) || (top && sy == 0) || (bottom && sy == p - 1))
                        block[sy * canvas.stride + sx] = outline.colour;
        }
}

}  // namespace

int runRenderCommand(const RenderOptions& options) {
    const int p = cellPixelsOf(options.scale);
    const Rect area = areaOf(options.area);
    const std::uint64_t width = static_cast<std::uint64_t>(area.width()) * p;
    const std::uint64_t height = static_cast<std::uint64_t>(area.height()) * p;
    if (width * height > kLargestPicture)
        throw UsageError("a picture of " + withThousands(width) + " x " + withThousands(height) +
                         " pixels is more than this program draws (" + withThousands(kLargestPicture) +
                         " pixels): choose a smaller --scale or an --area");
    for (const std::string* input : {&options.level, &options.tileset})
        if (!input->empty() && sameFile(options.output, *input))
            throw UsageError("the picture " + options.output + " would be written over " + *input);
    // "Edit Map" with no toggle checked, drawn with the tileset the level brings.
    MapGrid grid;
    const MapLoadResult loaded = loadMap(grid, options.level, {});
    const std::optional<MetadataSummary> metadata =
        options.regions ? summarizeMetadata(loaded.metadata) : std::nullopt;
    const std::vector<Outline> outlines = outlinesOf(metadata);
    const MapTiles tiles(options.tileset.empty() ? ownTileset(options.level)
                                                 : loadBmp(pathFromUtf8(options.tileset)));

    // Drawn a strip of cell rows at a time, so only the RGB picture is held whole.
    const int w = static_cast<int>(width);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height * 3));
    const int stripCells = std::max(1, (1 << 20) / (w * p));
    std::vector<std::uint32_t> strip(static_cast<std::size_t>(w) * stripCells * p);
    for (int top = area.top; top < area.bottom; top += stripCells) {
        const int bottom = std::min(top + stripCells, area.bottom);
        const PixelCanvas canvas{strip.data(), w, w, (bottom - top) * p};
        drawMap(canvas, grid, tiles, {area.left, top, p}, {area.left, top, area.right, bottom});
        for (const Outline& outline : outlines)
            drawOutline(canvas, outline, {area.left, top, p}, {area.left, top, area.right, bottom});
        std::uint8_t* out = rgb.data() + static_cast<std::size_t>(top - area.top) * p * w * 3;
        for (std::size_t i = 0; i < static_cast<std::size_t>(canvas.height) * w; ++i) {
            const std::uint32_t pixel = strip[i];
            *out++ = static_cast<std::uint8_t>(pixel >> 16);
            *out++ = static_cast<std::uint8_t>(pixel >> 8);
            *out++ = static_cast<std::uint8_t>(pixel);
        }
    }
    savePng(pathFromUtf8(options.output), w, static_cast<int>(height), rgb);
    std::fprintf(stderr, "Drew %s at %s, %s x %s pixels, into %s\n", options.level.c_str(),
                 options.scale.c_str(), withThousands(width).c_str(), withThousands(height).c_str(),
                 options.output.c_str());
    if (options.regions && outlines.empty()) std::fprintf(stderr, "It has no regions to outline\n");
    for (const Outline& outline : outlines)
        std::fprintf(stderr, "  %s outlined in #%06x\n", outline.name.c_str(), outline.colour & 0xFFFFFFu);
    return 0;
}

}  // namespace karvell::cli
