/*
 * Sorts tile codes into kinds and puts into words what a table does to them. tileKind is the
 * single classifier; changesKind compares two codes through it, and changesKinds and kindChanges
 * apply that test to a whole table. The list from kindChanges then feeds kindChangeSentence, which
 * sums by kinds, or kindChangeList, which keeps one line per code. Both word their text through
 * changeClause, so the two agree in phrasing.
 */
#include "level/tile_kind.h"

#include <map>
#include <utility>

#include "common/text.h"

namespace karvell {

namespace {

struct KindNames {
    const char* singular;
    const char* plural;
};

// Indexed by the value of TileKind, so the rows must keep the enum's order. A kind added without
// its row would still compile and leave null names at the end.
constexpr std::array<KindNames, kTileKindCount> kNames = {{
    {"empty cell", "empty cells"},
    {"wall tile", "wall tiles"},
    {"vertical door", "vertical doors"},
    {"horizontal door", "horizontal doors"},
    {"flag", "flags"},
    {"safe-zone tile", "safe-zone tiles"},
    {"goal", "goals"},
    {"fly-over tile", "fly-over tiles"},
    {"fly-under tile", "fly-under tiles"},
    {"tile without a picture", "tiles without a picture"},
    {"small asteroid", "small asteroids"},
    {"big asteroid", "big asteroids"},
    {"space station", "space stations"},
    {"wormhole", "wormholes"},
}};

// "a wall tile", "an empty cell".
std::string withArticle(const char* name) {
    // Judges by the first letter, in lower case, which is enough for the names above: only "empty
    // cell" takes "an".
    const char first = name[0];
    const bool vowel = first == 'a' || first == 'e' || first == 'i' || first == 'o' || first == 'u';
    return std::string(vowel ? "an " : "a ") + name;
}

// "12 flags become wall tiles", "1 flag becomes a wall tile", "40 safe-zone tiles are dropped".
std::string changeClause(TileKind from, std::uint8_t target, std::uint64_t tiles) {
    const bool one = tiles == 1;
    std::string text = kindCount(from, tiles);
    // Has to come before tileKind, which would turn a drop into "become empty cells".
    if (target == 0) return text + (one ? " is dropped" : " are dropped");
    const TileKind to = tileKind(target);
    return text + (one ? " becomes " + withArticle(kindName(to)) : std::string(" become ") + kindPlural(to));
}

}  // namespace

// The tests climb, so each needs only its upper bound: 163 fails <= 161 and passes <= 165, a
// vertical door. Moving a test changes the ranges, and 0 must be caught before the wall test.
TileKind tileKind(std::uint8_t code) {
    if (code == 0) return TileKind::Empty;
    if (code <= 161) return TileKind::Wall;
    if (code <= 165) return TileKind::VerticalDoor;
    if (code <= 169) return TileKind::HorizontalDoor;
    if (code == 170) return TileKind::Flag;
    if (code == 171) return TileKind::SafeZone;
    if (code == 172) return TileKind::Goal;
    if (code <= 175) return TileKind::FlyOver;
    if (code <= 190) return TileKind::FlyUnder;
    // Only codes from 191 up get here.
    switch (code) {
        case 216:
        case 218: return TileKind::SmallAsteroid;
        case 217: return TileKind::BigAsteroid;
        case 219: return TileKind::SpaceStation;
        case 220: return TileKind::Wormhole;
        default: return TileKind::NoPicture;
    }
}

const char* kindName(TileKind kind) { return kNames[static_cast<std::size_t>(kind)].singular; }

const char* kindPlural(TileKind kind) { return kNames[static_cast<std::size_t>(kind)].plural; }

std::string kindCount(TileKind kind, std::uint64_t n) { return countOf(n, kindName(kind), kindPlural(kind)); }

std::array<std::uint64_t, kTileKindCount> countKinds(const CodeCounts& codes) {
    std::array<std::uint64_t, kTileKindCount> kinds{};
    // The counter is an int because a byte would wrap from 255 to 0 and never end the loop.
    for (int code = 0; code < 256; ++code)
        kinds[static_cast<std::size_t>(tileKind(static_cast<std::uint8_t>(code)))] += codes[code];
    return kinds;
}

// Codes of one kind may be exchanged freely: 12 to 100 stays a wall and gives false, while 170 to
// 12 turns a flag into a wall and gives true.
bool changesKind(std::uint8_t source, std::uint8_t target) {
    return source != 0 && (target == 0 || tileKind(source) != tileKind(target));
}

bool changesKinds(const SwapTable& table) {
    for (int code = 1; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        if (changesKind(c, table[c])) return true;
    }
    return false;
}

// Uses the same test as changesKinds, so when that returns false this list is empty whatever the
// counts are.
std::vector<KindChange> kindChanges(const CodeCounts& used, const SwapTable& table) {
    std::vector<KindChange> changes;
    for (int code = 1; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        if (used[c] > 0 && changesKind(c, table[c])) changes.push_back({c, table[c], used[c]});
    }
    return changes;
}

std::string kindChangeNote(std::uint8_t source, std::uint8_t target) {
    // A drop gives no note here, although changesKind calls it a change.
    if (target == 0 || !changesKind(source, target)) return {};
    return std::string(kindPlural(tileKind(source))) + " become " + kindPlural(tileKind(target));
}

std::string kindChangeSentence(const std::vector<KindChange>& changes) {
    // Summed by the kind a tile was and what it becomes (a kind, or dropped).
    std::map<std::pair<TileKind, int>, std::pair<std::uint8_t, std::uint64_t>> sums;
    for (const KindChange& change : changes) {
        // -1 matches no kind, so drops form a group of their own, and it sorts before the other
        // outcomes of the same source kind.
        const int to = change.target == 0 ? -1 : static_cast<int>(tileKind(change.target));
        auto& [target, tiles] = sums[{tileKind(change.source), to}];
        // Keeps the last code of the group. Any would do, since changeClause uses only its kind,
        // or that it is 0. With 162 to 12 for 3 tiles and 163 to 40 for 2, the sum reads "5
        // vertical doors become wall tiles".
        target = change.target;
        tiles += change.tiles;
    }
    std::string text;
    // Clauses follow the map's order, by source kind and then by outcome, not the order of the
    // changes passed in.
    for (const auto& [kinds, sum] : sums) {
        if (!text.empty()) text += "; ";
        text += changeClause(kinds.first, sum.first, sum.second);
    }
    return text;
}

std::vector<std::string> kindChangeList(const std::vector<KindChange>& changes) {
    std::vector<std::string> lines;
    for (const KindChange& change : changes)
        lines.push_back(std::to_string(change.source) + " \u2192 " + std::to_string(change.target) + ": " +
                        changeClause(tileKind(change.source), change.target, change.tiles));
    return lines;
}

}  // namespace karvell
