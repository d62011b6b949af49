#include "level/tile_match.h"

#include <cstring>
#include <vector>

#include "tileset/pixel_format.h"
#include "tileset/tile_grid.h"

namespace karvell {

namespace {

constexpr std::size_t kTileBytes = kTileSize * kTileSize * 3;
constexpr std::size_t kRowBytes = kTileSize * 3;

// The colours of every whole cell of a tileset, read once: r, g, b per pixel,
// rows top to bottom.
class TileColours {
public:
    explicit TileColours(const Image& tileset) : colours_((kTileCount + 1) * kTileBytes) {
        if (tileset.empty()) return;
        const PixelFormat format(tileset);
        std::array<Rgb, 256> lookup{};
        if (format.indexed())
            for (std::uint32_t v = 0; v < 256; ++v) lookup[v] = format.colour(v);
        for (int code = 1; code <= kTileCount; ++code) {
            const Rect cell = TileRect(code);
            if (cell.right > tileset.width() || cell.bottom > tileset.height()) continue;
            present_[static_cast<std::size_t>(code)] = true;
            std::uint8_t* out = colours_.data() + static_cast<std::size_t>(code) * kTileBytes;
            for (int y = cell.top; y < cell.bottom; ++y)
                for (int x = cell.left; x < cell.right; ++x) {
                    const std::uint32_t value = tileset.raw(x, y);
                    const Rgb c = format.indexed() ? lookup[value & 0xFF] : format.colour(value);
                    *out++ = c.r;
                    *out++ = c.g;
                    *out++ = c.b;
                }
        }
    }

    bool has(int code) const { return present_[static_cast<std::size_t>(code)]; }
    const std::uint8_t* of(int code) const {
        return colours_.data() + static_cast<std::size_t>(code) * kTileBytes;
    }

private:
    std::vector<std::uint8_t> colours_;
    std::array<bool, kTileCount + 1> present_{};
};

// The summed squared distance of two tiles, or a value above `limit` as soon
// as the sum passes it (checked once a row, so the row loop stays simple).
std::uint32_t distance(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t limit) {
    std::uint32_t sum = 0;
    for (std::size_t row = 0; row < kTileBytes; row += kRowBytes) {
        std::uint32_t rowSum = 0;
        for (std::size_t i = 0; i < kRowBytes; ++i) {
            const int d = int{a[row + i]} - int{b[row + i]};
            rowSum += static_cast<std::uint32_t>(d * d);
        }
        sum += rowSum;
        if (sum > limit) return sum;
    }
    return sum;
}

}  // namespace

TileMatchResult matchTiles(const Image& sourceTileset, const Image& targetTileset,
                           const SwapTable& table) {
    TileMatchResult result;
    result.table = table;
    const TileColours source(sourceTileset);
    const TileColours target(targetTileset);

    // The same code first, then from the lowest up: the first best one wins.
    auto candidates = [&target](int code, auto&& visit) {
        if (target.has(code) && visit(code)) return;
        for (int t = 1; t <= kTileCount; ++t)
            if (t != code && target.has(t) && visit(t)) return;
    };

    for (int code = 1; code <= kTileCount; ++code) {
        TileMatch& kind = result.kinds[static_cast<std::size_t>(code)];
        if (!source.has(code)) {
            kind = TileMatch::NoPicture;
            ++result.left;
            continue;
        }
        const std::uint8_t* picture = source.of(code);
        int found = 0;
        candidates(code, [&](int t) {
            if (std::memcmp(picture, target.of(t), kTileBytes) != 0) return false;
            found = t;
            return true;
        });
        if (found != 0) {
            kind = TileMatch::Exact;
            ++result.exact;
        } else {
            std::uint32_t best = kNearMatchLimit * kTileSize * kTileSize;
            candidates(code, [&](int t) {
                const std::uint32_t d = distance(picture, target.of(t), best);
                if (d < best || (d == best && found == 0)) {
                    best = d;
                    found = t;
                }
                return false;
            });
            kind = found != 0 ? TileMatch::Near : TileMatch::NoMatch;
            ++(found != 0 ? result.near : result.left);
        }
        if (found != 0) result.table.set(code, found);
    }
    return result;
}

}  // namespace karvell
