#include "level/tile_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "level/level_test_util.h"
#include "level/tile_kind.h"
#include "test_support.h"
#include "tileset/bmp.h"
#include "tileset/tile_grid.h"
#include "tileset/tile_ops.h"

namespace karvell {
namespace {

// A 24-bit tileset of random colours 0-200 (room to brighten): any two
// tiles differ by thousands, far beyond a near match.
Image randomTileset(unsigned seed, int width = kGridWidth, int height = kGridHeight) {
    Image image(width, height, 24);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> channel(0, 200);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           {static_cast<std::uint8_t>(channel(random)),
                            static_cast<std::uint8_t>(channel(random)),
                            static_cast<std::uint8_t>(channel(random))});
    return image;
}

void putTile(Image& target, int cell, const Image& source, int code) {
    copyRect(target, TileRect(cell), source, TileRect(code));
}

// Adds (dr, dg, db) to every pixel of one cell.
void shiftTile(Image& image, int code, int dr, int dg, int db) {
    const Rect cell = TileRect(code);
    for (int y = cell.top; y < cell.bottom; ++y)
        for (int x = cell.left; x < cell.right; ++x) {
            const Rgb c = image.pixel(x, y);
            const auto add = [](std::uint8_t v, int d) { return static_cast<std::uint8_t>(v + d); };
            image.setPixel(x, y, {add(c.r, dr), add(c.g, dg), add(c.b, db)});
        }
}

std::array<TileMatch, 256> allKinds(TileMatch codes1to190) {
    std::array<TileMatch, 256> kinds{};
    std::fill(kinds.begin() + 1, kinds.begin() + kTileCount + 1, codes1to190);
    return kinds;
}

TEST(TileMatch, ATilesetAgainstItselfGivesTheIdentityAndKeepsTheOtherEntries) {
    const Image tiles = randomTileset(1);
    SwapTable table;
    table.set(0, 42);
    table.set(5, 9);
    table.set(200, 3);
    const TileMatchResult result = matchTiles(tiles, tiles, table);
    SwapTable expected;
    expected.set(0, 42);
    expected.set(200, 3);
    EXPECT_EQ(result.table, expected);
    EXPECT_EQ(result.kinds, allKinds(TileMatch::Exact));
    EXPECT_EQ(result.exact, 190);
    EXPECT_EQ(result.near, 0);
    EXPECT_EQ(result.left, 0);
}

TEST(TileMatch, AShuffledCopyGivesTheInverseShuffle) {
    const Image source = randomTileset(2);
    std::vector<int> cellOf(kTileCount + 1);
    std::iota(cellOf.begin(), cellOf.end(), 0);
    // Shuffled within each kind: matching never pairs codes of two kinds.
    std::mt19937 random(7);
    for (int first = 1; first <= kTileCount;) {
        int last = first;
        while (last + 1 <= kTileCount && tileKind(static_cast<std::uint8_t>(last + 1)) ==
                                             tileKind(static_cast<std::uint8_t>(first)))
            ++last;
        std::shuffle(cellOf.begin() + first, cellOf.begin() + last + 1, random);
        first = last + 1;
    }
    Image target = source;
    for (int code = 1; code <= kTileCount; ++code) putTile(target, cellOf[code], source, code);

    const TileMatchResult result = matchTiles(source, target, SwapTable{});
    for (int code = 1; code <= kTileCount; ++code)
        EXPECT_EQ(result.table[static_cast<std::uint8_t>(code)], cellOf[code]) << code;
    EXPECT_EQ(result.exact, 190);
}

struct ChangeRow {
    const char* name;
    int dr, dg, db;  // added to every pixel of target tile 42
    TileMatch kind;
};

void PrintTo(const ChangeRow& row, std::ostream* os) { *os << row.name; }

class ChangedTile : public ::testing::TestWithParam<ChangeRow> {};

TEST_P(ChangedTile, IsANearMatchUpToTheLimit) {
    const ChangeRow& row = GetParam();
    const Image source = randomTileset(3);
    Image target = source;
    shiftTile(target, 42, row.dr, row.dg, row.db);
    SwapTable table;
    table.set(42, 7);
    const TileMatchResult result = matchTiles(source, target, table);
    EXPECT_EQ(result.kinds[42], row.kind);
    EXPECT_EQ(result.table[42], row.kind == TileMatch::Near ? 42 : 7);
    EXPECT_EQ(result.exact, 189);
    EXPECT_EQ(result.near + result.left, 1);
}

// 15^2 + 10^2 + 5^2 = 350 in every pixel is the limit itself.
INSTANTIATE_TEST_SUITE_P(
    Rows, ChangedTile,
    ::testing::Values(ChangeRow{"oneColourStep", 1, 0, 0, TileMatch::Near},
                      ChangeRow{"atTheLimit", 15, 10, 5, TileMatch::Near},
                      ChangeRow{"justPastTheLimit", 15, 10, 6, TileMatch::NoMatch},
                      ChangeRow{"anotherPicture", 50, 50, 50, TileMatch::NoMatch}),
    [](const auto& info) { return std::string(info.param.name); });

struct PreferenceRow {
    const char* name;
    std::vector<int> cells;  // target cells that get source tile 60's picture
    int shift;               // added to the red of those copies
    int expected;
};

void PrintTo(const PreferenceRow& row, std::ostream* os) { *os << row.name; }

class Preference : public ::testing::TestWithParam<PreferenceRow> {};

TEST_P(Preference, SameCodeFirstThenTheLowest) {
    const PreferenceRow& row = GetParam();
    const Image source = randomTileset(4);
    Image target = randomTileset(5);
    for (const int cell : row.cells) {
        putTile(target, cell, source, 60);
        shiftTile(target, cell, row.shift, 0, 0);
    }
    const TileMatchResult result = matchTiles(source, target, SwapTable{});
    EXPECT_EQ(result.table[60], row.expected);
    EXPECT_EQ(result.kinds[60], row.shift == 0 ? TileMatch::Exact : TileMatch::Near);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Preference,
    ::testing::Values(PreferenceRow{"exactSameCode", {70, 60, 50}, 0, 60},
                      PreferenceRow{"exactLowest", {70, 50, 90}, 0, 50},
                      PreferenceRow{"nearSameCode", {70, 60, 50}, 2, 60},
                      PreferenceRow{"nearLowest", {70, 50, 90}, 2, 50}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TileMatch, ExactOverNearEvenWhenTheNearOneIsLower) {
    const Image source = randomTileset(4);
    Image target = randomTileset(5);
    putTile(target, 20, source, 60);
    shiftTile(target, 20, 1, 0, 0);
    putTile(target, 90, source, 60);
    const TileMatchResult result = matchTiles(source, target, SwapTable{});
    EXPECT_EQ(result.table[60], 90);
    EXPECT_EQ(result.kinds[60], TileMatch::Exact);
}

TEST(TileMatch, ColoursAreComparedNotStoredValues) {
    Image indexed(kGridWidth, kGridHeight, 8);
    std::mt19937 random(6);
    const auto byte = [&random] { return static_cast<std::uint8_t>(random()); };
    for (int i = 0; i < 256; ++i) indexed.palette.push_back({byte(), byte(), byte()});
    for (int y = 0; y < kGridHeight; ++y)
        for (int x = 0; x < kGridWidth; ++x) indexed.setRaw(x, y, random() & 0xFF);

    Image trueColour(kGridWidth, kGridHeight, 24);
    copyRect(trueColour, {0, 0, kGridWidth, kGridHeight}, indexed, {0, 0, kGridWidth, kGridHeight});
    EXPECT_EQ(matchTiles(indexed, trueColour, SwapTable{}).exact, 190);

    // Five bits a channel lose up to 7 of each: every tile is still near itself.
    Image fiveBits(kGridWidth, kGridHeight, 16);
    copyRect(fiveBits, {0, 0, kGridWidth, kGridHeight}, indexed, {0, 0, kGridWidth, kGridHeight});
    const TileMatchResult result = matchTiles(indexed, fiveBits, SwapTable{});
    EXPECT_EQ(result.table, SwapTable{});
    EXPECT_EQ(result.near, 190);
}

TEST(TileMatch, OnlyWholeCellsTakePart) {
    // Rows 0-5 of the source are whole (codes 1-114); columns 0-11 of the target (x < 192).
    const Image full = randomTileset(8);
    Image source(kGridWidth, 100, 24);
    copyRect(source, {0, 0, kGridWidth, 100}, full, {0, 0, kGridWidth, 100});
    Image target(200, kGridHeight, 24);
    copyRect(target, {0, 0, 200, kGridHeight}, full, {0, 0, 200, kGridHeight});
    SwapTable table;
    table.set(150, 3);
    table.set(13, 3);

    const TileMatchResult result = matchTiles(source, target, table);
    SwapTable expected;
    expected.set(150, 3);
    expected.set(13, 3);  // its target cell is cut off
    EXPECT_EQ(result.table, expected);
    EXPECT_EQ(result.kinds[12], TileMatch::Exact);
    EXPECT_EQ(result.kinds[13], TileMatch::NoMatch);
    EXPECT_EQ(result.kinds[115], TileMatch::NoPicture);
    EXPECT_EQ(result.exact, 6 * 12);
    EXPECT_EQ(result.left, 190 - 6 * 12);

    EXPECT_EQ(matchTiles(Image(), full, table).kinds, allKinds(TileMatch::NoPicture));
    EXPECT_EQ(matchTiles(full, Image(), table).kinds, allKinds(TileMatch::NoMatch));
    EXPECT_EQ(matchTiles(full, Image(), table).table, table);
}

// Pictures alike across kinds: a wall and a fly-under tile drawn the same,
// and an all-black wall whose only black twin is a fly-under tile.
TEST(TileMatch, PairsOnlyCodesOfTheSameKind) {
    Image source = randomTileset(5);
    Image target = source;
    // Fly-under 180 is exactly wall 30 in the target, and nearly fly-under 180.
    putTile(target, 30, source, 180);
    shiftTile(target, 180, 3, 0, 0);
    // Wall 40 is black; in the target only fly-under 176 is.
    const Rect black40 = TileRect(40), black176 = TileRect(176);
    for (int y = 0; y < kTileSize; ++y)
        for (int x = 0; x < kTileSize; ++x) {
            source.setPixel(black40.left + x, black40.top + y, {0, 0, 0});
            target.setPixel(black176.left + x, black176.top + y, {0, 0, 0});
        }

    SwapTable table;
    table.set(40, 41);
    const TileMatchResult result = matchTiles(source, target, table);
    EXPECT_EQ(result.table[180], 180);
    EXPECT_EQ(result.kinds[180], TileMatch::Near);
    EXPECT_EQ(result.table[40], 41);  // kept as the table had it
    EXPECT_EQ(result.kinds[40], TileMatch::OtherKind);
    // Their own pictures are gone from the target.
    EXPECT_EQ(result.kinds[30], TileMatch::NoMatch);
    EXPECT_EQ(result.kinds[176], TileMatch::NoMatch);
    EXPECT_EQ(result.exact, 186);
    EXPECT_EQ(result.near, 1);
    EXPECT_EQ(result.left, 2);
    EXPECT_EQ(result.otherKind, 1);
}

// The obvious search: every pair of tiles, colours through Image::pixel.
TileMatchResult slowMatch(const Image& source, const Image& target) {
    auto inside = [](const Image& image, int code) {
        const Rect r = TileRect(code);
        return r.right <= image.width() && r.bottom <= image.height();
    };
    auto coloursOf = [](const Image& image) {
        std::vector<Rgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) colours.push_back(image.pixel(x, y));
        return colours;
    };
    const std::vector<Rgb> sourceColours = coloursOf(source), targetColours = coloursOf(target);
    auto at = [](const std::vector<Rgb>& colours, const Image& image, int x, int y) {
        return colours[static_cast<std::size_t>(y * image.width() + x)];
    };
    auto distance = [&](int s, int t) {
        const Rect a = TileRect(s), b = TileRect(t);
        long sum = 0;
        for (int y = 0; y < kTileSize; ++y)
            for (int x = 0; x < kTileSize; ++x) {
                const Rgb p = at(sourceColours, source, a.left + x, a.top + y);
                const Rgb q = at(targetColours, target, b.left + x, b.top + y);
                const int dr = p.r - q.r, dg = p.g - q.g, db = p.b - q.b;
                sum += dr * dr + dg * dg + db * db;
            }
        return sum;
    };
    auto sameKind = [](int s, int t) {
        return tileKind(static_cast<std::uint8_t>(s)) == tileKind(static_cast<std::uint8_t>(t));
    };
    TileMatchResult result;
    for (int s = 1; s <= kTileCount; ++s) {
        auto& kind = result.kinds[static_cast<std::size_t>(s)];
        kind = inside(source, s) ? TileMatch::NoMatch : TileMatch::NoPicture;
        if (kind == TileMatch::NoPicture) continue;
        for (int t = 1; t <= kTileCount; ++t)
            if (inside(target, t) && !sameKind(s, t) && distance(s, t) <= long{kNearMatchLimit} * 256)
                kind = TileMatch::OtherKind;
        long best = -1;
        int found = 0;
        for (int t = 1; t <= kTileCount; ++t) {
            if (!inside(target, t) || !sameKind(s, t)) continue;
            const long d = distance(s, t);
            const bool better = best < 0 || d < best || (d == best && t == s);
            if (better && d <= long{kNearMatchLimit} * 256) {
                best = d;
                found = t;
            }
        }
        if (found == 0) continue;
        result.table.set(s, found);
        kind = best == 0 ? TileMatch::Exact : TileMatch::Near;
    }
    return result;
}

TEST(TileMatch, AgreesWithTheObviousSearchOnRealTilesets) {
    const char* const names[] = {"pandora.lvl", "bugbat.lvl", "miniduel.lvl", "byakko.lvl"};
    std::vector<Image> tilesets;
    for (const char* name : names) tilesets.push_back(loadBmp(test::levelsDir() / name));
    for (std::size_t a = 0; a < tilesets.size(); ++a)
        for (std::size_t b = 0; b < tilesets.size(); ++b) {
            if (a == b) continue;
            SCOPED_TRACE(std::string(names[a]) + " to " + names[b]);
            const TileMatchResult fast = matchTiles(tilesets[a], tilesets[b], SwapTable{});
            const TileMatchResult slow = slowMatch(tilesets[a], tilesets[b]);
            EXPECT_EQ(fast.table, slow.table);
            EXPECT_EQ(fast.kinds, slow.kinds);
        }
}

// Pandora's and Bugbat's tilesets share their lettering and walls in other
// colours and places. Checked by eye once: 2 is the digit 1, 11 the letter A,
// 18 the letter H, 20 plain black; 38 has no counterpart. Pandora draws door
// 162 as a wall piece, door 169 as an upright wall (310 from Bugbat's wall 63)
// and fly-under 186 as a corner: only Bugbat's walls look like them, so they stay.
TEST(TileMatch, PandoraToBugbatAsCheckedByHand) {
    const Image pandora = loadBmp(test::levelsDir() / "pandora.lvl");
    const Image bugbat = loadBmp(test::levelsDir() / "bugbat.lvl");
    const TileMatchResult result = matchTiles(pandora, bugbat, SwapTable{});
    EXPECT_EQ(result.exact, 9);
    EXPECT_EQ(result.near, 70);
    EXPECT_EQ(result.left, 96);
    EXPECT_EQ(result.otherKind, 15);
    struct Row {
        int source, target;
        TileMatch kind;
    };
    for (const Row& row : {Row{2, 56, TileMatch::Near}, Row{11, 1, TileMatch::Near},
                           Row{18, 8, TileMatch::Near}, Row{162, 162, TileMatch::OtherKind},
                           Row{169, 169, TileMatch::OtherKind}, Row{186, 186, TileMatch::OtherKind},
                           Row{20, 159, TileMatch::Exact}, Row{38, 38, TileMatch::NoMatch}}) {
        EXPECT_EQ(result.table[static_cast<std::uint8_t>(row.source)], row.target) << row.source;
        EXPECT_EQ(result.kinds[static_cast<std::size_t>(row.source)], row.kind) << row.source;
    }
}

}  // namespace
}  // namespace karvell

namespace karvell {
namespace {

// Tile `to` of `tiles` becomes tile `from` turned by one tile transform.
void putTurned(Image& tiles, int to, int from, TileTransform transform) {
    Image turned = tiles;
    transformTiles(turned, transform);
    copyRect(tiles, TileRect(to), turned, TileRect(from));
}

TEST(TurnedTwins, EachCodeGoesToItsTurnedPictureOfTheSameKind) {
    Image tiles = randomTileset(11);
    putTurned(tiles, 20, 10, TileTransform::RotateRight);
    // Wall 11 turned right is drawn only as fly-under 176: no twin of its kind.
    putTurned(tiles, 176, 11, TileTransform::RotateRight);
    // Wall 12 mirrored left to right is wall 13, nearly.
    putTurned(tiles, 13, 12, TileTransform::MirrorLeftRight);
    shiftTile(tiles, 13, 2, 2, 2);
    // Wall 14 looks the same every way: it is its own twin.
    const Rect plain = TileRect(14);
    for (int y = plain.top; y < plain.bottom; ++y)
        for (int x = plain.left; x < plain.right; ++x) tiles.setPixel(x, y, {9, 9, 9});

    const TurnedTwins right = turnedTwins(tiles, test::flags::kRight);
    EXPECT_EQ(right.table[10], 20);
    EXPECT_EQ(right.kinds[10], TileMatch::Exact);
    EXPECT_EQ(right.table[11], 11);
    EXPECT_EQ(right.kinds[11], TileMatch::NoMatch);
    EXPECT_EQ(right.table[14], 14);
    EXPECT_EQ(right.kinds[14], TileMatch::Exact);
    EXPECT_EQ(right.table[200], 200);
    EXPECT_EQ(right.kinds[200], TileMatch::Untouched);

    // The other way round.
    const TurnedTwins left = turnedTwins(tiles, test::flags::kLeft);
    EXPECT_EQ(left.table[20], 10);

    const TurnedTwins mirrored = turnedTwins(tiles, test::flags::kLeftRight);
    EXPECT_EQ(mirrored.table[12], 13);
    EXPECT_EQ(mirrored.kinds[12], TileMatch::Near);

    // Without a turn every picture is its own twin.
    const TurnedTwins none = turnedTwins(tiles, test::flags::kNoFlags);
    EXPECT_EQ(none.table, SwapTable{});
    EXPECT_EQ(none.kinds[11], TileMatch::Exact);
}

TEST(TurnedTwins, ApplyAfterTheTableAndCountTheCodesUsedAfterIt) {
    Image tiles = randomTileset(12);
    putTurned(tiles, 20, 10, TileTransform::RotateRight);
    const TurnedTwins twins = turnedTwins(tiles, test::flags::kRight);
    SwapTable table;
    table.set(5, 10);   // 5 becomes 10, then 10's twin 20
    table.set(6, 0);    // dropped stays dropped
    const SwapTable composed = thenTurnedTwins(table, twins);
    EXPECT_EQ(composed[5], 20);
    EXPECT_EQ(composed[10], 20);
    EXPECT_EQ(composed[6], 0);
    EXPECT_EQ(composed[7], twins.table[7]);

    CodeCounts used{};
    used[5] = 3;   // becomes 10: remapped
    used[6] = 1;   // becomes 0: nothing to remap
    used[7] = 2;   // random: no twin
    used[217] = 1; // no picture: never remapped nor listed
    const TwinRemap remap = twinRemapOf(used, table, twins);
    EXPECT_EQ(remap.remapped, 1);
    EXPECT_EQ(remap.withoutTwin, std::vector<std::uint8_t>{7});
}

}  // namespace
}  // namespace karvell
