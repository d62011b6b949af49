/*
 * Replays edits of regions on the two forms the map keeps of them, the encoded chunk in the
 * metadata and the decoded entry in the list, which have to change together. Steps find their
 * region by its index, so they must run on a list in the order it had when the step was made.
 */
#include "session/region_steps.h"

#include <utility>

#include "session/metadata_edit.h"

namespace karvell {

MetadataChunk& regionChunk(MapContent& map, std::size_t region) {
    // The section is not tested for, so it must exist. The reference returned goes stale once
    // chunks are inserted or erased.
    Metadata& section = *map.metadata.section;
    return section.chunks[MapRegions::chunkOf(section, region)];
}

MapRegions& regionsOf(MapContent& map) { return map.part<RegionsContent>().list; }

RegionTilesStep::RegionTilesStep(std::string caption, std::string summary, std::size_t region, TileFlip flip,
                                 ChunkBytes before, ChunkBytes after)
    : caption_(std::move(caption)), summary_(std::move(summary)), region_(region), flip_(std::move(flip)),
      before_(std::move(before)), after_(std::move(after)) {
    cells_ = flip_.cells();
}

std::size_t RegionTilesStep::bytes() const {
    return sizeof *this + flip_.bits.size() * sizeof(std::uint64_t) + before_.size() + after_.size();
}

void RegionTilesStep::undo(MapContent& map) const {
    // Undo and redo make the same flip, since turning the same cells over twice brings them back.
    // Only the chunk's bytes differ between the two.
    regionsOf(map).flip(region_, flip_);
    regionChunk(map, region_).data = before_;
}

void RegionTilesStep::redo(MapContent& map) const {
    regionsOf(map).flip(region_, flip_);
    regionChunk(map, region_).data = after_;
}

MapChange RegionTilesStep::change() const { return {false, {}, {{&RegionsContent::kind(), cells_}}}; }

void RegionChunkStep::undo(MapContent& map) const {
    regionChunk(map, region_).data = before_;
    regionsOf(map).reread(region_, before_);
}

void RegionChunkStep::redo(MapContent& map) const {
    regionChunk(map, region_).data = after_;
    regionsOf(map).reread(region_, after_);
}

MapChange RegionChunkStep::change() const { return {false, {}, {{&RegionsContent::kind(), cells_}}}; }

RegionListStep::RegionListStep(Kind kind, std::string caption, std::size_t region, std::size_t chunk,
                               MetadataChunk data, std::uint32_t key, bool sectionMade)
    : kind_(kind), caption_(std::move(caption)), region_(region), at_(chunk), chunk_(std::move(data)), key_(key),
      sectionMade_(sectionMade) {}

void RegionListStep::put(MapContent& map) const {
    Metadata& section = sectionOf(map.metadata);
    section.chunks.insert(section.chunks.begin() + static_cast<std::ptrdiff_t>(at_), chunk_);
    // The region comes back under the key it was first given, so deleting it and undoing that does
    // not change its key.
    regionsOf(map).insert(region_, chunk_.data, key_);
}

void RegionListStep::take(MapContent& map) const {
    regionsOf(map).erase(region_);
    Metadata& section = *map.metadata.section;
    section.chunks.erase(section.chunks.begin() + static_cast<std::ptrdiff_t>(at_));
    // Comes last: the section can only be found empty once the chunk is out, and `section` refers
    // into what may be dropped here.
    dropIfMade(map.metadata, sectionMade_);
}

void RegionListStep::undo(MapContent& map) const {
    if (kind_ == Kind::New) take(map);
    else put(map);
}

void RegionListStep::redo(MapContent& map) const {
    if (kind_ == Kind::New) put(map);
    else take(map);
}

MapChange RegionListStep::change() const {
    // Every region after it changes its place, and with it maybe its colour.
    return {false, {}, {{&RegionsContent::kind(), {0, 0, MapGrid::kMapSize, MapGrid::kMapSize}}}};
}

}  // namespace karvell
