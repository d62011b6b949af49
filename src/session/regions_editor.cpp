/*
 * Carries out the user's edits of regions and answers each with a report: a refusal, a note that
 * nothing changed, or what was done. Edits end an open stroke before they change anything, so it
 * stays an undo step of its own. Adding, deleting and setting properties build a step, run its
 * redo to apply it, then push it. The rectangle and the wand meet in turnOver, which changes the
 * tiles before it has a step, because the size of the new chunk is known only after encoding.
 */
#include "session/regions_editor.h"

#include <algorithm>
#include <utility>

#include "common/text.h"
#include "session/region_steps.h"

namespace karvell {

namespace {

// The coding of a region without tiles.
const ChunkBytes& emptyCoding() {
    static const ChunkBytes coding{0xA3, 0xFF};
    return coding;
}

std::string named(const MapRegions& regions, std::size_t i) {
    return regionName(printableText(regions[i].properties.name), i + 1);
}

// Gives the place just after the last chunk of the type, ready for an insert, and 0 when there is
// none. With ATTR, REGN, REGN it returns 3 for REGN and 1 for ATTR.
std::size_t lastOf(const Metadata& section, const char (&type)[5]) {
    for (std::size_t i = section.chunks.size(); i > 0; --i)
        if (section.chunks[i - 1].type == type) return i;
    return 0;
}

// Where the editors write a new region: after the last region, or after the
// attributes when there is none, or first.
std::size_t newRegionPlace(const LevelMetadata& metadata) {
    if (!metadata.section) return 0;
    const std::size_t afterRegions = lastOf(*metadata.section, "REGN");
    return afterRegions != 0 ? afterRegions : lastOf(*metadata.section, "ATTR");
}

// Sideways the tiles' extent is counted in steps of 64 cells, so a left of 1 and a right of 3
// become cells 64 to 192, which may be wider than the region itself. A region with no tiles held,
// or none set, gives an empty rectangle.
Rect boundsOf(const MapRegions::Region& region) {
    if (!region.tiles || region.count == 0) return {};
    const RegionTiles& t = *region.tiles;
    return {t.left() * 64, t.top(), t.right() * 64, t.bottom()};
}

bool validWarpCoordinate(std::int16_t v) { return v == AutoWarp::kShipsOwn || (v >= 1 && v <= 1024); }

}  // namespace

// An empty string means the name can be used. `except` is the region being renamed, which must not
// clash with itself; damaged regions are passed over.
std::string RegionsEditor::nameProblem(const std::string& name, std::optional<std::size_t> except) const {
    if (std::string problem = regionNameProblem(name); !problem.empty()) return problem;
    const MapRegions& regions = list();
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if ((except && *except == i) || regions[i].state == MapRegions::State::Damaged) continue;
        if (sameRegionName(regions[i].properties.name, name))
            return "There is a " + named(regions, i) + " already: the servers look regions up by name";
    }
    return {};
}

// Nothing returned means the edit may go on. The index is tested before the list is read, and the
// callers that use the region's tiles rely on its state being Held.
std::optional<Report> RegionsEditor::refusal(std::size_t region, const char* what) const {
    const MapRegions& regions = list();
    if (region >= regions.size()) return Report{false, std::string(what) + ": choose a region first"};
    switch (regions[region].state) {
        case MapRegions::State::Held: return std::nullopt;
        case MapRegions::State::Damaged:
            return Report{false, std::string(what) + ": " + named(regions, region) +
                                     " is damaged; it is kept as it is, and can only be deleted"};
        case MapRegions::State::NotHeld: break;
    }
    return Report{false, std::string(what) + ": " + named(regions, region) + " is kept as it is: the editor holds " +
                             std::to_string(MapRegions::kMostHeld) + " regions at most"};
}

Report RegionsEditor::add(const std::string& name) {
    map_.endStroke();
    if (std::string problem = nameProblem(name); !problem.empty()) return {false, problem};
    if (list().held() >= MapRegions::kMostHeld)
        return {false, "The editor holds " + std::to_string(MapRegions::kMostHeld) + " regions at most"};
    // The region joins the end of the list just as its chunk goes in after the last REGN chunk, so
    // both keep the same order.
    const std::size_t index = list().size();
    const std::string caption = "New " + regionName(name, index + 1);
    const ChunkBytes data = newRegionData(name, emptyCoding(), regionColour({}, index));
    // Whether the level lacks a section has to be noted here, before redo makes one, so that undo
    // knows to drop it again.
    auto step = std::make_unique<RegionListStep>(RegionListStep::Kind::New, caption, index,
                                                 newRegionPlace(metadata()), MetadataChunk(kChunk, data),
                                                 regionsOf(map_.content()).newKey(), !metadata().section);
    step->redo(map_.content());
    map_.pushApplied(std::move(step));
    return {true, caption + ": add cells to it with the region tool (G)"};
}

Report RegionsEditor::remove(std::size_t region) {
    map_.endStroke();
    // Only the index is checked, not refusal(), so that damaged regions and those not held can
    // still be deleted.
    if (region >= list().size()) return {false, "Delete region: choose a region first"};
    const std::string name = named(list(), region);
    const std::string caption = "Delete " + name;
    const std::size_t at = MapRegions::chunkOf(*metadata().section, region);
    // The final false leaves the section in place even when this was its last chunk.
    auto step = std::make_unique<RegionListStep>(RegionListStep::Kind::Delete, caption, region, at,
                                                 metadata().section->chunks[at],
                                                 list()[region].key, false);
    // Read before redo takes the region out of the list, as the report needs it afterwards.
    const std::uint64_t tiles = list()[region].count;
    step->redo(map_.content());
    map_.pushApplied(std::move(step));
    return {true, "Deleted " + name + " (" + countOf(tiles, "tile", "tiles") + ")"};
}

Report RegionsEditor::rename(std::size_t region, const std::string& name) {
    // Needed before the properties are read by index below; setProperties then makes its own
    // checks and does the rest.
    if (auto refused = refusal(region, "Rename region")) return *refused;
    RegionProperties properties = list()[region].properties;
    properties.name = name;
    return setProperties(region, properties);
}

Report RegionsEditor::setProperties(std::size_t region, const RegionProperties& properties) {
    map_.endStroke();
    if (auto refused = refusal(region, "Region properties")) return *refused;
    const RegionProperties& was = list()[region].properties;
    const bool renamed = properties.name != was.name;
    // Tested only when it changes, so a region whose present name would not pass can still have
    // its other properties set.
    if (renamed) {
        if (std::string problem = nameProblem(properties.name, region); !problem.empty()) return {false, problem};
    }
    // As with the name, an auto-warp left as it was is not tested. The coordinates are judged
    // apart: 1 and 1024 both pass, and either one may be the ship's own.
    if (properties.autoWarp && properties.autoWarp != was.autoWarp) {
        const AutoWarp& warp = *properties.autoWarp;
        if (!validWarpCoordinate(warp.x) || !validWarpCoordinate(warp.y))
            return {false, "An auto-warp goes to x and y from 1 to 1024, or where the ship is"};
        if (warp.arena)
            if (std::string problem = arenaNameProblem(*warp.arena); !problem.empty()) return {false, problem};
    }
    const std::string old = named(list(), region);
    const ChunkBytes before = regionChunk(map_.content(), region).data;
    // Dereferenced without a test, relying on refusal() to have turned damaged regions away. The
    // encoded bytes then decide whether anything changed, and equal ones push no step.
    const ChunkBytes after(encodeChunks(withProperties(readRegionChunk(before)->parts, properties)));
    if (after == before) return {true, "The properties of " + old + " are as they were"};
    // A rename that changes nothing else is named as one.
    RegionProperties renamedOnly = was;
    // The old properties under the new name: equal to the new ones only when nothing else differs.
    // A new name with a new auto-warp is captioned "Properties of".
    renamedOnly.name = properties.name;
    const std::string caption = renamed && renamedOnly == properties
                                    ? "Rename " + old + " to \"" + printableText(properties.name) + "\""
                                    : "Properties of " + old;
    auto step = std::make_unique<RegionChunkStep>(caption, region, before, after, boundsOf(list()[region]));
    step->redo(map_.content());
    map_.pushApplied(std::move(step));
    return {true, caption};
}

Report RegionsEditor::rectangle(std::size_t region, Rect cells, bool add) {
    map_.endStroke();
    if (auto refused = refusal(region, add ? "Add to region" : "Remove from region")) return *refused;
    return turnOver(region, rectangleFlip(*list()[region].tiles, cells, add), add);
}

Report RegionsEditor::wand(std::size_t region, int x, int y, bool add, const SwapTable& table) {
    map_.endStroke();
    if (auto refused = refusal(region, add ? "Add to region" : "Remove from region")) return *refused;
    // Tested before the fill starts from this cell. It counts as a success that did nothing.
    if (!MapGrid::inMap(x, y)) return {true, "The cell is outside the map"};
    return turnOver(region, areaFlip(*list()[region].tiles, fillArea(map_.content().grid, table, x, y), add), add);
}

// Takes a flip holding just the cells whose membership changes: adding 9 cells of which 4 are in
// already turns over 5.
Report RegionsEditor::turnOver(std::size_t region, TileFlip flip, bool add) {
    const std::string name = named(list(), region);
    const std::uint64_t count = flip.count();
    if (count == 0)
        return {true, add ? "Those cells are in " + name + " already" : "None of those cells is in " + name};
    // A copy, because the chunk is overwritten below and the step needs the old bytes for undo.
    const ChunkBytes before = regionChunk(map_.content(), region).data;
    regionsOf(map_.content()).flip(region, flip);
    std::vector<std::uint8_t> coding = encodeRegionTiles(*list()[region].tiles);
    std::vector<std::uint8_t> after =
        encodeChunks(withTiles(readRegionChunk(before)->parts, ChunkBytes(std::move(coding))));
    // Only the decoded region has changed so far, so the same flip again restores everything. A
    // chunk of exactly kLargestChunk bytes is accepted.
    if (after.size() > kLargestChunk) {
        regionsOf(map_.content()).flip(region, flip);
        return {false, "Not done: " + name + " would take " + withThousands(after.size()) +
                           " bytes, more than the game reads in a region (" + withThousands(kLargestChunk) +
                           "); fewer, larger runs of cells take fewer bytes"};
    }
    const std::string cells = countOf(count, "cell", "cells");
    std::string caption = add ? "Add to " + name : "Remove from " + name;
    std::string summary = add ? "Add of " + cells + " to " + name : "Remove of " + cells + " from " + name;
    std::string done = add ? "Added " + cells + " to " + name : "Removed " + cells + " from " + name;
    ChunkBytes written(std::move(after));
    regionChunk(map_.content(), region).data = written;
    // Both forms of the region are already changed, so redo is not run as it is for the other
    // steps: it would turn the cells back.
    map_.pushApplied(std::make_unique<RegionTilesStep>(std::move(caption), std::move(summary), region, std::move(flip),
                                                  before, written));
    return {true, done + " (" + countOf(list()[region].count, "tile", "tiles") + ")"};
}

}  // namespace karvell
