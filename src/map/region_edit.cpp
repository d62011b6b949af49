/*
 * Builds and applies flips, the bit masks by which a region gains or loses cells. Both builders
 * size a box of rows and 64-cell words and mark in it only the cells whose state really has to
 * change. applyFlip then passes the non-zero words to the tiles, so a flip must be built from the
 * tiles' state just before it is applied.
 */
#include "map/region_edit.h"

#include <algorithm>
#include <bit>

namespace karvell {

namespace {

// The bits of word w that lie in columns left to right - 1.
std::uint64_t columnsOf(int w, int left, int right) {
    // With columns 70 to 129, word 1 gives from 6 and to 64, and word 2 gives from 0 and to 2, its
    // two lowest bits. A full word is a case of its own because shifting a 64-bit value by 64 is
    // undefined.
    const int from = std::max(left - w * 64, 0), to = std::min(right - w * 64, 64);
    if (from >= to) return 0;
    const std::uint64_t upTo = to == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
    return upTo & ~((std::uint64_t{1} << from) - 1);
}

TileFlip boxOf(int top, int bottom, int left, int right) {
    TileFlip flip;
    flip.top = top, flip.bottom = bottom, flip.left = left, flip.right = right;
    flip.bits.assign(static_cast<std::size_t>(bottom - top) * (right - left), 0);
    return flip;
}

}  // namespace

std::uint64_t TileFlip::count() const {
    std::uint64_t n = 0;
    for (const std::uint64_t w : bits) n += static_cast<std::uint64_t>(std::popcount(w));
    return n;
}

Rect TileFlip::cells() const {
    Rect r{RegionTiles::kSize, RegionTiles::kSize, 0, 0};
    const int width = right - left;
    for (int y = top; y < bottom; ++y)
        for (int w = left; w < right; ++w) {
            const std::uint64_t b = bits[static_cast<std::size_t>(y - top) * width + (w - left)];
            if (b == 0) continue;
            r.top = std::min(r.top, y);
            // Rows are visited downwards, so the last one with a bit sets the bottom. In word 0
            // with bits 3 and 5 set, left becomes 3 and right becomes 6.
            r.bottom = y + 1;
            r.left = std::min(r.left, w * 64 + std::countr_zero(b));
            r.right = std::max(r.right, w * 64 + 64 - std::countl_zero(b));
        }
    return r.right > r.left ? r : Rect{};
}

TileFlip rectangleFlip(const RegionTiles& tiles, Rect cells, bool add) {
    const Rect r = clipToMap(cells);
    if (r.width() <= 0 || r.height() <= 0) return {};
    // The right word is exclusive: a right edge of 128 gives 127 / 64 + 1 = 2, so words 0 and 1.
    TileFlip flip = boxOf(r.top, r.bottom, r.left / 64, (r.right - 1) / 64 + 1);
    const int width = flip.right - flip.left;
    for (int y = r.top; y < r.bottom; ++y) {
        const std::uint64_t* row = tiles.row(y);
        for (int w = flip.left; w < flip.right; ++w) {
            const std::uint64_t inside = columnsOf(w, r.left, r.right);
            flip.bits[static_cast<std::size_t>(y - r.top) * width + (w - flip.left)] =
                inside & (add ? ~row[w] : row[w]);
        }
    }
    return flip;
}

TileFlip areaFlip(const RegionTiles& tiles, const FillArea& area, bool add) {
    const Rect& b = area.bounds;
    if (area.count == 0 || b.width() <= 0 || b.height() <= 0) return {};
    TileFlip flip = boxOf(b.top, b.bottom, b.left / 64, (b.right - 1) / 64 + 1);
    const int width = flip.right - flip.left;
    // The area's mask runs column by column, as the grid stores its cells.
    for (int x = b.left; x < b.right; ++x) {
        const std::uint8_t* column = area.mask.data() + static_cast<std::size_t>(x - b.left) * b.height();
        // A cell is marked only where the region's present bit differs from `add`; marking the
        // others would turn them the wrong way.
        const std::uint64_t bit = std::uint64_t{1} << (x & 63);
        const int w = x >> 6;
        for (int y = b.top; y < b.bottom; ++y)
            if (column[y - b.top] != 0 && ((tiles.row(y)[w] & bit) != 0) != add)
                flip.bits[static_cast<std::size_t>(y - b.top) * width + (w - flip.left)] |= bit;
    }
    return flip;
}

void applyFlip(RegionTiles& tiles, const TileFlip& flip) {
    const int width = flip.right - flip.left;
    for (int y = flip.top; y < flip.bottom; ++y)
        for (int w = flip.left; w < flip.right; ++w)
            if (const std::uint64_t b = flip.bits[static_cast<std::size_t>(y - flip.top) * width + (w - flip.left)])
                tiles.flipWord(y, w, b);
}

}  // namespace karvell
