/*
 * Turns a block of codes and its mask by a quarter or a mirror, and works out the map edit that
 * turns a selection in place. turnBlock sends each mask cell and each code through turnedPlace,
 * collects where they land, and then packs them into a new block with its own origin.
 * turnSelection copies the selection, has turnBlock turn it, shifts the result inside the map, and
 * records the emptying and painting in a CellEdit without changing the grid.
 */
#include "map/block_turn.h"

#include <algorithm>
#include <vector>

namespace karvell {

OrientationFlags turnFlags(Turn turn) {
    OrientationFlags flags;
    switch (turn) {
        case Turn::Right: flags.rotateRight = true; break;
        case Turn::Left: flags.rotateLeft = true; break;
        case Turn::MirrorLeftRight: flags.mirrorLeftRight = true; break;
        case Turn::MirrorTopBottom: flags.mirrorTopBottom = true; break;
    }
    return flags;
}

namespace {

// Where the cell (x, y) of a block, or the object of extent e anchored
// there, goes when the box `pivot` turns onto `turned`.
CellPoint turnedPlace(int x, int y, int e, Turn turn, const Rect& pivot, const Rect& turned) {
    // Works from offsets inside the pivot. An object covers e more cells right and down, and a
    // turn makes another corner its top left, hence the e taken off on the reversed axis. In a box
    // 3 wide and 2 high, a right turn sends a plain cell at (0, 0) to (1, 0), but an object of
    // extent 1 there to (0, 0).
    const int rx = x - pivot.left, ry = y - pivot.top;
    const int w = pivot.width(), h = pivot.height();
    switch (turn) {
        case Turn::Right: return {turned.left + h - 1 - ry - e, turned.top + rx};
        case Turn::Left: return {turned.left + ry, turned.top + w - 1 - rx - e};
        case Turn::MirrorLeftRight: return {turned.left + w - 1 - rx - e, turned.top + ry};
        case Turn::MirrorTopBottom: return {turned.left + rx, turned.top + h - 1 - ry - e};
    }
    return {x, y};
}

struct Placed {
    CellPoint at;
    std::uint8_t code;
};

}  // namespace

TurnedBlock turnBlock(const MaskedBlock& in, Turn turn, const TurnedTwins* twins) {
    TurnedBlock out;
    const CellBlock& block = in.block;
    const Rect pivot = in.mask.empty() ? Rect{0, 0, block.width, block.height} : in.mask.bounds();
    const bool quarter = turn == Turn::Right || turn == Turn::Left;
    Rect turned = pivot;
    if (quarter) {
        // A box 5 wide and 2 high at (0, 0) gets its new corner at (1, -1) and becomes 2 wide and
        // 5 high. Turned back, the halves are -1 and 1, which gives (0, 0) again.
        const int w = pivot.width(), h = pivot.height();
        // Division toward zero: turning back takes off exactly what was added.
        turned = {pivot.left + (w - h) / 2, pivot.top + (h - w) / 2, 0, 0};
        turned.right = turned.left + h;
        turned.bottom = turned.top + w;
    }

    // Ordinary tiles first, large objects after them: where a tile from
    // under an object's square lands on the object's cell, the object wins.
    std::vector<Placed> placed;
    std::vector<CellPoint> maskCells;
    placed.reserve(block.codes.size() - static_cast<std::size_t>(std::count(block.codes.begin(), block.codes.end(), 0)));
    maskCells.reserve(in.mask.count());
    // Starts inside out, so the first point passed to grow sets all four sides. If no point comes,
    // right stays below left and the function returns an empty result below.
    Rect box{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    const auto grow = [&box](CellPoint p) {
        box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x + 1), std::max(box.bottom, p.y + 1)};
    };
    in.mask.forEachCell([&](int x, int y) {
        maskCells.push_back(turnedPlace(x, y, 0, turn, pivot, turned));
        grow(maskCells.back());
    });
    for (const bool objects : {false, true})
        for (int y = 0; y < block.height; ++y)
            for (int x = 0; x < block.width; ++x) {
                std::uint8_t code = block.at(x, y);
                // The extent is read from the old code, before a twin may replace it, since it
                // decides both the pass and the landing place.
                const int e = ObjectExtent(code);
                if (code == 0 || (e != 0) != objects) continue;
                if (twins) {
                    if (twins->kinds[code] == TileMatch::NoMatch) ++out.withoutTwin;
                    code = twins->table[code];
                }
                placed.push_back({turnedPlace(x, y, e, turn, pivot, turned), code});
                grow(placed.back().at);
            }
    if (box.right <= box.left) return out;

    out.shift = {box.left, box.top};
    CellBlock& result = out.block.block;
    result.width = box.width();
    result.height = box.height();
    result.codes.assign(static_cast<std::size_t>(result.width) * result.height, 0);
    // Later entries overwrite earlier ones in the same cell, which is how the second pass above
    // lets objects win.
    for (const Placed& p : placed)
        result.codes[static_cast<std::size_t>(p.at.y - box.top) * result.width + (p.at.x - box.left)] = p.code;
    for (CellPoint& c : maskCells) c = {c.x - box.left, c.y - box.top};
    out.block.mask = CellMask::ofPoints(maskCells);
    return out;
}

TurnEdit turnSelection(const MapGrid& grid, const SwapTable& table, const CellMask& selection, Turn turn,
                       const TurnedTwins* twins) {
    TurnEdit done;
    CellMask clipped;
    const CellMask& cells = withinMap(selection, clipped);
    if (cells.empty()) return done;
    const Rect from = cells.bounds();
    TurnedBlock turned = turnBlock(copySelection(grid, table, cells), turn, twins);
    done.withoutTwin = turned.withoutTwin;
    CellPoint at{from.left + turned.shift.x, from.top + turned.shift.y};
    // The turned selection kept inside the map; it always fits, being no
    // larger than the map either way.
    const Rect m = turned.block.mask.bounds();
    const Rect landed{m.left + at.x, m.top + at.y, m.right + at.x, m.bottom + at.y};
    // Only the mask's bounds are fitted, not the block's, which objects may widen. With
    // landed.left at -2, at.x grows by 2.
    if (landed.left < 0) at.x -= landed.left;
    if (landed.right > MapGrid::kMapSize) at.x -= landed.right - MapGrid::kMapSize;
    if (landed.top < 0) at.y -= landed.top;
    if (landed.bottom > MapGrid::kMapSize) at.y -= landed.bottom - MapGrid::kMapSize;

    const CellBlock& block = turned.block.block;
    // The edit's rectangle has to span both the old and the new place, because set and paint
    // ignore cells outside it.
    done.edit = CellEdit(grid, unite(from, clipToMap({at.x, at.y, at.x + block.width, at.y + block.height})));
    // Emptying comes first so that painting wins where the two places overlap. paint compares with
    // the untouched grid, not with the emptied cell, so a cell that gets its own saved code back
    // keeps what it held.
    cells.forEachCell([&](int x, int y) { done.edit.set(x, y, {}); });
    for (int y = 0; y < block.height; ++y)
        for (int x = 0; x < block.width; ++x) {
            const std::uint8_t code = block.at(x, y);
            // Zeros are skipped, so map cells under the block's gaps and outside the selection
            // keep their tiles.
            if (code == 0) continue;
            if (MapGrid::inMap(at.x + x, at.y + y)) done.edit.paint(at.x + x, at.y + y, code, table);
            else ++done.lostObjects;
        }
    done.selection = turned.block.mask.moved(at.x, at.y);
    return done;
}

}  // namespace karvell
