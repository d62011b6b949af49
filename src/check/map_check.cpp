/*
 * Checks one arena's map, settings and LVZ files and collects a list of problems, each with a
 * kind, a sentence and, where one can be named, an area of cells. checkMap makes the play map when
 * the caller brings none, then hands the same context and the same problem vector to the rules one
 * after another, and each rule only appends. Most rules make a single pass over their part of the
 * input. The reachability rule carries state: it goes from the smallest ships to the largest and
 * remembers what it found for the size before. scanLevelRecords runs apart from the rules and
 * gathers the facts that recordRule turns into sentences.
 */
#include "check/map_check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <memory>
#include <set>

#include "check/reachability.h"
#include "common/text.h"
#include "level/level_file.h"
#include "level/orientation.h"
#include "level/region_chunk.h"
#include "level/tile_kind.h"
#include "lvz/lvz_picture.h"

namespace karvell {

namespace {

// A walled-off space is a place to play when it has room for this many open
// cells a side; thinner ones are the hollows inside walls drawn as outlines.
constexpr int kRoomSide = 4;

std::string cellText(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

std::string regionLabel(const MapRegions& regions, std::size_t i) {
    return "region \"" + printableText(regions[i].properties.name, 40) + "\"";
}

// Judges by the first letter as written and knows lower-case vowels only. An empty name is read as
// a blank, so name[0] is not looked at and the result is just "a ".
std::string withArticle(const std::string& name) {
    const char first = name.empty() ? ' ' : name[0];
    return (first == 'a' || first == 'e' || first == 'i' || first == 'o' || first == 'u' ? "an " : "a ") + name;
}

// The box of a region's tiles; none when it has none.
std::optional<CellArea> regionBox(const RegionTiles& tiles) {
    // These start values lose to the first tile found: left begins past the last column and right
    // before the first. top stays -1 until a row with a tile turns up, which is also how an empty
    // region is told at the end.
    int left = RegionTiles::kSize, right = -1, top = -1, bottom = -1;
    // The bitmap's own bounds limit the search but may be wider than the tiles, since they count
    // whole words and can take in empty rows. So zero words are skipped and the exact edges come
    // from the bits.
    for (int y = tiles.top(); y < tiles.bottom(); ++y) {
        const std::uint64_t* row = tiles.row(y);
        for (int w = tiles.left(); w < tiles.right(); ++w) {
            if (row[w] == 0) continue;
            if (top < 0) top = y;
            bottom = y;
            // The lowest bit is the leftmost cell of a word. With bits 3 and 10 set in word 1,
            // left becomes 64 + 3 = 67 and right 64 + 63 - 53 = 74, which makes a box 8 cells
            // wide.
            left = std::min(left, w * 64 + std::countr_zero(row[w]));
            right = std::max(right, w * 64 + 63 - std::countl_zero(row[w]));
        }
    }
    if (top < 0) return std::nullopt;
    return CellArea{left, top, right - left + 1, bottom - top + 1};
}

// Calls visit(x, y) once for each tile, row by row and from left to right within a row.
template <class Visit>
void forEachTile(const RegionTiles& tiles, Visit visit) {
    for (int y = tiles.top(); y < tiles.bottom(); ++y) {
        const std::uint64_t* row = tiles.row(y);
        // bits & (bits - 1) clears the lowest set bit, so the inner loop runs once per tile and
        // not 64 times per word. The bits 10100 give cell 2, then 10000 is left and gives cell 4.
        for (int w = tiles.left(); w < tiles.right(); ++w)
            for (std::uint64_t bits = row[w]; bits != 0; bits &= bits - 1) visit(w * 64 + std::countr_zero(bits), y);
    }
}

// An object of more than one cell, held by its top left cell. ObjectExtent counts the cells beyond
// the first, so an extent of 5 is a side of 6.
struct LargeObject {
    int x, y;
    std::uint8_t code;
    int side() const { return ObjectExtent(code) + 1; }
};

// Goes through the grid column by column. The size comes from the code that savedCode gives with
// the input's table, not from the value in the grid, so a swap that turns a cell into a large
// object is seen here.
std::vector<LargeObject> largeObjects(const CheckInput& input) {
    std::vector<LargeObject> objects;
    const MapGrid& grid = *input.grid;
    for (int x = 0; x < MapGrid::kMapSize; ++x)
        for (int y = 0; y < MapGrid::kMapSize; ++y) {
            if (grid.at(x, y) == 0) continue;
            const std::uint8_t code = grid.savedCode(x, y, input.table);
            if (ObjectExtent(code) > 0) objects.push_back({x, y, code});
        }
    return objects;
}

// What makes a solid cell solid: "a wall tile", "a space station".
std::string solidThing(const CheckInput& input, int x, int y) {
    // The cell's own code is asked first. Only when that is neither solid nor a door can the cell
    // be solid because a large object further left or up covers it.
    const std::uint8_t code = input.grid->savedCode(x, y, input.table);
    if ((PlayMap::codeFlags(code) & (PlayMap::kSolid | PlayMap::kDoor)) != 0) return withArticle(kindName(code));
    // Looking 5 cells back is enough for sides up to 6: an object at (10, 10) with side 6 covers
    // up to column 15, and from 15 the search starts at 10. An object with a larger extent would
    // need a wider search here and in largeObjectRule.
    for (int ax = std::max(0, x - 5); ax <= x; ++ax)
        for (int ay = std::max(0, y - 5); ay <= y; ++ay) {
            const std::uint8_t anchor = input.grid->savedCode(ax, ay, input.table);
            const int side = ObjectExtent(anchor) + 1;
            if (side > 1 && x < ax + side && y < ay + side && (PlayMap::codeFlags(anchor) & PlayMap::kSolid) != 0)
                return withArticle(kindName(anchor)) + " at " + cellText(ax, ay);
        }
    // Reached when no code near the cell explains it, so that the sentence built around this text
    // still reads whole.
    return "a solid cell";
}

// Reports objects that stick out past the right or bottom edge, then pairs of objects that share
// cells. An object can be in several problems, but each pair is named once.
void largeObjectRule(const CheckContext& context, std::vector<Problem>& problems) {
    const std::vector<LargeObject> objects = largeObjects(context.input);
    const MapGrid& grid = *context.input.grid;
    for (const LargeObject& a : objects) {
        const int side = a.side();
        // The left and top edges need no test, because an object grows right and down from a cell
        // on the map. On a map 1024 cells wide, side 6 still fits at column 1018 (1018 + 6 = 1024)
        // and reaches past the edge from 1019 on.
        if (a.x + side > MapGrid::kMapSize || a.y + side > MapGrid::kMapSize) {
            const char* edge = a.x + side > MapGrid::kMapSize && a.y + side > MapGrid::kMapSize ? "right and bottom edges"
                               : a.x + side > MapGrid::kMapSize                                ? "right edge"
                                                                                                : "bottom edge";
            problems.push_back({ProblemKind::LargeObjectPastEdge, CellArea{a.x, a.y, side, side},
                                "The " + std::string(kindName(a.code)) + " at " + cellText(a.x, a.y) + " (" +
                                    std::to_string(side) + " x " + std::to_string(side) +
                                    " cells) reaches past the map's " + edge});
        }
        // Objects after this one in the grid's order whose cells meet its own.
        for (int bx = std::max(0, a.x - 5); bx < std::min(MapGrid::kMapSize, a.x + side); ++bx)
            for (int by = std::max(0, a.y - 5); by < std::min(MapGrid::kMapSize, a.y + side); ++by) {
                // Keeps only partners that come later in column order, which drops the object
                // itself and the second sight of a pair. The rows still start above a.y, because
                // an object in a later column may begin higher up and reach down into this one.
                if (bx < a.x || (bx == a.x && by <= a.y) || grid.at(bx, by) == 0) continue;
                const std::uint8_t code = grid.savedCode(bx, by, context.input.table);
                const int other = ObjectExtent(code) + 1;
                // Single cells have other == 1 and are no large objects. The remaining tests drop
                // squares that end before this one begins, as the far edges are exclusive: a
                // square at row 7 with side 3 ends at 10 and does not touch one that starts at row
                // 10.
                if (other < 2 || bx + other <= a.x || by + other <= a.y || by >= a.y + side) continue;
                // The area reported is the box round both objects, not just the shared cells. For
                // side 6 at (10, 10) and side 5 at (12, 7) it starts at (10, 7) and is 7 wide and
                // 9 high.
                const int left = std::min(a.x, bx), top = std::min(a.y, by);
                const int right = std::max(a.x + side, bx + other), bottom = std::max(a.y + side, by + other);
                problems.push_back({ProblemKind::LargeObjectsOverlap, CellArea{left, top, right - left, bottom - top},
                                    "The " + std::string(kindName(a.code)) + " at " + cellText(a.x, a.y) +
                                        " and the " + kindName(code) + " at " + cellText(bx, by) + " overlap"});
            }
    }
}

void recordRule(const CheckContext& context, std::vector<Problem>& problems) {
    const std::optional<RecordFacts>& records = context.input.records;
    // Facts about records come from reading a level file. Without them there is nothing to tell,
    // as the grid holds one code per cell and cannot show what was dropped or overwritten.
    if (!records) return;
    if (records->outside > 0) {
        const PlayMap::Cell first = records->firstOutside.value_or(PlayMap::Cell{});
        // No area is given, because the place lies outside the map and there is no cell to show.
        problems.push_back({ProblemKind::RecordsOutsideMap, std::nullopt,
                            countOf(records->outside, "record of the level lies", "records of the level lie") +
                                " outside the map (the first at " + cellText(first.x, first.y) +
                                "): the game leaves them out"});
    }
    if (records->repeatedCells > 0) {
        const PlayMap::Cell first = records->firstRepeated.value_or(PlayMap::Cell{});
        problems.push_back({ProblemKind::RecordsOnOneCell, CellArea{first.x, first.y, 1, 1},
                            countOf(records->repeatedCells, "cell has", "cells have") +
                                " more than one record (the first at " + cellText(first.x, first.y) +
                                "): the last one read counts, and Save keeps only that one"});
    }
}

// Looks at each region by itself, then at its name against the earlier ones, then at where its
// auto-warp leads. Last it counts the combinations in which regions overlap over the whole map.
// Several problems can come from one region.
void regionRule(const CheckContext& context, std::vector<Problem>& problems) {
    if (!context.input.regions) return;
    const MapRegions& regions = *context.input.regions;
    const auto boxOf = [&](std::size_t i) -> std::optional<CellArea> {
        return regions[i].tiles ? regionBox(*regions[i].tiles) : std::nullopt;
    };
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const MapRegions::Region& region = regions[i];
        // A damaged region is passed over here, and the name comparison below passes over it as
        // the earlier partner too.
        if (region.state == MapRegions::State::Damaged) continue;
        if (region.count == 0)
            problems.push_back({ProblemKind::RegionWithoutTiles, std::nullopt,
                                "The " + regionLabel(regions, i) + " has no tiles: no ship ever enters it"});
        for (std::size_t j = 0; j < i; ++j) {
            if (regions[j].state == MapRegions::State::Damaged ||
                !sameRegionName(regions[j].properties.name, region.properties.name))
                continue;
            problems.push_back({ProblemKind::RegionNameTwice, boxOf(i),
                                "Regions " + std::to_string(j + 1) + " and " + std::to_string(i + 1) +
                                    " are both named \"" + printableText(region.properties.name, 40) +
                                    "\" to a server, which ignores case: asss uses the first, SubspaceServer the last"});
            // One earlier namesake is enough. Three regions of one name give two problems, "1 and
            // 2" and "1 and 3", and not a third for 2 and 3.
            break;
        }
        const std::optional<AutoWarp>& warp = region.properties.autoWarp;
        // A warp that names an arena leads to another map, which cannot be judged from this one.
        // An arena name that is present but empty counts as this arena.
        if (!warp || (warp->arena && !warp->arena->empty())) continue;
        // A negative coordinate means that the ship keeps its own on that axis. With both kept
        // there is no target to check.
        const bool ownX = warp->x < 0, ownY = warp->y < 0;
        if (ownX && ownY) continue;
        const std::string target = "The " + regionLabel(regions, i) + " warps ships to " + autoWarpText(*warp);
        // Only the upper limits need testing, since negative values were taken out as the ship's
        // own. This has to come before the play map is asked about the cell.
        if ((!ownX && warp->x >= MapGrid::kMapSize) || (!ownY && warp->y >= MapGrid::kMapSize)) {
            problems.push_back({ProblemKind::AutoWarpOffMap, boxOf(i), target + ", outside the map"});
            continue;
        }
        if (!ownX && !ownY) {
            if (context.play.blocks(warp->x, warp->y, false))
                problems.push_back({ProblemKind::AutoWarpIntoWall, CellArea{warp->x, warp->y, 1, 1},
                                    target + ", which is " + solidThing(context.input, warp->x, warp->y)});
            continue;
        }
        // One axis is the ship's own: every column (or row) the region has is a target.
        if (!region.tiles) continue;
        // A set, so that each target is tested once however many tiles share the line. Nine tiles
        // in columns 5 to 7 with a warp to row 100 give three targets: (5, 100), (6, 100) and (7,
        // 100). It is sorted too, which makes the first hit the lowest column or row.
        std::set<int> lines;
        forEachTile(*region.tiles, [&](int x, int y) { lines.insert(ownX ? x : y); });
        std::uint64_t solid = 0;
        std::optional<PlayMap::Cell> first;
        for (const int line : lines) {
            const int tx = ownX ? line : warp->x, ty = ownY ? line : warp->y;
            if (!context.play.blocks(tx, ty, false)) continue;
            ++solid;
            if (!first) first = PlayMap::Cell{tx, ty};
        }
        if (solid > 0)
            problems.push_back({ProblemKind::AutoWarpIntoWall, CellArea{first->x, first->y, 1, 1},
                                target + ": from " + withThousands(solid) + " of its " +
                                    countOf(lines.size(), ownX ? "column" : "row", ownX ? "columns" : "rows") +
                                    " that lands in a solid cell (the first " + cellText(first->x, first->y) +
                                    ", " + solidThing(context.input, first->x, first->y) + ")"});
    }

    // asss builds a set for each combination of regions, in the order it
    // reads them, as it adds each region's tiles: those of each cell's
    // regions and every start of them. It holds 255.
    const RegionCoverage& coverage = regions.coverage();
    if (coverage.empty()) return;
    // Marks the sets that occur on some cell, so that a set the coverage lists but no cell uses is
    // not counted. Only the span of each row is read. Id 0 may be marked as well, but the count
    // below starts at 1.
    std::vector<bool> used(coverage.setCount(), false);
    for (int y = 0; y < RegionCoverage::kSize; ++y) {
        const RowSpan span = coverage.span(y);
        const RegionCoverage::SetId* row = coverage.row(y);
        for (int x = span.left; x < span.right; ++x) used[row[x]] = true;
    }
    // Holds each combination as a sorted list of region indexes, so equal ones count once. Cells
    // in regions {0, 1, 2} and cells in {0, 2} give the starts {0}, {0, 1}, {0, 1, 2} and {0, 2}:
    // four combinations, as {0} is shared.
    std::set<std::vector<std::size_t>> built;
    for (std::size_t id = 1; id < used.size(); ++id) {
        if (!used[id]) continue;
        std::vector<std::size_t> members;
        for (const std::uint32_t key : coverage.regions(static_cast<RegionCoverage::SetId>(id)))
            if (const std::optional<std::size_t> index = regions.indexOf(key)) members.push_back(*index);
        // Index order is the order in which the regions are read. Without the sort the starts
        // taken in the next line would be other combinations than the ones described above.
        std::sort(members.begin(), members.end());
        for (std::size_t n = 1; n <= members.size(); ++n) built.emplace(members.begin(), members.begin() + n);
    }
    if (built.size() > 255)
        problems.push_back({ProblemKind::TooManyRegionOverlaps, std::nullopt,
                            "The regions overlap in " + withThousands(built.size()) +
                                " combinations as asss reads them; asss holds 255 and loses the tiles of the rest"});
}

// Compares each attribute with those before it and stops at the first match, so an attribute is
// reported at most once as the later partner. The keys A, a and A give two problems: the second
// differs from the first only by case, and the third repeats it.
void attributeRule(const CheckContext& context, std::vector<Problem>& problems) {
    const std::vector<MapAttribute>& attributes = context.input.attributes;
    for (std::size_t i = 0; i < attributes.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) {
            if (!sameAttributeKey(attributes[i].key, attributes[j].key)) continue;
            const std::string a = printableText(attributes[j].key, 63), b = printableText(attributes[i].key, 63);
            problems.push_back(
                {ProblemKind::AttributeKeyTwice, std::nullopt,
                 (attributes[i].key == attributes[j].key ? "The attribute " + a + " is given twice"
                                                         : "The attribute keys " + a + " and " + b +
                                                               " differ only by case") +
                     ": servers match keys ignoring case, and asss reads the first, SubspaceServer the last"});
            break;
        }
}

// Tests only the middle cell of each spawn place. Whether a ship has room within the place's
// radius is a matter of ship size and is told by Reachability::starts. The map test comes first,
// so that blocks is asked only about cells on the map.
void spawnRule(const CheckContext& context, std::vector<Problem>& problems) {
    for (const SpawnPlace& spawn : context.input.settings.spawns) {
        const std::string place = "Team " + std::to_string(spawn.team) + "'s spawn place " + cellText(spawn.x, spawn.y);
        if (!PlayMap::inMap(spawn.x, spawn.y)) {
            problems.push_back({ProblemKind::SpawnInWall, std::nullopt, place + " lies outside the map"});
        } else if (context.play.blocks(spawn.x, spawn.y, false)) {
            problems.push_back({ProblemKind::SpawnInWall, CellArea{spawn.x, spawn.y, 1, 1},
                                place + " is " + solidThing(context.input, spawn.x, spawn.y)});
        }
    }
}

// Ships of the settings that share how much room they need: a square of
// radius r passes a gap of n cells when r <= 8n, so radii in (8(c-1), 8c]
// fly alike.
struct RadiusClass {
    int steps = 0;
    int radius = 0;  // the smallest of the class
    std::vector<int> ships;
};

// Rounds each radius up to whole steps and groups ships by the result. With steps of 8, radii 14
// and 16 both give 2 and share a class of radius 14, while 20 gives 3. The map is sorted by steps,
// so the classes come out from small to large, which Reachability::run depends on.
std::vector<RadiusClass> radiusClasses(const ArenaSettings& settings) {
    std::map<int, RadiusClass> classes;
    for (int ship = 0; ship < kShipTypes; ++ship) {
        // At least 1, so that no ship lands in a class of zero steps and a class radius of 0 can
        // mean "not set yet" below.
        const int radius = std::max(1, settings.ships[static_cast<std::size_t>(ship)].radius);
        RadiusClass& c = classes[(radius + ShipSpace::kStep - 1) / ShipSpace::kStep];
        c.steps = (radius + ShipSpace::kStep - 1) / ShipSpace::kStep;
        c.radius = c.radius == 0 ? radius : std::min(c.radius, radius);
        c.ships.push_back(ship);
    }
    std::vector<RadiusClass> out;
    for (auto& [steps, c] : classes) out.push_back(std::move(c));
    return out;
}

// Gives "A", "A and B" or "A, B and C": the separator goes before each name, and the one before
// the last name is " and ".
std::string shipList(const std::vector<int>& ships) {
    std::string text;
    for (std::size_t i = 0; i < ships.size(); ++i)
        text += (i == 0 ? "" : i + 1 == ships.size() ? " and " : ", ") + std::string(shipName(ships[i]));
    return text;
}

// A count of zero is left out. With both zero the text is empty, so the caller asks for it only
// when there is something to name.
std::string flagsAndGoals(std::uint64_t flags, std::uint64_t goals) {
    std::string text;
    if (flags) text = countOf(flags, "flag", "flags");
    if (goals) text += (text.empty() ? "" : " and ") + countOf(goals, "goal", "goals");
    return text;
}

// Finds open areas that ships cannot get to, one class of ship size at a time. For each class the
// ShipSpace splits the places where the ship fits into connected parts, the parts it can start in
// or warp to are marked as reached, and the others are reported if they could be played in. The
// classes must come from small to large, because each one leaves out what the class before could
// not reach either. The context and the problem vector are held by reference and must outlive the
// object.
class Reachability {
public:
    Reachability(const CheckContext& context, std::vector<Problem>& problems)
        : context_(context), problems_(problems), label_(std::size_t{PlayMap::kSize} * PlayMap::kSize, 0),
          mark_(std::size_t{PlayMap::kSize} * PlayMap::kSize, 0) {}

    void run() {
        const std::vector<RadiusClass> classes = radiusClasses(context_.input.settings);
        for (std::size_t i = 0; i < classes.size(); ++i) {
            std::vector<int> ships;  // this class and every larger one
            // Larger ships are named along with the class, since a ship that needs more room
            // cannot reach what this one cannot. With classes of radius 14 and 20, the first
            // speaks of "no ship" and the second of "ships of radius 20 or more".
            for (std::size_t j = i; j < classes.size(); ++j)
                ships.insert(ships.end(), classes[j].ships.begin(), classes[j].ships.end());
            std::sort(ships.begin(), ships.end());
            Who who;
            const std::string larger = "of radius " + std::to_string(classes[i].radius) + " or more (" + shipList(ships) + ")";
            who.ships = i == 0 ? std::string("ship") : "ship " + larger;
            who.cannot = i == 0 ? std::string("no ship can reach") : "ships " + larger + " cannot reach";
            checkClass(classes[i], who, i == 0);
        }
    }

private:
    struct Who {
        std::string ships;   // "ship", "ship of radius 20 or more (Leviathan and Shark)"
        std::string cannot;  // "no ship can reach", "ships of radius 20 or more (...) cannot reach"
    };

    // Parts of the space with a place whose centre lies on a cell of the area.
    static std::vector<std::uint32_t> partsIn(const ShipSpace& space, int left, int top, int right, int bottom) {
        std::vector<std::uint32_t> found;
        // Clamping lets a spawn place hang over the edge of the map. An area that lies wholly
        // outside makes the loops below empty and gives no parts.
        left = std::max(left, 0), top = std::max(top, 0);
        right = std::min(right, PlayMap::kSize - 1), bottom = std::min(bottom, PlayMap::kSize - 1);
        // Places lie half a cell apart, so cell 10 has the places 20 and 21 on each axis.
        // component gives 0 where the ship does not fit. The same part may be listed many times,
        // which does no harm as the callers only set marks.
        for (int px = 2 * left; px <= 2 * right + 1; ++px)
            for (int py = 2 * top; py <= 2 * bottom + 1; ++py)
                if (const std::uint32_t c = space.component(px, py)) found.push_back(c);
        return found;
    }

    // The parts a ship starts in, saying where none fits (once, for the
    // smallest ships it fails: larger ones fit no better).
    std::vector<std::uint32_t> starts(const ShipSpace& space, const Who& who, std::string& from) {
        const ArenaSettings& settings = context_.input.settings;
        std::vector<std::uint32_t> found;
        if (!settings.spawns.empty()) {
            from = "from the spawn places";
            for (const SpawnPlace& spawn : settings.spawns) {
                std::vector<std::uint32_t> here = partsIn(space, spawn.x - spawn.radius, spawn.y - spawn.radius,
                                                          spawn.x + spawn.radius, spawn.y + spawn.radius);
                // The ship does not fit at any place within the radius. This is said once per
                // team, and the set lives across the classes, so larger ships do not repeat it.
                if (here.empty()) {
                    if (noRoom_.insert(spawn.team).second)
                        problems_.push_back({ProblemKind::SpawnNoRoom, CellArea{spawn.x, spawn.y, 1, 1},
                                             "No " + who.ships + " fits at team " + std::to_string(spawn.team) +
                                                 "'s spawn place " + cellText(spawn.x, spawn.y) +
                                                 ": the game puts it there in the wall, and the client moves it out"});
                    // The search starts from the middle of the cell in pixels: cell 512 gives 512
                    // * 16 + 8 = 8200. A negative result means that there is no place to take, and
                    // the spawn place then adds no part.
                    const auto [px, py] = space.nearestFit(spawn.x * 16 + 8, spawn.y * 16 + 8);
                    if (px >= 0) here.push_back(space.component(px, py));
                }
                found.insert(found.end(), here.begin(), here.end());
            }
            return found;
        }
        // The limit keeps the square on the map and at least 2 x 2 cells large. A limit of 1
        // covers the cells 511 and 512 on each axis, which is the same area that the problem below
        // names.
        const int limit = std::clamp(settings.warpRadiusLimit, 1, PlayMap::kSize / 2);
        from = "from where the game places ships (within " + std::to_string(limit) +
               " tiles of the centre, as the settings give no spawn place)";
        found = partsIn(space, 512 - limit, 512 - limit, 512 + limit - 1, 512 + limit - 1);
        if (found.empty()) {
            if (noRoom_.insert(-1).second)
                problems_.push_back({ProblemKind::SpawnNoRoom, CellArea{512 - limit, 512 - limit, 2 * limit, 2 * limit},
                                     "No " + who.ships + " fits within " + std::to_string(limit) +
                                         " tiles of the centre, where the game places ships when the settings give "
                                         "no spawn place"});
            // Without any start every part would count as unreachable. Taking the largest part as
            // the start keeps the report to the areas cut off from it, and the text in from says
            // so.
            std::uint32_t largest = 0;
            for (std::uint32_t id = 1; id <= space.components(); ++id)
                if (largest == 0 || space.size(id) > space.size(largest)) largest = id;
            if (largest) found.push_back(largest);
            from = "from the largest open area";
        }
        return found;
    }

    // Auto-warps in this arena take a ship that enters them elsewhere.
    void followWarps(const ShipSpace& space, std::vector<std::uint8_t>& reached) const {
        if (!context_.input.regions) return;
        const MapRegions& regions = *context_.input.regions;
        // Goes on until a whole pass adds nothing, since a warp may lead to a part where a region
        // read earlier can be entered. It must end, because marks are only ever set and there is a
        // fixed number of parts.
        for (bool grew = true; grew;) {
            grew = false;
            for (std::size_t i = 0; i < regions.size(); ++i) {
                const MapRegions::Region& region = regions[i];
                const std::optional<AutoWarp>& warp = region.properties.autoWarp;
                if (!region.tiles || !warp || (warp->arena && !warp->arena->empty())) continue;
                forEachTile(*region.tiles, [&](int x, int y) {
                    bool entered = false;
                    // A ship enters a cell when its centre lies on it, so the cell's four places
                    // are asked. Places where the ship does not fit read entry 0, which must not
                    // be set while this runs.
                    for (int px = 2 * x; px <= 2 * x + 1; ++px)
                        for (int py = 2 * y; py <= 2 * y + 1; ++py) entered = entered || reached[space.component(px, py)] != 0;
                    if (!entered) return;
                    // An axis the warp leaves open takes the coordinate of the cell where the ship
                    // entered. That is why each tile is followed by itself and not the region as a
                    // whole.
                    const int tx = warp->x < 0 ? x : warp->x, ty = warp->y < 0 ? y : warp->y;
                    const auto [px, py] = space.nearestFit(tx * 16 + 8, ty * 16 + 8);
                    if (px < 0) return;
                    const std::uint32_t c = space.component(px, py);
                    if (reached[c] == 0) {
                        reached[c] = 1;
                        grew = true;
                    }
                });
            }
        }
    }

    // Whether some place of a reached part covers the cell.
    static bool covered(const ShipSpace& space, const std::vector<std::uint8_t>& reached, int x, int y) {
        // A cell is covered by a ship's square, not only by its centre, so all places whose square
        // lies over the cell are asked. The two ranges are independent, as the square has the same
        // reach on both axes.
        const auto [left, right] = space.placesOver(x);
        const auto [top, bottom] = space.placesOver(y);
        for (int px = left; px <= right; ++px)
            for (int py = top; py <= bottom; ++py)
                if (reached[space.component(px, py)] != 0) return true;
        return false;
    }


    // Visits the cells under the ship's square for each place of the part. Neighbouring squares
    // overlap, so a cell is visited many times and the visitor has to keep track of those it has
    // seen. A place is packed as px * kSide + py.
    template <class Visit>
    static void forEachCoveredCell(const ShipSpace& space, std::uint32_t part, Visit visit) {
        const std::uint32_t* places = space.places(part);
        for (std::uint32_t n = 0; n < space.size(part); ++n) {
            const ShipSpace::Cells box = space.covers(static_cast<int>(places[n] / ShipSpace::kSide),
                                                      static_cast<int>(places[n] % ShipSpace::kSide));
            for (int x = box.left; x <= box.right; ++x)
                for (int y = box.top; y <= box.bottom; ++y) visit(x, y);
        }
    }

    // Handles one class: marks the reached parts, reports those left over, and hands its space on
    // to the next class. The smallest class also looks for single flags that no area holds.
    void checkClass(const RadiusClass& c, const Who& who, bool smallest) {
        auto space = std::make_unique<ShipSpace>(context_.play, c.radius);
        std::string from;
        // Parts are numbered from 1, hence the one extra entry. Entry 0 stands for places where
        // the ship does not fit.
        std::vector<std::uint8_t> reached(space->components() + 1, 0);
        for (const std::uint32_t part : starts(*space, who, from)) reached[part] = 1;
        followWarps(*space, reached);
        // covered looks up places that may lie in walls, and those must read as not reached.
        reached[0] = 0;

        for (std::uint32_t id = 1; id <= space->components(); ++id) {
            if (reached[id]) continue;
            // What smaller ships cannot reach either was said for them.
            const std::uint32_t first = space->places(id)[0];
            if (previous_ && !previousReached_[previous_->component(static_cast<int>(first / ShipSpace::kSide),
                                                                    static_cast<int>(first % ShipSpace::kSide))])
                continue;
            // The cells the part's squares cover, and whether it meets the map's edge.
            const std::uint32_t covering = ++stamp_;
            bool edge = false, holds = false;
            std::uint64_t coveredCells = 0;
            int boxLeft = PlayMap::kSize, boxTop = PlayMap::kSize, boxRight = -1, boxBottom = -1;
            forEachCoveredCell(*space, id, [&](int x, int y) {
                std::uint32_t& mark = mark_[cellIndex(x, y)];
                if (mark == covering) return;
                mark = covering;
                ++coveredCells;
                edge = edge || x == 0 || y == 0 || x == PlayMap::kSize - 1 || y == PlayMap::kSize - 1;
                holds = holds || (context_.play.at(x, y) & (PlayMap::kFlag | PlayMap::kGoal)) != 0;
                boxLeft = std::min(boxLeft, x), boxRight = std::max(boxRight, x);
                boxTop = std::min(boxTop, y), boxBottom = std::max(boxBottom, y);
            });
            // The space around a map's outer walls is no place to play, unless it holds flags or goals;
            // nor is one too small to hold a room.
            const bool roomless = coveredCells < std::uint64_t{kRoomSide} * kRoomSide ||
                                  boxRight - boxLeft + 1 < kRoomSide || boxBottom - boxTop + 1 < kRoomSide;
            // A cheap first sieve for a 4 x 4 room, judged by the number of cells and the box. A
            // thin L of 20 cells with a 10 x 11 box still passes it, and is dropped further down
            // because no full block is found in it.
            if (!holds && (edge || roomless)) continue;
            // Of those, the cells no reached square covers: what only this part's ships could fly over.
            const std::uint32_t own = ++stamp_;
            std::uint64_t cells = 0, flags = 0, goals = 0;
            int left = PlayMap::kSize, top = PlayMap::kSize, right = -1, bottom = -1;
            forEachCoveredCell(*space, id, [&](int x, int y) {
                std::uint32_t& mark = mark_[cellIndex(x, y)];
                if (mark != covering) return;
                if (covered(*space, reached, x, y)) {
                    mark = 0;
                    return;
                }
                mark = own;
                ++cells;
                const std::uint8_t f = context_.play.at(x, y);
                flags += (f & PlayMap::kFlag) != 0;
                goals += (f & PlayMap::kGoal) != 0;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            });
            // The ship's centre cannot get into this part, but squares from reached parts already
            // cover all its cells, so nothing is really cut off.
            if (cells == 0) continue;
            bool room = false;
            for (int x = left; x <= right && !room; ++x)
                for (int y = top; y <= bottom && !room; ++y) room = ownBlock(x, y, own);
            // Flags or goals make even a narrow area worth telling. Otherwise there must be a
            // block of 4 x 4 cells that belongs to this part alone.
            if (flags + goals == 0 && !room) continue;
            // The number the problem will have, counted from 1, as 0 in label_ means no problem.
            // It is right only because nothing else is added before the push_back below.
            const auto problem = static_cast<std::uint32_t>(problems_.size() + 1);
            for (int x = left; x <= right; ++x)
                for (int y = top; y <= bottom; ++y)
                    if (mark_[cellIndex(x, y)] == own && label_[cellIndex(x, y)] == 0) label_[cellIndex(x, y)] = problem;
            std::string sentence = "An open area of " + withThousands(cells) + " cells from " + cellText(left, top) +
                                   " to " + cellText(right, bottom) + " that " + who.cannot + " " + from;
            if (flags + goals > 0) sentence += "; it holds " + flagsAndGoals(flags, goals);
            problems_.push_back(
                {ProblemKind::UnreachableArea, CellArea{left, top, right - left + 1, bottom - top + 1}, sentence});
        }

        // Done once, since a flag the smallest ships cannot touch is out of reach for the larger
        // ones too. Flags in an area reported just above have a label and are not named again.
        if (smallest) {
            // Flags in nooks no ship's square reaches. (Goals are for the ball, which is smaller.)
            for (int x = 0; x < PlayMap::kSize; ++x) {
                const std::uint8_t* column = context_.play.column(x);
                for (int y = 0; y < PlayMap::kSize; ++y) {
                    if ((column[y] & PlayMap::kFlag) == 0 || label_[cellIndex(x, y)] != 0) continue;
                    if (covered(*space, reached, x, y)) continue;
                    problems_.push_back({ProblemKind::UnreachableFlag, CellArea{x, y, 1, 1},
                                         "The flag at " + cellText(x, y) + " lies where " + who.cannot + " " + from});
                }
            }
        }
        // Kept for the next class. This must come last, as space and reached are empty after the
        // moves.
        previous_ = std::move(space);
        previousReached_ = std::move(reached);
    }

    // Whether the kRoomSide x kRoomSide cells from (x, y) right and down are all the part's own.
    bool ownBlock(int x, int y, std::uint32_t own) const {
        // Needed before the marks are read: past the bottom edge the index would run on into the
        // next column, and past the right edge out of the vector.
        if (x + kRoomSide > PlayMap::kSize || y + kRoomSide > PlayMap::kSize) return false;
        for (int bx = x; bx < x + kRoomSide; ++bx)
            for (int by = y; by < y + kRoomSide; ++by)
                if (mark_[cellIndex(bx, by)] != own) return false;
        return true;
    }

    // Columns lie one after another, so x is the slow axis. label_ and mark_ share this order and
    // must be read through it.
    static std::size_t cellIndex(int x, int y) {
        return static_cast<std::size_t>(x) * PlayMap::kSize + static_cast<std::size_t>(y);
    }

    const CheckContext& context_;
    std::vector<Problem>& problems_;
    std::vector<std::uint32_t> label_;  // the problem (from 1) whose area holds the cell
    // The stamp of the last pass that claimed the cell, or 0. Only a comparison with a stamp of
    // the part at hand means something; other values are left over from earlier parts.
    std::vector<std::uint32_t> mark_;
    // Raised before each use, so a stamp is never 0 and cannot match a cleared cell.
    std::uint32_t stamp_ = 0;
    std::set<int> noRoom_;  // the teams (-1: the centre) said to have no room
    std::unique_ptr<ShipSpace> previous_;
    std::vector<std::uint8_t> previousReached_;
};

void reachabilityRule(const CheckContext& context, std::vector<Problem>& problems) {
    Reachability(context, problems).run();
}

// What a server and a client make of an arena's LVZ files: how many it
// sends, the names it sends them by, where the map objects lie, and whether
// the pictures the objects show are there at all.
constexpr std::size_t kMostLvzFiles = 16;
constexpr std::size_t kLongestLvzName = 16;

std::string quoted(const std::string& name) { return "\"" + printableText(name, 64) + "\""; }

// Checks the number of files and the length of their names first, then goes through the objects of
// each file. Pictures are looked for among all the open files, but problems are gathered per file,
// so that each sentence can name the one whose objects are affected.
void lvzRule(const CheckContext& context, std::vector<Problem>& problems) {
    const std::vector<ArenaLvz>& lvz = context.input.lvz;
    if (lvz.empty()) return;
    if (lvz.size() > kMostLvzFiles) {
        // Files count in the order they are given: with 18 files, the ones at index 16 and 17 are
        // named as left out.
        std::string left;
        for (std::size_t f = kMostLvzFiles; f < lvz.size(); ++f)
            left += (f == kMostLvzFiles ? "" : ", ") + quoted(lvz[f].name);
        problems.push_back({ProblemKind::TooManyLvzFiles, std::nullopt,
                            withThousands(lvz.size()) + " LVZ files are open for the arena: a server sends at most " +
                                std::to_string(kMostLvzFiles) + ", and leaves out " + left});
    }
    for (const ArenaLvz& file : lvz)
        if (file.name.size() > kLongestLvzName)
            problems.push_back({ProblemKind::LvzNameTooLong, std::nullopt,
                                "The LVZ file name " + quoted(file.name) + " has " + std::to_string(file.name.size()) +
                                    " characters: the map packet holds " + std::to_string(kLongestLvzName) +
                                    ", so the name clients are sent is cut short"});

    std::vector<const LvzFile*> files;
    for (const ArenaLvz& file : lvz) files.push_back(file.file);
    // Each picture's frame size, looked up once: its headers alone tell it.
    std::map<ArenaFile, std::pair<int, int>> sizes;
    // The answer is kept even when no size could be told, so a picture shown by thousands of
    // objects is examined once. The content is asked for only when the section is readable.
    const auto sizeOf = [&](const ArenaFile& where) {
        auto known = sizes.find(where);
        if (known == sizes.end()) {
            const LvzSection& section = files[where.file]->sections[where.section];
            const PictureSize size = section.readable() ? pictureSize(section.content()) : PictureSize{};
            known = sizes.emplace(where, std::pair{size.width, size.height}).first;
        }
        return known->second;
    };
    for (std::size_t f = 0; f < lvz.size(); ++f) {
        struct Missing {
            std::uint64_t mapObjects = 0, screenObjects = 0;
            std::optional<CellArea> first;
            bool empty = false;  // found, but with no bytes
        };
        // The map finds a picture by name, and missingOrder keeps the order in which the pictures
        // were first met, which is the order of the report.
        std::map<std::string, Missing> missing;  // by picture name
        std::vector<std::string> missingOrder;
        std::uint64_t off = 0, badIndex = 0;
        std::optional<CellArea> firstOffPlace;
        std::string firstOff;
        for (const LvzSection& section : lvz[f].file->sections) {
            if (!section.objects) continue;
            const LvzObjectList& list = *section.objects;
            for (const LvzObject& object : list.objects) {
                // Has to come before the list of images is indexed. Such an object names no
                // picture, so it counts only towards the last problem and is left out of the other
                // checks.
                if (object.image >= list.images.size()) {
                    ++badIndex;
                    continue;
                }
                const LvzImage& image = list.images[object.image];
                const std::optional<ArenaFile> where = findArenaFile(files, f, image.file);
                // A file that was found but has no bytes counts as missing too. The empty flag
                // below keeps the two cases apart, because the advice in the sentence differs.
                const bool held = where && files[where->file]->sections[where->section].size() > 0;
                // The picture's frame, when its file tells its size; a point otherwise.
                int width = 1, height = 1;
                if (held) {
                    const auto [w, h] = sizeOf(*where);
                    // An image may hold several frames in a grid, of which one shows at a time. A
                    // picture of 64 x 32 pixels with 4 frames across and 2 down gives 16 x 16. At
                    // least one pixel is kept when the division comes to 0.
                    if (w > 0 && h > 0) width = std::max(1, w / image.across()), height = std::max(1, h / image.down());
                }
                const int left = object.x, top = object.y, right = left + width, bottom = top + height;
                // Its cells on the map, if any.
                std::optional<CellArea> cells;
                const int x0 = std::max(left, 0), y0 = std::max(top, 0);
                const int x1 = std::min(right, kMapPixels), y1 = std::min(bottom, kMapPixels);
                // The box is cut to the map and turned into cells of 16 pixels. Right edges are
                // exclusive, hence the - 1: from pixel -10 with width 40, x0 is 0 and x1 is 30,
                // which gives 29 / 16 - 0 + 1 = 2 columns. An object wholly off the map has no
                // cells.
                if (object.mapObject && x0 < x1 && y0 < y1)
                    cells = CellArea{x0 / 16, y0 / 16, (x1 - 1) / 16 - x0 / 16 + 1, (y1 - 1) / 16 - y0 / 16 + 1};
                if (!held) {
                    auto [entry, fresh] = missing.try_emplace(image.file);
                    if (fresh) missingOrder.push_back(image.file);
                    Missing& m = entry->second;
                    m.empty = m.empty || where.has_value();
                    ++(object.mapObject ? m.mapObjects : m.screenObjects);
                    // Only map objects have cells, so a picture that just screen objects use is
                    // reported without a place.
                    if (!m.first && cells) m.first = CellArea{cells->x, cells->y, 1, 1};
                }
                if (object.mapObject && (left < 0 || top < 0 || right > kMapPixels || bottom > kMapPixels)) {
                    // Only the first object gives the place and the text; the others are counted.
                    // The place stays empty when that object lies wholly outside the map.
                    if (off++ == 0) {
                        firstOffPlace = cells;
                        firstOff = "(" + std::to_string(object.x) + ", " + std::to_string(object.y) + "), showing " +
                                   quoted(image.file);
                    }
                }
            }
        }
        const std::string of = " of " + quoted(lvz[f].name);
        if (off > 0)
            problems.push_back({ProblemKind::MapObjectOffMap, firstOffPlace,
                                countOf(off, "map object", "map objects") + of + (off == 1 ? " reaches" : " reach") +
                                    " past the map's edge (the first at pixel " + firstOff +
                                    "): the game shows only what lies on the map"});
        for (const std::string& name : missingOrder) {
            const Missing& m = missing[name];
            std::string shown;
            // At least one of the two counts is above zero, because an entry in missing is made
            // only when an object is counted. So shown is not empty.
            if (m.mapObjects) shown = countOf(m.mapObjects, "map object", "map objects");
            if (m.screenObjects)
                shown += (shown.empty() ? "" : " and ") + countOf(m.screenObjects, "screen object", "screen objects");
            problems.push_back({ProblemKind::LvzPictureMissing, m.first,
                                "The picture " + quoted(name) + " that " + shown + of +
                                    (m.mapObjects + m.screenObjects == 1 ? " shows" : " show") +
                                    (m.empty ? " is empty in the open LVZ files: open the file that holds it"
                                             : " is in none of the open LVZ files: the game shows nothing for them")});
        }
        if (badIndex > 0)
            problems.push_back({ProblemKind::LvzPictureMissing, std::nullopt,
                                countOf(badIndex, "object", "objects") + of + (badIndex == 1 ? " names" : " name") +
                                    " a picture definition its object section does not have"});
    }
}

}  // namespace

// There is no default case, so a compiler that checks switches over an enum can point out a new
// kind without a name. The return at the end serves values that match no kind.
const char* problemKindName(ProblemKind kind) {
    switch (kind) {
        case ProblemKind::LargeObjectsOverlap: return "large-objects-overlap";
        case ProblemKind::LargeObjectPastEdge: return "large-object-past-edge";
        case ProblemKind::RecordsOutsideMap: return "records-outside-map";
        case ProblemKind::RecordsOnOneCell: return "records-on-one-cell";
        case ProblemKind::RegionWithoutTiles: return "region-without-tiles";
        case ProblemKind::RegionNameTwice: return "region-name-twice";
        case ProblemKind::AutoWarpIntoWall: return "auto-warp-into-wall";
        case ProblemKind::AutoWarpOffMap: return "auto-warp-off-map";
        case ProblemKind::TooManyRegionOverlaps: return "too-many-region-overlaps";
        case ProblemKind::AttributeKeyTwice: return "attribute-key-twice";
        case ProblemKind::SpawnInWall: return "spawn-in-wall";
        case ProblemKind::SpawnNoRoom: return "spawn-no-room";
        case ProblemKind::UnreachableArea: return "unreachable-area";
        case ProblemKind::UnreachableFlag: return "unreachable-flag";
        case ProblemKind::TooManyLvzFiles: return "too-many-lvz-files";
        case ProblemKind::LvzNameTooLong: return "lvz-name-too-long";
        case ProblemKind::MapObjectOffMap: return "map-object-off-map";
        case ProblemKind::LvzPictureMissing: return "lvz-picture-missing";
    }
    return "problem";
}

// A single cell gives just its position, as in "(3, 4)"; anything larger adds its size, as in "(3,
// 4), 2 x 1 cells".
std::string cellAreaText(const CellArea& area) {
    std::string text = cellText(area.x, area.y);
    if (area.width > 1 || area.height > 1)
        text += ", " + std::to_string(area.width) + " x " + std::to_string(area.height) + " cells";
    return text;
}

// Reads the level's records in blocks and counts those outside the map and the cells that have
// more than one. Errors from the reader pass on to the caller.
RecordFacts scanLevelRecords(const std::filesystem::path& level) {
    RecordFacts facts;
    LevelReader reader(level);
    // One bit per cell. seen marks the first record of a cell and repeated the second, so a cell
    // with three or more records still counts once in repeatedCells.
    std::vector<std::uint64_t> seen(std::size_t{MapGrid::kMapSize} * MapGrid::kMapSize / 64, 0);
    std::vector<std::uint64_t> repeated(seen.size(), 0);
    reader.forEachBlock([&](const RecordBytes* block, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const TileRecord record = decodeRecord(block[i]);
            // Must come before the bit is worked out, since a position outside the map would point
            // at another cell's bit or past the end of the vector.
            if (!MapGrid::inMap(record.x, record.y)) {
                if (facts.outside++ == 0) facts.firstOutside = PlayMap::Cell{record.x, record.y};
                continue;
            }
            // Rows lie one after another here. On row 0, column 70 is bit 70, which is bit 6 of
            // word 1.
            const std::size_t bit = static_cast<std::size_t>(record.y) * MapGrid::kMapSize + static_cast<std::size_t>(record.x);
            const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
            if ((seen[bit / 64] & mask) == 0) {
                seen[bit / 64] |= mask;
            } else if ((repeated[bit / 64] & mask) == 0) {
                repeated[bit / 64] |= mask;
                if (facts.repeatedCells++ == 0) facts.firstRepeated = PlayMap::Cell{record.x, record.y};
            }
        }
    });
    return facts;
}

// The list is built on the first call and shared from then on. Its order is the order of the
// problems in the result. A new rule only needs an entry here to be run by checkMap.
const std::vector<CheckRule>& checkRules() {
    static const std::vector<CheckRule> kRules = {
        {"large objects", largeObjectRule}, {"records", recordRule},       {"regions", regionRule},
        {"attributes", attributeRule},      {"spawn places", spawnRule},   {"reachability", reachabilityRule},
        {"LVZ files", lvzRule},
    };
    return kRules;
}

// Runs all the rules and returns what they found, in rule order; an empty vector means that no
// rule had anything to report. input.grid must be set, as the rules read it without a test.
std::vector<Problem> checkMap(const CheckInput& input) {
    // Declared outside the if so that a play map made here lives as long as the rules that read
    // it. One brought by the caller has to fit the same grid and table, since the rules use them
    // side by side.
    std::optional<PlayMap> made;
    if (!input.play) made.emplace(*input.grid, input.table);
    const CheckContext context{input, input.play ? *input.play : *made};
    std::vector<Problem> problems;
    for (const CheckRule& rule : checkRules()) rule.run(context, problems);
    return problems;
}

}  // namespace karvell
