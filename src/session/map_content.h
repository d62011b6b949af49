#pragma once

#include <vector>

#include "level/metadata.h"
#include "map/map_grid.h"
#include "map/map_tools.h"
#include "session/content_kinds.h"

namespace karvell {

// What the map's steps act on: the grid and the metadata read with it, which
// is what Save writes, and the content of each kind (content_kinds.h), always
// in step with them.
struct MapContent {
    MapGrid grid;
    LevelMetadata metadata;
    MapParts parts;

    template <class Part>
    Part& part() {
        return parts.get<Part>();
    }
    template <class Part>
    const Part& part() const {
        return parts.get<Part>();
    }
};

// What a step changed, for the views to redraw.
struct MapChange {
    bool wholeGrid = false;  // a reload: every cell may have changed
    Rect cells;              // otherwise the changed cells' bounds
    std::vector<ContentChange> content{};  // the other kinds of content it changed
};

}  // namespace karvell
