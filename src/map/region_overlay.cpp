#include "map/region_overlay.h"

#include <algorithm>

namespace karvell {

namespace {

std::uint32_t premultiplied(std::uint32_t rgb, std::uint32_t alpha) {
    const auto channel = [&](int shift) { return ((rgb >> shift & 0xFF) * alpha + 127) / 255 << shift; };
    return alpha << 24 | channel(16) | channel(8) | channel(0);
}

// `over` laid on `under`, both premultiplied.
std::uint32_t over(std::uint32_t under, std::uint32_t top) {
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
        if (i < shown.size() && !shown[i]) continue;
        const int rank = onTop && *onTop == i ? static_cast<int>(regions.size()) : static_cast<int>(i);
        looks_.emplace(regions[i].key, Look{rank, regions.colour(i)});
    }
}

std::uint32_t RegionPaint::fill(RegionCoverage::SetId id) const {
    if (id == RegionCoverage::kNone || looks_.empty()) return 0;
    if (id >= filled_.size()) {
        filled_.resize(coverage_.setCount(), false);
        fills_.resize(coverage_.setCount(), 0);
    }
    if (filled_[id]) return fills_[id];
    std::vector<Look> shown;
    for (const std::uint32_t key : coverage_.regions(id))
        if (const auto it = looks_.find(key); it != looks_.end()) shown.push_back(it->second);
    std::sort(shown.begin(), shown.end(), [](const Look& a, const Look& b) { return a.rank < b.rank; });
    std::uint32_t colour = 0;
    for (const Look& look : shown) colour = over(colour, premultiplied(look.rgb, kFillAlpha));
    filled_[id] = true;
    fills_[id] = colour;
    return colour;
}

std::uint32_t RegionPaint::edge(RegionCoverage::SetId inside, RegionCoverage::SetId outside) const {
    if (inside == outside || inside == RegionCoverage::kNone || looks_.empty()) return 0;
    const std::uint64_t memo = static_cast<std::uint64_t>(inside) << 32 | outside;
    if (const auto it = edges_.find(memo); it != edges_.end()) return it->second;
    const std::vector<std::uint32_t>& in = coverage_.regions(inside);
    const std::vector<std::uint32_t>& out = coverage_.regions(outside);
    const Look* top = nullptr;
    for (const std::uint32_t key : in) {
        if (std::binary_search(out.begin(), out.end(), key)) continue;
        const auto it = looks_.find(key);
        if (it != looks_.end() && (!top || it->second.rank > top->rank)) top = &it->second;
    }
    const std::uint32_t colour = top ? premultiplied(top->rgb, kEdgeAlpha) : 0;
    edges_.emplace(memo, colour);
    return colour;
}

void drawRegionOverlay(const PixelCanvas& canvas, const RegionCoverage& coverage, const RegionPaint& paint,
                       const MapView& view, const Rect& cells) {
    const int p = view.cellPixels;
    if (canvas.pixels == nullptr || canvas.width <= 0 || canvas.height <= 0) return;
    constexpr int kSize = RegionCoverage::kSize;
    const long long touchedCols = (canvas.width + p - 1) / p, touchedRows = (canvas.height + p - 1) / p;
    const int xs = static_cast<int>(std::max<long long>({cells.left, 0, view.left}));
    const int xe = static_cast<int>(std::min<long long>({cells.right, kSize, view.left + touchedCols}));
    const int ys = static_cast<int>(std::max<long long>({cells.top, 0, view.top}));
    const int ye = static_cast<int>(std::min<long long>({cells.bottom, kSize, view.top + touchedRows}));
    if (xs >= xe || ys >= ye) return;

    const RegionCoverage::SetId kNone = RegionCoverage::kNone;
    const bool nothing = coverage.empty() || !paint.anyShown();
    for (int y = ys; y < ye; ++y) {
        const long long top = static_cast<long long>(y - view.top) * p;
        const int rows = static_cast<int>(std::min<long long>(p, canvas.height - top));
        std::uint32_t* line = canvas.pixels + top * canvas.stride;
        const long long left = static_cast<long long>(xs - view.left) * p;
        const int width = static_cast<int>(std::min<long long>(static_cast<long long>(xe - xs) * p, canvas.width - left));
        const RegionCoverage::SetId* row = coverage.row(y);
        // A row of no region, and none above or below it to draw an edge, is cleared at once.
        const auto clearRows = [&] {
            for (int r = 0; r < rows; ++r) std::fill(line + r * canvas.stride + left, line + r * canvas.stride + left + width, 0u);
        };
        if (nothing || std::all_of(row + xs, row + xe, [](RegionCoverage::SetId s) { return s == 0; })) {
            clearRows();
            continue;
        }
        const RegionCoverage::SetId* above = y > 0 ? coverage.row(y - 1) : nullptr;
        const RegionCoverage::SetId* below = y + 1 < kSize ? coverage.row(y + 1) : nullptr;
        RegionCoverage::SetId lastId = kNone;
        std::uint32_t lastFill = 0;
        for (int x = xs; x < xe; ++x) {
            const RegionCoverage::SetId id = row[x];
            const long long px = static_cast<long long>(x - view.left) * p;
            const int cols = static_cast<int>(std::min<long long>(p, canvas.width - px));
            std::uint32_t* cell = line + px;
            if (id == kNone) {
                for (int r = 0; r < rows; ++r) std::fill(cell + r * canvas.stride, cell + r * canvas.stride + cols, 0u);
                continue;
            }
            if (id != lastId) {
                lastId = id;
                lastFill = paint.fill(id);
            }
            const std::uint32_t leftEdge = paint.edge(id, x > 0 ? row[x - 1] : kNone);
            const std::uint32_t rightEdge = paint.edge(id, x + 1 < kSize ? row[x + 1] : kNone);
            const std::uint32_t upEdge = paint.edge(id, above ? above[x] : kNone);
            const std::uint32_t downEdge = paint.edge(id, below ? below[x] : kNone);
            for (int r = 0; r < rows; ++r) {
                std::uint32_t* out = cell + r * canvas.stride;
                const std::uint32_t side = r == 0 && upEdge ? upEdge : r == p - 1 && downEdge ? downEdge : 0;
                if (side) {
                    std::fill(out, out + cols, side);
                    continue;
                }
                std::fill(out, out + cols, lastFill);
                if (leftEdge) out[0] = leftEdge;
                if (rightEdge && cols == p) out[p - 1] = rightEdge;
            }
        }
    }
}

}  // namespace karvell
