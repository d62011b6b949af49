/*
 * Builds, combines, clips, moves and outlines sets of map cells. A mask is a bounding rectangle,
 * one byte per cell of it stored column by column, and a count. The operations rely on the bytes
 * being 0 or 1, on the rectangle fitting the set cells tightly and on the count matching them;
 * tighten restores all three after a step that may break them. An empty mask has the default
 * rectangle and no bytes.
 */
#include "map/cell_mask.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace karvell {

namespace {

bool hasArea(const Rect& r) { return r.width() > 0 && r.height() > 0; }

// Rectangles that only touch share no cell: with right edge 4 against left edge 4 the width is 0,
// and the result is the default Rect.
Rect intersect(const Rect& a, const Rect& b) {
    const Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    return hasArea(r) ? r : Rect{};
}

std::size_t areaOf(const Rect& r) {
    return hasArea(r) ? static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height()) : 0;
}

}  // namespace

// Returns the first position from y on whose byte differs from value, or height if there is none.
// The multiplication repeats value in all eight bytes, so the comparison does not depend on byte
// order. The byte loop then finds the exact end inside the last word.
int CellMask::skip(const std::uint8_t* c, int y, int height, std::uint8_t value) {
    // Eight bytes at a time while all eight are `value`.
    const std::uint64_t all = value * 0x0101010101010101u;
    while (y + 8 <= height) {
        std::uint64_t word;
        std::memcpy(&word, c + y, sizeof word);
        if (word != all) break;
        y += 8;
    }
    while (y < height && c[y] == value) ++y;
    return y;
}

// The result refers to one of the two arguments, so both must live as long as it is used. clipped
// is filled only when cells reaches past the map.
const CellMask& withinMap(const CellMask& cells, CellMask& clipped) {
    const Rect b = cells.bounds(), map = wholeMap();
    if (b.left >= map.left && b.top >= map.top && b.right <= map.right && b.bottom <= map.bottom) return cells;
    clipped = cells.clippedTo(map);
    return clipped;
}

CellMask CellMask::rectangle(Rect r) {
    CellMask mask;
    if (!hasArea(r)) return mask;
    mask.bounds_ = r;
    mask.cells_.assign(areaOf(r), 1);
    mask.count_ = mask.cells_.size();
    return mask;
}

// A vector whose size does not match the box gives an empty mask. Bytes other than 0 and 1 are
// accepted, as tighten turns each nonzero one into 1.
CellMask CellMask::fromColumns(Rect box, std::vector<std::uint8_t> cells) {
    CellMask mask;
    if (!hasArea(box) || cells.size() != areaOf(box)) return mask;
    mask.bounds_ = box;
    mask.cells_ = std::move(cells);
    mask.tighten();
    return mask;
}

CellMask CellMask::ofArea(const FillArea& area) {
    // A bucket fill's area is already tight and of 0s and 1s.
    CellMask mask;
    if (area.count == 0) return mask;
    mask.bounds_ = area.bounds;
    mask.cells_ = area.mask;
    mask.count_ = area.count;
    return mask;
}

CellMask CellMask::ofPoints(const std::vector<CellPoint>& points) {
    if (points.empty()) return {};
    Rect box{points[0].x, points[0].y, points[0].x + 1, points[0].y + 1};
    for (const CellPoint& p : points)
        box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x + 1), std::max(box.bottom, p.y + 1)};
    CellMask mask;
    mask.bounds_ = box;
    mask.cells_.assign(areaOf(box), 0);
    for (const CellPoint& p : points) mask.cells_[mask.index(p.x, p.y)] = 1;
    // The box is tight already, but count_ is still 0 here. Counting set bytes rather than points
    // makes a repeated point count once.
    mask.tighten();
    return mask;
}

void CellMask::tighten() {
    const int height = bounds_.height();
    // Starts inside out, so the first column with a set cell gives the box its sides and empty
    // columns leave them alone.
    int left = bounds_.right, right = bounds_.left, top = bounds_.bottom, bottom = bounds_.top;
    count_ = 0;
    for (int x = bounds_.left; x < bounds_.right; ++x) {
        std::uint8_t* c = cells_.data() + index(x, bounds_.top);
        int first = -1, last = -1;
        for (int y = 0; y < height;) {
            if (y + 8 <= height) {
                std::uint64_t word;
                std::memcpy(&word, c + y, sizeof word);
                if (word == 0) {
                    y += 8;
                    continue;
                }
            }
            if (c[y]) {
                // unite adds the bytes up to get the count and subtract flips them with ^ 1, so a
                // set cell has to be exactly 1.
                c[y] = 1;
                ++count_;
                if (first < 0) first = y;
                last = y;
            }
            ++y;
        }
        if (first < 0) continue;
        left = std::min(left, x);
        right = std::max(right, x + 1);
        top = std::min(top, bounds_.top + first);
        bottom = std::max(bottom, bounds_.top + last + 1);
    }
    if (count_ == 0) {
        *this = {};
        return;
    }
    const Rect tight{left, top, right, bottom};
    if (tight == bounds_) return;
    std::vector<std::uint8_t> cells(areaOf(tight));
    const auto tightHeight = static_cast<std::size_t>(tight.height());
    // index still works with the old bounds_ here, so these may be replaced only after the copy.
    // If a 4 by 4 box at (0, 0) holds just (1, 2) and (2, 2), the tight box is {1, 2, 3, 3}, and
    // two columns of one byte are copied.
    for (int x = left; x < right; ++x)
        std::memcpy(cells.data() + static_cast<std::size_t>(x - left) * tightHeight, cells_.data() + index(x, top),
                    tightHeight);
    bounds_ = tight;
    cells_ = std::move(cells);
}

void CellMask::unite(const CellMask& other) {
    if (other.empty()) return;
    if (empty()) {
        *this = other;
        return;
    }
    const Rect box = karvell::unite(bounds_, other.bounds_);
    // Two tight boxes united are tight again, so neither branch needs tighten.
    if (box == bounds_) {
        // The other's columns or'ed into ours in place.
        const auto h = static_cast<std::size_t>(other.bounds_.height());
        for (int x = other.bounds_.left; x < other.bounds_.right; ++x) {
            std::uint8_t* to = cells_.data() + index(x, other.bounds_.top);
            const std::uint8_t* from = other.column(x);
            for (std::size_t y = 0; y < h; ++y) to[y] |= from[y];
        }
    } else {
        CellMask both;
        both.bounds_ = box;
        both.cells_.assign(areaOf(box), 0);
        for (const CellMask* m : {static_cast<const CellMask*>(this), &other}) {
            const auto h = static_cast<std::size_t>(m->bounds_.height());
            for (int x = m->bounds_.left; x < m->bounds_.right; ++x) {
                std::uint8_t* to = both.cells_.data() + both.index(x, m->bounds_.top);
                const std::uint8_t* from = m->column(x);
                for (std::size_t y = 0; y < h; ++y) to[y] |= from[y];
            }
        }
        *this = std::move(both);
    }
    // Summed afresh because shared cells count once: two masks of 4 cells with 1 in common give 7.
    count_ = 0;
    for (const std::uint8_t c : cells_) count_ += c;
}

void CellMask::subtract(const CellMask& other) {
    const Rect common = intersect(bounds_, other.bounds_);
    if (!hasArea(common)) return;
    const auto h = static_cast<std::size_t>(common.height());
    for (int x = common.left; x < common.right; ++x) {
        std::uint8_t* to = cells_.data() + index(x, common.top);
        const std::uint8_t* from = other.cells_.data() + other.index(x, common.top);
        // The flipped byte is 0 where the other mask has the cell, which clears ours, and 1
        // elsewhere, which keeps it.
        for (std::size_t y = 0; y < h; ++y) to[y] &= static_cast<std::uint8_t>(from[y] ^ 1);
    }
    tighten();
}

CellMask CellMask::clippedTo(Rect r) const {
    const Rect common = intersect(bounds_, r);
    if (!hasArea(common)) return {};
    if (common == bounds_) return *this;
    CellMask clipped;
    clipped.bounds_ = common;
    clipped.cells_.resize(areaOf(common));
    const auto h = static_cast<std::size_t>(common.height());
    for (int x = common.left; x < common.right; ++x)
        std::memcpy(clipped.cells_.data() + clipped.index(x, common.top), cells_.data() + index(x, common.top), h);
    // Clipping can leave empty columns or rows at the border, or no cell at all, and the count has
    // to be taken again.
    clipped.tighten();
    return clipped;
}

CellMask CellMask::moved(int dx, int dy) const {
    CellMask mask = *this;
    if (empty()) return mask;
    // The bytes are laid out relative to the bounds, so shifting the rectangle moves the whole
    // mask. The result is not clipped and may reach outside the map.
    mask.bounds_ = {bounds_.left + dx, bounds_.top + dy, bounds_.right + dx, bounds_.bottom + dy};
    return mask;
}

std::vector<MaskEdge> CellMask::outline() const {
    std::vector<MaskEdge> edges;
    if (empty()) return edges;
    const Rect& b = bounds_;
    // Edges along each row boundary y, between cells (x, y - 1) and (x, y).
    for (int y = b.top; y <= b.bottom; ++y) {
        // The outer loop includes b.bottom, because n rows have n + 1 boundaries, and has is asked
        // about cells just outside the bounds. A single cell at (2, 3) gives {2, 3, 3, 3} and {2,
        // 4, 3, 4} here and two upright edges below.
        for (int x = b.left; x < b.right;) {
            if (has(x, y - 1) == has(x, y)) {
                ++x;
                continue;
            }
            // A stretch ends where the border stops or turns to the other side.
            const bool above = has(x, y - 1);
            // Cells (0, 0) and (1, 1) touch only at a corner: along y = 1 the mask lies above at x
            // = 0 and below at x = 1, so two edges result instead of one.
            int end = x + 1;
            while (end < b.right && has(end, y - 1) != has(end, y) && has(end, y - 1) == above) ++end;
            edges.push_back({x, y, end, y});
            x = end;
        }
    }
    // Edges along each column boundary x, between cells (x - 1, y) and (x, y).
    for (int x = b.left; x <= b.right; ++x) {
        for (int y = b.top; y < b.bottom;) {
            if (has(x - 1, y) == has(x, y)) {
                ++y;
                continue;
            }
            const bool leftIn = has(x - 1, y);
            int end = y + 1;
            while (end < b.bottom && has(x - 1, end) != has(x, end) && has(x - 1, end) == leftIn) ++end;
            edges.push_back({x, y, x, end});
            y = end;
        }
    }
    return edges;
}

FillArea CellMask::asFillArea() const {
    FillArea area;
    area.bounds = bounds_;
    area.mask = cells_;
    area.count = count_;
    return area;
}

}  // namespace karvell
