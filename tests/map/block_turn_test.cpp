#include "map/block_turn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "map/shape_cells.h"
#include "map/twin_tileset.h"

namespace karvell {
namespace {

const Turn kTurns[] = {Turn::Right, Turn::Left, Turn::MirrorLeftRight, Turn::MirrorTopBottom};

std::string nameOf(Turn turn) {
    switch (turn) {
        case Turn::Right: return "right";
        case Turn::Left: return "left";
        case Turn::MirrorLeftRight: return "left to right";
        case Turn::MirrorTopBottom: return "top to bottom";
    }
    return "?";
}

bool isObject(std::uint8_t code) { return ObjectExtent(code) != 0; }

// Tiles of the twin families, tiles without twins, and now and then a large
// object whose square holds nothing else, as in real maps; in `area`, the
// objects' squares too when `objectsInside`.
MapGrid scatteredTiles(unsigned seed, Rect area, bool objectsInside = false) {
    static const std::uint8_t kCodes[] = {10, 11, 12, 13, 14, 30, 31, 40, 41, 50, 77, 200};
    static const std::uint8_t kObjects[] = {217, 219, 220};
    std::mt19937 random(seed);
    MapGrid grid;
    std::vector<std::uint8_t> covered(MapGrid::kBytes, 0);
    const auto free = [&](int x, int y, int e) {
        for (int i = 0; i <= e; ++i)
            for (int j = 0; j <= e; ++j)
                if (MapGrid::inMap(x + i, y + j) && (covered[(x + i) * MapGrid::kStride + y + j] || grid.at(x + i, y + j)))
                    return false;
        return true;
    };
    for (int x = area.left; x < area.right; ++x)
        for (int y = area.top; y < area.bottom; ++y) {
            const int pick = std::uniform_int_distribution<int>(0, 99)(random);
            if (pick < 3) {
                const std::uint8_t object = kObjects[pick];
                const int e = ObjectExtent(object);
                if (!free(x, y, e) || (objectsInside && (x + e >= area.right || y + e >= area.bottom))) continue;
                grid.paint(x, y, object);
                for (int i = 0; i <= e; ++i)
                    for (int j = 0; j <= e; ++j)
                        if (MapGrid::inMap(x + i, y + j)) covered[(x + i) * MapGrid::kStride + y + j] = 1;
            } else if (pick < 50 && !covered[x * MapGrid::kStride + y]) {
                grid.paint(x, y, kCodes[std::uniform_int_distribution<int>(0, 11)(random)]);
            }
        }
    return grid;
}

// Where the whole-map transform (transformPosition) puts an anchor, for a square box of
// side s at `box`'s corner turned instead of the map: the same steps, with
// the reversed axis counted from the box's far side.
CellPoint turnedInBox(int x, int y, std::uint8_t code, Turn turn, Rect box) {
    const OrientationFlags flags = turnFlags(turn);
    std::int32_t tx = x - box.left, ty = y - box.top;
    transformPosition(tx, ty, code, flags);
    const AxisMap axes = axisMapOf(flags);
    const int farSide = MapGrid::kMapSize - box.width();
    return {box.left + tx - (axes.reverseX ? farSide : 0), box.top + ty - (axes.reverseY ? farSide : 0)};
}

// Turns a square selection of the map by that transform, cell by cell:
// the selection emptied, then its tiles put down, large objects last.
MapGrid turnedByTheMapsTransform(const MapGrid& grid, Rect box, Turn turn, const TurnedTwins* twins, std::size_t& lost) {
    MapGrid out = grid;
    setCells(out, box, {});
    lost = 0;
    for (const bool objects : {false, true})
        for (int x = box.left; x < box.right; ++x)
            for (int y = box.top; y < box.bottom; ++y) {
                const std::uint8_t code = grid.at(x, y);
                if (code == 0 || isObject(code) != objects) continue;
                const CellPoint to = turnedInBox(x, y, code, turn, box);
                if (!MapGrid::inMap(to.x, to.y)) {
                    ++lost;
                    continue;
                }
                out.paint(to.x, to.y, twins ? twins->table[code] : code);
            }
    return out;
}

TEST(TurnSelection, TurnsASquareSelectionAsTheWholeMapTurnsWithItsTwins) {
    const Image tiles = test::twinTileset();
    const SwapTable table;
    // The whole map, and a square inside it whose edge objects reach out of it.
    for (const Rect box : {wholeMap(), Rect{200, 300, 300, 400}}) {
        const MapGrid grid = scatteredTiles(3, box);
        for (const Turn turn : kTurns)
            for (const bool remap : {false, true}) {
                SCOPED_TRACE(nameOf(turn) + (remap ? ", remapped" : "") + " in a box of " + std::to_string(box.width()));
                const TurnedTwins twins = turnedTwins(tiles, turnFlags(turn));
                std::size_t lost = 0;
                const MapGrid want = turnedByTheMapsTransform(grid, box, turn, remap ? &twins : nullptr, lost);
                const TurnEdit done = turnSelection(grid, table, CellMask::rectangle(box), turn, remap ? &twins : nullptr);
                MapGrid got = grid;
                done.edit.apply(got);
                std::size_t wrong = 0;
                for (int x = 0; x < MapGrid::kMapSize; ++x)
                    for (int y = 0; y < MapGrid::kMapSize; ++y)
                        if (got.savedCode(x, y, table) != want.savedCode(x, y, table) && ++wrong <= 3)
                            ADD_FAILURE() << x << ", " << y << ": " << int{got.at(x, y)} << " instead of "
                                          << int{want.at(x, y)};
                EXPECT_EQ(wrong, 0u);
                EXPECT_EQ(done.lostObjects, lost);
                EXPECT_EQ(done.selection, CellMask::rectangle(box));
            }
    }
}

TEST(TurnSelection, AnObjectAtTheSelectionsEdgeCoversItsSquaresTurnedPlace) {
    // A space station (6 x 6 from its cell) in the bottom-right corner of a
    // 9 x 5 selection reaches far past it; turned, its square must cover the
    // turned place of its old one.
    const Rect box{400, 500, 409, 505};
    const SwapTable table;
    for (const Turn turn : kTurns) {
        SCOPED_TRACE(nameOf(turn));
        // Where the turn takes each cell, learnt from a selection of 45
        // different tiles: a cell one step right, and one step down, of the
        // corner show which way those steps go now.
        MapGrid marked;
        for (int x = box.left; x < box.right; ++x)
            for (int y = box.top; y < box.bottom; ++y)
                marked.paint(x, y, static_cast<std::uint8_t>(1 + (x - box.left) + 9 * (y - box.top)));
        turnSelection(marked, table, CellMask::rectangle(box), turn).edit.apply(marked);
        const auto find = [&](std::uint8_t code) {
            for (int x = 380; x < 430; ++x)
                for (int y = 480; y < 530; ++y)
                    if (marked.at(x, y) == code) return CellPoint{x, y};
            return CellPoint{-1, -1};
        };
        const CellPoint corner = find(1), right = find(2), down = find(10);
        const auto place = [&](int i, int j) {
            return CellPoint{corner.x + i * (right.x - corner.x) + j * (down.x - corner.x),
                             corner.y + i * (right.y - corner.y) + j * (down.y - corner.y)};
        };

        MapGrid grid;
        grid.paint(408, 504, 219);
        const TurnEdit done = turnSelection(grid, table, CellMask::rectangle(box), turn);
        done.edit.apply(grid);
        int left = 1 << 20, top = 1 << 20;
        for (int i = 8; i < 14; ++i)
            for (int j = 4; j < 10; ++j) {
                left = std::min(left, place(i, j).x);
                top = std::min(top, place(i, j).y);
            }
        EXPECT_EQ(grid.at(left, top), 219);
        EXPECT_EQ(grid.countNonEmpty(), 1u);
        EXPECT_EQ(done.lostObjects, 0u);
    }
}

TEST(TurnBlock, FourTurnsOrTwoMirrorsGiveTheBlockBackWithEveryTwin) {
    const Image tiles = test::twinTileset();
    std::mt19937 random(12);
    for (int round = 0; round < 20; ++round) {
        // An odd selection of tiles of every kind, objects at its edges too.
        const MapGrid grid = scatteredTiles(100 + round, {0, 0, 40, 30});
        CellMask selection = ellipseCells({std::uniform_int_distribution<int>(0, 8)(random), 2,
                                           std::uniform_int_distribution<int>(20, 40)(random), 27},
                                          true);
        selection.subtract(CellMask::rectangle({12, 10, 17, 14}));
        const MaskedBlock block = copySelection(grid, SwapTable{}, selection);
        for (const Turn turn : kTurns)
            for (const bool remap : {false, true}) {
                SCOPED_TRACE(nameOf(turn) + (remap ? ", remapped" : ""));
                const TurnedTwins twins = turnedTwins(tiles, turnFlags(turn));
                const int times = turn == Turn::Right || turn == Turn::Left ? 4 : 2;
                MaskedBlock turned = block;
                CellPoint at{};
                std::size_t withoutTwin = 0;
                for (int i = 0; i < times; ++i) {
                    TurnedBlock t = turnBlock(turned, turn, remap ? &twins : nullptr);
                    at = {at.x + t.shift.x, at.y + t.shift.y};
                    turned = std::move(t.block);
                    withoutTwin += t.withoutTwin;
                }
                EXPECT_TRUE(turned == block);
                EXPECT_EQ(at, (CellPoint{0, 0}));
                // Codes without a twin: every random picture, counted each turn.
                std::size_t untwinned = 0;
                for (const std::uint8_t code : block.block.codes)
                    untwinned += code != 0 && twins.kinds[code] == TileMatch::NoMatch;
                EXPECT_EQ(withoutTwin, remap ? untwinned * times : 0u);
                EXPECT_GT(untwinned, 0u);
            }
    }
}

TEST(TurnBlock, RemapsEachCodeToItsTurnedTwin) {
    const Image tiles = test::twinTileset();
    MaskedBlock block;
    block.block = {3, 1, {10, 30, 50}};
    block.mask = CellMask::rectangle({0, 0, 3, 1});
    const TurnedTwins right = turnedTwins(tiles, turnFlags(Turn::Right));
    const TurnedBlock turned = turnBlock(block, Turn::Right, &right);
    EXPECT_EQ(turned.block.block, (CellBlock{1, 3, {11, 30, 50}}));
    EXPECT_EQ(turned.shift, (CellPoint{1, -1}));
    EXPECT_EQ(turned.withoutTwin, 2u);
    const TurnedTwins mirrored = turnedTwins(tiles, turnFlags(Turn::MirrorLeftRight));
    EXPECT_EQ(turnBlock(block, Turn::MirrorLeftRight, &mirrored).block.block, (CellBlock{3, 1, {50, 31, 10}}));
}

TEST(TurnSelection, KeepsASelectionAtTheMapsEdgeInsideTheMap) {
    const SwapTable table;
    // A square at the corner turns in place: four turns give the map back.
    {
        const Rect corner{0, 0, 60, 60};
        const MapGrid grid = scatteredTiles(8, corner, true);
        MapGrid turned = grid;
        CellMask selection = CellMask::rectangle(corner);
        for (int i = 0; i < 4; ++i) {
            const TurnEdit done = turnSelection(turned, table, selection, Turn::Left);
            done.edit.apply(turned);
            selection = done.selection;
        }
        EXPECT_TRUE(turned == grid);
    }
    // A wide strip along the top would turn half out of the map: it is
    // moved down into it, and keeps every tile.
    const Rect strip{500, 0, 540, 10};
    MapGrid grid;
    for (int x = strip.left; x < strip.right; ++x)
        for (int y = strip.top; y < strip.bottom; ++y) grid.paint(x, y, static_cast<std::uint8_t>(1 + (x + 3 * y) % 150));
    const TurnEdit done = turnSelection(grid, table, CellMask::rectangle(strip), Turn::Right);
    MapGrid got = grid;
    done.edit.apply(got);
    EXPECT_EQ(done.selection.bounds(), (Rect{515, 0, 525, 40}));
    EXPECT_EQ(got.countNonEmpty(), grid.countNonEmpty());
    // The strip's top-left tile is at the turned strip's top-right.
    EXPECT_EQ(got.at(524, 0), grid.at(500, 0));
    EXPECT_EQ(got.at(515, 39), grid.at(539, 9));
}

}  // namespace
}  // namespace karvell
