/*
 * Draws the map's regions as a see-through layer of fills and edges on a pixel canvas. RegionPaint
 * works out one fill and one outer edge colour per coverage set, and remembers the edge colours
 * between pairs of sets as they are asked for. drawRegionOverlay clips to the visible cells, then
 * goes row by row: it copies a row that looks like the last one, or else fills the cells and
 * redraws those at an edge. A cell's edges depend on its four neighbours, so after a change the
 * cells beside it need drawing too.
 */
#include "map/region_overlay.h"

#include <algorithm>
#include <iterator>

namespace karvell {

namespace {

std::uint32_t premultiplied(std::uint32_t rgb, std::uint32_t alpha) {
    // Adding 127 before dividing by 255 rounds to the nearest value: a channel of 200 at alpha 128
    // becomes 25727 / 255 = 100. The division comes before the shift, so no channel spills into
    // the next.
    const auto channel = [&](int shift) { return ((rgb >> shift & 0xFF) * alpha + 127) / 255 << shift; };
    return alpha << 24 | channel(16) | channel(8) | channel(0);
}

// `over` laid on `under`, both premultiplied.
std::uint32_t over(std::uint32_t under, std::uint32_t top) {
    // The under colour keeps the share the top one leaves free, alpha included: 128 over 128 gives
    // 128 + (128 * 127 + 127) / 255 = 192. The cap at 255 stops a sum from carrying into the
    // neighbouring channel.
    const std::uint32_t keep = 255 - (top >> 24);
    const auto channel = [&](int shift) {
        return std::min<std::uint32_t>(255, (top >> shift & 0xFF) + ((under >> shift & 0xFF) * keep + 127) / 255)
               << shift;
    };
    return channel(24) | channel(16) | channel(8) | channel(0);
}

}  // namespace

RegionPaint::RegionPaint(const MapRegions& regions, const std::vector<bool>& shown, std::optional<std::size_t> onTop)
    : coverage_(regions.coverage()) {
    for (std::size_t i = 0; i < regions.size(); ++i) {
        // A region past the end of `shown` counts as shown. A hidden one gets no look, and so adds
        // neither fill nor edge.
        if (i < shown.size() && !shown[i]) continue;
        // Ranks follow the regions' order, and the one wanted on top gets the region count, which
        // is above every index.
        const int rank = onTop && *onTop == i ? static_cast<int>(regions.size()) : static_cast<int>(i);
        looks_.emplace(regions[i].key, Look{rank, regions.colour(i)});
    }
    fillAll();
}

// Handles only the sets made since the last call, as a set's regions don't change under its
// number. The looks are laid from lowest rank to highest. Set 0 has no regions, so its fill is 0,
// fully clear.
void RegionPaint::fillAll() const {
    const std::size_t count = coverage_.setCount();
    fills_.resize(count, 0);
    outerEdges_.resize(count, 0);
    std::vector<Look> shown;
    for (std::size_t id = filledUpTo_; id < count; ++id) {
        shown.clear();
        for (const std::uint32_t key : coverage_.regions(static_cast<RegionCoverage::SetId>(id)))
            if (const auto it = looks_.find(key); it != looks_.end()) shown.push_back(it->second);
        std::sort(shown.begin(), shown.end(), [](const Look& a, const Look& b) { return a.rank < b.rank; });
        std::uint32_t colour = 0;
        for (const Look& look : shown) colour = over(colour, premultiplied(look.rgb, kFillAlpha));
        fills_[id] = colour;
        // Towards a cell of no region, the edge is the topmost region's.
        outerEdges_[id] = shown.empty() ? 0 : premultiplied(shown.back().rgb, kEdgeAlpha);
    }
    filledUpTo_ = count;
}

// The colour of the side of a cell in `inside` that faces a cell in `outside`, or 0 for no edge.
// The order matters: from {1, 2} towards {2} region 1 ends and gives the edge, while from {2}
// towards {1, 2} nothing ends.
std::uint32_t RegionPaint::edge(RegionCoverage::SetId inside, RegionCoverage::SetId outside) const {
    if (inside == outside || inside == RegionCoverage::kNone || looks_.empty()) return 0;
    if (outside == RegionCoverage::kNone) {
        // The coverage may have made sets since the tables were filled.
        if (inside >= filledUpTo_) fillAll();
        return outerEdges_[inside];
    }
    const std::uint64_t memo = static_cast<std::uint64_t>(inside) << 32 | outside;
    if (const auto it = edges_.find(memo); it != edges_.end()) return it->second;
    const std::vector<std::uint32_t>& in = coverage_.regions(inside);
    const std::vector<std::uint32_t>& out = coverage_.regions(outside);
    const Look* top = nullptr;
    // Only regions that stop at this side count, and the highest-ranked shown one gives the
    // colour. The binary search relies on the keys being ascending.
    for (const std::uint32_t key : in) {
        if (std::binary_search(out.begin(), out.end(), key)) continue;
        const auto it = looks_.find(key);
        if (it != looks_.end() && (!top || it->second.rank > top->rank)) top = &it->second;
    }
    const std::uint32_t colour = top ? premultiplied(top->rgb, kEdgeAlpha) : 0;
    edges_.emplace(memo, colour);
    return colour;
}

namespace {

using SetId = RegionCoverage::SetId;
constexpr int kSize = RegionCoverage::kSize;

// Rows a and b hold the same sets over columns from to to - 1.
bool sameSets(const SetId* a, const SetId* b, int from, int to) {
    return std::equal(a + from, a + to, b + from);
}

// One cell's pixels: its fill, each side towards a cell of other regions an
// edge one pixel wide (the top and bottom rows over the sides).
void drawCell(std::uint32_t* cell, std::ptrdiff_t stride, int p, int cols, int rows, std::uint32_t fill,
              std::uint32_t left, std::uint32_t right, std::uint32_t up, std::uint32_t down) {
    for (int r = 0; r < rows; ++r) {
        std::uint32_t* out = cell + r * stride;
        // Row p - 1 is reached only when the cell's full height fits, so a cell cut off by the
        // canvas shows no bottom edge. At one pixel per cell the single row is both top and
        // bottom, and the upper edge wins.
        const std::uint32_t side = r == 0 && up ? up : r == p - 1 && down ? down : 0;
        if (side) {
            std::fill(out, out + cols, side);
            continue;
        }
        std::fill(out, out + cols, fill);
        if (left) out[0] = left;
        // A cell cut off at the canvas's right has its last column outside, so its right edge is
        // left out.
        if (right && cols == p) out[p - 1] = right;
    }
}

}  // namespace

void drawRegionOverlay(const PixelCanvas& canvas, const RegionCoverage& coverage, const RegionPaint& paint,
                       const MapView& view, const Rect& cells, std::vector<RowSpan>* spans) {
    const int p = view.cellPixels;
    if (canvas.pixels == nullptr || canvas.width <= 0 || canvas.height <= 0) return;
    // Rounded up to take in a partly visible last cell: 100 pixels at 16 a cell touch 7 columns.
    // The cell size must be above zero.
    const long long touchedCols = (canvas.width + p - 1) / p, touchedRows = (canvas.height + p - 1) / p;
    const int xs = static_cast<int>(std::max<long long>({cells.left, 0, view.left}));
    const int xe = static_cast<int>(std::min<long long>({cells.right, kSize, view.left + touchedCols}));
    const int ys = static_cast<int>(std::max<long long>({cells.top, 0, view.top}));
    const int ye = static_cast<int>(std::min<long long>({cells.bottom, kSize, view.top + touchedRows}));
    if (xs >= xe || ys >= ye) return;

    const bool nothing = coverage.empty() || !paint.anyShown();
    const std::uint32_t* fills = paint.fillTable();
    const auto clip = [&](RowSpan s) {
        s.left = std::max(s.left, xs);
        s.right = std::min(s.right, xe);
        return s;
    };
    const auto hull = [](RowSpan a, RowSpan b) {
        if (a.empty()) return b;
        if (b.empty()) return a;
        return RowSpan{std::min(a.left, b.left), std::max(a.right, b.right)};
    };
    // The pixels of cells a to b - 1 in a pixel row of the canvas.
    const auto pixels = [&](std::uint32_t* pixelRow, int a, int b) {
        // Columns start no further left than the view, so `first` is not negative. The end is cut
        // at the canvas width, and the range is never reversed.
        const long long first = static_cast<long long>(a - view.left) * p;
        const long long last = std::min<long long>(static_cast<long long>(b - view.left) * p, canvas.width);
        return std::pair<std::uint32_t*, std::uint32_t*>{pixelRow + first, pixelRow + std::max(first, last)};
    };
    // The last pixel row drawn of a cell row with no edge above or below it,
    // and its cells: a row of the same sets between rows like it looks the same.
    const std::uint32_t* plainRow = nullptr;
    RowSpan plainSpan;
    // Whether rows y and y + 1 hold the same sets where either may hold any.
    const auto sameAsNext = [&](int y) {
        // The map's first and last rows have no neighbour on one side, so they count as different
        // there and get their border edge.
        if (y < 0 || y + 1 >= kSize) return false;
        const RowSpan both = hull(coverage.span(y), coverage.span(y + 1));
        if (both.empty()) return true;
        return sameSets(coverage.row(y), coverage.row(y + 1), std::max(both.left - 1, 0), std::min(both.right + 1, kSize));
    };
    bool sameAbove = nothing ? false : sameAsNext(ys - 1);
    for (int y = ys; y < ye; ++y) {
        const long long top = static_cast<long long>(y - view.top) * p;
        // The bottom cell row may be cut off by the canvas.
        const int rows = static_cast<int>(std::min<long long>(p, canvas.height - top));
        std::uint32_t* line = canvas.pixels + top * canvas.stride;
        // With `gone` 10 to 40 and `keep` 20 to 30, the parts are 10 to 20 and 30 to 40. An empty
        // `keep` makes the first part all of `gone` and the second empty.
        const auto clearCells = [&](RowSpan gone, RowSpan keep) {
            // The cells of `gone` outside `keep`, made clear.
            for (const RowSpan part : {RowSpan{gone.left, std::min(gone.right, keep.empty() ? gone.right : keep.left)},
                                       RowSpan{std::max(gone.left, keep.empty() ? gone.right : keep.right), gone.right}})
                if (!part.empty())
                    for (int r = 0; r < rows; ++r) {
                        const auto [from, to] = pixels(line + r * canvas.stride, part.left, part.right);
                        std::fill(from, to, 0u);
                    }
        };
        // With `spans`, only the columns recorded as drawn need clearing; without it, the whole
        // clipped width may hold old pixels. `spans` is indexed by map row and needs an entry for
        // each row drawn.
        const RowSpan held = spans ? clip((*spans)[static_cast<std::size_t>(y)]) : RowSpan{xs, xe};
        const RowSpan now = nothing ? RowSpan{} : clip(coverage.span(y));
        // Each pair of rows is compared once: this row's "below" is the next one's "above".
        const bool sameBelow = !nothing && sameAsNext(y);
        const bool plain = sameAbove && sameBelow;
        sameAbove = sameBelow;
        RowSpan drawn;
        if (now.empty()) {
            clearCells(held, {});
            plainRow = nullptr;
        } else {
            const SetId* row = coverage.row(y);
            const SetId* above = y > 0 ? coverage.row(y - 1) : nullptr;
            const SetId* below = y + 1 < kSize ? coverage.row(y + 1) : nullptr;
            // A plain row equals the rows on both sides of it, so a chain of them shares one look.
            // The spans must match as well, since equal rows can have spans of different width and
            // only the saved one was drawn.
            if (plain && plainRow && plainSpan == now) {
                for (int r = 0; r < rows; ++r) {
                    const auto [from, to] = pixels(line + r * canvas.stride, now.left, now.right);
                    // Taking off the line start leaves the pixel column, which is the same in the
                    // saved row.
                    const std::uint32_t* source = plainRow + (from - line - r * canvas.stride);
                    std::copy(source, source + (to - from), from);
                }
            } else {
                // Every cell its fill first, in one tight pass ...
                for (int r = 0; r < rows; ++r) {
                    std::uint32_t* out = pixels(line + r * canvas.stride, now.left, now.right).first;
                    if (p == 1) {
                        for (int x = now.left; x < now.right; ++x) out[x - now.left] = fills[row[x]];
                    } else {
                        const auto [from, to] = pixels(line + r * canvas.stride, now.left, now.right);
                        for (int x = now.left; x < now.right; ++x) {
                            std::uint32_t* cell = from + static_cast<std::ptrdiff_t>(x - now.left) * p;
                            // The last cell may be cut off by the canvas. Uncovered cells inside
                            // the span get fill 0, which also wipes what was there.
                            std::fill(cell, std::min(cell + p, to), fills[row[x]]);
                        }
                    }
                }
                // ... then the few cells at a region's edge drawn again with their sides:
                // between rows alike, only where a cell differs from the one beside it.
                const auto edgeCell = [&](int x) {
                    const SetId id = row[x];
                    const SetId l = x > 0 ? row[x - 1] : RegionCoverage::kNone;
                    const SetId r = x + 1 < kSize ? row[x + 1] : RegionCoverage::kNone;
                    const SetId u = above ? above[x] : RegionCoverage::kNone;
                    const SetId d = below ? below[x] : RegionCoverage::kNone;
                    // The combined differences are zero only when all four neighbours hold the
                    // same set, and then the fill already drawn is enough.
                    if (id == RegionCoverage::kNone || ((id ^ l) | (id ^ r) | (id ^ u) | (id ^ d)) == 0) return;
                    const auto [from, to] = pixels(line, x, x + 1);
                    drawCell(from, canvas.stride, p, static_cast<int>(to - from), rows, fills[id], paint.edge(id, l),
                             paint.edge(id, r), paint.edge(id, u), paint.edge(id, d));
                };
                // Above and below are alike here, so only side neighbours can give an edge. The
                // map's first and last columns count too, as beyond them lies kNone.
                if (plain) {
                    for (int x = now.left; x < now.right; ++x)
                        if (row[x] != RegionCoverage::kNone &&
                            ((x > 0 && row[x - 1] != row[x]) || (x + 1 < kSize && row[x + 1] != row[x]) || x == 0 ||
                             x + 1 == kSize))
                            edgeCell(x);
                } else {
                    for (int x = now.left; x < now.right; ++x) edgeCell(x);
                }
            }
            clearCells(held, now);
            drawn = now;
            // Without top or bottom edges all pixel rows of a cell row are alike, so the last one
            // can stand for it. A row that isn't plain drops the saved one.
            plainRow = plain ? line + static_cast<std::ptrdiff_t>(rows - 1) * canvas.stride : nullptr;
            plainSpan = now;
        }
        if (spans) {
            // What lies outside this drawing's columns stays as it was.
            RowSpan& entry = (*spans)[static_cast<std::size_t>(y)];
            // Drawing columns 20 to 30 over an entry of 5 to 50 keeps 5 to 50, since pixels
            // outside were not touched. An entry that lies within the columns is replaced, so it
            // can shrink.
            entry = entry.left < xs || entry.right > xe ? hull(entry, drawn) : drawn;
        }
    }
}

}  // namespace karvell
