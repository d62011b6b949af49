/*
 * Turns a selection mask and the map into a new mask, a lifted block or a CellEdit; the grid
 * itself is only read, so a result takes effect when the caller applies it. Codes are compared and
 * carried as saved codes: a loaded cell's code goes through the swap table, a painted cell's
 * already is one. Selections are first cut to the map, and the rest works on what remains. A move
 * is built from the other steps: it lifts the cells as a copy does, empties them, then paints the
 * block as a paste does.
 */
#include "map/selection_edit.h"

#include <array>
#include <utility>
#include <vector>

namespace karvell {

CellMask wandCells(const MapGrid& grid, const SwapTable& table, int x, int y) {
    return CellMask::ofArea(fillArea(grid, table, x, y));
}

CellMask cellsOfCode(const MapGrid& grid, const SwapTable& table, std::uint8_t code) {
    std::array<std::uint8_t, 256> loaded{};  // loaded codes the table saves as `code`
    for (int c = 0; c < 256; ++c) loaded[static_cast<std::size_t>(c)] = table[static_cast<std::uint8_t>(c)] == code;
    constexpr int n = MapGrid::kMapSize;
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(n) * n);
    const std::uint8_t* codes = grid.data();
    const std::uint8_t* painted = grid.paintedData();
    for (int x = 0; x < n; ++x) {
        // The grid's columns lie kStride apart but the mask's are packed n apart, so the two
        // offsets are worked out separately.
        const std::size_t column = static_cast<std::size_t>(x) * MapGrid::kStride;
        std::uint8_t* out = cells.data() + static_cast<std::size_t>(x) * n;
        for (int y = 0; y < n; ++y) {
            const std::uint8_t c = codes[column + y];
            // If the table sends loaded 5 and 9 to 7, a search for 7 finds loaded cells holding 5
            // or 9 but painted cells holding only 7.
            out[y] = painted[column + y] ? c == code : loaded[c];
        }
    }
    return CellMask::fromColumns(wholeMap(), std::move(cells));
}

MaskedBlock copySelection(const MapGrid& grid, const SwapTable& table, const CellMask& selection) {
    MaskedBlock copy;
    CellMask clipped;
    const CellMask& cells = withinMap(selection, clipped);
    if (cells.empty()) return copy;
    const Rect b = cells.bounds();
    copy.block.width = b.width();
    copy.block.height = b.height();
    copy.block.codes.assign(static_cast<std::size_t>(b.width()) * b.height(), 0);
    cells.forEachCell([&](int x, int y) {
        copy.block.codes[static_cast<std::size_t>(y - b.top) * b.width() + (x - b.left)] = grid.savedCode(x, y, table);
    });
    // Block and mask must share one origin. With bounds at (100, 40) and 5 wide, cell (102, 41)
    // has its code at index 1 * 5 + 2 = 7 and its mask cell at (2, 1).
    copy.mask = cells.moved(-b.left, -b.top);
    return copy;
}

CellEdit eraseSelection(const MapGrid& grid, const CellMask& selection) {
    CellMask clipped;
    const CellMask& cells = withinMap(selection, clipped);
    CellEdit edit(grid, cells.bounds());
    cells.forEachCell([&](int x, int y) { edit.set(x, y, {}); });
    return edit;
}

namespace {

// Paints the block's codes into an edit that covers where they land.
void paintBlock(CellEdit& edit, const SwapTable& table, const CellBlock& block, CellPoint at) {
    for (int y = 0; y < block.height; ++y)
        for (int x = 0; x < block.width; ++x)
            if (const std::uint8_t code = block.at(x, y); code != 0) edit.paint(at.x + x, at.y + y, code, table);
}

}  // namespace

CellEdit pasteBlock(const MapGrid& grid, const SwapTable& table, const MaskedBlock& block, CellPoint at) {
    CellEdit edit(grid, {at.x, at.y, at.x + block.block.width, at.y + block.block.height});
    // The mask is not consulted: a code of a turned object that lies outside it is painted too.
    paintBlock(edit, table, block.block, at);
    return edit;
}

MoveEdit moveSelection(const MapGrid& grid, const SwapTable& table, const CellMask& selection, int dx, int dy) {
    MoveEdit move;
    CellMask clipped;
    const CellMask& cells = withinMap(selection, clipped);
    if (cells.empty()) return move;
    const MaskedBlock lifted = copySelection(grid, table, cells);
    const Rect from = cells.bounds();
    const CellPoint to{from.left + dx, from.top + dy};
    // The box must hold both the cells left and the cells reached. Only the destination needs
    // clipping, since `from` comes from cells already inside the map.
    move.edit = CellEdit(grid, unite(from, clipToMap({to.x, to.y, to.x + from.width(), to.y + from.height()})));
    // Emptying comes before painting because the two places may overlap: moving columns 10 to 12
    // right by one fills 11 to 13, and emptying last would wipe 11 and 12 again.
    cells.forEachCell([&](int x, int y) { move.edit.set(x, y, {}); });
    paintBlock(move.edit, table, lifted.block, to);
    move.selection = cells.moved(dx, dy).clippedTo(wholeMap());
    return move;
}

ReplaceEdit replaceInSelection(const MapGrid& grid, const SwapTable& table, const CellMask& selection,
                               const SwapTable& replacement) {
    ReplaceEdit replace;
    CellMask clipped;
    const CellMask& cells = withinMap(selection, clipped);
    replace.edit = CellEdit(grid, cells.bounds());
    cells.forEachCell([&](int x, int y) {
        // Each cell is looked up once, so a replacement sending 5 to 9 and 9 to 5 swaps the two.
        const std::uint8_t code = grid.savedCode(x, y, table), to = replacement[code];
        // Leaving before the counters keeps `changed` equal to the sum of `from`.
        if (to == code) return;
        replace.edit.set(x, y, MapGrid::paintedCell(to));
        ++replace.from[code];
        ++replace.changed;
    });
    return replace;
}

}  // namespace karvell
