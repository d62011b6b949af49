/*
 * Replays edits of regions and attributes on both forms the map keeps: the metadata's chunks and
 * the regions decoded from them. Steps remember places in these lists, not pointers, so a place is
 * right only when steps are undone newest first and redone in their old order. A region's place
 * and its chunk's place are different numbers, and regionChunk finds the second from the first. A
 * section that an edit had to create is dropped again when undo leaves it empty.
 */
#include "session/region_steps.h"

#include <utility>

namespace karvell {

MetadataChunk& regionChunk(MapContent& map, std::size_t region) {
    // The map must have a section here; nothing checks for it. Don't hold the returned reference
    // across an insert or erase of chunks, which can move them.
    Metadata& section = *map.metadata.section;
    return section.chunks[MapRegions::chunkOf(section, region)];
}

void applySplice(Metadata& metadata, const ChunkSplice& splice) {
    // For an insertion the place may equal the number of chunks, which appends; a replacement or
    // removal needs an existing chunk there.
    auto at = metadata.chunks.begin() + static_cast<std::ptrdiff_t>(splice.at);
    if (splice.before && splice.after)
        *at = *splice.after;
    else if (splice.before)
        metadata.chunks.erase(at);
    else if (splice.after)
        metadata.chunks.insert(at, *splice.after);
}

void revertSplice(Metadata& metadata, const ChunkSplice& splice) {
    auto at = metadata.chunks.begin() + static_cast<std::ptrdiff_t>(splice.at);
    // Mirrors applySplice: a chunk that was put in is erased, and one that was taken out returns
    // to its old place. A splice with neither side does nothing in both directions.
    if (splice.before && splice.after)
        *at = *splice.before;
    else if (splice.after)
        metadata.chunks.erase(at);
    else if (splice.before)
        metadata.chunks.insert(at, *splice.before);
}

namespace {

// A level that had no metadata before an edit made some has none again once
// the edit is undone: Save writes it as it was.
void dropIfMade(MapContent& map, bool sectionMade) {
    // The flag alone is not enough: a section that still holds a chunk or tail bytes has to stay.
    if (sectionMade && map.metadata.section && map.metadata.section->chunks.empty() &&
        map.metadata.section->tail.empty())
        map.metadata.section.reset();
}

Metadata& sectionOf(MapContent& map) {
    // Redo needs this because undoing the same step may have dropped the section.
    if (!map.metadata.section) map.metadata.section.emplace();
    return *map.metadata.section;
}

}  // namespace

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
    // Turning the same cells over twice restores them, so undo and redo make the same call and
    // differ only in the chunk bytes they write.
    map.regions.flip(region_, flip_);
    regionChunk(map, region_).data = before_;
}

void RegionTilesStep::redo(MapContent& map) const {
    map.regions.flip(region_, flip_);
    regionChunk(map, region_).data = after_;
}

MapChange RegionTilesStep::change() const {
    MapChange change;
    change.regionCells = cells_;
    change.regionList = true;  // its count of tiles
    return change;
}

void RegionChunkStep::undo(MapContent& map) const {
    regionChunk(map, region_).data = before_;
    // The decoded region is read again from the same bytes, so that its name and properties match
    // the chunk.
    map.regions.reread(region_, before_);
}

void RegionChunkStep::redo(MapContent& map) const {
    regionChunk(map, region_).data = after_;
    map.regions.reread(region_, after_);
}

MapChange RegionChunkStep::change() const {
    MapChange change;
    change.regionCells = cells_;
    change.regionList = true;
    return change;
}

RegionListStep::RegionListStep(Kind kind, std::string caption, std::size_t region, std::size_t chunk,
                               MetadataChunk data, std::uint32_t key, bool sectionMade)
    : kind_(kind), caption_(std::move(caption)), region_(region), at_(chunk), chunk_(std::move(data)), key_(key),
      sectionMade_(sectionMade) {}

void RegionListStep::put(MapContent& map) const {
    Metadata& section = sectionOf(map);
    // Later chunks move up one place: inserting at 4 pushes the old chunk 4 to 5. The chunk is
    // copied, since the step may be replayed many times.
    section.chunks.insert(section.chunks.begin() + static_cast<std::ptrdiff_t>(at_), chunk_);
    map.regions.insert(region_, chunk_.data, key_);
}

void RegionListStep::take(MapContent& map) const {
    map.regions.erase(region_);
    Metadata& section = *map.metadata.section;
    section.chunks.erase(section.chunks.begin() + static_cast<std::ptrdiff_t>(at_));
    // Must be last, as it may destroy the section that the reference above points to.
    dropIfMade(map, sectionMade_);
}

void RegionListStep::undo(MapContent& map) const {
    // Undoing a new region and redoing a deletion are the same act, so put and take serve both
    // kinds with the roles exchanged.
    if (kind_ == Kind::New) take(map);
    else put(map);
}

void RegionListStep::redo(MapContent& map) const {
    if (kind_ == Kind::New) put(map);
    else take(map);
}

MapChange RegionListStep::change() const {
    MapChange change;
    // Every region after it changes its place, and with it maybe its colour.
    change.regionCells = {0, 0, MapGrid::kMapSize, MapGrid::kMapSize};
    change.regionList = true;
    return change;
}

std::size_t AttributesStep::bytes() const {
    std::size_t n = sizeof *this;
    for (const ChunkSplice& s : splices_)
        n += sizeof s + (s.before ? s.before->data.size() : 0) + (s.after ? s.after->data.size() : 0);
    return n;
}

void AttributesStep::undo(MapContent& map) const {
    Metadata& section = *map.metadata.section;
    // Backwards, because each place counts the chunks as the earlier splices left them. Take A and
    // then B out of the list A, B, both at place 0: reverting B first and then A gives A, B again,
    // while the forward order would give B, A.
    for (auto it = splices_.rbegin(); it != splices_.rend(); ++it) revertSplice(section, *it);
    dropIfMade(map, sectionMade_);
}

void AttributesStep::redo(MapContent& map) const {
    Metadata& section = sectionOf(map);
    for (const ChunkSplice& s : splices_) applySplice(section, s);
}

}  // namespace karvell
