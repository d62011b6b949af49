/*
 * Checks ShipSpace's division of a map into connected regions against a brute-force flood fill
 * that moves a ship one pixel at a time. Random walls are laid in a boxed patch of a test map, and
 * for several ship radii the cells covered by a region's places must equal the cells the flood
 * covers from one of them. A second pass takes random pixel positions and checks that nearestFit()
 * leads to a place from which the same cells can be flown over. ShipSpace counts places in steps
 * of 8 pixels, half a cell, while the flood counts pixels, hence the factors of 8 and 16.
 */
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "check/reachability.h"
#include "flight/play_fixture.h"

namespace karvell {
namespace {

using test::kWall;
using test::TestMap;

constexpr int kLeft = 100, kTop = 100, kSide = 24;  // the cells the slow flood walks

using Cells = std::set<std::pair<int, int>>;

// Rounds down where plain division rounds towards zero, for positive b: floorDiv(-1, 16) is -((1 +
// 15) / 16) = -1, not 0.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The slow twin: whole-pixel centres, one pixel a step, the ship's square
// tested cell by cell at every step; the cells its squares cover.
Cells slowFlood(const PlayMap& map, int radius, int fromX, int fromY) {
    // The square spans x - radius to x + radius - 1, its far edge excluded. With radius 8 at x =
    // 1608 that is 1600 to 1615, exactly cell 100; without the -1 it would also touch cell 101.
    const auto fits = [&](int x, int y) {
        for (int cx = floorDiv(x - radius, 16); cx <= floorDiv(x + radius - 1, 16); ++cx)
            for (int cy = floorDiv(y - radius, 16); cy <= floorDiv(y + radius - 1, 16); ++cy)
                if (map.blocks(cx, cy, true)) return false;
        return true;
    };
    const int size = kSide * 16;
    std::vector<bool> seen(static_cast<std::size_t>(size) * size, false);
    std::deque<std::pair<int, int>> queue{{fromX, fromY}};
    // The start is marked without a bounds or fit test, so the caller must pass a fitting centre
    // inside the window.
    seen[static_cast<std::size_t>(fromY - kTop * 16) * size + (fromX - kLeft * 16)] = true;
    Cells covered;
    while (!queue.empty()) {
        const auto [x, y] = queue.front();
        queue.pop_front();
        for (int cx = floorDiv(x - radius, 16); cx <= floorDiv(x + radius - 1, 16); ++cx)
            for (int cy = floorDiv(y - radius, 16); cy <= floorDiv(y + radius - 1, 16); ++cy) covered.insert({cx, cy});
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int nx = x + dx, ny = y + dy;
            // Centres stay inside the 384 by 384 pixel window, because anything outside it has no
            // slot in seen.
            if (nx < kLeft * 16 || ny < kTop * 16 || nx >= kLeft * 16 + size || ny >= kTop * 16 + size) continue;
            std::vector<bool>::reference mark = seen[static_cast<std::size_t>(ny - kTop * 16) * size + (nx - kLeft * 16)];
            if (mark || !fits(nx, ny)) continue;
            // The reference is a proxy for the bit, so this writes into seen. Marking on entry to
            // the queue keeps a pixel from being queued twice.
            mark = true;
            queue.push_back({nx, ny});
        }
    }
    return covered;
}

TEST(ShipSpace, JoinsExactlyThePlacesAShipFliesBetweenPixelByPixel) {
    // A fixed seed, so a failing map comes up again on a rerun of the same build.
    std::mt19937 random(1046);
    for (int map = 0; map < 4; ++map) {
        TestMap m;
        m.box(kLeft, kTop, kSide, kSide);
        std::uniform_int_distribution<int> cell(0, kSide - 1);
        for (int i = 0; i < 60 + 30 * map; ++i) {
            const int x = kLeft + cell(random), y = kTop + cell(random);
            m.fill(x, y, random() % 2 ? 1 + static_cast<int>(random() % 4) : 1, random() % 2 ? 1 + static_cast<int>(random() % 4) : 1,
                   kWall);
        }
        const PlayMap play = m.play();
        for (const int radius : {3, 8, 9, 14, 20}) {
            const ShipSpace space(play, radius);
            // Every part that has a place inside the box, against its slow flood.
            std::set<std::uint32_t> tried;
            for (int px = 2 * kLeft; px < 2 * (kLeft + kSide); ++px)
                for (int py = 2 * kTop; py < 2 * (kTop + kSide); ++py) {
                    const std::uint32_t part = space.component(px, py);
                    // Component 0 stands for no place here. Other parts are compared once, from
                    // the first place met.
                    if (part == 0 || !tried.insert(part).second) continue;
                    Cells fast;
                    for (std::uint32_t n = 0; n < space.size(part); ++n) {
                        const std::uint32_t place = space.places(part)[n];
                        // A place packs both coordinates as x * ShipSpace::kSide + y. That kSide
                        // is the class's own, not the 24 defined above.
                        const ShipSpace::Cells box = space.covers(static_cast<int>(place / ShipSpace::kSide),
                                                                  static_cast<int>(place % ShipSpace::kSide));
                        for (int x = box.left; x <= box.right; ++x)
                            for (int y = box.top; y <= box.bottom; ++y) fast.insert({x, y});
                    }
                    ASSERT_EQ(fast, slowFlood(play, radius, px * 8, py * 8))
                        << "map " << map << ", radius " << radius << ", from " << px * 8 << ", " << py * 8;
                }
            // A ship anywhere, not only at a place, flies over what the nearest place's flies over.
            std::uniform_int_distribution<int> pixel(kLeft * 16, (kLeft + kSide) * 16 - 1);
            // Stops after three fitting positions or 200 tries, so a crowded map with a large
            // radius may yield fewer samples without failing.
            for (int samples = 0, tries = 0; samples < 3 && tries < 200; ++tries) {
                const int x = pixel(random), y = pixel(random);
                bool fits = true;
                for (int cx = floorDiv(x - radius, 16); cx <= floorDiv(x + radius - 1, 16); ++cx)
                    for (int cy = floorDiv(y - radius, 16); cy <= floorDiv(y + radius - 1, 16); ++cy)
                        fits = fits && !play.blocks(cx, cy, true);
                if (!fits) continue;
                ++samples;
                const auto [px, py] = space.nearestFit(x, y);
                // A negative coordinate must end the test here, since the flood would index seen
                // with it.
                ASSERT_GE(px, 0);
                EXPECT_EQ(slowFlood(play, radius, x, y), slowFlood(play, radius, px * 8, py * 8))
                    << "map " << map << ", radius " << radius << ", at " << x << ", " << y;
            }
        }
    }
}

}  // namespace
}  // namespace karvell
