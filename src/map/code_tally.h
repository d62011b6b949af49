#pragma once

#include <cstdint>
#include <vector>

#include "level/code_usage.h"
#include "level/swap_table.h"
#include "map/map_grid.h"
#include "tileset/image.h"

namespace karvell {

// How many cells of the map hold each code as Save writes it: what the
// palette marks, with the count on hover. An edit costs only the cells it
// touched: the tally keeps each cell's code as it last counted it.
class CodeTally {
public:
    // Every cell counted anew: after "Edit Map", an undo of it, or a change
    // of the table (which changes what loaded cells save).
    void recount(const MapGrid& grid, const SwapTable& table);
    // The cells of `cells` (clipped to the map) counted again, after an edit
    // there with the same table; before any recount, a recount.
    void update(const MapGrid& grid, const SwapTable& table, Rect cells);

    // Cells of each code; [0] counts the empty ones.
    const CodeCounts& counts() const { return counts_; }
    std::uint64_t operator[](std::uint8_t code) const { return counts_[code]; }

private:
    CodeCounts counts_{};
    std::vector<std::uint8_t> saved_;  // each cell's code as counted, 1024 a column
};

}  // namespace karvell
