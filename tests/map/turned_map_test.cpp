// Turning a real level with "Remap turned tiles" onto its own tileset: what
// the renderer draws of the result is the source's picture turned.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "level/level_test_util.h"
#include "level/swap.h"
#include "level/tile_kind.h"
#include "level/tile_match.h"
#include "map/map_grid.h"
#include "map/map_render.h"
#include "test_support.h"
#include "tileset/bmp.h"
#include "tileset/tile_grid.h"

namespace karvell {
namespace {

using Picture = std::array<std::uint32_t, kTileSize * kTileSize>;

// One map cell as the renderer draws it at 1x.
Picture cellPicture(const MapGrid& grid, const MapTiles& tiles, int x, int y) {
    Picture picture{};
    const PixelCanvas canvas{picture.data(), kTileSize, kTileSize, kTileSize};
    drawMap(canvas, grid, tiles, MapView{x, y, kTileSize}, Rect{x, y, x + 1, y + 1});
    return picture;
}

// A picture moved as the map moves under the flags, pixel by pixel: the
// pixel at (px, py) of cell (x, y) sits at map pixel (16x + px, 16y + py),
// and the whole 16,384-pixel square turns as the map's 1,024 cells do.
Picture turned(const Picture& picture, OrientationFlags flags) {
    Picture out{};
    for (int py = 0; py < kTileSize; ++py)
        for (int px = 0; px < kTileSize; ++px) {
            std::int32_t x = px, y = py;
            // The flags' moves for a 16 x 16 square instead of the 1,024 x 1,024 map.
            if (flags.rotateRight) std::tie(x, y) = std::pair{kTileSize - 1 - y, x};
            if (flags.rotateLeft) std::tie(x, y) = std::pair{y, kTileSize - 1 - x};
            if (flags.mirrorTopBottom) y = kTileSize - 1 - y;
            if (flags.mirrorLeftRight) x = kTileSize - 1 - x;
            out[static_cast<std::size_t>(y * kTileSize + x)] = picture[static_cast<std::size_t>(py * kTileSize + px)];
        }
    return out;
}

// Summed squared colour distance, as near matching measures it.
std::uint64_t distance(const Picture& a, const Picture& b) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int shift : {16, 8, 0}) {
            const int d = static_cast<int>(a[i] >> shift & 0xFF) - static_cast<int>(b[i] >> shift & 0xFF);
            sum += static_cast<std::uint64_t>(d * d);
        }
    return sum;
}

bool wholeCell(const Image& tileset, int code) {
    const Rect r = TileRect(code);
    return r.right <= tileset.width() && r.bottom <= tileset.height();
}

constexpr std::uint64_t kNear = std::uint64_t{kNearMatchLimit} * kTileSize * kTileSize;

TEST(TurnedMap, TheResultShowsTheSourceTurnedWhereverATwinExists) {
    using namespace test::flags;
    const OrientationFlags turns[] = {kRight, kLeft, kUpDown, kLeftRight, {true, false, false, true}};
    test::TempDir dir;
    std::uint64_t exactCells = 0, remappedCells = 0;
    for (const auto& level : test::realLevels()) {
        const std::vector<std::uint8_t> head = test::readBytes(level);
        if (head.size() < 2 || head[0] != 'B' || head[1] != 'M') continue;  // no tileset, nothing to turn
        const Image tileset = loadBmp(level);
        SCOPED_TRACE(level.filename().string());
        const MapTiles tiles(tileset);
        MapGrid source;
        loadMap(source, level.string(), kNoFlags);
        for (const OrientationFlags flags : turns) {
            SCOPED_TRACE(std::to_string(flags.rotateRight) + std::to_string(flags.rotateLeft) +
                         std::to_string(flags.mirrorTopBottom) + std::to_string(flags.mirrorLeftRight));
            const TurnedTwins twins = turnedTwins(tileset, flags);
            const auto out = dir / "turned.lvl";
            SwapRequest request{level.string(), out.string(), tileset, thenTurnedTwins(SwapTable{}, twins), flags};
            request.countCodes = true;
            const SwapResult result = swapLevel(request);
            ASSERT_TRUE(result.codes);
            EXPECT_TRUE(result.kindChanges.empty());
            MapGrid swapped;
            loadMap(swapped, out.string(), kNoFlags);

            // The codes listed are exactly the used ones whose turned picture
            // no tile of their kind shows, searched among the renderer's pictures.
            std::vector<std::uint8_t> without;
            for (int code = 1; code <= kTileCount; ++code) {
                if ((*result.codes)[static_cast<std::size_t>(code)] == 0 || !wholeCell(tileset, code)) continue;
                const auto c = static_cast<std::uint8_t>(code);
                Picture own{};
                std::copy_n(tiles.picture(kTileSize, c), own.size(), own.begin());
                const Picture want = turned(own, flags);
                bool twin = false;
                for (int t = 1; t <= kTileCount && !twin; ++t) {
                    if (!wholeCell(tileset, t) || tileKind(static_cast<std::uint8_t>(t)) != tileKind(c)) continue;
                    Picture other{};
                    std::copy_n(tiles.picture(kTileSize, static_cast<std::uint8_t>(t)), other.size(), other.begin());
                    twin = distance(want, other) <= kNear;
                }
                if (!twin) without.push_back(c);
            }
            EXPECT_EQ(twinRemapOf(*result.codes, SwapTable{}, twins).withoutTwin, without);

            std::uint64_t mismatches = 0;
            for (int x = 0; x < MapGrid::kMapSize; ++x)
                for (int y = 0; y < MapGrid::kMapSize; ++y) {
                    const std::uint8_t code = source.at(x, y);
                    if (code < 1 || code > kTileCount || !wholeCell(tileset, code)) continue;
                    std::int32_t tx = x, ty = y;
                    transformPosition(tx, ty, code, flags);
                    const Picture want = turned(cellPicture(source, tiles, x, y), flags);
                    const Picture got = cellPicture(swapped, tiles, tx, ty);
                    const TileMatch twin = twins.kinds[code];
                    bool fine = false;
                    if (twin == TileMatch::Exact) {
                        fine = got == want;
                        ++exactCells;
                        remappedCells += twins.table[code] != code;
                    } else if (twin == TileMatch::Near) {
                        fine = distance(got, want) <= kNear;
                    } else {
                        fine = swapped.at(tx, ty) == code;  // no twin: it stays
                    }
                    if (!fine && ++mismatches <= 3)
                        ADD_FAILURE() << "cell " << x << ", " << y << " (code " << int{code} << ") at " << tx
                                      << ", " << ty << " shows code " << int{swapped.at(tx, ty)};
                }
            EXPECT_EQ(mismatches, 0u);
        }
    }
    // The check is only as strong as what it saw: real remapping, on many cells.
    EXPECT_GT(exactCells, 10000u);
    EXPECT_GT(remappedCells, 1000u);
}

}  // namespace
}  // namespace karvell
