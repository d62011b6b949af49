/*
 * Checks how map objects from LVZ files are placed and drawn together with the tiles. Drawings are
 * compared pixel by pixel with a slow reference, with cut-outs of a larger drawing, with the map
 * drawn alone, or with a turned copy of the same picture. Object lists are mostly built in memory
 * and passed through the LVZ encoder and decoder before use, while the layer and turn tests also
 * read sample levels. MapObjects is built from the decoded files first, and drawing then combines
 * it with a grid, a tile set, a view and a choice of layers.
 */
#include "map/map_objects.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "level/level_file.h"
#include "lvz/lvz_turn.h"
#include "../lvz/lvz_pictures.h"
#include "test_support.h"
#include "tileset/bmp.h"

namespace karvell {
namespace {

std::filesystem::path levels() { return std::filesystem::path(KARVELL_LEVELS_DIR); }

// The canvas starts filled with 0x12345678, so a pixel the drawing leaves alone can be told from
// one it paints.
std::vector<std::uint32_t> drawn(const MapGrid& grid, const MapTiles& tiles, const MapObjects& objects,
                                 ObjectLayers layers, const MapView& view, int width, int height,
                                 const Rect& cells = {0, 0, 1024, 1024}) {
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height), 0x12345678u);
    drawMapWithObjects({pixels.data(), width, width, height}, grid, tiles, view, cells, objects, layers);
    return pixels;
}

// Uses the same fill as drawn(), so that pixels neither of them paints compare equal.
std::vector<std::uint32_t> plainMap(const MapGrid& grid, const MapTiles& tiles, const MapView& view, int width, int height,
                                    const Rect& cells = {0, 0, 1024, 1024}) {
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height), 0x12345678u);
    drawMap({pixels.data(), width, width, height}, grid, tiles, view, cells);
    return pixels;
}

// The object list goes in as one more section after the pictures. Encoding and decoding the whole
// file means the tests work on what a reader would get, not on the structures as typed.
LvzFile withObjects(const LvzObjectList& list, std::vector<LvzSection> files) {
    LvzFile file;
    file.sections = std::move(files);
    file.sections.push_back(LvzSection::file("", 0, encodeObjectSection(list)));
    return decodeLvz(encodeLvz(file)).file;
}

// The slow twin of the drawing: every map pixel composed on its own (the
// topmost shown object pixel; under the tiles only where the tile pixel is
// black), then each canvas pixel the mean of its block, where pixels no
// object shows count as the tile picture's mean for that block.
std::vector<std::uint32_t> slowDrawing(const MapGrid& grid, const MapTiles& tiles, const MapObjects& objects,
                                       ObjectLayers layers, const Rect& cells, int p) {
    // Size of the area in map pixels, 16 to a cell, whatever the scale p.
    const int w = cells.width() * 16, h = cells.height() * 16;
    std::vector<std::uint32_t> top(std::size_t(w) * std::size_t(h), 0);
    // Later objects overwrite earlier ones in top, so this relies on objects() running from the
    // bottommost to the topmost.
    for (const MapObjects::Placed& object : objects.objects()) {
        if (!showsLayer(layers, object.layer)) continue;
        const MapObjects::Frame& frame = objects.frame(object);
        for (int v = 0; v < frame.height; ++v)
            for (int u = 0; u < frame.width; ++u) {
                const int mx = object.x + u - cells.left * 16, my = object.y + v - cells.top * 16;
                const std::uint32_t pixel = frame.pixels[std::size_t(v) * frame.width + u];
                // A frame pixel of 0 shows nothing. The bounds are tested before the grid is read,
                // since an object may begin left of or above the area and give negative positions.
                if (mx < 0 || my < 0 || mx >= w || my >= h || pixel == 0) continue;
                const std::uint8_t code = grid.at(cells.left + mx / 16, cells.top + my / 16);
                if (underTiles(object.layer)) {
                    // From 16 pixels a cell upwards each tile pixel decides for itself, with the
                    // alpha byte masked off. At smaller scales the whole tile decides: one pixel
                    // that is not black hides the object in that cell.
                    const bool black = p >= 16 ? (tiles.picture(16, code)[(my % 16) * 16 + mx % 16] & 0xFFFFFF) == 0
                                               : tiles.allBlack(code);
                    if (!black) continue;
                }
                top[std::size_t(my) * w + mx] = pixel;
            }
    }
    const int cw = cells.width() * p, ch = cells.height() * p;
    std::vector<std::uint32_t> out(std::size_t(cw) * std::size_t(ch));
    for (int cy = 0; cy < ch; ++cy)
        for (int cx = 0; cx < cw; ++cx) {
            const int cellX = cx / p, cellY = cy / p;
            const std::uint8_t code = grid.at(cells.left + cellX, cells.top + cellY);
            if (p >= 16) {
                // At p = 32 each map pixel covers 2 by 2 canvas pixels, so canvas column 5 reads
                // map column 2. No averaging is needed at these scales.
                const int mx = cx * 16 / p, my = cy * 16 / p;
                const std::uint32_t object = top[std::size_t(my) * w + mx];
                out[std::size_t(cy) * cw + cx] = object ? object : tiles.picture(16, code)[(my % 16) * 16 + mx % 16];
                continue;
            }
            // Side of the block of map pixels behind one canvas pixel: 4 at p = 4, and the whole
            // 16 at p = 1.
            const int b = 16 / p;
            const std::uint32_t mean = tiles.picture(p, code)[(cy % p) * p + cx % p];
            std::uint32_t sum[3] = {}, n = std::uint32_t(b * b);
            for (int dy = 0; dy < b; ++dy)
                for (int dx = 0; dx < b; ++dx) {
                    const std::uint32_t object = top[std::size_t(cy * b + dy) * w + cx * b + dx];
                    const std::uint32_t pixel = object ? object : mean;
                    for (int k = 0; k < 3; ++k) sum[k] += (pixel >> (8 * k)) & 0xFF;
                }
            std::uint32_t word = 0xFF000000u;
            // Adding n / 2 rounds each channel to the nearest value: with n = 16, a sum of 24
            // gives 40 / 16... that is (24 + 8) / 16 = 2.
            for (int k = 0; k < 3; ++k) word |= ((sum[k] + n / 2) / n) << (8 * k);
            out[std::size_t(cy) * cw + cx] = word;
        }
    return out;
}

// Overlapping objects on every layer kind, under and over tiles, with black
// (unshown) pixels, one at the map's top-left corner reaching past it.
struct Crafted {
    MapGrid grid;
    Image tileset;
    LvzFile file;
    Crafted() : tileset(304, 160, 24) {
        // Every fifth diagonal of the tileset is black, so tiles have gaps through which objects
        // under them can show.
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 304; ++x)
                tileset.setPixel(x, y, (x + y) % 5 == 0 ? Rgb{} : Rgb{std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y)});
        // A third of the cells stay 0, and the rest get codes 1 to 64, so objects lie over both
        // bare and tiled cells.
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y)
                if ((x + 2 * y) % 3 != 0) grid.set(x, y, static_cast<std::uint8_t>(1 + (x * 8 + y) % 190));
        const auto holes = [](int x, int y) { return (x * y) % 7 == 3 ? 0xFF000000u : test::telltale(x, y); };
        LvzObjectList list;
        list.images = {{1, 1, 0, "a.bmp"}, {2, 1, 0, "b.png"}};
        // Each entry gives its position third and fourth, its image's index fifth and its layer
        // sixth. The one at (90, 2) uses the 54 wide picture and ends at 144, past the right side
        // of the 128 pixel area the tests draw.
        list.objects = {{true, 1, 5, 3, 0, 4, 0, 0},   {true, 2, 20, 17, 1, 0, 0, 0},  {true, 3, 33, 40, 0, 1, 0, 0},
                        {true, 4, -7, -5, 1, 7, 0, 0}, {true, 5, 60, 60, 0, 2, 0, 0},  {false, 6, 9, 9, 0, 2, 0, 0},
                        {true, 7, 90, 2, 1, 2, 0, 0}};
        file = withObjects(list, {LvzSection::file("a.bmp", 1, test::bmpPicture(37, 29, holes)),
                                  LvzSection::file("b.png", 1, test::pngPicture(54, 21, holes))});
    }
};

TEST(MapObjects, DrawAsTheirSlowTwinAtEveryScale) {
    Crafted crafted;
    const MapTiles tiles(crafted.tileset);
    const MapObjects objects({&crafted.file});
    // The list has seven entries; the one whose first value is false is not placed.
    ASSERT_EQ(objects.objects().size(), 6u);
    const Rect cells{0, 0, 8, 8};
    // The masks after the full one have bits 0 and 1, then bits 4 and 7, so the layers are also
    // drawn in part.
    for (const ObjectLayers layers : {kAllObjectLayers, ObjectLayers(0x03), ObjectLayers(0x90)})
        for (const int p : kCellPixelSteps) {
            const std::vector<std::uint32_t> want = slowDrawing(crafted.grid, tiles, objects, layers, cells, p);
            EXPECT_EQ(drawn(crafted.grid, tiles, objects, layers, {0, 0, p}, 8 * p, 8 * p, cells), want)
                << "layers " << int(layers) << " at " << scaleName(p);
        }
}

TEST(MapObjects, AViewOrAStripDrawsWhatTheWholePictureHolds) {
    Crafted crafted;
    const MapTiles tiles(crafted.tileset);
    const MapObjects objects({&crafted.file});
    for (const int p : {32, 16, 4, 1}) {
        // No cell rectangle is passed, so the canvas size alone limits this drawing to the first 8
        // by 8 cells.
        const std::vector<std::uint32_t> whole = drawn(crafted.grid, tiles, objects, kAllObjectLayers, {0, 0, p}, 8 * p, 8 * p);
        // A canvas that starts at cell (2, 1) and is cut off inside a cell, and a strip of rows 3-4.
        const int w = 5 * p - p / 2 - (p == 1), h = 4 * p + p / 3;
        const std::vector<std::uint32_t> part = drawn(crafted.grid, tiles, objects, kAllObjectLayers, {2, 1, p}, w, h);
        // Pixel (x, y) of the part is pixel (x + 2p, y + p) of the whole. At p = 16 the part's
        // first pixel is (32, 16), and its 72 by 69 pixels stay within the whole's 128 by 128.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(part[std::size_t(y) * w + x], whole[std::size_t(y + p) * 8 * p + x + 2 * p]) << p << ": " << x << ", " << y;
        std::vector<std::uint32_t> strip = drawn(crafted.grid, tiles, objects, kAllObjectLayers, {0, 0, p}, 8 * p, 8 * p, {0, 3, 8, 5});
        for (int y = 0; y < 8 * p; ++y)
            for (int x = 0; x < 8 * p; ++x) {
                // Rows outside cells 3 and 4 must still hold the fill, which shows that the
                // strip's drawing does not spill over.
                const bool inside = y >= 3 * p && y < 5 * p;
                ASSERT_EQ(strip[std::size_t(y) * 8 * p + x], inside ? whole[std::size_t(y) * 8 * p + x] : 0x12345678u);
            }
    }
}

TEST(MapObjects, WithEveryLayerHiddenThePictureIsTheMapAlone) {
    MapGrid grid;
    loadMapFile(grid, levels() / "zelda.lvl", {});
    const MapTiles tiles(levelTileset(levels() / "zelda.lvl"));
    const LvzFile lvz = readLvz(levels() / "zelda.lvz").file;
    const MapObjects objects({&lvz});
    EXPECT_EQ(objects.objects().size(), 197u);
    EXPECT_TRUE(objects.problems().empty());
    EXPECT_EQ(drawn(grid, tiles, objects, kNoObjectLayers, {0, 0, 1}, 1024, 1024), plainMap(grid, tiles, {0, 0, 1}, 1024, 1024));
    // Without this the equality above could hold merely because no object shows at this scale.
    EXPECT_NE(drawn(grid, tiles, objects, kAllObjectLayers, {0, 0, 1}, 1024, 1024), plainMap(grid, tiles, {0, 0, 1}, 1024, 1024));
    EXPECT_EQ(drawn(grid, tiles, objects, kNoObjectLayers, {50, 20, 16}, 640, 480), plainMap(grid, tiles, {50, 20, 16}, 640, 480));
}

TEST(MapObjects, UndecodablePicturesAreFramedBoxesOrLeftOutAndNamed) {
    std::vector<std::uint8_t> broken = test::pngPicture(20, 10);
    // Cutting the end leaves the start of the PNG, where its width and height are stored. The size
    // is thus still known although the picture cannot be decoded.
    broken.resize(broken.size() - 30);
    LvzObjectList list;
    list.images = {{1, 1, 0, "broken.png"}, {1, 1, 0, "empty.png"}, {1, 1, 0, "missing.png"}};
    // The fifth value picks the image by its place in the list above: broken, empty, then missing.
    list.objects = {{true, 1, 16, 16, 0, 2, 0, 0}, {true, 2, 64, 64, 1, 2, 0, 0}, {true, 3, 80, 80, 2, 2, 0, 0}};
    const LvzFile file = withObjects(list, {LvzSection::file("broken.png", 1, broken), LvzSection::file("empty.png", 1, std::vector<std::uint8_t>{})});
    const MapObjects objects({&file});
    // Only the broken picture yields an object, a box. The other two have no size to frame, so
    // they appear just in problems().
    ASSERT_EQ(objects.objects().size(), 1u);
    EXPECT_TRUE(objects.frame(objects.objects()[0]).box);
    // The 20 by 10 picture at (16, 16) ends at (36, 26), right and bottom excluded.
    EXPECT_EQ(objects.area(objects.objects()[0]), (Rect{16, 16, 36, 26}));
    ASSERT_EQ(objects.problems().size(), 3u);
    EXPECT_EQ(objects.problems()[1], "\"empty.png\": it is empty (1 map object)");
    EXPECT_EQ(objects.problems()[2], "\"missing.png\": none of the LVZ files holds it (1 map object)");
    // The pointer leads into objects() itself. The misses below come from a mask without the
    // object's layer and from x = 15, one pixel left of its edge.
    EXPECT_EQ(objects.objectAt(20, 20, kAllObjectLayers), &objects.objects()[0]);
    EXPECT_EQ(objects.objectAt(20, 20, ObjectLayers(0x01)), nullptr);
    EXPECT_EQ(objects.objectAt(15, 20, kAllObjectLayers), nullptr);
}

TEST(MapObjects, ARebuildAfterAnEditTakesTheFramesOfPicturesThatDidNotChange) {
    Crafted crafted;
    const MapTiles tiles(crafted.tileset);
    const MapObjects first({&crafted.file});
    LvzObjectList& list = *crafted.file.objectSection()->objects;
    // A changed copy is written back through setObject. Its picture, a.bmp, stays as it was, so
    // this edit changes a position and no pixels.
    LvzObject moved = list.objects[0];
    moved.x = 40;
    setObject(list, 0, moved);
    // The new picture has the old name and size, so a frame carried over by those alone would show
    // the old pixels.
    crafted.file.findFile("b.png")->replaceContent(test::pngPicture(54, 21, [](int, int) { return 0xFF204080u; }));
    // Built with the earlier objects as a source of frames, then compared with a build that has no
    // such source. A stale frame would make the two drawings differ.
    const MapObjects again({&crafted.file}, MapTiles::Order::Argb, first);
    const MapObjects fresh({&crafted.file});
    for (const int p : {16, 1})
        EXPECT_EQ(drawn(crafted.grid, tiles, again, kAllObjectLayers, {0, 0, p}, 8 * p, 8 * p),
                  drawn(crafted.grid, tiles, fresh, kAllObjectLayers, {0, 0, p}, 8 * p, 8 * p));
    // The earlier objects still draw the state before the edit, although the file they were built
    // from has changed since.
    EXPECT_NE(drawn(crafted.grid, tiles, again, kAllObjectLayers, {0, 0, 16}, 128, 128),
              drawn(crafted.grid, tiles, first, kAllObjectLayers, {0, 0, 16}, 128, 128));
}

// The turn's law: the map turned with its LVZ draws as the map's picture turned.
struct LawRow {
    // Base name shared by the level's .lvl and .lvz files.
    const char* level;
    OrientationFlags flags;
    const char* name;
};

class TurnLaw : public testing::TestWithParam<LawRow> {};

TEST_P(TurnLaw, TheTurnedMapDrawsAsTheTurnedPicture) {
    const LawRow& row = GetParam();
    const std::filesystem::path level = levels() / (std::string(row.level) + ".lvl");
    // Both drawings use this one set of tiles, because turning moves tiles about the map but does
    // not turn their pictures.
    const MapTiles tiles(levelTileset(level));
    MapGrid grid, turnedGrid;
    loadMapFile(grid, level, {});
    loadMapFile(turnedGrid, level, row.flags);
    const LvzFile lvz = readLvz(levels() / (std::string(row.level) + ".lvz")).file;
    LvzFile turned = lvz;
    // Turns the copy in place, so the original stays for the picture before the turn.
    const LvzTurnReport report = turnLvzFiles({&turned}, row.flags);
    EXPECT_TRUE(report.warnings[0].empty());
    turned = decodeLvz(encodeLvz(turned)).file;
    const MapObjects objects({&lvz}), turnedObjects({&turned});
    ASSERT_EQ(turnedObjects.objects().size(), objects.objects().size());
    for (const int p : {1, 4}) {
        // The whole map at 1/16; at 1/4 the part with the objects.
        Rect cells{0, 0, 1024, 1024};
        if (p == 4) {
            // Starts inside out, from the map's far corner (1024 * 16 = 16384) to 0, so that the
            // first object's area replaces all four sides.
            Rect area{16384, 16384, 0, 0};
            for (const MapObjects::Placed& object : objects.objects()) {
                const Rect a = objects.area(object);
                area = {std::min(area.left, a.left), std::min(area.top, a.top), std::max(area.right, a.right), std::max(area.bottom, a.bottom)};
            }
            // Rounds outwards to whole cells and keeps to the map: a right side at pixel 33 gives
            // (33 + 15) / 16 = 3 cells.
            cells = {std::max(0, area.left / 16), std::max(0, area.top / 16), std::min(1024, (area.right + 15) / 16),
                     std::min(1024, (area.bottom + 15) / 16)};
        }
        std::int64_t tx = cells.left * 16, ty = cells.top * 16;
        // Replaces tx and ty with the top-left corner of the turned area. The size passed is the
        // one before the turn; width and height are swapped below when the axes are exchanged.
        turnMapArea(tx, ty, cells.width() * 16, cells.height() * 16, row.flags);
        const Rect turnedCells{int(tx / 16), int(ty / 16), int(tx / 16) + (axisMapOf(row.flags).exchange ? cells.height() : cells.width()),
                               int(ty / 16) + (axisMapOf(row.flags).exchange ? cells.width() : cells.height())};
        const int w = cells.width() * p, h = cells.height() * p;
        const std::vector<std::uint32_t> before = drawn(grid, tiles, objects, kAllObjectLayers, {cells.left, cells.top, p}, w, h, cells);
        const int tw = turnedCells.width() * p, th = turnedCells.height() * p;
        const std::vector<std::uint32_t> after =
            drawn(turnedGrid, tiles, turnedObjects, kAllObjectLayers, {turnedCells.left, turnedCells.top, p}, tw, th, turnedCells);
        std::uint64_t compared = 0, differ = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // A large object's anchor moves by its extent, not as its cell: those cells are left out.
                const int cx = cells.left + x / p, cy = cells.top + y / p;
                // Skipped on both sides of the turn: here by the cell the pixel comes from, and
                // further down by the cell it lands in.
                if (ObjectExtent(grid.at(cx, cy)) > 0) continue;
                // Above 1/16 a tile's picture shows its parts, which do not turn with the map.
                if (p > 1 && !tiles.allBlack(grid.at(cx, cy))) continue;
                // The turn is about the whole map, so pixels are first counted from the map's
                // corner and not from the drawn area's.
                std::int64_t px = std::int64_t(cells.left) * p + x, py = std::int64_t(cells.top) * p + y;
                const std::int64_t size = 1024 * p;
                const AxisMap axes = axisMapOf(row.flags);
                // Exchange comes first and the reversals act on the new axes. For a right turn at
                // p = 1, pixel (10, 3) becomes (3, 10) and then (1020, 10).
                std::int64_t nx = axes.exchange ? py : px, ny = axes.exchange ? px : py;
                if (axes.reverseX) nx = size - 1 - nx;
                if (axes.reverseY) ny = size - 1 - ny;
                // Back to positions within the turned canvas, which begins at turnedCells.
                nx -= std::int64_t(turnedCells.left) * p;
                ny -= std::int64_t(turnedCells.top) * p;
                if (ObjectExtent(turnedGrid.at(turnedCells.left + int(nx / p), turnedCells.top + int(ny / p))) > 0) continue;
                ++compared;
                // Counted rather than expected one by one, so a failing turn gives one message
                // with the total instead of one for each pixel.
                differ += after[std::size_t(ny) * tw + nx] != before[std::size_t(y) * w + x];
            }
        EXPECT_EQ(differ, 0u) << "of " << compared << " pixels at " << scaleName(p);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Samples, TurnLaw,
    testing::ValuesIn([] {
        std::vector<LawRow> rows;
        // Half a turn is written as both mirrorings together, and the last row combines a quarter
        // turn with a mirroring.
        const std::pair<OrientationFlags, const char*> turns[] = {
            {{true, false, false, false}, "Right"},     {{false, true, false, false}, "Left"},
            {{false, false, true, true}, "Half"},       {{false, false, true, false}, "TopBottom"},
            {{false, false, false, true}, "LeftRight"}, {{true, false, true, false}, "RightTopBottom"}};
        for (const char* level : {"elim", "zelda", "turretd"})
            for (const auto& [flags, name] : turns) rows.push_back({level, flags, name});
        return rows;
    }()),
    [](const auto& info) { return std::string(info.param.level) + info.param.name; });

TEST(MapObjects, AnObjectAtTheMapsEdgeTurnsAndDrawsWithIt) {
    // 40 x 24 pictures reaching past the right and bottom edges, and one at the last pixel.
    LvzObjectList list;
    list.images = {{1, 1, 0, "edge.bmp"}};
    list.objects = {{true, 1, 16384 - 20, 100, 0, 2, 0, 0}, {true, 2, 300, 16384 - 10, 0, 2, 0, 0},
                    {true, 3, 16383, 16383, 0, 2, 0, 0}};
    LvzFile file = withObjects(list, {LvzSection::file("edge.bmp", 1, test::bmpPicture(40, 24))});
    // With an empty grid there are no large objects or tile pictures to leave out, so every pixel
    // can be compared.
    const MapGrid grid;
    const MapTiles tiles;
    const MapObjects objects({&file});
    const std::vector<std::uint32_t> before = drawn(grid, tiles, objects, kAllObjectLayers, {0, 0, 1}, 1024, 1024);
    const OrientationFlags right{true, false, false, false};
    LvzFile turned = file;
    turnLvzFiles({&turned}, right);
    turned = decodeLvz(encodeLvz(turned)).file;
    const auto& moved = turned.objectSection()->objects->objects;
    // A right turn makes the new x the map's size less the old bottom edge, and the new y the old
    // x. The second object gives 16384 - 16374 - 24 = -14 and the third 16384 - 16383 - 24 = -23,
    // so negative positions must survive encoding.
    EXPECT_EQ(moved[0].x, 16384 - 100 - 24);
    EXPECT_EQ(moved[0].y, 16384 - 20);
    EXPECT_EQ(moved[1].x, -14);
    EXPECT_EQ(moved[2].x, -23);
    const std::vector<std::uint32_t> after = drawn(grid, tiles, MapObjects({&turned}), kAllObjectLayers, {0, 0, 1}, 1024, 1024);
    // Column x, row y of the old picture lands in column 1023 - y, row x of the new one.
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x) ASSERT_EQ(after[std::size_t(x) * 1024 + (1023 - y)], before[std::size_t(y) * 1024 + x]);
    // Drawn at 1x across the corner, clipped to the map.
    const std::vector<std::uint32_t> corner = drawn(grid, tiles, objects, kAllObjectLayers, {1022, 1022, 16}, 32, 32);
    // The canvas begins at map pixel 1022 * 16 = 16352, so its last pixel is 16383 both ways,
    // where the third object shows the first pixel of its picture.
    EXPECT_EQ(corner[31 * 32 + 31], test::telltale(0, 0));
}

}  // namespace
}  // namespace karvell
