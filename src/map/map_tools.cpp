#include "map/map_tools.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace karvell {

Rect clipToMap(Rect r) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, MapGrid::kMapSize);
    r.bottom = std::min(r.bottom, MapGrid::kMapSize);
    if (r.right <= r.left || r.bottom <= r.top) return {};
    return r;
}

Rect unite(const Rect& a, const Rect& b) {
    if (a.width() <= 0 || a.height() <= 0) return b;
    if (b.width() <= 0 || b.height() <= 0) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

std::vector<MapGrid::Cell> readCells(const MapGrid& grid, const Rect& r) {
    std::vector<MapGrid::Cell> cells(static_cast<std::size_t>(r.width()) * r.height());
    const std::uint8_t* codes = grid.data();
    const std::uint8_t* painted = grid.paintedData();
    std::size_t i = 0;
    // Column by column: the grid's own order, read straight through.
    for (int x = r.left; x < r.right; ++x) {
        const std::size_t column = static_cast<std::size_t>(x) * MapGrid::kStride;
        for (int y = r.top; y < r.bottom; ++y, ++i) cells[i] = {codes[column + y], painted[column + y] != 0};
    }
    return cells;
}

void writeCells(MapGrid& grid, const Rect& r, const std::vector<MapGrid::Cell>& cells) {
    std::uint8_t* codes = grid.data();
    std::uint8_t* painted = grid.paintedData();
    std::size_t i = 0;
    for (int x = r.left; x < r.right; ++x) {
        const std::size_t column = static_cast<std::size_t>(x) * MapGrid::kStride;
        for (int y = r.top; y < r.bottom; ++y, ++i) {
            codes[column + y] = cells[i].code;
            painted[column + y] = cells[i].code != 0 && cells[i].painted;
        }
    }
}

void setCells(MapGrid& grid, const Rect& r, MapGrid::Cell cell) {
    const std::size_t length = static_cast<std::size_t>(std::max(0, r.height()));
    for (int x = r.left; x < r.right; ++x) {
        const std::size_t from = static_cast<std::size_t>(x) * MapGrid::kStride + r.top;
        std::memset(grid.data() + from, cell.code, length);
        std::memset(grid.paintedData() + from, cell.code != 0 && cell.painted, length);
    }
}

void putBlock(MapGrid& grid, const CellBlock& block, int left, int top) {
    for (int x = 0; x < block.width; ++x)
        for (int y = 0; y < block.height; ++y) {
            const std::uint8_t code = block.at(x, y);
            if (code != 0 && MapGrid::inMap(left + x, top + y))
                grid.setCell(left + x, top + y, MapGrid::paintedCell(code));
        }
}

void paintRun(MapGrid& grid, const FilledRun& run, MapGrid::Cell cell) {
    setCells(grid, {run.x, run.top, run.x + 1, run.bottom}, cell);
}

CellBlock copyBlock(const MapGrid& grid, const SwapTable& table, Rect r) {
    r = clipToMap(r);
    CellBlock block;
    block.width = r.width();
    block.height = r.height();
    block.codes.resize(static_cast<std::size_t>(block.width) * block.height);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            block.codes[static_cast<std::size_t>(y - r.top) * block.width + (x - r.left)] =
                grid.savedCode(x, y, table);
    return block;
}

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;

std::uint64_t eightBytes(const std::uint8_t* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// One bucket fill in progress. Painted cells take the fill's code, which is
// not the area's, so the grid itself tells which cells are done. The runs
// painted so far are also the queue of runs whose neighbours are still to
// be searched.
class FloodSearch {
public:
    FloodSearch(MapGrid& grid, const SwapTable& table, std::uint8_t target, std::uint8_t code)
        : codes_(grid.data()), painted_(grid.paintedData()), target_(target), code_(code) {
        for (int c = 0; c < 256; ++c) loadedMatch_[c] = table[static_cast<std::uint8_t>(c)] == target;
    }

    FloodFill run(int x, int y) {
        fill_.bounds = {x, y, x + 1, y + 1};
        paintRun(x, y);
        for (std::size_t i = 0; i < fill_.runs.size(); ++i) searchBeside(fill_.runs[i]);
        return std::move(fill_);
    }

private:
    static constexpr int n = MapGrid::kMapSize;

    static std::size_t columnOf(int x) { return static_cast<std::size_t>(x) * MapGrid::kStride; }

    bool matches(std::size_t i) const { return painted_[i] ? codes_[i] == target_ : loadedMatch_[codes_[i]]; }

    // The eight cells from i, a word at a time: 1 when all match, 0 when none
    // does, -1 when they are not all one raw cell (then ask cell by cell).
    int eightMatch(std::size_t i) const {
        const std::uint64_t codes = eightBytes(codes_ + i), painted = eightBytes(painted_ + i);
        const auto code = static_cast<std::uint8_t>(codes & 0xFF);
        if (codes != code * kOnes) return -1;
        if (painted == 0) return loadedMatch_[code];
        if (painted == kOnes) return code == target_;
        return -1;
    }

    // Paints the column's stretch of matching cells through (x, y), which
    // matches; gives the row past its end.
    int paintRun(int x, int y) {
        const std::size_t column = columnOf(x);
        int top = y, bottom = y + 1;
        while (top > 0) {
            if (top >= 8 && eightMatch(column + top - 8) == 1) top -= 8;
            else if (matches(column + top - 1)) --top;
            else break;
        }
        while (bottom < n) {
            if (bottom + 8 <= n && eightMatch(column + bottom) == 1) bottom += 8;
            else if (matches(column + bottom)) ++bottom;
            else break;
        }
        keepBefore(x, top, bottom);
        const auto length = static_cast<std::size_t>(bottom - top);
        // Marked painted whatever the code: a filled cell must never match
        // again, and an unpainted 0 might (floodFill clears the mark after).
        std::memset(codes_ + column + top, code_, length);
        std::memset(painted_ + column + top, 1, length);
        fill_.count += length;
        Rect& b = fill_.bounds;
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x + 1);
        b.top = std::min(b.top, top);
        b.bottom = std::max(b.bottom, bottom);
        return bottom;
    }

    // The stretch's raw cells, one run per change of cell.
    void keepBefore(int x, int top, int bottom) {
        const std::size_t column = columnOf(x), end = column + bottom;
        for (std::size_t i = column + top; i < end;) {
            const std::uint8_t code = codes_[i], painted = painted_[i];
            const std::uint64_t codeWord = code * kOnes, paintedWord = painted * kOnes;
            std::size_t j = i + 1;
            while (j < end) {
                if (j + 8 <= end && eightBytes(codes_ + j) == codeWord && eightBytes(painted_ + j) == paintedWord)
                    j += 8;
                else if (codes_[j] == code && painted_[j] == painted)
                    ++j;
                else
                    break;
            }
            fill_.runs.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(i - column),
                                  static_cast<std::uint16_t>(j - column), {code, painted != 0}});
            i = j;
        }
    }

    // Paints every stretch of matching cells that touches the run from a
    // neighbouring column.
    void searchBeside(FilledRun run) {
        for (const int x : {run.x - 1, run.x + 1}) {
            if (x < 0 || x >= n) continue;
            const std::size_t column = columnOf(x);
            for (int y = run.top; y < run.bottom;) {
                if (y + 8 <= n && eightMatch(column + y) == 0) y += 8;
                else if (matches(column + y)) y = paintRun(x, y);
                else ++y;
            }
        }
    }

    std::uint8_t* codes_;
    std::uint8_t* painted_;
    std::uint8_t target_, code_;
    std::array<bool, 256> loadedMatch_{};  // loaded codes the table sends to the target
    FloodFill fill_;
};

}  // namespace

FloodFill floodFill(MapGrid& grid, const SwapTable& table, int x, int y, std::uint8_t code) {
    if (!MapGrid::inMap(x, y)) return {};
    const std::uint8_t target = grid.savedCode(x, y, table);
    if (target == code) return {};
    FloodFill fill = FloodSearch(grid, table, target, code).run(x, y);
    if (code == 0)  // empty cells are never painted
        for (const FilledRun& run : fill.runs)
            std::memset(grid.paintedData() + static_cast<std::size_t>(run.x) * MapGrid::kStride + run.top, 0,
                        run.bottom - run.top);
    return fill;
}

FillArea fillArea(const MapGrid& grid, const SwapTable& table, int x, int y) {
    FillArea area;
    if (!MapGrid::inMap(x, y)) return area;
    // The fill itself, on a copy and with any code but the area's.
    MapGrid scratch = grid;
    const FloodFill fill =
        floodFill(scratch, table, x, y, static_cast<std::uint8_t>(grid.savedCode(x, y, table) + 1));
    const Rect& b = fill.bounds;
    area.bounds = b;
    area.count = fill.count;
    area.mask.assign(static_cast<std::size_t>(b.width()) * b.height(), 0);
    for (const FilledRun& run : fill.runs)
        std::fill_n(area.mask.begin() + static_cast<std::ptrdiff_t>(run.x - b.left) * b.height() + (run.top - b.top),
                    run.bottom - run.top, std::uint8_t{1});
    return area;
}

}  // namespace karvell
