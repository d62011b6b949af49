/*
 * Runs the render command and compares the PNG it writes, pixel by pixel, with a picture the tests
 * work out for themselves. The expected picture comes from the level's records, laid into a 1024 x
 * 1024 grid of codes, and from one small picture per code averaged out of the tileset. Region
 * outlines are checked against a second run without --regions, so that only the outlines can
 * differ. The other tests read the program's messages: refusals must leave the folder as it was,
 * and crafted levels show where outlining stops.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "cli_process.h"
#include "level/crafted_metadata.h"
#include "level/level_file.h"
#include "level/region_tiles.h"
#include "level/tile_record.h"
#include "test_support.h"
#include "tileset/bmp.h"
#include "tileset/tile_grid.h"

namespace karvell::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

struct Rgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

// Pixels run row by row from the top, so pixel (x, y) is at y * width + x. Compare the sizes
// before indexing: a failed decode leaves the vector empty.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb8> pixels;
};

Picture readPng(const fs::path& path) {
    Picture picture;
    int channels = 0;
    // From memory: stbi_load takes a narrow path, which Windows reads in its code page.
    const std::vector<std::uint8_t> png = readBytes(path);
    // The final 3 makes stb_image give three bytes a pixel whatever the file stores, which the 3 *
    // i steps below rely on.
    stbi_uc* data = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &picture.width,
                                          &picture.height, &channels, 3);
    if (!data) return picture;
    for (int i = 0; i < picture.width * picture.height; ++i)
        picture.pixels.push_back({data[3 * i], data[3 * i + 1], data[3 * i + 2]});
    stbi_image_free(data);
    return picture;
}

// The editor's colour for a cell without a picture: (c * 300000) mod (2^24 - 1) as 0x00BBGGRR.
Rgb8 plainColour(int code) {
    // Code 1 gives 300,000, or 0x0493E0, whose low byte is red: 224, 147, 4. Code 56 gives
    // 16,800,000, which is past the modulus and wraps to 22,785, or 0x005901: 1, 89, 0. The
    // product for code 255 is 76,500,000 and fits in 32 bits.
    const std::uint32_t v = static_cast<std::uint32_t>(code) * 300000u % 16777215u;
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16)};
}

// What each code looks like at one scale, worked out from the tileset's
// pixels the slow way: the 16 x 16 cell at actual size, then the mean of
// each block of it, rounded half up.
std::array<std::vector<Rgb8>, 256> codePictures(const Image& tileset, int cellPixels) {
    std::array<std::vector<Rgb8>, 256> pictures;
    // cellPixels must divide 16: at 1 a block is the whole cell, at 4 it is 4 x 4 pixels, and at
    // 16 it is one pixel, which is its own mean.
    const int block = 16 / cellPixels;
    for (int code = 0; code < 256; ++code) {
        auto actual = [&](int dx, int dy) {
            // Code 0, codes above kTileCount and pixels the tileset does not reach get the plain
            // colour. The check is made for each pixel, so a cell the tileset covers in part mixes
            // both.
            if (code >= 1 && code <= kTileCount) {
                const Rect cell = TileRect(code);
                if (tileset.contains(cell.left + dx, cell.top + dy)) {
                    const Rgb c = tileset.pixel(cell.left + dx, cell.top + dy);
                    return Rgb8{c.r, c.g, c.b};
                }
            }
            return plainColour(code);
        };
        for (int y = 0; y < cellPixels; ++y)
            for (int x = 0; x < cellPixels; ++x) {
                unsigned r = 0, g = 0, b = 0;
                for (int dy = 0; dy < block; ++dy)
                    for (int dx = 0; dx < block; ++dx) {
                        const Rgb8 c = actual(x * block + dx, y * block + dy);
                        r += c.r, g += c.g, b += c.b;
                    }
                // Adding n / 2 first rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2) /
                // 4 = 3 for a mean of 2.5. Results are pushed row by row, so spot (x, y) is at y *
                // cellPixels + x.
                const unsigned n = block * block;
                pictures[code].push_back({static_cast<std::uint8_t>((r + n / 2) / n),
                                          static_cast<std::uint8_t>((g + n / 2) / n),
                                          static_cast<std::uint8_t>((b + n / 2) / n)});
            }
    }
    return pictures;
}

// One run and what it should show. cellPixels restates the scale among the options, and area
// restates --area, but as left, top, right and bottom: --area 400,450,40,30 is {400, 450, 440,
// 480}. A row without --area expects the whole map, and one without --scale expects 1/16.
struct RenderRow {
    const char* name;
    const char* level;
    std::vector<std::string> options;
    int cellPixels;
    Rect area;
    const char* tilesetFrom = nullptr;  // a shared level given with --tileset
};

void PrintTo(const RenderRow& row, std::ostream* os) { *os << row.name; }

class Render : public ::testing::TestWithParam<RenderRow> {};

TEST_P(Render, EveryPixelIsTheCellsPictureAtThatScale) {
    const RenderRow& row = GetParam();
    TempDir dir;
    const fs::path level = levelsDir() / row.level;
    std::vector<std::string> args = {"render", level.string(), "-o", (dir / "map.png").string()};
    args.insert(args.end(), row.options.begin(), row.options.end());
    if (row.tilesetFrom) args.insert(args.end(), {"--tileset", (levelsDir() / row.tilesetFrom).string()});

    const CliRun run = runCli(args);

    ASSERT_EQ(run.status, 0) << run.err;
    // The map as "Edit Map" holds it: records inside the map, the last one for a cell winning.
    std::vector<std::uint8_t> grid(1024 * 1024, 0);
    // Cells that no record names keep code 0, whose plain colour is black. The bounds check also
    // keeps the index y * 1024 + x inside the vector.
    for (const RecordBytes& bytes : readLevelRecords(level)) {
        const TileRecord r = decodeRecord(bytes);
        if (r.x < 1024 && r.y < 1024) grid[static_cast<std::size_t>(r.y) * 1024 + r.x] = r.code;
    }
    const std::vector<std::uint8_t> head = readBytes(row.tilesetFrom ? levelsDir() / row.tilesetFrom : level);
    const Image tileset =
        head[0] == 'B' && head[1] == 'M' ? loadBmp(row.tilesetFrom ? levelsDir() / row.tilesetFrom : level) : Image();
    const auto pictures = codePictures(tileset, row.cellPixels);
    const int p = row.cellPixels;

    const Picture picture = readPng(dir / "map.png");
    ASSERT_EQ(picture.width, row.area.width() * p);
    ASSERT_EQ(picture.height, row.area.height() * p);
    // Five wrong pixels end both loops, so a picture that is wrong throughout does not fill the
    // log with a failure for each of its pixels.
    int wrong = 0;
    for (int py = 0; py < picture.height && wrong < 5; ++py)
        for (int px = 0; px < picture.width && wrong < 5; ++px) {
            // At 4 pixels a cell in an area starting at 400, 450, picture pixel 5, 6 falls in cell
            // 401, 451, at column 1 and row 2 of it, which is entry 2 * 4 + 1 = 9 of the code's
            // picture.
            const int x = row.area.left + px / p, y = row.area.top + py / p;
            const Rgb8 want = pictures[grid[static_cast<std::size_t>(y) * 1024 + x]][(py % p) * p + px % p];
            const Rgb8 got = picture.pixels[static_cast<std::size_t>(py) * picture.width + px];
            if (got == want) continue;
            ++wrong;
            ADD_FAILURE() << "pixel " << px << ", " << py << " (cell " << x << ", " << y << "): got "
                          << int(got.r) << "," << int(got.g) << "," << int(got.b) << ", want "
                          << int(want.r) << "," << int(want.g) << "," << int(want.b);
        }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Render,
    ::testing::Values(
        RenderRow{"WholeMapAtOneSixteenth", "tactical2.lvl", {}, 1, {0, 0, 1024, 1024}},
        RenderRow{"NoTilesetOfItsOwnDrawnWithAnother", "smallmap.lvl", {"--scale", "1/16"}, 1,
                  {0, 0, 1024, 1024}, "duelpub.lvl"},
        RenderRow{"ThirtyTwoBitsAtOneQuarter", "byakko.lvl", {"--scale", "1/4", "--area", "400,450,40,30"}, 4,
                  {400, 450, 440, 480}},
        RenderRow{"ActualSizeWithObjects", "tactical2.lvl", {"--scale", "1", "--area", "350,205,30,20"}, 16,
                  {350, 205, 380, 225}},
        RenderRow{"HalfAtTheMapsRightEdge", "tactical2.lvl", {"--scale", "1/2", "--area", "1000,500,24,100"}, 8,
                  {1000, 500, 1024, 600}},
        // A picture 8,192 pixels wide: drawn in several strips of rows.
        RenderRow{"ActualSizeWideStrips", "tactical2.lvl", {"--scale", "1", "--area", "512,520,512,40"}, 16,
                  {512, 520, 1024, 560}},
        RenderRow{"RleTilesetAtOneEighth", "flagging48b.lvl", {"--scale", "1/8", "--area", "384,384,256,256"}, 2,
                  {384, 384, 640, 640}}),
    [](const auto& info) { return std::string(info.param.name); });

// A region as the test reads it from the level: its cells and its colour.
struct RegionCells {
    RegionTiles tiles;
    Rgb8 colour;
};

// The order of the file is kept, since the test draws later regions over earlier ones. The level
// must have a metadata section whose regions decode, as the shared levels in the rows below do.
std::vector<RegionCells> regionsOf(const fs::path& level) {
    LevelReader reader(level);
    std::vector<RegionCells> regions;
    for (const MetadataChunk& chunk : reader.metadata().section->chunks) {
        if (chunk.type != "REGN") continue;
        RegionCells region;
        // A REGN chunk's data is itself a series of chunks: rTIL holds the packed set of tiles,
        // and rCOL begins with red, green and blue, one byte each.
        const auto parts = splitChunks(chunk.data.data(), chunk.data.size());
        for (const MetadataChunk& part : *parts) {
            if (part.type == "rTIL") region.tiles = *decodeRegionTiles(part.data.data(), part.data.size());
            if (part.type == "rCOL") region.colour = {part.data[0], part.data[1], part.data[2]};
        }
        regions.push_back(region);
    }
    return regions;
}

// scale and cellPixels give the same scale twice, as the text for the command line and as the
// number for the expected picture, so they must be changed together: 1/2 goes with 8.
struct RegionRow {
    const char* name;
    const char* level;
    const char* scale;
    int cellPixels;
    Rect area;
};

void PrintTo(const RegionRow& row, std::ostream* os) { *os << row.name; }

class RenderRegions : public ::testing::TestWithParam<RegionRow> {};

// Each region's cells have their edges that face no cell of the region drawn
// one pixel wide in its colour, later regions over earlier ones; every other
// pixel is the map as drawn without --regions.
TEST_P(RenderRegions, OutlinesEachRegionInItsColour) {
    const RegionRow& row = GetParam();
    TempDir dir;
    const fs::path level = levelsDir() / row.level;
    const Rect& a = row.area;
    // --area wants a width and a height where Rect holds the far edges: {490, 436, 530, 530}
    // becomes 490,436,40,94.
    const std::string area = std::to_string(a.left) + "," + std::to_string(a.top) + "," +
                             std::to_string(a.width()) + "," + std::to_string(a.height());
    const std::vector<std::string> common = {"render", level.string(), "--scale", row.scale, "--area", area};
    std::vector<std::string> plainArgs = common, outlinedArgs = common;
    plainArgs.insert(plainArgs.end(), {"-o", (dir / "plain.png").string()});
    outlinedArgs.insert(outlinedArgs.end(), {"-o", (dir / "regions.png").string(), "--regions"});

    const CliRun plainRun = runCli(plainArgs);
    const CliRun outlinedRun = runCli(outlinedArgs);

    ASSERT_EQ(plainRun.status, 0) << plainRun.err;
    ASSERT_EQ(outlinedRun.status, 0) << outlinedRun.err;
    EXPECT_THAT(outlinedRun.err, HasSubstr(" outlined in #"));
    const std::vector<RegionCells> regions = regionsOf(level);
    const Picture plain = readPng(dir / "plain.png");
    const Picture outlined = readPng(dir / "regions.png");
    ASSERT_EQ(outlined.width, plain.width);
    ASSERT_EQ(outlined.height, plain.height);
    const int p = row.cellPixels;
    // edges counts how often a region colours a pixel. Without the check on it at the end, an area
    // that shows no region would pass without testing an outline.
    int wrong = 0, edges = 0;
    for (int py = 0; py < plain.height && wrong < 5; ++py)
        for (int px = 0; px < plain.width && wrong < 5; ++px) {
            const int x = a.left + px / p, y = a.top + py / p, sx = px % p, sy = py % p;
            Rgb8 want = plain.pixels[static_cast<std::size_t>(py) * plain.width + px];
            for (const RegionCells& r : regions) {
                // Cells off the map count as outside, so a region at the map's border is outlined
                // there too. Cells beyond the drawn area are still looked up, so the area's own
                // border gets no line.
                const auto in = [&](int cx, int cy) {
                    return cx >= 0 && cy >= 0 && cx < 1024 && cy < 1024 && r.tiles.test(cx, cy);
                };
                if (!in(x, y)) continue;
                // A pixel is on an edge when it lies on a side of its cell that faces out of the
                // region. At one pixel a cell, 0 and p - 1 coincide, so one neighbour outside is
                // enough to colour it.
                if ((sx == 0 && !in(x - 1, y)) || (sx == p - 1 && !in(x + 1, y)) ||
                    (sy == 0 && !in(x, y - 1)) || (sy == p - 1 && !in(x, y + 1))) {
                    want = r.colour;
                    ++edges;
                }
            }
            const Rgb8 got = outlined.pixels[static_cast<std::size_t>(py) * outlined.width + px];
            if (got == want) continue;
            ++wrong;
            ADD_FAILURE() << "pixel " << px << ", " << py << " (cell " << x << ", " << y << ")";
        }
    EXPECT_GT(edges, 0) << "the area shows no region's edge";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RenderRegions,
    ::testing::Values(RegionRow{"WholeMapAtOneSixteenth", "hockey.lvl", "1/16", 1, {0, 0, 1024, 1024}},
                      RegionRow{"OverlappingRegionsAtOneHalf", "hockey.lvl", "1/2", 8, {490, 436, 530, 530}},
                      RegionRow{"AutoWarpAtActualSize", "smallmape.lvl", "1", 16, {440, 540, 466, 556}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RenderRefusal {
    const char* name;
    std::vector<std::string> options;
    int status;
    const char* message;
};

void PrintTo(const RenderRefusal& row, std::ostream* os) { *os << row.name; }

class RenderRefused : public ::testing::TestWithParam<RenderRefusal> {};

TEST_P(RenderRefused, WritesNoPicture) {
    TempDir dir;
    fs::copy_file(levelsDir() / "duelpub.lvl", dir / "duelpub.lvl");
    std::vector<std::string> args = {"render"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());

    const CliRun run = runCli(args, dir.path());

    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_THAT(run.err, HasSubstr(GetParam().message));
    // The listing must hold the copy alone, so neither a picture nor a temporary file may be left
    // behind, and the copy must still match the shared level byte for byte.
    EXPECT_EQ(dir.listing(), std::vector<std::string>{"duelpub.lvl"});
    EXPECT_EQ(readBytes(dir / "duelpub.lvl"), readBytes(levelsDir() / "duelpub.lvl"));
}

// The limits used here: 1000 + 25 is 1025, one past the map's 1024 columns, and the whole map at
// actual size is 1024 * 16 = 16,384 pixels a side. ./duelpub.lvl spells the source another way and
// must still be recognised.
INSTANTIATE_TEST_SUITE_P(
    Rows, RenderRefused,
    ::testing::Values(
        RenderRefusal{"AreaNotFourNumbers", {"duelpub.lvl", "-o", "a.png", "--area", "1,2,3"}, 2,
                      "--area 1,2,3 is not X,Y,WIDTH,HEIGHT"},
        RenderRefusal{"AreaPastTheMap", {"duelpub.lvl", "-o", "a.png", "--area", "1000,0,25,10"}, 2,
                      "does not lie in the map"},
        RenderRefusal{"AreaOfNothing", {"duelpub.lvl", "-o", "a.png", "--area", "0,0,0,10"}, 2,
                      "does not lie in the map"},
        RenderRefusal{"WholeMapAtActualSize", {"duelpub.lvl", "-o", "a.png", "--scale", "1"}, 2,
                      "A picture of 16,384 x 16,384 pixels is more than this program draws"},
        RenderRefusal{"UnknownScale", {"duelpub.lvl", "-o", "a.png", "--scale", "2"}, 2, "--scale: 2 not in"},
        RenderRefusal{"OverTheLevel", {"duelpub.lvl", "-o", "./duelpub.lvl"}, 2,
                      "would be written over duelpub.lvl"},
        RenderRefusal{"MissingOutput", {"duelpub.lvl"}, 2, "--output is required"},
        RenderRefusal{"NotPng", {"duelpub.lvl", "-o", "picture.jpg"}, 2,
                      "karvell-cli: -o picture.jpg: render writes PNG: name the output *.png\n"},
        RenderRefusal{"MissingLevel", {"gone.lvl", "-o", "a.png"}, 1,
                      "\"gone.lvl\": No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// Drawn region by region through one bitmap: thousands of regions outline
// quickly, and regions of map-wide tiles past a budget are named, not drawn.
TEST(RenderRegions, ThousandsOfRegionsAreAllOutlinedAndCostlyOnesPastTheBudgetNamed) {
    TempDir dir;
    writeBytes(dir / "regions.lvl", crafted::level(crafted::manyRegions(5000)));
    crafted::Bytes wide;
    for (int i = 0; i < 100; ++i) crafted::putChunk(wide, "REGN", crafted::region({}, crafted::kWholeMap));
    writeBytes(dir / "wide.lvl", crafted::level(wide));
    const std::string tileset = (levelsDir() / "hockey.lvl").string();

    const CliRun many = runCli({"render", (dir / "regions.lvl").string(), "--tileset", tileset, "--scale", "1/16",
                                "-o", (dir / "regions.png").string(), "--regions"});
    const CliRun costly = runCli({"render", (dir / "wide.lvl").string(), "--tileset", tileset, "--scale", "1/16",
                                  "-o", (dir / "wide.png").string(), "--regions"});

    ASSERT_EQ(many.status, 0) << many.err;
    EXPECT_THAT(many.err, HasSubstr("\n  region 1 outlined in #ffff00\n"));
    EXPECT_THAT(many.err, HasSubstr("\n  region 5000 outlined in #ffffff\n"));
    EXPECT_THAT(many.err, Not(HasSubstr("not outlined")));
    ASSERT_EQ(costly.status, 0) << costly.err;
    EXPECT_THAT(costly.err, HasSubstr("\n  region 64 outlined in #ffffff\n  100 regions with tiles; the 36 past the "
                                      "first 64 were not outlined: they ask for more work than a few passes over "
                                      "the map\n"));
}

// The budget is the swap's: a turn moves as many of these regions as the
// picture outlines, and carries the rest as they are.
TEST(RenderRegions, OutlinesAsManyRegionsAsATurnMoves) {
    TempDir dir;
    crafted::Bytes striped;
    // One row of 1,024 cells that are in and out of the region by turns, so that each cell in the
    // region has an edge on its left and its right.
    for (int i = 0; i < 512; ++i) crafted::putRun(striped, 1, 1), crafted::putRun(striped, 0, 1);
    striped.insert(striped.end(), {0xE3, 0xFE});  // the row again, 1,023 times
    crafted::Bytes body;
    for (int i = 0; i < 200; ++i) crafted::putChunk(body, "REGN", crafted::region({}, striped));
    writeBytes(dir / "striped.lvl", crafted::level(body));
    const std::string tileset = (levelsDir() / "hockey.lvl").string();

    const CliRun render =
        runCli({"render", "striped.lvl", "--tileset", tileset, "-o", "s.png", "--regions"}, dir.path());
    const CliRun swap = runCli({"swap", "striped.lvl", "--tileset", tileset, "-o", "s.lvl", "--rotate", "right"},
                               dir.path());

    ASSERT_EQ(render.status, 0) << render.err;
    ASSERT_EQ(swap.status, 0) << swap.err;
    // The count comes from the swap's own messages: one for each "asks for more work", plus the
    // number after "; so were ", which is 10 characters long. Three such messages and "; so were
    // 133" make 136.
    int carried = 0;
    for (std::size_t at = 0; (at = swap.err.find("asks for more work", at)) != std::string::npos; ++at) ++carried;
    // Past the first few, the swap tells the rest with a count.
    if (const std::size_t more = swap.err.find("; so were "); more != std::string::npos)
        carried += std::stoi(swap.err.substr(more + 10));
    // With nothing carried over, the budget would not have been reached and there would be nothing
    // to compare. If 136 were carried, the render message must name the 136 past the first 200 -
    // 136 = 64.
    ASSERT_GT(carried, 0) << swap.err;
    EXPECT_THAT(render.err, HasSubstr("200 regions with tiles; the " + std::to_string(carried) + " past the first " +
                                      std::to_string(200 - carried) + " were not outlined"));
}

}  // namespace
}  // namespace karvell::test
