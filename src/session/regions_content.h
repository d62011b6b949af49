#pragma once

#include "map/map_regions.h"
#include "session/content_kind.h"

namespace karvell {

// The map's regions as the editor holds them: decoded from the metadata's
// REGN chunks, which are what Save writes and which every region step
// changes together with them (regions_editor.h, region_steps.h).
struct RegionsContent {
    static const ContentKind& kind() {
        static constexpr ContentKind regions{"regions"};
        return regions;
    }

    MapRegions list;

    // Nothing beside the metadata: undoing a reload reads them from it again.
    struct Kept {
        friend bool operator==(const Kept&, const Kept&) = default;
    };
    void read(const MapSource& source) { list.read(source.metadata); }
    Kept kept() const { return {}; }
    void restore(const Kept&, const LevelMetadata& metadata) { list.read(metadata); }
    // Their chunks are in the metadata already.
    void save(LevelMetadata&, const LevelMetadata&, const SwapTable&) const {}
    bool savedThrough(const CodeSet&) const { return false; }
};

}  // namespace karvell
