#pragma once

#include <vector>

#include "level/map_attributes.h"
#include "session/map_editing.h"
#include "session/report.h"

namespace karvell {

// The map document's attributes (ATTR): read from its metadata in file
// order, and their edit as one undo step (attribute_steps.h).
class AttributesEditor {
public:
    // Each edit writes the attributes' chunks as it is made.
    static constexpr ChunkType kChunk = kAttributeChunk;

    explicit AttributesEditor(MapEditing& map) : map_(map) {}
    AttributesEditor(const AttributesEditor&) = delete;
    AttributesEditor& operator=(const AttributesEditor&) = delete;

    std::vector<AttributeEntry> list() const;
    // Map > "Map properties...": the attributes as the edits ask for them.
    Report set(const std::vector<AttributeEdit>& edits);

private:
    LevelMetadata& metadata() { return map_.content().metadata; }
    const LevelMetadata& metadata() const { return map_.content().metadata; }
    MapEditing& map_;
};

}  // namespace karvell
