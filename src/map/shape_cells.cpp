#include "map/shape_cells.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace karvell {

namespace {

Rect intersect(const Rect& a, const Rect& b) {
    const Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    return r.width() > 0 && r.height() > 0 ? r : Rect{};
}

// The columns an ellipse covers in each row of its w x h box, from the box's
// left: row j spans left[j] to right[j]. Rows widen towards the middle.
struct EllipseRows {
    int width = 0, height = 0;
    std::vector<int> left, right;
    bool covers(int i, int j) const { return j >= 0 && j < height && i >= left[j] && i <= right[j]; }
};

EllipseRows ellipseRows(int w, int h) {
    EllipseRows rows{w, h, std::vector<int>(h), std::vector<int>(h)};
    const long long ww = static_cast<long long>(w) * w, hh = static_cast<long long>(h) * h;
    for (int j = 0; j < h; ++j) {
        // In half cells from the middle: a cell's centre is u, v with u of the
        // parity of w - 1, and inside when (u / w)^2 + (v / h)^2 <= 1.
        const long long v = 2LL * j + 1 - h;
        const long long limit = ww * (hh - v * v);  // u^2 h^2 may reach it
        long long u = static_cast<long long>(std::sqrt(static_cast<long double>(limit) / static_cast<long double>(hh)));
        while ((u + 1) * (u + 1) * hh <= limit) ++u;
        while (u > 0 && u * u * hh > limit) --u;
        if ((u - (w - 1)) % 2 != 0) --u;
        u = std::min<long long>(u, w - 1);
        if (std::llabs(v) <= 1) u = w - 1;  // the middle row spans the box
        u = std::max<long long>(u, (w - 1) % 2);  // the ends hold the middle
        rows.left[j] = static_cast<int>((w - 1 - u) / 2);
        rows.right[j] = static_cast<int>((w - 1 + u) / 2);
    }
    return rows;
}

// The cells of the rows in `box` within `clip` for which keep(i, j) holds,
// i and j counted from the box's corner.
template <class Keep>
CellMask rowsMask(const EllipseRows& rows, Rect box, Rect clip, Keep keep) {
    const Rect r = intersect(box, clip);
    if (r.width() <= 0) return {};
    const auto height = static_cast<std::size_t>(r.height());
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(r.width()) * height, 0);
    // Column by column, as the mask stores them: a column's cells are one
    // stretch, found from the rows' ends.
    const int h = rows.height;
    for (int x = r.left; x < r.right; ++x) {
        const int i = x - box.left;
        // The first row that covers column i: rows widen down to the middle.
        int lo = 0, hi = (h - 1) / 2;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (rows.covers(i, mid)) hi = mid;
            else lo = mid + 1;
        }
        if (!rows.covers(i, lo)) continue;
        const int top = std::max(box.top + lo, r.top), bottom = std::min(box.top + h - lo, r.bottom);
        std::uint8_t* column = cells.data() + static_cast<std::size_t>(x - r.left) * height;
        for (int y = top; y < bottom; ++y) column[y - r.top] = keep(i, y - box.top) ? 1 : 0;
    }
    return CellMask::fromColumns(r, std::move(cells));
}

}  // namespace

Rect boxBetween(CellPoint a, CellPoint b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
}

CellPoint squareEnd(CellPoint a, CellPoint b) {
    const int dx = b.x - a.x, dy = b.y - a.y;
    const int side = std::max(std::abs(dx), std::abs(dy));
    return {a.x + (dx < 0 ? -side : side), a.y + (dy < 0 ? -side : side)};
}

CellMask rectangleCells(Rect box, bool filled, Rect clip) {
    CellMask mask = CellMask::rectangle(intersect(box, clip));
    if (filled || box.width() <= 2 || box.height() <= 2 || mask.empty()) return mask;
    mask.subtract(CellMask::rectangle({box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}));
    return mask;
}

CellMask ellipseCells(Rect box, bool filled, Rect clip) {
    if (box.width() <= 0 || box.height() <= 0) return {};
    const EllipseRows rows = ellipseRows(box.width(), box.height());
    if (filled) return rowsMask(rows, box, clip, [](int, int) { return true; });
    // A cell with a side neighbour outside: at an end of its row or of its column.
    return rowsMask(rows, box, clip, [&rows](int i, int j) {
        return i == rows.left[j] || i == rows.right[j] || !rows.covers(i, j - 1) || !rows.covers(i, j + 1);
    });
}

CellMask wallEllipseCells(Rect box, Rect clip) {
    const int w = box.width(), h = box.height();
    if (w <= 0 || h <= 0) return {};
    EllipseRows rows = ellipseRows(w, h);
    if (w >= 3 && h >= 3) {
        // Top and bottom ends of one or two cells widened by one each side.
        for (int j = 0; j < h; ++j)
            if (rows.right[j] - rows.left[j] < 2) --rows.left[j], ++rows.right[j];
        // Left and right ends one or two rows high: the rows beside them
        // made as wide, which the middle row always is.
        int first = h, last = -1;
        for (int j = 0; j < h; ++j)
            if (rows.left[j] == 0) first = std::min(first, j), last = std::max(last, j);
        if (last - first < 2)
            for (const int j : {first - 1, last + 1})
                if (j >= 0 && j < h) rows.left[j] = 0, rows.right[j] = w - 1;
    }
    return rowsMask(rows, box, clip, [&rows](int i, int j) {
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di)
                if (!rows.covers(i + di, j + dj)) return true;
        return false;
    });
}

}  // namespace karvell
