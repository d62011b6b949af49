#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "session/map_steps.h"
#include "session/metadata_edit.h"

namespace karvell {

// The map's attributes: ATTR chunks replaced, taken out and put in, in
// order; undo puts back the very bytes that were there.
class AttributesStep final : public MapStep {
public:
    AttributesStep(std::vector<ChunkSplice> splices, bool sectionMade)
        : splices_(std::move(splices)), sectionMade_(sectionMade) {}

    std::string caption() const override { return "Map properties"; }
    std::size_t bytes() const override;
    void undo(MapContent& map) const override;
    void redo(MapContent& map) const override;
    // Nothing the views show.
    MapChange change() const override { return {}; }

private:
    std::vector<ChunkSplice> splices_;
    bool sectionMade_;  // the level had no metadata before
};

}  // namespace karvell
