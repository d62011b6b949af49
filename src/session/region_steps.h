#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "level/metadata.h"
#include "map/region_edit.h"
#include "session/map_steps.h"
#include "session/regions_content.h"

namespace karvell {

// The steps of regions. Each changes the metadata's REGN chunks, which are
// what Save writes, and the decoded regions with them; it keeps the chunks it
// replaces, so undo puts back the very bytes that were there.

// Cells added to a region or taken from it (a rectangle, the wand, a
// selection): the cells turned over, and the region's chunk before and after.
class RegionTilesStep final : public MapStep {
public:
    RegionTilesStep(std::string caption, std::string summary, std::size_t region, TileFlip flip, ChunkBytes before,
                    ChunkBytes after);

    std::string caption() const override { return caption_; }
    std::string summary() const override { return summary_; }
    std::size_t bytes() const override;
    void undo(MapContent& map) const override;
    void redo(MapContent& map) const override;
    MapChange change() const override;

private:
    std::string caption_, summary_;
    std::size_t region_;
    TileFlip flip_;
    Rect cells_;
    ChunkBytes before_, after_;
};

// A region's chunk written anew with its tiles as they are: a rename, a
// change of its properties.
class RegionChunkStep final : public MapStep {
public:
    // `cells`: the region's cells, which a new colour draws anew.
    RegionChunkStep(std::string caption, std::size_t region, ChunkBytes before, ChunkBytes after, Rect cells)
        : caption_(std::move(caption)), region_(region), before_(std::move(before)), after_(std::move(after)),
          cells_(cells) {}

    std::string caption() const override { return caption_; }
    std::size_t bytes() const override { return sizeof *this + before_.size() + after_.size(); }
    void undo(MapContent& map) const override;
    void redo(MapContent& map) const override;
    MapChange change() const override;

private:
    std::string caption_;
    std::size_t region_;
    ChunkBytes before_, after_;
    Rect cells_;
};

// A new region, or a region deleted: its chunk put into the metadata at
// `chunk` and its region at `region`, or taken out.
class RegionListStep final : public MapStep {
public:
    enum class Kind { New, Delete };
    RegionListStep(Kind kind, std::string caption, std::size_t region, std::size_t chunk, MetadataChunk data,
                   std::uint32_t key, bool sectionMade);

    std::string caption() const override { return caption_; }
    std::size_t bytes() const override { return sizeof *this + chunk_.data.size(); }
    void undo(MapContent& map) const override;
    void redo(MapContent& map) const override;
    MapChange change() const override;

private:
    void put(MapContent& map) const;
    void take(MapContent& map) const;

    Kind kind_;
    std::string caption_;
    std::size_t region_, at_;
    MetadataChunk chunk_;
    std::uint32_t key_;
    bool sectionMade_;  // the level had no metadata before the region came
};

// The region's REGN chunk in the map's metadata.
MetadataChunk& regionChunk(MapContent& map, std::size_t region);
MapRegions& regionsOf(MapContent& map);

}  // namespace karvell
