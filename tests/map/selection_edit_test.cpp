/*
 * Checks the edits made on a map selection (picking cells by flood or by code, moving, copying,
 * pasting, erasing, replacing) against slower cell-by-cell reckonings. Except in the map edge
 * test, a seeded patchwork map is built, and each edit is computed from it and applied to a copy,
 * so the untouched map still tells what a cell held before. Cells are matched by saved code, the
 * code after the swap table, while raw cells are compared where an edit must leave a cell alone.
 */
#include "map/selection_edit.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "map/shape_cells.h"

namespace karvell {
namespace {

// A map of few codes in patches, loaded and painted, with a table that
// saves loaded 9 as 5: areas of one saved code made of both kinds of cell.
struct Patchwork {
    MapGrid grid;
    SwapTable table;
    explicit Patchwork(unsigned seed, Rect area = {0, 0, 60, 40}) {
        table.set(9, 5);
        std::mt19937 random(seed);
        for (int x = area.left; x < area.right; ++x)
            for (int y = area.top; y < area.bottom; ++y) {
                // Picks 0 and 5 draw nothing, so about a third of the cells stay empty, while
                // picks 1, 2 and 3 all save as 5. The distribution's results may differ between
                // standard libraries, so the tests work out what they expect from the map itself.
                const int pick = std::uniform_int_distribution<int>(0, 5)(random);
                if (pick == 1) grid.paint(x, y, 5);
                if (pick == 2) grid.set(x, y, 9);
                if (pick == 3) grid.set(x, y, 5);
                if (pick == 4) grid.paint(x, y, 7);
            }
    }
};

// The cells a flood reaches, walked one cell at a time: a byte a map cell.
std::vector<std::uint8_t> floodByWalking(const MapGrid& grid, const SwapTable& table, int x, int y) {
    std::vector<std::uint8_t> seen(std::size_t{MapGrid::kMapSize} * MapGrid::kMapSize, 0);
    // A start outside the map reaches nothing: the result is all zeros.
    if (!MapGrid::inMap(x, y)) return seen;
    const std::uint8_t code = grid.savedCode(x, y, table);
    std::vector<std::pair<int, int>> todo{{x, y}};
    while (!todo.empty()) {
        // This must be a copy, because pop_back destroys the element it was read from.
        const auto [cx, cy] = todo.back();
        todo.pop_back();
        // The bounds test comes first, since neighbours are pushed unchecked and may lie off the
        // map.
        if (!MapGrid::inMap(cx, cy) || grid.savedCode(cx, cy, table) != code) continue;
        std::uint8_t& s = seen[static_cast<std::size_t>(cx) * MapGrid::kMapSize + cy];
        // Skipping visited cells is what ends the walk: a cell adds its four neighbours only once.
        if (s) continue;
        s = 1;
        todo.insert(todo.end(), {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}});
    }
    return seen;
}

TEST(WandCells, AreTheConnectedCellsOfOneSavedCodeAsAFloodFindsThem) {
    const Patchwork map(4);
    // (100, 100) lies outside the 60 x 40 patchwork, so its flood runs through the empty rest of
    // the map; (-1, 5) is off the map and must give an empty mask.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{10, 10}, std::pair{33, 17}, std::pair{59, 39},
                               std::pair{100, 100}, std::pair{5, 20}, std::pair{-1, 5}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        const CellMask wand = wandCells(map.grid, map.table, x, y);
        const std::vector<std::uint8_t> want = floodByWalking(map.grid, map.table, x, y);
        std::size_t count = 0, wrong = 0;
        for (int cx = 0; cx < MapGrid::kMapSize; ++cx)
            for (int cy = 0; cy < MapGrid::kMapSize; ++cy) {
                const bool in = want[static_cast<std::size_t>(cx) * MapGrid::kMapSize + cy] != 0;
                count += in;
                wrong += wand.has(cx, cy) != in;
            }
        EXPECT_EQ(wrong, 0u);
        // The loop above tests has(); this holds count() to the same cells.
        EXPECT_EQ(wand.count(), count);
    }
}

TEST(CellsOfCode, AreEveryCellThatSavesTheCode) {
    const Patchwork map(5);
    // Nothing saves as 9, because the table turns a loaded 9 into 5, so that mask must be empty; 0
    // asks for the empty cells, including those around the patchwork.
    for (const std::uint8_t code : {std::uint8_t{5}, std::uint8_t{7}, std::uint8_t{9}, std::uint8_t{0}}) {
        const CellMask cells = cellsOfCode(map.grid, map.table, code);
        std::size_t count = 0, wrong = 0;
        for (int x = 0; x < MapGrid::kMapSize; ++x)
            for (int y = 0; y < MapGrid::kMapSize; ++y) {
                const bool want = map.grid.savedCode(x, y, map.table) == code;
                count += want;
                wrong += cells.has(x, y) != want;
            }
        EXPECT_EQ(wrong, 0u) << int{code};
        EXPECT_EQ(cells.count(), count) << int{code};
    }
}

TEST(MoveSelection, MovesTheSelectionsTilesAndTouchesNoOtherCell) {
    const Patchwork map(6);
    const CellMask selection = ellipseCells({10, 5, 31, 22}, true);
    // The small shifts overlap the selection's old place, (0, 0) must change no saved code, and
    // (-15, -9) pushes column 10 to -5 and row 5 to -4, off the map.
    for (const auto& [dx, dy] : {std::pair{7, 3}, std::pair{-4, 0}, std::pair{0, 0}, std::pair{-15, -9}}) {
        SCOPED_TRACE(std::to_string(dx) + ", " + std::to_string(dy));
        const MoveEdit move = moveSelection(map.grid, map.table, selection, dx, dy);
        MapGrid after = map.grid;
        move.edit.apply(after);
        for (int x = 0; x < 70; ++x)
            for (int y = 0; y < 50; ++y) {
                // An empty cell of the selection, as a paste's, leaves what it lands on.
                const bool from = selection.has(x, y);
                const bool to = selection.has(x - dx, y - dy) && map.grid.savedCode(x - dx, y - dy, map.table) != 0;
                // Landing wins over leaving: where the old and new places overlap, a cell holds
                // the tile moved onto it, and only a cell that receives none is emptied.
                const std::uint8_t want = to ? map.grid.savedCode(x - dx, y - dy, map.table)
                                          : from ? 0
                                                 : map.grid.savedCode(x, y, map.table);
                ASSERT_EQ(after.savedCode(x, y, map.table), want) << x << ", " << y;
                // Comparing raw cells is stricter than comparing saved codes: a loaded 9 rewritten
                // as a painted 5 would save the same but fail here.
                if (!from && !to) ASSERT_EQ(after.cell(x, y), map.grid.cell(x, y));
            }
        EXPECT_EQ(move.selection, selection.moved(dx, dy).clippedTo(wholeMap()));
    }
}

TEST(MoveSelection, PastTheMapsEdgeKeepsWhatLandsInsideIt) {
    MapGrid grid;
    const SwapTable table;
    for (int x = 1000; x < 1024; ++x) grid.paint(x, 0, 3);
    const MoveEdit move = moveSelection(grid, table, CellMask::rectangle({1000, 0, 1024, 1}), 10, 0);
    move.edit.apply(grid);
    EXPECT_EQ(move.selection, CellMask::rectangle({1010, 0, 1024, 1}));
    // Of the 24 tiles moved to columns 1010 to 1033, the 10 past column 1023 are dropped, leaving
    // 14.
    EXPECT_EQ(grid.countNonEmpty(), 14u);
    EXPECT_EQ(grid.at(1023, 0), 3);
    EXPECT_EQ(grid.at(1009, 0), 0);
}

TEST(CopySelection, KeepsTheSelectionsShapeAndPastesOnlyItsTiles) {
    const Patchwork map(7);
    const CellMask selection = wallEllipseCells({3, 4, 20, 15});
    const MaskedBlock copy = copySelection(map.grid, map.table, selection);
    // The copied mask is moved so that its bounding box, which starts at (3, 4), begins at (0, 0).
    EXPECT_EQ(copy.mask, selection.moved(-3, -4));
    EXPECT_EQ(copy.block.width, 17);
    EXPECT_EQ(copy.block.height, 11);
    MapGrid pasted = map.grid;
    pasteBlock(map.grid, map.table, copy, {300, 400}).apply(pasted);
    for (int x = 290; x < 330; ++x)
        for (int y = 390; y < 420; ++y) {
            // Pasting at (300, 400) shifts the selection by (297, 396), as its box began at (3,
            // 4). The target area was empty, so a cell outside the shape must still read 0.
            const bool in = selection.has(x - 297, y - 396);
            ASSERT_EQ(pasted.savedCode(x, y, map.table), in ? map.grid.savedCode(x - 297, y - 396, map.table) : 0);
        }
    // Delete empties exactly the selection.
    MapGrid erased = map.grid;
    eraseSelection(map.grid, selection).apply(erased);
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 40; ++y)
            ASSERT_EQ(erased.cell(x, y), selection.has(x, y) ? MapGrid::Cell{} : map.grid.cell(x, y));
}

TEST(ReplaceInSelection, ChangesOnlyTheSelectionsCellsThatTheReplacementSendsElsewhere) {
    const Patchwork map(8);
    SwapTable replacement;
    replacement.set(5, 170);  // walls of code 5 become flags
    replacement.set(0, 2);    // empty cells get a tile
    CellMask selection = CellMask::rectangle({5, 5, 40, 30});
    // The hole leaves unselected cells inside the selection's bounding box, which an edit working
    // on the whole box would wrongly change.
    selection.subtract(ellipseCells({12, 9, 30, 25}, true));
    const ReplaceEdit replace = replaceInSelection(map.grid, map.table, selection, replacement);
    MapGrid after = map.grid;
    replace.edit.apply(after);
    CodeCounts from{};
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 40; ++y) {
            const std::uint8_t before = map.grid.savedCode(x, y, map.table);
            if (!selection.has(x, y)) {
                ASSERT_EQ(after.cell(x, y), map.grid.cell(x, y)) << x << ", " << y;
                continue;
            }
            // The replacement is looked up by saved code, so a loaded 9, which saves as 5, becomes
            // 170 as well and is counted under 5.
            ASSERT_EQ(after.savedCode(x, y, map.table), replacement[before]);
            if (replacement[before] != before) ++from[before];
            // A cell the replacement leaves keeps even its loaded code.
            if (replacement[before] == before) ASSERT_EQ(after.cell(x, y), map.grid.cell(x, y));
        }
    EXPECT_EQ(replace.from, from);
    // Codes 5 and 0 are the only ones the replacement alters, so their counts add up to the total;
    // 7 maps to itself.
    EXPECT_EQ(replace.changed, from[5] + from[0]);
    // Without these two checks, a selection holding neither code would pass with nothing replaced.
    EXPECT_GT(from[5], 0u);
    EXPECT_GT(from[0], 0u);
    EXPECT_EQ(replace.edit.changed(), replace.changed);
}

}  // namespace
}  // namespace karvell
