/*
 * Joins wall tiles by giving each cell a slot built from which of its four sides touch other
 * walls. WallBrush works a cell at a time: paint and erase update the stroke's mark bits first,
 * then redraw the cells beside, which read those marks and the grid through counts. Two maps keyed
 * by cell carry state between calls: found_, the content to put back when a slot has no tile, and
 * missing_, the slots that lacked one. convertToWalls does a whole rectangle without a brush,
 * settling which cells take part before it writes.
 */
#include "map/wall_brush.h"

#include "level/tile_kind.h"

namespace karvell {

namespace {

// One bit a cell, 64 cells a word. The multiplication is done in std::size_t from its first factor
// on.
constexpr std::size_t kMarkWords = std::size_t{MapGrid::kMapSize} * MapGrid::kMapSize / 64;

// Cells are numbered down each column, so y + 1 is the next index. Valid only for cells on the
// map: callers check inMap or clip first, since a negative coordinate would wrap to a huge index.
std::uint32_t cellIndex(int x, int y) {
    return static_cast<std::uint32_t>(x) * MapGrid::kMapSize + static_cast<std::uint32_t>(y);
}

// Writes a cell and notes the change; nothing when it holds that already.
void writeCell(MapGrid& grid, int x, int y, MapGrid::Cell after, std::vector<CellChange>& changes) {
    // The old value has to be read before setCell, as it goes into the change record.
    const MapGrid::Cell before = grid.cell(x, y);
    if (before == after) return;
    grid.setCell(x, y, after);
    changes.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), before, after});
}

bool isLargeObject(std::uint8_t code) {
    const TileKind kind = tileKind(code);
    return kind == TileKind::BigAsteroid || kind == TileKind::SpaceStation || kind == TileKind::Wormhole;
}

}  // namespace

// Adds to the codes already held, so several sets can be gathered in one object. Code 0 is left
// out because an unused slot would otherwise make empty cells count as walls.
void WallMembers::add(const WallCodes& codes) {
    for (const std::uint8_t code : codes)
        if (code != 0) bits_[code] = true;
}

WallBrush::WallBrush(const WallCodes& codes, const SwapTable& table)
    : codes_(codes), members_(codes), table_(table), marks_(kMarkWords, 0) {}

// The high bits of the index pick the word and the low six the bit: index 3077 is bit 5 of word
// 48, as 48 * 64 = 3072.
bool WallBrush::marked(int x, int y) const {
    const std::uint32_t i = cellIndex(x, y);
    return (marks_[i >> 6] >> (i & 63)) & 1;
}

void WallBrush::setMark(int x, int y, bool on) {
    const std::uint32_t i = cellIndex(x, y);
    const std::uint64_t bit = std::uint64_t{1} << (i & 63);
    if (on)
        marks_[i >> 6] |= bit;
    else
        marks_[i >> 6] &= ~bit;
}

// The inMap test must come first, as neighbours of an edge cell lie off the map and would index
// marks_ out of range. A marked cell counts whatever it holds, so a stroke cell whose slot has no
// tile still joins its neighbours.
bool WallBrush::counts(const MapGrid& grid, int x, int y) const {
    return MapGrid::inMap(x, y) && (marked(x, y) || members_.has(grid.savedCode(x, y, table_)));
}

void WallBrush::write(MapGrid& grid, int x, int y, MapGrid::Cell after, std::vector<CellChange>& changes) {
    // try_emplace keeps an entry that is already there, so later writes to the same cell don't
    // replace the first content. It has to run before the grid changes.
    found_.try_emplace(cellIndex(x, y), grid.cell(x, y));
    writeCell(grid, x, y, after, changes);
}

// Reads only the four neighbours, never the cell's own mark or tile, so callers decide beforehand
// whether the cell is a wall. The result goes either to missing_ or out of it, which keeps that
// map to the latest drawing of each cell.
void WallBrush::redraw(MapGrid& grid, int x, int y, std::vector<CellChange>& changes) {
    const int slot = wallMask(x, y, [&](int nx, int ny) { return counts(grid, nx, ny); });
    const std::uint8_t code = codes_[static_cast<std::size_t>(slot)];
    const std::uint32_t i = cellIndex(x, y);
    if (code == 0) {
        missing_[i] = static_cast<std::uint8_t>(slot);
        // Not a piece an earlier cell of the stroke asked for: what was there before.
        if (const auto it = found_.find(i); it != found_.end()) writeCell(grid, x, y, it->second, changes);
        return;
    }
    missing_.erase(i);
    // Compares saved codes, not cells: a loaded cell whose translated code is already right is not
    // turned into a painted one.
    if (grid.savedCode(x, y, table_) != code) write(grid, x, y, MapGrid::paintedCell(code), changes);
}

void WallBrush::redrawNeighbours(MapGrid& grid, int x, int y, std::vector<CellChange>& changes) {
    static constexpr int kSides[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    for (const auto& side : kSides) {
        const int nx = x + side[0], ny = y + side[1];
        if (counts(grid, nx, ny)) redraw(grid, nx, ny, changes);
    }
}

// The mark is set before anything is redrawn, so the neighbours see this cell as a wall. Painting
// (5,5) and then (6,5) on an empty map gives (6,5) slot 4 for its left neighbour, then redraws
// (5,5) from slot 0 to slot 1.
void WallBrush::paint(MapGrid& grid, int x, int y, std::vector<CellChange>& changes) {
    if (!MapGrid::inMap(x, y)) return;
    setMark(x, y, true);
    redraw(grid, x, y, changes);
    redrawNeighbours(grid, x, y, changes);
}

// The mark must be cleared and the cell emptied before the neighbours are redrawn, or they would
// still join to it. Its missing_ entry goes too, as an erased cell wants no slot.
void WallBrush::erase(MapGrid& grid, int x, int y, std::vector<CellChange>& changes) {
    if (!MapGrid::inMap(x, y)) return;
    setMark(x, y, false);
    missing_.erase(cellIndex(x, y));
    write(grid, x, y, {}, changes);
    redrawNeighbours(grid, x, y, changes);
}

void WallBrush::paintOutline(MapGrid& grid, Rect r, std::vector<CellChange>& changes) {
    if (r.width() <= 0 || r.height() <= 0) return;
    // Round the border once; a thin rectangle's cells come up twice, which changes nothing.
    for (int x = r.left; x < r.right; ++x) paint(grid, x, r.top, changes);
    // Each side starts one cell past the corner the last one painted. A 4 by 3 box takes 4 + 2 + 3
    // + 1 = 10 cells, each once. Cells off the map are dropped by paint.
    for (int y = r.top + 1; y < r.bottom; ++y) paint(grid, r.right - 1, y, changes);
    for (int x = r.right - 2; x >= r.left; --x) paint(grid, x, r.bottom - 1, changes);
    for (int y = r.bottom - 2; y > r.top; --y) paint(grid, r.left, y, changes);
}

// The whole area is emptied before any wall around it is redrawn, so each ring cell gets its slot
// from the final state.
void WallBrush::eraseArea(MapGrid& grid, Rect r, std::vector<CellChange>& changes) {
    r = clipToMap(r);
    if (r.width() <= 0) return;
    for (int x = r.left; x < r.right; ++x)
        for (int y = r.top; y < r.bottom; ++y) {
            setMark(x, y, false);
            missing_.erase(cellIndex(x, y));
            writeCell(grid, x, y, {}, changes);
        }
    // Only the ring around the area lost neighbours.
    const auto redrawIfWall = [&](int x, int y) {
        if (counts(grid, x, y)) redraw(grid, x, y, changes);
    };
    // The ring's corners are left out because they touch the area only diagonally, which no slot
    // takes into account. Ring cells off the map fail in counts.
    for (int x = r.left; x < r.right; ++x) {
        redrawIfWall(x, r.top - 1);
        redrawIfWall(x, r.bottom);
    }
    for (int y = r.top; y < r.bottom; ++y) {
        redrawIfWall(r.left - 1, y);
        redrawIfWall(r.right, y);
    }
}

// Slots run from 0 to 15, so each fits a bit of wanted; cells lacking slots 5 and 9 give 32 + 512
// = 544.
MissingSlots WallBrush::missing() const {
    MissingSlots missing;
    missing.cells = missing_.size();
    for (const auto& [cell, slot] : missing_) missing.wanted |= static_cast<std::uint16_t>(1u << slot);
    return missing;
}

// Works in two passes over a copy of the area: the first fixes which cells take part, the second
// writes. Deciding while writing would let a fresh tile change the answer for cells still to come.
WallConversion convertToWalls(MapGrid& grid, const SwapTable& table, Rect r, const WallSets& sets, int set,
                              WallConvert which) {
    WallConversion result;
    r = clipToMap(r);
    if (r.width() <= 0 || set < 0 || set >= kWallSetCount) return result;
    const WallCodes codes = sets[static_cast<std::size_t>(set)].savedCodes(table);
    WallMembers members;
    if (which == WallConvert::ChosenSet) members.add(codes);
    if (which == WallConvert::AnySet)
        for (const WallSet& s : sets) members.add(s.savedCodes(table));

    // Which cells take part, with a border of cells that never do, column by column.
    const int height = r.height() + 2;
    // The border lets the second pass look at all four neighbours without range checks. For an
    // area 3 wide and 2 high, height is 4 and the first cell has index 5, with up at 4, down at 6,
    // left at 1 and right at 9.
    const std::size_t size = static_cast<std::size_t>(r.width() + 2) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> part(size, 0);
    std::vector<std::uint8_t> saved(size, 0);
    const std::uint8_t* raw = grid.data();
    const std::uint8_t* painted = grid.paintedData();
    for (int x = r.left; x < r.right; ++x) {
        const std::size_t column = static_cast<std::size_t>(x) * MapGrid::kStride;
        std::size_t i = static_cast<std::size_t>(x - r.left + 1) * height + 1;
        for (int y = r.top; y < r.bottom; ++y, ++i) {
            // A painted cell already holds its saved code; a loaded one is translated, so both
            // compare in the same terms.
            const std::uint8_t code = painted[column + y] ? raw[column + y] : table[raw[column + y]];
            saved[i] = code;
            switch (which) {
                case WallConvert::AllTiles: part[i] = code != 0 && !isLargeObject(code); break;
                case WallConvert::AnySet:
                case WallConvert::ChosenSet: part[i] = members.has(code); break;
            }
        }
    }

    for (int x = r.left; x < r.right; ++x) {
        std::size_t i = static_cast<std::size_t>(x - r.left + 1) * height + 1;
        for (int y = r.top; y < r.bottom; ++y, ++i) {
            if (!part[i]) continue;
            ++result.cells;
            const int slot = (part[i + height] ? kWallRight : 0) | (part[i - 1] ? kWallUp : 0) |
                             (part[i - height] ? kWallLeft : 0) | (part[i + 1] ? kWallDown : 0);
            const std::uint8_t code = codes[static_cast<std::size_t>(slot)];
            if (code == 0) {
                // The cell still takes part, so its neighbours keep joining towards it although it
                // gets no tile.
                ++result.missing.cells;
                result.missing.wanted |= static_cast<std::uint16_t>(1u << slot);
                continue;
            }
            if (saved[i] != code) writeCell(grid, x, y, MapGrid::paintedCell(code), result.changes);
        }
    }
    return result;
}

}  // namespace karvell
