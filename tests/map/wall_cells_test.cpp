#include "map/wall_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <string>
#include <vector>

#include "map/line_cells.h"
#include "map/shape_cells.h"

namespace karvell {
namespace {

// A set with a tile in every slot: codes 20-35, slot i holding 20 + i.
WallCodes fullSet() {
    WallCodes codes{};
    for (int slot = 0; slot < kWallSlotCount; ++slot) codes[static_cast<std::size_t>(slot)] = static_cast<std::uint8_t>(20 + slot);
    return codes;
}

// The wall brush painting the mask's cells one by one, in a shuffled order.
MapGrid paintedByTheBrush(MapGrid grid, const SwapTable& table, const WallCodes& codes, const CellMask& cells,
                          MissingSlots& missing, unsigned seed) {
    std::vector<CellPoint> order;
    cells.forEachCell([&](int x, int y) { order.push_back({x, y}); });
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    WallBrush brush(codes, table);
    std::vector<CellChange> changes;
    for (const CellPoint c : order) brush.paint(grid, c.x, c.y, changes);
    missing = brush.missing();
    return grid;
}

struct MaskRow {
    const char* name;
    CellMask cells;
};

TEST(PaintWallCells, LeavesWhatTheWallBrushLeavesCellByCell) {
    std::mt19937 random(3);
    std::vector<MaskRow> masks{
        {"sideLine", CellMask::ofPoints(sideLineCells({100, 100}, {117, 109}))},
        {"boxOutline", rectangleCells({100, 100, 112, 108}, false)},
        {"ellipseRing", wallEllipseCells({98, 97, 119, 111})},
        {"filledEllipse", ellipseCells({101, 99, 115, 110}, true)},
        {"pastTheMapsCorner", wallEllipseCells({1015, 1017, 1030, 1031})},
    };
    // And blobs of scattered cells.
    for (int i = 0; i < 6; ++i) {
        std::vector<CellPoint> points;
        for (int n = 0; n < 60; ++n)
            points.push_back({100 + std::uniform_int_distribution<int>(0, 15)(random),
                              100 + std::uniform_int_distribution<int>(0, 11)(random)});
        masks.push_back({"blob", CellMask::ofPoints(points)});
    }
    for (const MaskRow& row : masks)
        for (const bool holes : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (holes ? " with slots missing" : ""));
            WallCodes codes = fullSet();
            if (holes)
                for (const int slot : {0, 5, 9, 15}) codes[static_cast<std::size_t>(slot)] = 0;
            // Walls of the set already on the map, loaded ones through the
            // table (code 7 saves as 25), and other tiles.
            SwapTable table;
            table.set(7, 25);
            MapGrid grid;
            const Rect area = row.cells.bounds();
            for (int x = area.left - 2; x < area.right + 2; ++x)
                for (int y = area.top - 2; y < area.bottom + 2; ++y) {
                    if (!MapGrid::inMap(x, y)) continue;
                    const int pick = std::uniform_int_distribution<int>(0, 9)(random);
                    if (pick < 2) grid.paint(x, y, static_cast<std::uint8_t>(20 + pick * 7));
                    else if (pick == 2) grid.set(x, y, 7);
                    else if (pick == 3) grid.set(x, y, 60);
                }
            MissingSlots brushMissing;
            const MapGrid want = paintedByTheBrush(grid, table, codes, row.cells, brushMissing, 9);
            const WallCellsEdit done = paintWallCells(grid, table, codes, row.cells);
            MapGrid got = grid;
            done.edit.apply(got);
            // Save writes the same; and where a cell ends up saving what it
            // saved before, it is left as it was (the brush may paint it on
            // the way, and a loaded cell then becomes a painted one).
            for (int x = area.left - 2; x < area.right + 2; ++x)
                for (int y = area.top - 2; y < area.bottom + 2; ++y) {
                    if (!MapGrid::inMap(x, y)) continue;
                    EXPECT_EQ(got.savedCode(x, y, table), want.savedCode(x, y, table)) << x << ", " << y;
                    if (got.savedCode(x, y, table) == grid.savedCode(x, y, table))
                        EXPECT_EQ(got.cell(x, y), grid.cell(x, y)) << x << ", " << y;
                }
            EXPECT_EQ(done.missing.cells, brushMissing.cells);
            EXPECT_EQ(done.missing.wanted, brushMissing.wanted);
        }
}

// Every wall of the set takes the slot its side neighbours that are walls
// give it: the walls are joined.
void expectJoined(const MapGrid& grid, const WallCodes& codes, Rect area) {
    const WallMembers members(codes);
    const auto isWall = [&](int x, int y) { return MapGrid::inMap(x, y) && members.has(grid.at(x, y)); };
    for (int x = area.left; x < area.right; ++x)
        for (int y = area.top; y < area.bottom; ++y)
            if (isWall(x, y))
                EXPECT_EQ(grid.at(x, y), codes[static_cast<std::size_t>(wallMask(x, y, isWall))]) << x << ", " << y;
}

TEST(PaintWallCells, ShapesOfWallsComeOutJoinedAndRingsAsCornersAndStraights) {
    const WallCodes codes = fullSet();
    const SwapTable table;
    struct Shape {
        const char* name;
        CellMask cells;
        bool ring;
    };
    const std::vector<Shape> shapes{
        {"ellipse", wallEllipseCells({200, 300, 241, 327}), true},
        {"circle", wallEllipseCells({200, 300, 215, 315}), true},
        {"flatEllipse", wallEllipseCells({200, 300, 260, 305}), true},
        {"rectangle", rectangleCells({200, 300, 230, 311}, false), true},
        {"line", CellMask::ofPoints(sideLineCells({200, 300}, {231, 317})), false},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        MapGrid grid;
        paintWallCells(grid, table, codes, shape.cells).edit.apply(grid);
        const Rect area{190, 290, 270, 340};
        expectJoined(grid, codes, area);
        shape.cells.forEachCell([&](int x, int y) {
            const int slot = grid.at(x, y) - 20;
            ASSERT_TRUE(slot >= 0 && slot < kWallSlotCount) << x << ", " << y << " is no wall";
            // Two sides each: a corner or a straight piece, never an end or a fork.
            if (shape.ring) EXPECT_EQ(std::popcount(static_cast<unsigned>(slot)), 2) << x << ", " << y;
        });
    }
    // The rectangle of walls is the wall brush's box outline.
    MapGrid byBox, byMask;
    WallBrush brush(codes, table);
    std::vector<CellChange> changes;
    brush.paintOutline(byBox, {200, 300, 230, 311}, changes);
    paintWallCells(byMask, table, codes, rectangleCells({200, 300, 230, 311}, false)).edit.apply(byMask);
    EXPECT_TRUE(byBox == byMask);
}

TEST(PaintWallCells, ALineContinuedFromTheLastOnesEndJoinsIt) {
    // A second line from the first one's end, as its own edit: the corner
    // where they meet becomes a corner piece, and both stay joined.
    const WallCodes codes = fullSet();
    const SwapTable table;
    MapGrid grid;
    paintWallCells(grid, table, codes, CellMask::ofPoints(sideLineCells({50, 50}, {70, 50}))).edit.apply(grid);
    paintWallCells(grid, table, codes, CellMask::ofPoints(sideLineCells({70, 50}, {70, 64}))).edit.apply(grid);
    expectJoined(grid, codes, {40, 40, 80, 80});
    EXPECT_EQ(grid.at(70, 50), codes[kWallLeft | kWallDown]);
    EXPECT_EQ(grid.at(50, 50), codes[kWallRight]);
    EXPECT_EQ(grid.at(70, 64), codes[kWallUp]);
}

TEST(PaintCells, PaintsTheMasksCellsInTheMapAndKeepsCellsThatSaveTheCodeAlready) {
    SwapTable table;
    table.set(9, 5);
    MapGrid grid;
    grid.set(1020, 10, 9);  // loaded, saved as 5
    grid.set(1021, 10, 6);  // loaded, saved as 6
    const CellEdit edit = paintCells(grid, table, CellMask::rectangle({1018, 10, 1030, 11}), 5);
    EXPECT_EQ(edit.bounds(), (Rect{1018, 10, 1024, 11}));
    EXPECT_EQ(edit.changed(), 5u);
    MapGrid after = grid;
    edit.apply(after);
    EXPECT_EQ(after.cell(1020, 10), (MapGrid::Cell{9, false}));
    EXPECT_EQ(after.cell(1021, 10), (MapGrid::Cell{5, true}));
    EXPECT_EQ(after.cell(1023, 10), (MapGrid::Cell{5, true}));
    EXPECT_EQ(after.cell(1017, 10), (MapGrid::Cell{}));
    EXPECT_EQ(paintCells(grid, table, CellMask::rectangle({-9, 3, -1, 5}), 5).bounds(), (Rect{}));
}

}  // namespace
}  // namespace karvell
