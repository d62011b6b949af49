#include "map/wall_cells.h"

#include <utility>
#include <vector>

namespace karvell {

WallCellsEdit paintWallCells(const MapGrid& grid, const SwapTable& table, const WallCodes& codes,
                             const CellMask& cells) {
    WallCellsEdit result;
    const CellMask stroke = cells.clippedTo(wholeMap());
    if (stroke.empty()) return result;
    const Rect b = stroke.bounds();
    result.edit = CellEdit(grid, {b.left - 1, b.top - 1, b.right + 1, b.bottom + 1});
    const WallMembers members(codes);
    // Whether a cell counts is the same before and after: the stroke's cells
    // count, and the set's tiles stay the set's when they are drawn again.
    const auto isWall = [&](int x, int y) {
        return MapGrid::inMap(x, y) && (stroke.has(x, y) || members.has(grid.savedCode(x, y, table)));
    };
    const auto draw = [&](int x, int y) {
        const int slot = wallMask(x, y, isWall);
        const std::uint8_t code = codes[static_cast<std::size_t>(slot)];
        if (code == 0) {
            ++result.missing.cells;
            result.missing.wanted |= static_cast<std::uint16_t>(1u << slot);
            return;
        }
        result.edit.paint(x, y, code, table);
    };
    stroke.forEachCell(draw);
    // The set's tiles beside the stroke, each once.
    const Rect around = result.edit.bounds();
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(around.width()) * static_cast<std::size_t>(around.height()), 0);
    stroke.forEachCell([&](int x, int y) {
        for (const auto& [nx, ny] : {std::pair{x + 1, y}, std::pair{x - 1, y}, std::pair{x, y + 1}, std::pair{x, y - 1}}) {
            if (!MapGrid::inMap(nx, ny) || stroke.has(nx, ny)) continue;
            std::uint8_t& done = seen[static_cast<std::size_t>(nx - around.left) * static_cast<std::size_t>(around.height()) +
                                      static_cast<std::size_t>(ny - around.top)];
            if (done) continue;
            done = 1;
            if (members.has(grid.savedCode(nx, ny, table))) draw(nx, ny);
        }
    });
    return result;
}

}  // namespace karvell
