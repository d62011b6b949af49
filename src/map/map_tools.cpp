#include "map/map_tools.h"

#include <algorithm>

namespace karvell {

Rect clipToMap(Rect r) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, MapGrid::kMapSize);
    r.bottom = std::min(r.bottom, MapGrid::kMapSize);
    if (r.right <= r.left || r.bottom <= r.top) return {};
    return r;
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

FillArea fillArea(const MapGrid& grid, const SwapTable& table, int x, int y) {
    FillArea area;
    if (!MapGrid::inMap(x, y)) return area;
    constexpr int n = MapGrid::kMapSize;
    // The saved codes of the whole map, column-major like the grid, so the
    // search below reads one byte a cell.
    std::vector<std::uint8_t> saved(static_cast<std::size_t>(n) * n);
    const std::uint8_t* codes = grid.data();
    const std::uint8_t* painted = grid.paintedData();
    for (int cx = 0; cx < n; ++cx) {
        const std::size_t from = static_cast<std::size_t>(cx) * MapGrid::kStride;
        std::uint8_t* column = saved.data() + static_cast<std::size_t>(cx) * n;
        for (int cy = 0; cy < n; ++cy)
            column[cy] = painted[from + cy] ? codes[from + cy] : table[codes[from + cy]];
    }
    const std::uint8_t target = saved[static_cast<std::size_t>(x) * n + y];

    // Scanline fill over columns: each run is a stretch of one column.
    std::vector<std::uint8_t> reached(static_cast<std::size_t>(n) * n, 0);
    auto same = [&](int cx, int cy) {
        const std::size_t i = static_cast<std::size_t>(cx) * n + cy;
        return reached[i] == 0 && saved[i] == target;
    };
    Rect b{x, y, x + 1, y + 1};
    std::vector<std::pair<int, int>> stack{{x, y}};
    while (!stack.empty()) {
        const auto [cx, cy] = stack.back();
        stack.pop_back();
        if (!same(cx, cy)) continue;
        int top = cy, bottom = cy;
        while (top > 0 && same(cx, top - 1)) --top;
        while (bottom < n - 1 && same(cx, bottom + 1)) ++bottom;
        std::fill(reached.begin() + static_cast<std::ptrdiff_t>(cx) * n + top,
                  reached.begin() + static_cast<std::ptrdiff_t>(cx) * n + bottom + 1, std::uint8_t{1});
        area.count += static_cast<std::size_t>(bottom - top + 1);
        b.left = std::min(b.left, cx);
        b.right = std::max(b.right, cx + 1);
        b.top = std::min(b.top, top);
        b.bottom = std::max(b.bottom, bottom + 1);
        // Neighbouring columns: one seed per run of matching cells.
        for (const int nx : {cx - 1, cx + 1}) {
            if (nx < 0 || nx >= n) continue;
            bool inRun = false;
            for (int ny = top; ny <= bottom; ++ny) {
                const bool match = same(nx, ny);
                if (match && !inRun) stack.emplace_back(nx, ny);
                inRun = match;
            }
        }
    }
    area.bounds = b;
    area.mask.resize(static_cast<std::size_t>(b.width()) * b.height());
    for (int cx = b.left; cx < b.right; ++cx)
        std::copy_n(reached.begin() + static_cast<std::ptrdiff_t>(cx) * n + b.top, b.height(),
                    area.mask.begin() + static_cast<std::ptrdiff_t>(cx - b.left) * b.height());
    return area;
}

}  // namespace karvell
