// The map document's regions and attributes: every command writes the
// metadata's chunks through one step, which keeps the regions decoded in step.
#include <algorithm>
#include <utility>

#include "common/text.h"
#include "session/map_document.h"
#include "session/region_steps.h"

namespace karvell {

namespace {

// The coding of a region without tiles.
const ChunkBytes& emptyCoding() {
    // A function-local static, built on the first call, so the returned reference stays good after
    // the function returns.
    static const ChunkBytes coding{0xA3, 0xFF};
    return coding;
}

// The list counts from 0 and the text from 1: the region at place 0 is named with number 1. The
// name passes through printableText because it goes into reports and captions.
std::string named(const MapRegions& regions, std::size_t i) {
    return regionName(printableText(regions[i].properties.name), i + 1);
}

// Gives the place just after the last chunk of the type, which is also where a new chunk would go
// in. 0 can therefore mean "none": a match in chunk 0 already returns 1.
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
    // With chunks ATTR, REGN, REGN and one of another type this gives 3; with a lone ATTR in front
    // it gives 1; with neither type it gives 0, ahead of whatever the section holds.
    return afterRegions != 0 ? afterRegions : lastOf(*metadata.section, "ATTR");
}

// The left and right of the tiles count in blocks of 64 cells, the top and bottom in rows. The
// result may be wider than the region but does not cut it: blocks 1 to 3 give x from 64 to 192. A
// region without tiles gives an empty rectangle.
Rect boundsOf(const MapRegions::Region& region) {
    if (!region.tiles || region.count == 0) return {};
    const RegionTiles& t = *region.tiles;
    return {t.left() * 64, t.top(), t.right() * 64, t.bottom()};
}

bool validWarpCoordinate(std::int16_t v) { return v == AutoWarp::kShipsOwn || (v >= 1 && v <= 1024); }

}  // namespace

std::string MapDocument::regionNameProblem(const std::string& name, std::optional<std::size_t> except) const {
    // The qualifier is needed: inside the class the plain name finds this member, whose second
    // argument has a default, and the call would recurse without end.
    if (std::string problem = karvell::regionNameProblem(name); !problem.empty()) return problem;
    const MapRegions& regions = content_.regions;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        // `except` lets a region be compared with all others but itself, so keeping its name is no
        // clash. Damaged regions are passed over, so their names block nobody.
        if ((except && *except == i) || regions[i].state == MapRegions::State::Damaged) continue;
        if (sameRegionName(regions[i].properties.name, name))
            return "There is a " + named(regions, i) + " already: the servers look regions up by name";
    }
    return {};
}

// An empty result means the region is in the list and Held, and the callers count on that: they
// dereference its tiles or its decoded chunk without a further check. The range is tested first
// because the state is read through the index.
std::optional<Report> MapDocument::regionRefused(std::size_t region, const char* what) const {
    const MapRegions& regions = content_.regions;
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

Report MapDocument::newRegion(const std::string& name) {
    // Ending the stroke first gives its cells their own step before this one, so undo takes the
    // two back in the order they were made.
    endStroke();
    if (std::string problem = regionNameProblem(name); !problem.empty()) return {false, problem};
    // The limit applies to held(), not to size(): the list may be longer, as it also carries
    // regions that are damaged or not held.
    if (content_.regions.held() >= MapRegions::kMostHeld)
        return {false, "The editor holds " + std::to_string(MapRegions::kMostHeld) + " regions at most"};
    // The new region takes the next place in the list, which agrees with its chunk going in after
    // the last REGN: list and chunks keep the same order.
    const std::size_t index = content_.regions.size();
    const std::string caption = "New " + regionName(name, index + 1);
    const ChunkBytes data = newRegionData(name, emptyCoding(), regionColour({}, index));
    auto step = std::make_unique<RegionListStep>(RegionListStep::Kind::New, caption, index,
                                                 newRegionPlace(content_.metadata), MetadataChunk("REGN", data),
                                                 content_.regions.newKey(), !content_.metadata.section);
    // The step makes the change itself through redo, so doing and redoing share one path.
    // pushApplied only records a step that is already applied; without this call the history would
    // hold an edit the map lacks.
    step->redo(content_);
    pushApplied(std::move(step));
    return {true, caption + ": add cells to it with the region tool (G)"};
}

Report MapDocument::deleteRegion(std::size_t region) {
    endStroke();
    // Only the range is checked here, not regionRefused, since a region that is damaged or not
    // held may still be deleted.
    if (region >= content_.regions.size()) return {false, "Delete region: choose a region first"};
    const std::string name = named(content_.regions, region);
    const std::string caption = "Delete " + name;
    // The list is read from the section's chunks, so a region in it implies a section to
    // dereference. The chunk is handed to the step whole, so that undo can put it back.
    const std::size_t at = MapRegions::chunkOf(*content_.metadata.section, region);
    auto step = std::make_unique<RegionListStep>(RegionListStep::Kind::Delete, caption, region, at,
                                                 content_.metadata.section->chunks[at],
                                                 content_.regions[region].key, false);
    // Read before redo takes the region out of the list; afterwards the same index would mean the
    // next region or none.
    const std::uint64_t tiles = content_.regions[region].count;
    step->redo(content_);
    pushApplied(std::move(step));
    return {true, "Deleted " + name + " (" + countOf(tiles, "tile", "tiles") + ")"};
}

Report MapDocument::renameRegion(std::size_t region, const std::string& name) {
    // Checked here as well as in setRegionProperties, because the next line reads through the
    // index and the refusal should name the rename. The name check, the step and its caption all
    // come from setRegionProperties.
    if (auto refused = regionRefused(region, "Rename region")) return *refused;
    RegionProperties properties = content_.regions[region].properties;
    properties.name = name;
    return setRegionProperties(region, properties);
}

Report MapDocument::setRegionProperties(std::size_t region, const RegionProperties& properties) {
    endStroke();
    if (auto refused = regionRefused(region, "Region properties")) return *refused;
    // A reference into the document, good only until the step's redo below rewrites the region;
    // every use of it comes before that.
    const RegionProperties& was = content_.regions[region].properties;
    const bool renamed = properties.name != was.name;
    // Only a changed name is checked. A name from the level that would fail today's checks does
    // not stop an edit of the other properties.
    if (renamed) {
        if (std::string problem = regionNameProblem(properties.name, region); !problem.empty()) return {false, problem};
    }
    // The auto-warp follows the same rule: it is checked when it is set and differs from the old
    // one, so taking it away or leaving it alone passes.
    if (properties.autoWarp && properties.autoWarp != was.autoWarp) {
        const AutoWarp& warp = *properties.autoWarp;
        if (!validWarpCoordinate(warp.x) || !validWarpCoordinate(warp.y))
            return {false, "An auto-warp goes to x and y from 1 to 1024, or where the ship is"};
        if (warp.arena)
            if (std::string problem = arenaNameProblem(*warp.arena); !problem.empty()) return {false, problem};
    }
    const std::string old = named(content_.regions, region);
    const ChunkBytes before = regionChunk(content_, region).data;
    // The new bytes are built from the parts of the present chunk, and the comparison below is
    // between encoded bytes: properties that encode the same add no step.
    const ChunkBytes after(encodeChunks(withProperties(readRegionChunk(before)->parts, properties)));
    if (after == before) return {true, "The properties of " + old + " are as they were"};
    // A rename that changes nothing else is named as one.
    RegionProperties renamedOnly = was;
    renamedOnly.name = properties.name;
    const std::string caption = renamed && renamedOnly == properties
                                    ? "Rename " + old + " to \"" + printableText(properties.name) + "\""
                                    : "Properties of " + old;
    auto step = std::make_unique<RegionChunkStep>(caption, region, before, after, boundsOf(content_.regions[region]));
    step->redo(content_);
    pushApplied(std::move(step));
    return {true, caption};
}

Report MapDocument::regionRectangle(std::size_t region, Rect cells, bool add) {
    endStroke();
    if (auto refused = regionRefused(region, add ? "Add to region" : "Remove from region")) return *refused;
    return regionTiles(region, rectangleFlip(*content_.regions[region].tiles, cells, add), add);
}

Report MapDocument::regionWand(std::size_t region, int x, int y, bool add, const SwapTable& table) {
    endStroke();
    if (auto refused = regionRefused(region, add ? "Add to region" : "Remove from region")) return *refused;
    if (!MapGrid::inMap(x, y)) return {true, "The cell is outside the map"};
    return regionTiles(region, areaFlip(*content_.regions[region].tiles, fillArea(content_.grid, table, x, y), add),
                       add);
}

// Both region tools end here. The flip is applied to the decoded tiles first, because the size of
// the chunk is known only once they are encoded; then either the chunk follows or the flip is
// taken back. Callers must have passed regionRefused.
Report MapDocument::regionTiles(std::size_t region, TileFlip flip, bool add) {
    const std::string name = named(content_.regions, region);
    const std::uint64_t count = flip.count();
    if (count == 0)
        return {true, add ? "Those cells are in " + name + " already" : "None of those cells is in " + name};
    const ChunkBytes before = regionChunk(content_, region).data;
    content_.regions.flip(region, flip);
    std::vector<std::uint8_t> coding = encodeRegionTiles(*content_.regions[region].tiles);
    std::vector<std::uint8_t> after = encodeChunks(withTiles(readRegionChunk(before)->parts, ChunkBytes(std::move(coding))));
    if (after.size() > kLargestChunk) {
        // A flip is its own inverse, so applying the same one again restores the tiles. The chunk
        // has not been touched yet.
        content_.regions.flip(region, flip);
        return {false, "Not done: " + name + " would take " + withThousands(after.size()) +
                           " bytes, more than the game reads in a region (" + withThousands(kLargestChunk) +
                           "); fewer, larger runs of cells take fewer bytes"};
    }
    const std::string cells = countOf(count, "cell", "cells");
    std::string caption = add ? "Add to " + name : "Remove from " + name;
    std::string summary = add ? "Add of " + cells + " to " + name : "Remove of " + cells + " from " + name;
    std::string done = add ? "Added " + cells + " to " + name : "Removed " + cells + " from " + name;
    ChunkBytes written(std::move(after));
    // The tiles were turned over above and the chunk is written here, so the step is pushed
    // without the redo that the other commands run. The flip is moved into the step, which is why
    // its count was taken earlier.
    regionChunk(content_, region).data = written;
    pushApplied(std::make_unique<RegionTilesStep>(std::move(caption), std::move(summary), region, std::move(flip),
                                                  before, written));
    // The count in brackets is the region's total after the change, not the number of cells turned
    // over.
    return {true, done + " (" + countOf(content_.regions[region].count, "tile", "tiles") + ")"};
}

std::vector<AttributeEntry> MapDocument::attributes() const { return readAttributes(content_.metadata); }

// The edits are the complete list wanted: a readable attribute whose place no edit names is
// removed, one named with another value is replaced, and an edit without a place is added.
Report MapDocument::setAttributes(const std::vector<AttributeEdit>& edits) {
    endStroke();
    const std::vector<AttributeEntry> read = attributes();
    if (std::string problem = attributeEditProblem(edits, read); !problem.empty()) return {false, problem};
    // Turns an attribute's place among the ATTR chunks into its chunk index: ATTR, REGN, ATTR
    // gives 0 and 2.
    std::vector<std::size_t> places;  // the chunk of each ATTR place
    if (content_.metadata.section)
        for (std::size_t i = 0; i < content_.metadata.section->chunks.size(); ++i)
            if (content_.metadata.section->chunks[i].type == "ATTR") places.push_back(i);
    const Metadata noSection;
    const Metadata& section = content_.metadata.section ? *content_.metadata.section : noSection;

    // From the last chunk to the first, so each splice leaves the places before it as they are.
    std::vector<ChunkSplice> splices;
    std::vector<bool> removed(places.size(), false);
    std::size_t changed = 0, gone = 0, added = 0;
    for (std::size_t p = places.size(); p > 0; --p) {
        const std::size_t place = p - 1;
        const bool readable = std::any_of(read.begin(), read.end(), [&](const AttributeEntry& e) { return e.place == place; });
        if (!readable) continue;  // no server reads it: kept as it stands
        const auto edit = std::find_if(edits.begin(), edits.end(),
                                       [&](const AttributeEdit& e) { return e.place && *e.place == place; });
        const MetadataChunk& chunk = section.chunks[places[place]];
        if (edit == edits.end()) {
            // A splice holds the old chunk and the new one: no new chunk means removal, both mean
            // replacement, and no old chunk means insertion.
            splices.push_back({places[place], chunk, std::nullopt});
            removed[place] = true;
            ++gone;
        } else if (!(readAttribute(chunk.data) == edit->attribute)) {
            splices.push_back({places[place], chunk, MetadataChunk("ATTR", attributeData(edit->attribute))});
            ++changed;
        }
    }
    // New ones follow the last attribute that stays, or open the section.
    std::size_t at = 0;
    for (std::size_t place = places.size(); place > 0; --place)
        if (!removed[place - 1]) {
            // The index is corrected for removals in front of it. With ATTR at 0, 2 and 3, of
            // which only the middle one stays, this is 2 + 1 - 1 = 2, just behind it once the
            // others are gone. Unreadable attributes count as staying.
            at = places[place - 1] + 1 -
                 static_cast<std::size_t>(std::count(removed.begin(), removed.begin() + static_cast<std::ptrdiff_t>(place - 1), true));
            break;
        }
    for (const AttributeEdit& edit : edits) {
        if (edit.place) continue;
        // Insertions come after the removals in the list, so `at` counts in the section as those
        // leave it. Moving it on each time keeps the new attributes in the order given.
        splices.push_back({at++, std::nullopt, MetadataChunk("ATTR", attributeData(edit.attribute))});
        ++added;
    }
    if (splices.empty()) return {true, "The map's properties are as they were"};
    auto step = std::make_unique<AttributesStep>(std::move(splices), !content_.metadata.section);
    step->redo(content_);
    pushApplied(std::move(step));
    std::vector<std::string> parts;
    if (changed) parts.push_back(withThousands(changed) + " changed");
    if (added) parts.push_back(withThousands(added) + " added");
    if (gone) parts.push_back(withThousands(gone) + " removed");
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return {true, "Map properties: " + text};
}

bool MapDocument::editedMetadataNeedsTileset(const Image& targetTileset) const {
    if (!targetTileset.empty()) return false;
    const auto ours = [](const LevelMetadata& metadata) {
        std::vector<MetadataChunk> chunks;
        if (metadata.section)
            for (const MetadataChunk& chunk : metadata.section->chunks)
                if (chunk.type == "REGN" || chunk.type == "ATTR") chunks.push_back(chunk);
        return chunks;
    };
    const std::vector<MetadataChunk> now = ours(content_.metadata);
    // Compares the chunks themselves, so undoing back to the loaded state gives false. With no
    // region or attribute left the answer is false too, as Save then has none to leave out.
    return !now.empty() && now != ours(loadedMetadata_);
}

}  // namespace karvell
