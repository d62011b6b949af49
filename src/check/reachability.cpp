/*
 * Works out where a square ship fits among a map's solid cells and which of those places hang
 * together. The constructor builds everything in a fixed order: the cells covered from each
 * position on an axis, running totals of solid cells, a fit test for each place, and a flood that
 * numbers the connected parts. component_ holds the result of both last steps, first as a marker
 * and then as a part number. The other methods only read these tables.
 */
#include "check/reachability.h"

#include <algorithm>
#include <limits>

namespace karvell {

namespace {

// Marks a place that fits but has not been flooded yet. None is left when the constructor ends, so
// callers see 0 or a part's number.
constexpr std::uint32_t kFitsUnlabelled = std::numeric_limits<std::uint32_t>::max();
// One more than the cells on a side: the extra row and column of zeros let a square that starts at
// cell 0 be counted like the others.
constexpr int kStride = PlayMap::kSize + 1;

// Plain division rounds towards zero and would put pixel -1 in cell 0. Here -1 / 16 has quotient
// 0, a remainder and unlike signs, so it gives -1, which shows that a square reaches off the map.
int floorDiv(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

ShipSpace::ShipSpace(const PlayMap& map, int radius)
    : radius_(radius), first_(kSide), last_(kSide), coverFirst_(PlayMap::kSize, kSide), coverLast_(PlayMap::kSize, -1),
      component_(std::size_t{kSide} * kSide, 0) {
    for (int p = 0; p < kSide; ++p) {
        const int first = floorDiv(p * kStep - radius, PlayMap::kCell);
        // The square's far edge is exclusive, hence the - 1. With 16-pixel cells, radius 8 at
        // centre 8 covers pixels 0 to 15, cell 0 alone, and so passes a gap one cell wide.
        const int last = floorDiv(p * kStep + radius - 1, PlayMap::kCell);
        first_[static_cast<std::size_t>(p)] = first;
        last_[static_cast<std::size_t>(p)] = last;
        for (int cell = std::max(first, 0); cell <= std::min(last, PlayMap::kSize - 1); ++cell) {
            coverFirst_[static_cast<std::size_t>(cell)] = std::min(coverFirst_[static_cast<std::size_t>(cell)], p);
            coverLast_[static_cast<std::size_t>(cell)] = std::max(coverLast_[static_cast<std::size_t>(cell)], p);
        }
    }
    // Solid cells up to each corner, column-major: a square's count is four looks.
    std::vector<std::uint32_t> below(std::size_t{kStride} * kStride, 0);
    for (int x = 0; x < PlayMap::kSize; ++x) {
        const std::uint8_t* cells = map.column(x);
        std::uint32_t* previous = below.data() + static_cast<std::size_t>(x) * kStride;
        std::uint32_t* current = previous + kStride;
        std::uint32_t inColumn = 0;
        for (int y = 0; y < PlayMap::kSize; ++y) {
            inColumn += (cells[y] & PlayMap::kSolid) != 0;
            current[y + 1] = previous[y + 1] + inColumn;
        }
    }
    for (int px = 0; px < kSide; ++px) {
        const int left = first_[static_cast<std::size_t>(px)], right = last_[static_cast<std::size_t>(px)];
        if (left < 0 || right >= PlayMap::kSize) continue;
        const std::uint32_t* before = below.data() + static_cast<std::size_t>(left) * kStride;
        const std::uint32_t* after = below.data() + static_cast<std::size_t>(right + 1) * kStride;
        std::uint32_t* out = component_.data() + index(px, 0);
        for (int py = 0; py < kSide; ++py) {
            const int top = first_[static_cast<std::size_t>(py)], bottom = last_[static_cast<std::size_t>(py)];
            if (top < 0 || bottom >= PlayMap::kSize) continue;
            // Whole columns up to the right end, less those before the left end. The sum may dip
            // below zero midway, but unsigned arithmetic wraps and the last term brings it back to
            // the true count.
            const std::uint32_t solid = after[bottom + 1] - after[top] - before[bottom + 1] + before[top];
            if (solid == 0) out[py] = kFitsUnlabelled;
        }
    }
    // Each part in turn, flooded a column's run at a time; its places follow
    // one another in order_.
    std::size_t fitting = 0;
    for (const std::uint32_t c : component_) fitting += c == kFitsUnlabelled;
    order_.reserve(fitting);
    // Entry 0 stands for places that do not fit, so the first part gets number 1.
    sizes_.push_back(0);
    starts_.push_back(0);
    std::vector<std::uint32_t> seeds;
    for (std::size_t start = 0; start < component_.size(); ++start) {
        if (component_[start] != kFitsUnlabelled) continue;
        const auto id = static_cast<std::uint32_t>(sizes_.size());
        const std::size_t first = order_.size();
        starts_.push_back(static_cast<std::uint32_t>(first));
        seeds.push_back(static_cast<std::uint32_t>(start));
        while (!seeds.empty()) {
            const std::uint32_t seed = seeds.back();
            seeds.pop_back();
            // Runs on both sides can seed the same run, so a seed may be flooded already when its
            // turn comes.
            if (component_[seed] != kFitsUnlabelled) continue;
            const int px = static_cast<int>(seed / kSide);
            std::uint32_t* column = component_.data() + index(px, 0);
            int low = static_cast<int>(seed % kSide), high = low;
            while (low > 0 && column[low - 1] == kFitsUnlabelled) --low;
            while (high + 1 < kSide && column[high + 1] == kFitsUnlabelled) ++high;
            for (int py = low; py <= high; ++py) {
                column[py] = id;
                order_.push_back(static_cast<std::uint32_t>(index(px, py)));
            }
            // One seed for each run of the columns beside it that this run touches.
            for (const int nx : {px - 1, px + 1}) {
                if (nx < 0 || nx >= kSide) continue;
                const std::uint32_t* beside = component_.data() + index(nx, 0);
                // Only places straight beside the run count, never diagonal ones. A neighbouring
                // run may reach past low or high; it is followed to its full length when its seed
                // is taken.
                for (int py = low; py <= high; ++py) {
                    if (beside[py] != kFitsUnlabelled) continue;
                    seeds.push_back(static_cast<std::uint32_t>(index(nx, py)));
                    while (py + 1 <= high && beside[py + 1] == kFitsUnlabelled) ++py;
                }
            }
        }
        sizes_.push_back(static_cast<std::uint32_t>(order_.size() - first));
    }
    // A closing entry, so that starts_[id + 1] is the end of the last part too.
    starts_.push_back(static_cast<std::uint32_t>(order_.size()));
}

ShipSpace::Cells ShipSpace::covers(int px, int py) const {
    return {first_[static_cast<std::size_t>(px)], first_[static_cast<std::size_t>(py)],
            last_[static_cast<std::size_t>(px)], last_[static_cast<std::size_t>(py)]};
}

std::pair<int, int> ShipSpace::nearestFit(int x, int y) const {
    // A place off the map is looked for from the nearest edge.
    x = std::clamp(x, 0, kSide * kStep);
    y = std::clamp(y, 0, kSide * kStep);
    const int cx = std::clamp(floorDiv(x + kStep / 2, kStep), 0, kSide - 1);
    const int cy = std::clamp(floorDiv(y + kStep / 2, kStep), 0, kSide - 1);
    std::pair<int, int> best{-1, -1};
    long long bestDistance = 0;
    for (int ring = 0; ring < kSide; ++ring) {
        // The pixel lies at most one step from the centre place on each axis, so ring r is at
        // least (r - 1) steps away. A corner found on ring 3 can be 24 pixels off both ways, 1152
        // squared: ring 5 (32 * 32 = 1024) must still be searched, ring 6 (1600) need not.
        const long long nearest = static_cast<long long>(ring - 1) * kStep;
        if (best.first >= 0 && ring > 0 && nearest * nearest > bestDistance) break;
        for (int j = -ring; j <= ring; ++j) {
            const bool edgeRow = j == -ring || j == ring;
            // Rows between the top and bottom of the ring are visited only at their two ends: on
            // ring 3, i is -3 and then 3.
            for (int i = -ring; i <= ring; i += edgeRow ? 1 : 2 * std::max(ring, 1)) {
                const int px = cx + i, py = cy + j;
                if (!fits(px, py)) continue;
                const long long dx = static_cast<long long>(px) * kStep - x, dy = static_cast<long long>(py) * kStep - y;
                const long long distance = dx * dx + dy * dy;
                if (best.first < 0 || distance < bestDistance) {
                    best = {px, py};
                    bestDistance = distance;
                }
            }
        }
    }
    return best;
}

}  // namespace karvell
