#include "check/reachability.h"

#include <algorithm>
#include <limits>

namespace karvell {

namespace {

constexpr std::uint32_t kFitsUnlabelled = std::numeric_limits<std::uint32_t>::max();
constexpr int kStride = PlayMap::kSize + 1;

int floorDiv(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

ShipSpace::ShipSpace(const PlayMap& map, int radius)
    : radius_(radius), first_(kSide), last_(kSide), component_(std::size_t{kSide} * kSide, 0) {
    for (int p = 0; p < kSide; ++p) {
        first_[static_cast<std::size_t>(p)] = floorDiv(p * kStep - radius, PlayMap::kCell);
        last_[static_cast<std::size_t>(p)] = floorDiv(p * kStep + radius - 1, PlayMap::kCell);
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
            const std::uint32_t solid = after[bottom + 1] - after[top] - before[bottom + 1] + before[top];
            if (solid == 0) out[py] = kFitsUnlabelled;
        }
    }
    // Each part in turn, flooded; its places follow one another in order_.
    sizes_.push_back(0);
    starts_.push_back(0);
    order_.reserve(1 << 16);
    for (std::size_t start = 0; start < component_.size(); ++start) {
        if (component_[start] != kFitsUnlabelled) continue;
        const auto id = static_cast<std::uint32_t>(sizes_.size());
        const std::size_t first = order_.size();
        starts_.push_back(static_cast<std::uint32_t>(first));
        component_[start] = id;
        order_.push_back(static_cast<std::uint32_t>(start));
        for (std::size_t next = first; next < order_.size(); ++next) {
            const std::uint32_t place = order_[next];
            const int px = static_cast<int>(place / kSide), py = static_cast<int>(place % kSide);
            const auto visit = [&](int nx, int ny) {
                if (!inside(nx, ny)) return;
                std::uint32_t& c = component_[index(nx, ny)];
                if (c != kFitsUnlabelled) return;
                c = id;
                order_.push_back(static_cast<std::uint32_t>(index(nx, ny)));
            };
            visit(px - 1, py);
            visit(px + 1, py);
            visit(px, py - 1);
            visit(px, py + 1);
        }
        sizes_.push_back(static_cast<std::uint32_t>(order_.size() - first));
    }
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
        const long long nearest = static_cast<long long>(ring - 1) * kStep;
        if (best.first >= 0 && ring > 0 && nearest * nearest > bestDistance) break;
        for (int j = -ring; j <= ring; ++j) {
            const bool edgeRow = j == -ring || j == ring;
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
