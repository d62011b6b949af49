#include "map/line_cells.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace karvell {

namespace {

// The smallest integer not below p / q, for q > 0.
long long ceilDiv(long long p, long long q) {
    const long long quotient = p / q;
    return quotient + (p % q != 0 && p > 0 ? 1 : 0);
}

}  // namespace

std::vector<CellPoint> lineCells(CellPoint a, CellPoint b) {
    const long long dx = static_cast<long long>(b.x) - a.x, dy = static_cast<long long>(b.y) - a.y;
    const long long adx = std::llabs(dx), ady = std::llabs(dy);
    const long long steps = std::max(adx, ady);
    std::vector<CellPoint> cells;
    cells.reserve(static_cast<std::size_t>(steps) + 1);
    if (steps == 0) {
        cells.push_back(a);
        return cells;
    }
    // Step i along the longer axis puts the true line at a + i * d / steps on
    // the other; the nearest cell, ties to the lower coordinate, is
    // ceil(exact - 1/2). It depends on the exact place alone, not on which
    // end i counts from, so both directions give the same cells.
    const bool alongX = adx >= ady;
    const long long sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    for (long long i = 0; i <= steps; ++i) {
        if (alongX)
            cells.push_back({static_cast<int>(a.x + sx * i), static_cast<int>(a.y + ceilDiv(2 * i * dy - adx, 2 * adx))});
        else
            cells.push_back({static_cast<int>(a.x + ceilDiv(2 * i * dx - ady, 2 * ady)), static_cast<int>(a.y + sy * i)});
    }
    return cells;
}

std::vector<CellPoint> sideLineCells(CellPoint a, CellPoint b) {
    // Walked from the upper end (the left one of a row), where visitSideLine
    // steps down first through a corner, and turned round when a is the lower.
    const bool fromB = b.y < a.y || (b.y == a.y && b.x < a.x);
    std::vector<CellPoint> cells;
    cells.reserve(static_cast<std::size_t>(std::llabs(static_cast<long long>(b.x) - a.x) +
                                           std::llabs(static_cast<long long>(b.y) - a.y) + 1));
    visitSideLine(fromB ? b : a, fromB ? a : b, [&](CellPoint c) { cells.push_back(c); });
    if (fromB) std::reverse(cells.begin(), cells.end());
    return cells;
}

CellPoint constrainedLineEnd(CellPoint a, CellPoint b) {
    const long long dx = static_cast<long long>(b.x) - a.x, dy = static_cast<long long>(b.y) - a.y;
    const long long adx = std::llabs(dx), ady = std::llabs(dy);
    // Within 22.5 degrees of an axis, tan 22.5 = sqrt(2) - 1: a smaller
    // distance d against a larger D is that close when (d + D)^2 < 2 D^2.
    if ((ady + adx) * (ady + adx) < 2 * adx * adx) return {b.x, a.y};
    if ((adx + ady) * (adx + ady) < 2 * ady * ady) return {a.x, b.y};
    const long long length = std::max(adx, ady);
    return {static_cast<int>(a.x + (dx < 0 ? -length : length)), static_cast<int>(a.y + (dy < 0 ? -length : length))};
}

}  // namespace karvell
