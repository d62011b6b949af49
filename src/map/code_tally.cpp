/*
 * Tallies the map's cells by the code that would be saved, keeping a copy of those codes beside
 * the counts. recount fills both from the whole grid; update compares one rectangle with the copy
 * and moves a count only where the code differs, so cells outside it must not have changed since.
 */
#include "map/code_tally.h"

#include <algorithm>

#include "map/map_tools.h"

namespace karvell {

namespace {

constexpr int kSize = MapGrid::kMapSize;

// The saved codes of rows top to bottom - 1 of column x into `out`.
void savedColumn(const MapGrid& grid, const SwapTable& table, int x, int top, int bottom, std::uint8_t* out) {
    // The grid's columns lie 1025 bytes apart but the tally's 1024, so each needs its own offset.
    const std::size_t column = static_cast<std::size_t>(x) * MapGrid::kStride;
    const std::uint8_t* codes = grid.data() + column;
    const std::uint8_t* painted = grid.paintedData() + column;
    for (int y = top; y < bottom; ++y) out[y] = painted[y] ? codes[y] : table[codes[y]];
}

}  // namespace

void CodeTally::recount(const MapGrid& grid, const SwapTable& table) {
    saved_.resize(static_cast<std::size_t>(kSize) * kSize);
    counts_ = {};
    for (int x = 0; x < kSize; ++x) {
        std::uint8_t* column = saved_.data() + static_cast<std::size_t>(x) * kSize;
        savedColumn(grid, table, x, 0, kSize, column);
        for (int y = 0; y < kSize; ++y) ++counts_[column[y]];
    }
}

void CodeTally::update(const MapGrid& grid, const SwapTable& table, Rect cells) {
    if (saved_.empty()) return recount(grid, table);
    const Rect r = clipToMap(cells);
    // A whole column long, as savedColumn writes at the map row, not from r.top.
    std::vector<std::uint8_t> now(static_cast<std::size_t>(kSize));
    for (int x = r.left; x < r.right; ++x) {
        std::uint8_t* column = saved_.data() + static_cast<std::size_t>(x) * kSize;
        savedColumn(grid, table, x, r.top, r.bottom, now.data());
        for (int y = r.top; y < r.bottom; ++y) {
            if (now[y] == column[y]) continue;
            --counts_[column[y]];
            ++counts_[now[y]];
            column[y] = now[y];
        }
    }
}

}  // namespace karvell
