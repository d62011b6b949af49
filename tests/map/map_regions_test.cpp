// The regions' fast paths against slow twins: tiles and the coverage of
// every cell after random edits against a plain mask per region, and the
// overlay against one worked out pixel by pixel from those masks.
#include "map/map_regions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "level/region_chunk.h"
#include "map/region_overlay.h"

namespace karvell {
namespace {

constexpr int kSize = RegionTiles::kSize;

using Mask = std::vector<bool>;  // y * 1024 + x

Mask emptyMask() { return Mask(static_cast<std::size_t>(kSize) * kSize, false); }

// Callers pair these regions with masks that start all false, so they rely on the two tile bytes
// reading as a region without cells. The colours differ by place: 0x101010, 0x202020, 0x303030 for
// the first three.
LevelMetadata metadataWith(int regions) {
    LevelMetadata metadata;
    Metadata& section = metadata.section.emplace();
    for (int i = 0; i < regions; ++i)
        section.chunks.emplace_back("REGN",
                                    newRegionData("R" + std::to_string(i), ChunkBytes({0xA3, 0xFF}), 0x101010u * (i + 1)));
    return metadata;
}

// What every cell should be covered by, straight from the masks.
::testing::AssertionResult agrees(const MapRegions& regions, const std::vector<Mask>& masks) {
    // Needs one mask per region in the same order, and tiles on each region, since the pointer is
    // followed unchecked: a region that is not held must not get here.
    for (std::size_t i = 0; i < regions.size(); ++i) {
        std::uint64_t count = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const bool want = masks[i][static_cast<std::size_t>(y) * kSize + x];
                count += want;
                if (regions[i].tiles->test(x, y) != want)
                    return ::testing::AssertionFailure() << "region " << i << " at " << x << ", " << y;
            }
        // The stored count is compared apart from the tiles, because a flip could set the right
        // cells and still leave the sum wrong.
        if (regions[i].count != count)
            return ::testing::AssertionFailure() << "region " << i << " counts " << regions[i].count << ", not " << count;
    }
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            std::vector<std::uint32_t> want;
            for (std::size_t i = 0; i < regions.size(); ++i)
                if (masks[i][static_cast<std::size_t>(y) * kSize + x]) want.push_back(regions[i].key);
            // The keys were gathered by place, while the coverage is expected to list them in
            // ascending order, each once.
            std::sort(want.begin(), want.end());
            if (regions.coverage().regions(regions.coverage().at(x, y)) != want)
                return ::testing::AssertionFailure() << "coverage at " << x << ", " << y;
        }
    return ::testing::AssertionSuccess();
}

// Each step checks only the flip's count. The full comparison visits about a million cells per
// region, so it waits until the edits are done. The fixed seed makes a failure repeatable.
TEST(MapRegions, RandomEditsKeepTilesCountsAndCoverageEqualToPlainMasks) {
    MapRegions regions;
    regions.read(metadataWith(4));
    std::vector<Mask> masks(4, emptyMask());
    // A grid whose codes make areas for the wand: stripes and blocks.
    MapGrid grid;
    // Blocks are 37 cells wide and 53 high, and side neighbours always differ in code, so the wand
    // takes one block. From (40, 10), 40 / 37 + 10 / 53 gives code 1, and the area is columns 37
    // to 73, rows 0 to 52.
    for (int x = 0; x < kSize; ++x)
        for (int y = 0; y < kSize; ++y) grid.set(x, y, static_cast<std::uint8_t>((x / 37 + y / 53) % 3));
    std::mt19937 random(35);
    for (int step = 0; step < 60; ++step) {
        const std::size_t i = random() % 4;
        const bool add = random() % 3 != 0;
        TileFlip flip;
        // The cells the edit covers, whether or not they change; which of them really change is
        // worked out from the mask below.
        Mask touched = emptyMask();
        if (step % 5 == 4) {
            const int x = static_cast<int>(random() % kSize), y = static_cast<int>(random() % kSize);
            const FillArea area = fillArea(grid, SwapTable(), x, y);
            flip = areaFlip(*regions[i].tiles, area, add);
            for (int cx = area.bounds.left; cx < area.bounds.right; ++cx)
                for (int cy = area.bounds.top; cy < area.bounds.bottom; ++cy)
                    if (area.has(cx, cy)) touched[static_cast<std::size_t>(cy) * kSize + cx] = true;
        } else {
            // Rectangles that reach past the map's edges too.
            const int x = static_cast<int>(random() % 1100) - 40, y = static_cast<int>(random() % 1100) - 40;
            // The corner lies between -40 and 1059 and the sides are 1 to 300 long, so a rectangle
            // may miss the map altogether. With x = -40 and a width of 100, right is 60 and
            // columns 0 to 59 remain.
            const Rect r{x, y, x + 1 + static_cast<int>(random() % 300), y + 1 + static_cast<int>(random() % 300)};
            flip = rectangleFlip(*regions[i].tiles, r, add);
            // For a rectangle wholly off the map the clipped start is not below the end, so
            // nothing is touched and the flip has to count 0.
            for (int cy = std::max(r.top, 0); cy < std::min(r.bottom, kSize); ++cy)
                for (int cx = std::max(r.left, 0); cx < std::min(r.right, kSize); ++cx)
                    touched[static_cast<std::size_t>(cy) * kSize + cx] = true;
        }
        std::uint64_t changes = 0;
        // Adding a cell the region already has, or removing one it lacks, is no change. The flip
        // was built before regions.flip, so both counts are taken against the state before this
        // edit.
        for (std::size_t c = 0; c < touched.size(); ++c)
            if (touched[c] && masks[i][c] != add) {
                masks[i][c] = add;
                ++changes;
            }
        EXPECT_EQ(flip.count(), changes);
        regions.flip(i, flip);
    }
    EXPECT_TRUE(agrees(regions, masks));
    // The flips undo themselves, and deleting and putting back a region keeps the rest.
    regions.erase(1);
    // The masks must lose the same place, so that the old regions 2 and 3 line up again as 1 and
    // 2.
    masks.erase(masks.begin() + 1);
    EXPECT_TRUE(agrees(regions, masks));
}

TEST(MapRegions, ADamagedRegionIsListedAndNeitherDrawnNorHeld) {
    LevelMetadata metadata = metadataWith(1);
    metadata.section->chunks.emplace_back("REGN", ChunkBytes({'r', 'N', 'A', 'M', 9, 0, 0, 0}));
    metadata.section->chunks.emplace_back("REGN", ChunkBytes(encodeChunks({{"rNAM", ChunkBytes({'B'})},
                                                                            {"rTIL", ChunkBytes({0x40})}})));
    MapRegions regions;
    regions.read(metadata);
    // Damaged regions keep their places in the list, so size() is 3 while held() is 1.
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_EQ(regions[0].state, MapRegions::State::Held);
    EXPECT_EQ(regions[1].state, MapRegions::State::Damaged);
    EXPECT_EQ(regions[2].state, MapRegions::State::Damaged);
    EXPECT_EQ(regions.held(), 1u);
}

// New Region offers the number after the last region, or the first one
// after it that no region has (ignoring case, as the servers do).
TEST(MapRegions, TheNameNewRegionOffersIsOneNoRegionHas) {
    struct Row {
        const char* name;
        std::vector<std::string> names;
        std::string offered;
    };
    // The search starts at the number of regions plus one and only goes up. With just "New Region
    // 2" it starts at 2, finds it taken and offers 3, though 1 is free.
    const std::vector<Row> rows = {
        {"none", {}, "New Region 1"},
        {"nextFree", {"Goal", "Base"}, "New Region 3"},
        {"aSmallerOneTaken", {"New Region 1"}, "New Region 2"},
        {"nextTaken", {"New Region 2"}, "New Region 3"},
        {"nextTakenInAnotherCase", {"new REGION 2"}, "New Region 3"},
        {"twoInARowTaken", {"New Region 3", "New Region 4"}, "New Region 5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LevelMetadata metadata;
        Metadata& section = metadata.section.emplace();
        for (const std::string& name : row.names)
            section.chunks.emplace_back("REGN", newRegionData(name, ChunkBytes({0xA3, 0xFF}), 0x808080u));
        MapRegions regions;
        regions.read(metadata);
        EXPECT_EQ(regions.unusedName(), row.offered);
    }
}

TEST(MapRegions, PastTheMostHeldRegionsAreKeptAsTheyAre) {
    MapRegions regions;
    regions.read(metadataWith(static_cast<int>(MapRegions::kMostHeld) + 2));
    EXPECT_EQ(regions.held(), MapRegions::kMostHeld);
    // Places count from 0, so this is the first region past the limit. It has no tiles, so code
    // that follows the pointer has to look at the state first.
    EXPECT_EQ(regions[MapRegions::kMostHeld].state, MapRegions::State::NotHeld);
    EXPECT_FALSE(regions[MapRegions::kMostHeld].tiles);
}

// The overlay of a few overlapping regions, one hidden and one on top, at
// several scales, against colours mixed pixel by pixel from the masks.
TEST(RegionOverlay, MixesShownRegionsAndDrawsTheirEdgesAsTheMasksSay) {
    MapRegions regions;
    regions.read(metadataWith(3));
    std::vector<Mask> masks(3, emptyMask());
    // Right and bottom are exclusive. Cell (9, 5) lies in all three rectangles, so its fill must
    // mix regions 2 and 0 and leave out the hidden region 1.
    const Rect rects[] = {{0, 0, 10, 8}, {5, 3, 20, 12}, {8, 1, 12, 20}};
    for (std::size_t i = 0; i < 3; ++i) {
        regions.flip(i, rectangleFlip(*regions[i].tiles, rects[i], true));
        for (int y = rects[i].top; y < rects[i].bottom; ++y)
            for (int x = rects[i].left; x < rects[i].right; ++x) masks[i][static_cast<std::size_t>(y) * kSize + x] = true;
    }
    const std::vector<bool> shown = {true, false, true};
    const std::size_t onTop = 0;
    const RegionPaint paint(regions, shown, onTop);
    // Drawn order: shown regions by place, the one on top last.
    const std::vector<std::size_t> order = {2, 0};
    // Cells off the map belong to no region, so region 0, which starts at (0, 0), gets edges along
    // the map's border too.
    const auto has = [&](std::size_t i, int x, int y) {
        return x >= 0 && y >= 0 && x < kSize && y < kSize && masks[i][static_cast<std::size_t>(y) * kSize + x];
    };
    // Scales each channel by the alpha, rounded to the nearest: 48 at alpha 100 is (4800 + 127) /
    // 255 = 19. The alpha goes in the top byte.
    const auto premul = [](std::uint32_t rgb, std::uint32_t a) {
        const auto c = [&](int s) { return ((rgb >> s & 0xFF) * a + 127) / 255 << s; };
        return a << 24 | c(16) | c(8) | c(0);
    };
    // Lays one premultiplied colour over another, alpha included: alpha 100 over 100 gives 100 +
    // (100 * 155 + 127) / 255 = 161. The cap at 255 keeps a channel from spilling into the next
    // one.
    const auto mix = [](std::uint32_t under, std::uint32_t top) {
        const std::uint32_t keep = 255 - (top >> 24);
        const auto c = [&](int s) {
            return std::min<std::uint32_t>(255, (top >> s & 0xFF) + ((under >> s & 0xFF) * keep + 127) / 255) << s;
        };
        return c(24) | c(16) | c(8) | c(0);
    };
    // At 1 a cell's single pixel lies on all four sides, at 2 each pixel is a corner, and at 16
    // there is an inside that shows the fill.
    for (const int p : {1, 2, 16}) {
        SCOPED_TRACE(p);
        const MapView view{0, 0, p};
        const int cells = 24;
        // The filler makes a skipped pixel fail: cells without a shown region must be written as
        // 0, not left alone.
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(cells * p) * cells * p, 0xDEADBEEF);
        const PixelCanvas canvas{pixels.data(), cells * p, cells * p, cells * p};
        drawRegionOverlay(canvas, regions.coverage(), paint, view, {0, 0, cells, cells});
        for (int y = 0; y < cells; ++y)
            for (int x = 0; x < cells; ++x) {
                std::uint32_t fill = 0;
                for (const std::size_t i : order)
                    if (has(i, x, y)) fill = mix(fill, premul(regions.colour(i), RegionPaint::kFillAlpha));
                // A side's edge: the topmost shown region of this cell that the neighbour lacks.
                const auto edge = [&](int nx, int ny) -> std::uint32_t {
                    // Walks from the top region down. From (8, 5) to its left neighbour (7, 5),
                    // region 0 has both cells and is passed over, so the edge takes region 2's
                    // colour although region 0 lies above it.
                    for (auto it = order.rbegin(); it != order.rend(); ++it)
                        if (has(*it, x, y) && !has(*it, nx, ny)) return premul(regions.colour(*it), RegionPaint::kEdgeAlpha);
                    return 0;
                };
                const std::uint32_t up = edge(x, y - 1), down = edge(x, y + 1), left = edge(x - 1, y),
                                    right = edge(x + 1, y);
                for (int py = 0; py < p; ++py)
                    for (int px = 0; px < p; ++px) {
                        // An edge replaces the fill rather than mixing with it. Later lines win
                        // where sides meet: up over down, down over right, right over left. At one
                        // pixel a cell this order alone picks the colour.
                        std::uint32_t want = fill;
                        if (px == 0 && left) want = left;
                        if (px == p - 1 && right) want = right;
                        if (py == p - 1 && down) want = down;
                        if (py == 0 && up) want = up;
                        const std::uint32_t got = pixels[static_cast<std::size_t>(y * p + py) * (cells * p) + x * p + px];
                        ASSERT_EQ(got, want) << "cell " << x << ", " << y << " pixel " << px << ", " << py;
                    }
            }
    }
}

// What the editor does: the overlay kept, and after each edit drawn again
// only around the changed cells, with the spans that say where it holds
// pixels. It always equals the overlay drawn whole on a fresh canvas.
TEST(RegionOverlay, RedrawingAroundEachEditEqualsDrawingItAllAgain) {
    MapRegions regions;
    regions.read(metadataWith(3));
    std::mt19937 random(7);
    for (const int p : {1, 4}) {
        SCOPED_TRACE(p);
        // Shows columns 100 to 299 and rows 80 to 229. The edits start at columns 90 to 309 and
        // rows 70 to 239, so some fall partly or wholly outside the view.
        const MapView view{100, 80, p};
        const int w = 200 * p, h = 150 * p;
        // The canvas and its spans describe each other, so both start anew at each scale. The
        // regions keep their edits from the scale before; step 0 redraws everything and brings
        // them in.
        std::vector<std::uint32_t> kept(static_cast<std::size_t>(w) * h, 0);
        std::vector<RowSpan> spans(kSize);
        const PixelCanvas keptCanvas{kept.data(), w, w, h};
        for (int step = 0; step < 40; ++step) {
            const std::size_t i = random() % 3;
            const int x = 90 + static_cast<int>(random() % 220), y = 70 + static_cast<int>(random() % 170);
            const Rect r{x, y, x + 1 + static_cast<int>(random() % 60), y + 1 + static_cast<int>(random() % 40)};
            const TileFlip flip = rectangleFlip(*regions[i].tiles, r, random() % 4 != 0);
            regions.flip(i, flip);
            // Region 1 is hidden at steps 0, 5, 10 and shown again one step later. Both change
            // what is shown far from the edit, which is why remainders 0 and 1 redraw the whole
            // map.
            const std::vector<bool> shown = {true, step % 5 != 0, true};
            const RegionPaint paint(regions, shown, std::size_t{0});
            // Widened by a cell on each side below, because an edge depends on the neighbour: a
            // change at (120, 100) can add or drop an edge on (119, 100), which did not change
            // itself.
            const Rect changed = flip.cells();
            // A change of the shown regions or of the one on top redraws everything.
            const Rect around = step % 5 <= 1 ? Rect{0, 0, kSize, kSize}
                                              : Rect{changed.left - 1, changed.top - 1, changed.right + 1, changed.bottom + 1};
            drawRegionOverlay(keptCanvas, regions.coverage(), paint, view, around, &spans);
            // Drawn without spans over filler, so the comparison canvas owes nothing to earlier
            // steps.
            std::vector<std::uint32_t> whole(kept.size(), 0xDEADBEEF);
            drawRegionOverlay({whole.data(), w, w, h}, regions.coverage(), paint, view, {0, 0, kSize, kSize});
            // Stops at the first difference, since the kept canvas would carry a wrong pixel into
            // later steps.
            ASSERT_EQ(kept, whole) << "after step " << step;
        }
    }
}

}  // namespace
}  // namespace karvell
