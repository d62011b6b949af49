#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "map/map_grid.h"

namespace karvell {

// A map grid's cells, codes and painted marks, run-length packed: an empty
// or sparse map takes a few kilobytes, a full map of ever-changing codes
// hardly more than its own bytes, and unpacking costs about one copy of the grid.
class PackedGrid {
public:
    static PackedGrid pack(const MapGrid& grid);
    void unpackInto(MapGrid& grid) const;
    std::size_t bytes() const { return data_.size(); }
    // Equal grids pack to equal bytes.
    friend bool operator==(const PackedGrid&, const PackedGrid&) = default;

private:
    std::vector<std::uint8_t> data_;
};

}  // namespace karvell
