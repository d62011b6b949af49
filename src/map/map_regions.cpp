/*
 * Keeps decoded regions in the order of the metadata's REGN chunks, together with a coverage
 * record of the held regions' tiles. A full read rebuilds both, and the single edits change one
 * region at a time. Chunk bytes go through one decoder, which settles whether a region is held,
 * damaged or not held. Coverage is told whenever held tiles arrive, leave or change, so it must be
 * updated in the same step as the list. Keys identify a region while its place shifts.
 */
#include "map/map_regions.h"

#include <algorithm>
#include <bit>
#include <iterator>

namespace karvell {

namespace {

// Bright, and far from each other and from most tiles.
constexpr std::uint32_t kPalette[] = {0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFF4040,
                                      0x40FF40, 0x4080FF, 0xFF9900, 0xFFFFFF};

}  // namespace

std::uint32_t regionPaletteColour(std::size_t index) { return kPalette[index % std::size(kPalette)]; }

std::uint32_t regionColour(const RegionProperties& properties, std::size_t index) {
    if (properties.colour) return *properties.colour & 0xFFFFFFu;
    return regionPaletteColour(index);
}

// The scan checks the tile coding and yields the count, so a region past the limit still knows its
// number of tiles. When only the tiles are bad, the properties already read stay, but the count is
// 0 and no tiles exist.
MapRegions::Region MapRegions::decode(const ChunkBytes& data, std::uint32_t key, bool hold) const {
    Region region;
    region.key = key;
    std::optional<RegionChunk> chunk = readRegionChunk(data);
    if (!chunk) {
        region.state = State::Damaged;
        return region;
    }
    region.properties = std::move(chunk->properties);
    region.kept = std::move(chunk->kept);
    region.hasTiles = chunk->tiles.has_value();
    if (chunk->tiles) {
        const ChunkBytes& coding = *chunk->tiles;
        const std::optional<RegionTilesScan> scan = scanRegionTiles(coding.data(), coding.size());
        if (!scan) {
            region.state = State::Damaged;
            return region;
        }
        region.count = scan->tiles;
    }
    if (!hold) {
        region.state = State::NotHeld;
        return region;
    }
    // A held region without a tile chunk gets a RegionTiles too, since flip and the coverage calls
    // dereference it.
    region.tiles = std::make_unique<RegionTiles>();
    if (chunk->tiles) decodeRegionTilesInto(chunk->tiles->data(), chunk->tiles->size(), *region.tiles);
    return region;
}

void MapRegions::read(const LevelMetadata& metadata) {
    regions_.clear();
    coverage_.clear();
    if (!metadata.section) return;
    std::size_t heldSoFar = 0;
    for (const MetadataChunk& chunk : metadata.section->chunks) {
        if (chunk.type != "REGN") continue;
        // The key counter is not reset by a new read, so keys from before it are not handed out
        // again. Damaged regions take a key but no held slot.
        Region region = decode(chunk.data, nextKey_++, heldSoFar < kMostHeld);
        if (region.state == State::Held) {
            ++heldSoFar;
            // Must come before the move below, which empties region.tiles.
            coverage_.add(region.key, *region.tiles);
        }
        regions_.push_back(std::move(region));
    }
}

std::optional<std::size_t> MapRegions::indexOf(std::uint32_t key) const {
    for (std::size_t i = 0; i < regions_.size(); ++i)
        if (regions_[i].key == key) return i;
    return std::nullopt;
}

std::optional<std::size_t> MapRegions::named(const std::string& name) const {
    for (std::size_t i = 0; i < regions_.size(); ++i)
        if (regions_[i].state != State::Damaged && sameRegionName(regions_[i].properties.name, name)) return i;
    return std::nullopt;
}

std::string MapRegions::unusedName() const {
    // With two regions the first try is "New Region 3"; if that is taken, 4 follows, and so on.
    std::size_t n = regions_.size() + 1;
    while (named("New Region " + std::to_string(n))) ++n;
    return "New Region " + std::to_string(n);
}

std::size_t MapRegions::held() const {
    return static_cast<std::size_t>(
        std::count_if(regions_.begin(), regions_.end(), [](const Region& r) { return r.state == State::Held; }));
}

std::size_t MapRegions::chunkOf(const Metadata& metadata, std::size_t region) {
    std::size_t seen = 0;
    // The count rises only on REGN chunks, because && skips it for others. With types A, REGN,
    // REGN, region 1 gives place 2. Past the last region the result is the chunk count.
    for (std::size_t i = 0; i < metadata.chunks.size(); ++i)
        if (metadata.chunks[i].type == "REGN" && seen++ == region) return i;
    return metadata.chunks.size();
}

std::uint32_t MapRegions::insert(std::size_t i, const ChunkBytes& data, std::uint32_t key) {
    // Keys start at 1, so 0 is free to mean "none yet".
    if (key == 0) key = nextKey_++;
    Region region = decode(data, key, held() < kMostHeld);
    if (region.state == State::Held) coverage_.add(key, *region.tiles);
    regions_.insert(regions_.begin() + static_cast<std::ptrdiff_t>(i), std::move(region));
    return key;
}

void MapRegions::erase(std::size_t i) {
    const Region& region = regions_[i];
    // Coverage needs the tiles, so it lets go of them before the region is destroyed. Regions not
    // held stay so even when this frees a slot.
    if (region.state == State::Held) coverage_.remove(region.key, *region.tiles);
    regions_.erase(regions_.begin() + static_cast<std::ptrdiff_t>(i));
}

void MapRegions::reread(std::size_t i, const ChunkBytes& data) {
    Region& region = regions_[i];
    std::optional<RegionChunk> chunk = readRegionChunk(data);
    // Unreadable data leaves the region as it was.
    if (!chunk) return;
    region.properties = std::move(chunk->properties);
    region.kept = std::move(chunk->kept);
    region.hasTiles = chunk->tiles.has_value();
}

void MapRegions::flip(std::size_t i, const TileFlip& flip) {
    Region& region = regions_[i];
    if (region.state != State::Held) return;
    RegionTiles& tiles = *region.tiles;
    // Applied first, so the words read below already hold the new bits.
    applyFlip(tiles, flip);
    for (int y = flip.top; y < flip.bottom; ++y)
        for (int w = flip.left; w < flip.right; ++w) {
            const std::uint64_t changed = flip.word(y, w);
            if (changed == 0) continue;
            const std::uint64_t now = tiles.row(y)[w];
            // Cells turned on add to the count, cells turned off take from it.
            region.count += static_cast<std::uint64_t>(std::popcount(changed & now));
            // With changed 0110 and now 0010, one cell came on and one went off, so the count ends
            // where it began.
            region.count -= static_cast<std::uint64_t>(std::popcount(changed & ~now));
            coverage_.follow(region.key, y, w, changed, now);
        }
}

}  // namespace karvell
