#pragma once

#include <algorithm>

#include "map/wall_sets.h"
#include "session/content_kind.h"

namespace karvell {

// The map's wall-tile sets as the editor holds them: read from the DCWT
// chunks at "Edit Map", edited as sets (wall_sets_editor.h), and written
// back into the metadata by Save.
struct WallSetsContent {
    static const ContentKind& kind() {
        static constexpr ContentKind walls{"wall sets"};
        return walls;
    }

    WallSets sets{};

    // Edits of the sets are not in the metadata: undoing a reload puts them back.
    using Kept = WallSets;
    void read(const MapSource& source) { sets = readWallSets(source.metadata); }
    Kept kept() const { return sets; }
    void restore(const Kept& kept, const LevelMetadata&) { sets = kept; }
    void save(LevelMetadata& saved, const LevelMetadata& held, const SwapTable& table) const {
        putWallSets(saved, held, sets, table);
    }
    // Loaded slots go through the table as loaded cells do.
    bool savedThrough(const CodeSet& codes) const {
        return std::any_of(sets.begin(), sets.end(), [&](const WallSet& set) {
            return std::any_of(set.entries.begin(), set.entries.end(), [&](const MapGrid::Cell& slot) {
                return !slot.painted && slot.code != 0 && codes[slot.code];
            });
        });
    }
};

}  // namespace karvell
