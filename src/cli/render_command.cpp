/*
 * Draws a level into an RGB picture in memory and saves it as a PNG. The scale and area options
 * fix the picture's size first, and the refusals that need only the command line come before
 * leftovers are tidied or inputs read. The map and its LVZ objects are then drawn strip by strip,
 * region outlines are painted over the result, and the file is written last. The report on
 * standard error follows the save, so it speaks only of a picture that was written.
 */
#include "cli/render_command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/leftover_files.h"
#include "cli/level_metadata.h"
#include "cli/messages.h"
#include "cli/png_file.h"
#include "cli/usage_error.h"
#include "common/error.h"
#include "common/same_file.h"
#include "common/text.h"
#include "level/level_file.h"
#include "map/map_grid.h"
#include "map/map_objects.h"
#include "map/map_regions.h"
#include "map/map_render.h"
#include "tileset/bmp.h"

namespace karvell::cli {

namespace {

// Far beyond any screen, and still a picture the encoder holds twice in memory.
constexpr std::uint64_t kLargestPicture = 8192ull * 8192ull;

// Gives the pixels along one side of a cell, the factor by which cell coordinates become pixel
// coordinates throughout the drawing. Names are matched exactly, so "2/8" is refused although it
// equals 1/4.
int cellPixelsOf(const std::string& scale) {
    static const std::pair<const char*, int> scales[] = {
        {"1/16", 1}, {"1/8", 2}, {"1/4", 4}, {"1/2", 8}, {"1", kActualCellPixels}};
    for (const auto& [name, pixels] : scales)
        if (scale == name) return pixels;
    throw UsageError("--scale " + scale + " is not a scale: use 1/16, 1/8, 1/4, 1/2 or 1");
}

// Turns the option into cell edges, with right and bottom one past the last cell: 400,400,200,100
// becomes left 400, top 400, right 600, bottom 500. An empty text means the whole map.
Rect areaOf(const std::string& text) {
    if (text.empty()) return {0, 0, MapGrid::kMapSize, MapGrid::kMapSize};
    std::istringstream in(text);
    long long v[4];
    char comma[3];
    in >> v[0] >> comma[0] >> v[1] >> comma[1] >> v[2] >> comma[2] >> v[3];
    // The stream is tested first because a failed read leaves later commas unset; the && then
    // stops before looking at them. A number too large for its type also fails the stream. The
    // peek refuses anything after the last number, even a space, while spaces before a number or
    // comma are skipped by >>.
    const bool parsed = in && in.peek() == std::char_traits<char>::eof() && comma[0] == ',' &&
                        comma[1] == ',' && comma[2] == ',';
    if (!parsed)
        throw UsageError("--area " + text + " is not X,Y,WIDTH,HEIGHT in cells, such as 400,400,200,100");
    const long long x = v[0], y = v[1], w = v[2], h = v[3];
    // The edges may touch the map's end: X 1000 with WIDTH 24 gives exactly 1024 and passes, WIDTH
    // 25 does not. Past this check the values fit an int, which the casts below rely on.
    if (x < 0 || y < 0 || w < 1 || h < 1 || x + w > MapGrid::kMapSize || y + h > MapGrid::kMapSize)
        throw UsageError("--area " + text + " does not lie in the map: X and Y from 0, WIDTH and "
                         "HEIGHT from 1, X + WIDTH and Y + HEIGHT at most 1024");
    return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w), static_cast<int>(y + h)};
}

// A region to outline: its tile coding and the colour to draw its edges in.
struct Outline {
    std::string name;
    std::span<const std::uint8_t> coding;
    std::uint32_t colour;  // 0xRRGGBB
};

// Outlines point into the metadata, which must outlive them.
std::vector<Outline> outlinesOf(const std::optional<MetadataSummary>& summary, const LevelMetadata& metadata) {
    std::vector<Outline> outlines;
    if (!summary) return outlines;
    const std::vector<std::span<const std::uint8_t>> codings = regionCodings(metadata);
    // Summary and codings are matched by index, and the loop ends with the shorter of the two.
    for (std::size_t i = 0; i < summary->regions.size() && i < codings.size(); ++i) {
        const RegionSummary& region = summary->regions[i];
        // A skipped region still uses up its index, so the default names and palette colours of
        // those after it do not shift.
        if (!region.tiles || codings[i].empty()) continue;
        const std::string name = regionName(region.name, i + 1);
        // The editor's colours: its own, or the palette's for its place.
        const std::uint32_t rgb = region.colour ? *region.colour : regionPaletteColour(i);
        // The mask drops whatever lies above the 24 colour bits, so that the report's #%06x prints
        // six digits.
        outlines.push_back({name, codings[i], rgb & 0xFFFFFFu});
    }
    return outlines;
}

// The picture in RGB bytes, with the place and scale it shows.
struct Picture {
    std::uint8_t* rgb;
    int width;  // pixels
    // Held by reference, so the Rect must live as long as the Picture does.
    const Rect& area;
    int cellPixels;
};

// The pixels along each side of a region's cell that no cell of the region
// lies beyond: the region's outline, one pixel wide at every scale. Only the
// region's band of rows is looked at.
void drawOutline(const Picture& picture, const RegionTiles& tiles, std::uint32_t colour) {
    const int p = picture.cellPixels;
    const Rect& area = picture.area;
    // Neighbours are looked up in the whole map and not just the drawn area. A region that runs on
    // past the area's edge therefore gets no false line there, while one that reaches the map's
    // edge is closed off.
    const auto in = [&](int x, int y) { return MapGrid::inMap(x, y) && tiles.test(x, y); };
    const auto paint = [&](int x, int y, int sx, int sy) {
        // Finds the byte of pixel (sx, sy) inside cell (x, y), counted from the area's corner.
        // With the area's left at 400 and 4 pixels a cell, cell 401 at sx 3 lands in column 1 * 4
        // + 3 = 7. Nothing is checked here: callers pass only cells within the area.
        std::uint8_t* pixel = picture.rgb + (static_cast<std::size_t>((y - area.top) * p + sy) * picture.width +
                                             static_cast<std::size_t>((x - area.left) * p + sx)) * 3;
        pixel[0] = static_cast<std::uint8_t>(colour >> 16);
        pixel[1] = static_cast<std::uint8_t>(colour >> 8);
        pixel[2] = static_cast<std::uint8_t>(colour);
    };
    // Rows are limited to where the region and the area overlap; if they do not meet, top is not
    // below bottom and the loop never runs.
    const int top = std::max(tiles.top(), area.top), bottom = std::min(tiles.bottom(), area.bottom);
    for (int y = top; y < bottom; ++y) {
        const std::uint64_t* row = tiles.row(y);
        for (int w = 0; w < RegionTiles::kWordsPerRow; ++w) {
            // Visits only the set bits of a row, 64 cells a word: bits & (bits - 1) clears the
            // lowest one, and its position gives the column. Bit 3 of word 1 is x = 67.
            for (std::uint64_t bits = row[w]; bits != 0; bits &= bits - 1) {
                const int x = w * 64 + std::countr_zero(bits);
                if (x < area.left || x >= area.right) continue;
                const bool left = !in(x - 1, y), right = !in(x + 1, y), up = !in(x, y - 1), down = !in(x, y + 1);
                // At one pixel a cell each side falls on the same pixel, so any open side colours
                // the whole cell. At larger scales the corners are shared and may be painted
                // twice, in the same colour.
                for (int k = 0; k < p; ++k) {
                    if (up) paint(x, y, k, 0);
                    if (down) paint(x, y, k, p - 1);
                    if (left) paint(x, y, 0, k);
                    if (right) paint(x, y, p - 1, k);
                }
            }
        }
    }
}

bool hasPngEnding(const std::string& path) {
    std::string ending = pathToUtf8(pathFromUtf8(path).extension());
    // Only ASCII letters are folded, whatever the locale, so .PNG and .Png pass too.
    for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ending == ".png";
}

}  // namespace

int runRenderCommand(const RenderOptions& options) {
    const int p = cellPixelsOf(options.scale);
    const Rect area = areaOf(options.area);
    const std::uint64_t width = static_cast<std::uint64_t>(area.width()) * p;
    const std::uint64_t height = static_cast<std::uint64_t>(area.height()) * p;
    // Computed in 64 bits before anything is allocated. The whole map at 1/2 is 8,192 pixels a
    // side and meets the limit exactly, which is allowed; at 1 it is 16,384 a side and refused.
    if (width * height > kLargestPicture)
        throw UsageError("a picture of " + withThousands(width) + " x " + withThousands(height) +
                         " pixels is more than this program draws (" + withThousands(kLargestPicture) +
                         " pixels): choose a smaller --scale or an --area");
    // The output is compared with each file that will be read, since saving the picture would
    // otherwise replace a level, tileset or LVZ file. An empty entry means that no tileset was
    // given.
    std::vector<const std::string*> inputs = {&options.level, &options.tileset};
    for (const std::string& lvz : options.lvz) inputs.push_back(&lvz);
    for (const std::string* input : inputs)
        if (!input->empty() && sameFile(pathFromUtf8(options.output), pathFromUtf8(*input)))
            throw UsageError("the picture " + options.output + " would be written over " + *input);
    // A PNG under another name would fool whatever opens it by its ending.
    if (!hasPngEnding(options.output)) throw UsageError("-o " + options.output + ": render writes PNG: name the output *.png");
    tidyOutputFolders({options.output}, options.removeLeftovers);
    // Printed before the inputs are read, so these warnings show even if reading one of them then
    // throws.
    for (const std::string* input : inputs)
        if (!input->empty()) printWarnings(*input, interruptedWriteWarnings(*input));
    std::vector<LvzFile> lvz;
    for (const std::string& path : options.lvz) {
        LvzRead read = readLvz(pathFromUtf8(path));
        printWarnings(path, read.warnings);
        lvz.push_back(std::move(read.file));
    }
    std::vector<const LvzFile*> arena;
    // Taken only when lvz has stopped growing, as its elements may move while it is being filled.
    for (const LvzFile& file : lvz) arena.push_back(&file);
    const MapObjects objects(arena);
    // "Edit Map" with no toggle checked, drawn with the tileset the level brings.
    MapGrid grid;
    const MapLoadResult loaded = loadMapFile(grid, pathFromUtf8(options.level), {});
    // The metadata is summarized only for --regions; without it the outlines stay empty and the
    // drawing below skips them.
    const std::optional<MetadataSummary> metadata =
        options.regions ? summarizeMetadata(loaded.metadata) : std::nullopt;
    const std::vector<Outline> outlines = outlinesOf(metadata, loaded.metadata);
    const MapTiles tiles(options.tileset.empty() ? levelTileset(pathFromUtf8(options.level))
                                                 : loadBmp(pathFromUtf8(options.tileset)));

    // Drawn a strip of cell rows at a time, so only the RGB picture is held whole.
    const int w = static_cast<int>(width);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height * 3));
    // Aims at about a million pixels a strip, but always at least one row of cells. The whole map
    // at 1/16 is 1,024 pixels wide and fits in one strip; at 1/2 it is 8,192 wide with 8 pixels a
    // cell, so a strip holds 16 rows of cells.
    const int stripCells = std::max(1, (1 << 20) / (w * p));
    std::vector<std::uint32_t> strip(static_cast<std::size_t>(w) * stripCells * p);
    for (int top = area.top; top < area.bottom; top += stripCells) {
        const int bottom = std::min(top + stripCells, area.bottom);
        // The last strip may be shorter than the buffer. The canvas height follows the rows really
        // drawn, and the copy below uses it, so stale pixels from the strip before are not carried
        // over.
        const PixelCanvas canvas{strip.data(), w, w, (bottom - top) * p};
        drawMapWithObjects(canvas, grid, tiles, {area.left, top, p}, {area.left, top, area.right, bottom}, objects,
                           kAllObjectLayers);
        // The strip's place in the picture is counted from the area's top, not the map's. Rows are
        // w pixels long in both buffers, so the copy can run straight through without stepping at
        // row ends.
        std::uint8_t* out = rgb.data() + static_cast<std::size_t>(top - area.top) * p * w * 3;
        for (std::size_t i = 0; i < static_cast<std::size_t>(canvas.height) * w; ++i) {
            const std::uint32_t pixel = strip[i];
            *out++ = static_cast<std::uint8_t>(pixel >> 16);
            *out++ = static_cast<std::uint8_t>(pixel >> 8);
            *out++ = static_cast<std::uint8_t>(pixel);
        }
    }
    // Region by region through one bitmap, within the budget of rows a swap
    // moves them in: a level of thousands of map-wide regions must not take
    // minutes to draw.
    RegionTiles regionTiles;
    RegionRowBudget budget(loaded.metadata.section ? encodedSectionSize(*loaded.metadata.section) : 0);
    std::size_t drawn = 0;
    for (const Outline& outline : outlines) {
        const std::optional<RegionTilesScan> scan = scanRegionTiles(outline.coding.data(), outline.coding.size());
        // Stops at the first region the budget refuses instead of trying smaller ones after it.
        // What was drawn is thus the first part of the list, and the report below can rely on the
        // count alone.
        if (!budget.take(static_cast<std::uint64_t>(scan ? scan->rows() : 0))) break;
        // The bitmap is reused, so each region must be outlined before the next is decoded. Where
        // outlines share a pixel, the later region's colour remains.
        decodeRegionTilesInto(outline.coding.data(), outline.coding.size(), regionTiles);
        drawOutline({rgb.data(), w, area, p}, regionTiles, outline.colour);
        ++drawn;
    }
    savePng(pathFromUtf8(options.output), w, static_cast<int>(height), rgb);
    std::fprintf(stderr, "Drew %s at %s, %s x %s pixels, into %s\n", options.level.c_str(),
                 options.scale.c_str(), withThousands(width).c_str(), withThousands(height).c_str(),
                 options.output.c_str());
    if (!options.lvz.empty()) {
        std::fprintf(stderr, "  with %s\n", countOf(objects.objects().size(), "map object", "map objects").c_str());
        for (const std::string& problem : objects.problems())
            std::fprintf(stderr, "  a picture not drawn as it is: %s\n", problem.c_str());
    }
    // Regions without tiles or coding never became outlines, so a level that has only such regions
    // gets this message too.
    if (options.regions && outlines.empty()) std::fprintf(stderr, "It has no regions to outline\n");
    for (std::size_t i = 0; i < drawn; ++i)
        std::fprintf(stderr, "  %s outlined in #%06x\n", outlines[i].name.c_str(), outlines[i].colour);
    if (drawn < outlines.size())
        std::fprintf(stderr, "  %s; the %s past the first %s were not outlined: they ask for more work "
                     "than a few passes over the map\n",
                     countOf(outlines.size(), "region with tiles", "regions with tiles").c_str(),
                     withThousands(outlines.size() - drawn).c_str(), withThousands(drawn).c_str());
    return 0;
}

// Parsing only stores what to run; the drawing starts when the caller invokes the command
// afterwards. The callback keeps its own share of the options, but refers to the caller's command,
// which must still exist when the line is parsed.
void addRenderCommand(CLI::App& app, Command& command) {
    // Filled by the parser and read by the command, as long as the parser lives.
    auto options = std::make_shared<RenderOptions>();
    CLI::App* render = app.add_subcommand("render", "Draw a level into a PNG picture as the map editor shows it");
    render->add_option("level", options->level, "The level to draw")->required()->type_name("LEVEL");
    render->add_option("-o,--output", options->output, "The PNG file to write")->required()->type_name("PICTURE.png");
    render->add_option("--scale", options->scale, "1/16 (one pixel a cell, the default), 1/8, 1/4, 1/2 or 1")
        ->check(CLI::IsMember({"1/16", "1/8", "1/4", "1/2", "1"}).description(""))
        ->type_name("SCALE");
    render->add_option("--area", options->area, "Only these cells (default: the whole map)")
        ->type_name("X,Y,WIDTH,HEIGHT");
    render->add_flag("--regions", options->regions, "Outline the level's regions in their colours");
    // Each --lvz takes exactly one value and repeats are collected. Without that limit a list
    // option would go on taking words, and in "--lvz a.lvz b.lvl" the level would be swallowed as
    // a second LVZ file.
    render->add_option("--lvz", options->lvz, "Draw this LVZ file's map objects; may be given for each of the arena's")
        ->type_name("FILE.lvz")
        ->expected(1)
        ->allow_extra_args(false)
        ->take_all();
    render->add_option("--tileset", options->tileset, "Draw with this tileset (BMP file or level)")
        ->type_name("FILE");
    addRemoveLeftoversFlag(*render, options->removeLeftovers);
    render->footer(R"(Every pixel is what the map editor shows at that scale: at 1 a cell's tile
picture (16 x 16 pixels), at smaller scales the mean colour of each block of it;
empty cells and codes without a picture are plain squares of their colour. The
default tileset is the level's own. --regions draws a one-pixel line along each
edge of a region's cells that faces no cell of the same region, in the colour
the map editor shows it in (the level's own colour for it, or one of a fixed
palette by its place), and names each region and colour on standard error.
Pictures larger than 8,192 x 8,192 pixels are refused: draw the whole map at 1/2
or less, or a part of it at 1.

--lvz draws the map objects of the LVZ files at their pixels, as the game does:
layers below all and after background under the tiles (where a tile's picture
is black), the others over them, each animation's first frame, black and
see-through pixels not at all; below 1 each pixel is the mean of the map pixels
it stands for. A picture that does not decode is drawn as a magenta frame of
its size when that is known, and named on standard error.

)" + std::string(kLeftoversHelp));
    render->callback([options, &command] { command = [options] { return runRenderCommand(*options); }; });
}

}  // namespace karvell::cli
