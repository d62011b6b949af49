#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "level/swap_table.h"
#include "map/map_grid.h"
#include "map/map_tools.h"
#include "map/wall_sets.h"

namespace karvell {

// The codes that make a cell a wall of a set: the set's saved codes other
// than 0. A code may belong to several sets.
class WallMembers {
public:
    WallMembers() = default;
    explicit WallMembers(const WallCodes& codes) { add(codes); }
    void add(const WallCodes& codes);
    bool has(std::uint8_t code) const { return bits_[code]; }

private:
    std::array<bool, 256> bits_{};
};

// A cell's slot: which of its four side neighbours are walls (never the corners).
template <class IsWall>
int wallMask(int x, int y, IsWall isWall) {
    return (isWall(x + 1, y) ? kWallRight : 0) | (isWall(x, y - 1) ? kWallUp : 0) |
           (isWall(x - 1, y) ? kWallLeft : 0) | (isWall(x, y + 1) ? kWallDown : 0);
}

// The cells a wall edit left as it found them because their slot has no tile.
struct MissingSlots {
    std::size_t cells = 0;
    std::uint16_t wanted = 0;  // bit i: a cell wanted slot i
    bool any() const { return cells > 0; }
};

// One set's walls drawn a cell at a time, as a stroke goes. A cell painted
// joins the stroke and gets the set's slot for its side neighbours that are
// in the stroke or hold a tile of the set; each such neighbour is drawn again
// from its own neighbours. One level is enough: a cell's slot depends only on
// its four neighbours, so after every cell the walls around it are joined.
// A cell whose slot has no tile gets back what it held before the brush came.
// A cell erased leaves the stroke, empties, and the set's tiles beside it are
// drawn again, so walls stay joined when a piece is taken out.
//
// Cells are compared and written in the codes Save writes (the table
// translates loaded cells); a cell is painted only where its saved code
// changes, so a loaded wall already right stays loaded. A slot without a
// tile leaves its cell as the brush found it.
class WallBrush {
public:
    WallBrush(const WallCodes& codes, const SwapTable& table);

    // Each cell written is appended to `changes` with what it held before.
    void paint(MapGrid& grid, int x, int y, std::vector<CellChange>& changes);
    void erase(MapGrid& grid, int x, int y, std::vector<CellChange>& changes);
    // The border cells of `r` painted as one closed box (a line or a single
    // cell when it is one cell thin).
    void paintOutline(MapGrid& grid, Rect r, std::vector<CellChange>& changes);
    // Every cell of `r` emptied, then the set's tiles around it drawn again.
    void eraseArea(MapGrid& grid, Rect r, std::vector<CellChange>& changes);

    // The cells whose slot had no tile when they were last drawn.
    MissingSlots missing() const;

private:
    bool marked(int x, int y) const;
    void setMark(int x, int y, bool on);
    bool counts(const MapGrid& grid, int x, int y) const;
    void redraw(MapGrid& grid, int x, int y, std::vector<CellChange>& changes);
    void redrawNeighbours(MapGrid& grid, int x, int y, std::vector<CellChange>& changes);
    // Writes a cell, keeping what it held when the brush first came.
    void write(MapGrid& grid, int x, int y, MapGrid::Cell after, std::vector<CellChange>& changes);

    WallCodes codes_;
    WallMembers members_;
    SwapTable table_;
    std::vector<std::uint64_t> marks_;  // a bit a cell: the stroke
    std::unordered_map<std::uint32_t, std::uint8_t> missing_;  // cell -> the slot it lacked
    std::unordered_map<std::uint32_t, MapGrid::Cell> found_;   // cell -> what it held first
};

// Map > "Walls of the selection": which cells of the selection become walls.
enum class WallConvert {
    AllTiles,   // every non-empty cell but the large objects
    AnySet,     // cells holding a tile of any set
    ChosenSet,  // cells holding a tile of the chosen set: a redraw
};

struct WallConversion {
    std::vector<CellChange> changes;  // column by column
    std::size_t cells = 0;            // cells that took part
    MissingSlots missing;
};

// Gives each cell of `r` (clipped to the map) that takes part the slot of
// set `set` for its side neighbours that take part too; cells outside `r`
// never count. A slot without a tile leaves its cell as it is.
WallConversion convertToWalls(MapGrid& grid, const SwapTable& table, Rect r, const WallSets& sets, int set,
                              WallConvert which);

}  // namespace karvell
