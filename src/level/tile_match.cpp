/*
 * Finds for each tile the tile whose picture is equal or nearest, pairing only codes of one kind.
 * TileColours unpacks a tileset into plain colour bytes, codesByKind lists the candidates, and
 * bestOf chooses among them. matchTiles uses these between two tilesets, while turnedTwins
 * compares a tileset with its own pictures after a turn or mirror. thenTurnedTwins chains those
 * twins behind a table, and twinRemapOf reports what they do to the codes in use.
 */
#include "level/tile_match.h"

#include <cstring>
#include <vector>

#include "level/tile_kind.h"
#include "tileset/pixel_format.h"
#include "tileset/tile_grid.h"

namespace karvell {

namespace {

// For a 16 x 16 cell this is 768 bytes, in rows of 48.
constexpr std::size_t kTileBytes = kTileSize * kTileSize * 3;
constexpr std::size_t kRowBytes = kTileSize * 3;

// The colours of every whole cell of a tileset, read once: r, g, b per pixel,
// rows top to bottom.
class TileColours {
public:
    // Code n sits at slot n, with slot 0 unused, so no offset is needed. An empty tileset, or a
    // cell reaching past the image's edge, leaves the code marked absent.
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
                    // Indexed pixels take their colour from the table filled above; the mask keeps
                    // the index inside its 256 entries.
                    const Rgb c = format.indexed() ? lookup[value & 0xFF] : format.colour(value);
                    *out++ = c.r;
                    *out++ = c.g;
                    *out++ = c.b;
                }
        }
    }

    bool has(int code) const { return present_[static_cast<std::size_t>(code)]; }
    // Ask has first: for an absent code the bytes are zeros, which would compare as a black
    // picture.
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
    // Cannot overflow: 768 differences of at most 255 give 49,939,200 at the very most.
    std::uint32_t sum = 0;
    for (std::size_t row = 0; row < kTileBytes; row += kRowBytes) {
        std::uint32_t rowSum = 0;
        for (std::size_t i = 0; i < kRowBytes; ++i) {
            // Subtracted as int, so 10 - 20 is -10 and squares to 100.
            const int d = int{a[row + i]} - int{b[row + i]};
            rowSum += static_cast<std::uint32_t>(d * d);
        }
        sum += rowSum;
        // A sum past the limit is only partial, good for nothing but telling that the tile lost. A
        // sum equal to the limit goes on, so ties are seen exactly.
        if (sum > limit) return sum;
    }
    return sum;
}

}  // namespace

namespace {

// The target codes 1-190 of each kind whose cells the tileset holds whole, lowest first.
std::array<std::vector<int>, kTileKindCount> codesByKind(const TileColours& tiles) {
    // Kinds whose codes all lie above 190, such as the wormhole, keep an empty list, in which
    // bestOf finds nothing.
    std::array<std::vector<int>, kTileKindCount> byKind;
    for (int code = 1; code <= kTileCount; ++code)
        if (tiles.has(code))
            byKind[static_cast<std::size_t>(tileKind(static_cast<std::uint8_t>(code)))].push_back(code);
    return byKind;
}

// The per-pixel limit scaled to a whole tile, so bestOf can compare plain sums: a limit of 100
// would allow 25,600 over 16 x 16 pixels.
constexpr std::uint32_t kNearLimit = kNearMatchLimit * kTileSize * kTileSize;

// The code among `codes` whose picture is `picture`, `own` first and then the
// lowest, or else the nearest within the near limit (ties the same way); 0 when none is.
int bestOf(const std::uint8_t* picture, int own, const std::vector<int>& codes, const TileColours& target,
           bool& exact) {
    exact = false;
    // Pass 0 visits only own, if it is listed, and pass 1 the rest in list order: with own 7 and
    // codes 3, 7, 9 the order is 7, 3, 9. A true from found ends both passes.
    auto visit = [&](auto&& found) {
        for (int pass = 0; pass < 2; ++pass)
            for (const int t : codes)
                if ((t == own) == (pass == 0) && found(t)) return;
    };
    int best = 0;
    visit([&](int t) {
        if (std::memcmp(picture, target.of(t), kTileBytes) != 0) return false;
        best = t;
        return true;
    });
    // 0 can stand for "none" because the listed codes start at 1.
    if (best != 0) {
        exact = true;
        return best;
    }
    // Starting at the limit makes it inclusive: the first tile exactly on it is taken because best
    // is still 0. Later ties do not replace it, so the earliest visited wins.
    std::uint32_t bestDistance = kNearLimit;
    visit([&](int t) {
        // Passing the best sum so far lets distance give up early on tiles that cannot win.
        const std::uint32_t d = distance(picture, target.of(t), bestDistance);
        if (d < bestDistance || (d == bestDistance && best == 0)) {
            bestDistance = d;
            best = t;
        }
        return false;
    });
    return best;
}

}  // namespace

// Starts from the caller's table and overwrites only codes that find a match within their own
// kind; the others keep their entry. Each code adds to exactly one of the counters exact, near,
// otherKind and left, where left takes both missing pictures and those without a match.
TileMatchResult matchTiles(const Image& sourceTileset, const Image& targetTileset,
                           const SwapTable& table) {
    TileMatchResult result;
    result.table = table;
    const TileColours source(sourceTileset);
    const TileColours target(targetTileset);
    const auto byKind = codesByKind(target);

    for (int code = 1; code <= kTileCount; ++code) {
        TileMatch& kind = result.kinds[static_cast<std::size_t>(code)];
        if (!source.has(code)) {
            kind = TileMatch::NoPicture;
            ++result.left;
            continue;
        }
        const std::uint8_t* picture = source.of(code);
        const auto own = static_cast<std::size_t>(tileKind(static_cast<std::uint8_t>(code)));
        bool exact = false;
        const int found = bestOf(picture, code, byKind[own], target, exact);
        if (found != 0) {
            kind = exact ? TileMatch::Exact : TileMatch::Near;
            ++(exact ? result.exact : result.near);
            result.table.set(code, found);
            continue;
        }
        // Left as it was either way; only the sentence tells the two apart.
        bool elsewhere = false;
        // Stops at the first other kind with an equal or near picture. The code found is not
        // stored, as using it would change what the tile does.
        for (std::size_t other = 0; other < byKind.size() && !elsewhere; ++other)
            elsewhere = other != own && bestOf(picture, code, byKind[other], target, exact) != 0;
        kind = elsewhere ? TileMatch::OtherKind : TileMatch::NoMatch;
        ++(elsewhere ? result.otherKind : result.left);
    }
    return result;
}

namespace {

// The picture of a tile moved as the map moves under the flags: the same
// exchange of axes and reversals, inside the 16 x 16 cell.
void turnPicture(const std::uint8_t* picture, const AxisMap& axes, std::uint8_t* out) {
    // Axes are exchanged first, then reversed. With exchange and reverseX, the pixel at x 2, y 5
    // becomes a 5, b 2 and lands at x 10, y 2. Each pixel has its own destination, so out is
    // filled completely; it must not overlap picture, whose pixels are still being read.
    constexpr int kMax = kTileSize - 1;
    for (int y = 0; y < kTileSize; ++y)
        for (int x = 0; x < kTileSize; ++x) {
            const int a = axes.exchange ? y : x;
            const int b = axes.exchange ? x : y;
            const int nx = axes.reverseX ? kMax - a : a;
            const int ny = axes.reverseY ? kMax - b : b;
            std::memcpy(out + (static_cast<std::size_t>(ny) * kTileSize + nx) * 3,
                        picture + (static_cast<std::size_t>(y) * kTileSize + x) * 3, 3);
        }
}

}  // namespace

TurnedTwins turnedTwins(const Image& tileset, OrientationFlags flags) {
    TurnedTwins twins;
    const TileColours tiles(tileset);
    const auto byKind = codesByKind(tiles);
    const AxisMap axes = axisMapOf(flags);
    std::array<std::uint8_t, kTileBytes> turned{};
    for (int code = 1; code <= kTileCount; ++code) {
        TileMatch& kind = twins.kinds[static_cast<std::size_t>(code)];
        if (!tiles.has(code)) {
            kind = TileMatch::NoPicture;
            continue;
        }
        // Without a turn or mirror each tile is its own twin, so no search is made.
        if (!flags.any()) {
            kind = TileMatch::Exact;
            continue;
        }
        turnPicture(tiles.of(code), axes, turned.data());
        const auto own = static_cast<std::size_t>(tileKind(static_cast<std::uint8_t>(code)));
        bool exact = false;
        // Trying the code itself first keeps a symmetric tile in place, even when a lower code has
        // the same picture.
        const int found = bestOf(turned.data(), code, byKind[own], tiles, exact);
        kind = found == 0 ? TileMatch::NoMatch : exact ? TileMatch::Exact : TileMatch::Near;
        if (found != 0) twins.table.set(code, found);
    }
    return twins;
}

SwapTable thenTurnedTwins(const SwapTable& table, const TurnedTwins& twins) {
    SwapTable composed;
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        // The table acts first: if it sends 5 to 9 and the twin of 9 is 12, then 5 goes to 12.
        // turnedTwins never sets entry 0, so dropped codes stay dropped.
        composed.set(code, twins.table[table[c]]);
    }
    return composed;
}

TwinRemap twinRemapOf(const CodeCounts& used, const SwapTable& table, const TurnedTwins& twins) {
    // Marks codes as they stand after the table, because twins are looked up from there. Two
    // source codes sent to the same target count once.
    std::array<bool, 256> usedAfter{};
    for (int code = 0; code < 256; ++code)
        if (used[static_cast<std::size_t>(code)] > 0) usedAfter[table[static_cast<std::uint8_t>(code)]] = true;
    TwinRemap remap;
    for (int code = 1; code < 256; ++code) {
        if (!usedAfter[static_cast<std::size_t>(code)]) continue;
        const auto c = static_cast<std::uint8_t>(code);
        // Counts codes, not tiles. A code with NoMatch was never given a new entry by turnedTwins,
        // so it does not also count as remapped.
        if (twins.table[c] != c) ++remap.remapped;
        if (twins.kinds[c] == TileMatch::NoMatch) remap.withoutTwin.push_back(c);
    }
    return remap;
}

}  // namespace karvell
