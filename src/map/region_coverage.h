#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "level/region_tiles.h"
#include "tileset/image.h"

namespace karvell {

// The cells of a map row from left to right - 1; none when left >= right.
struct RowSpan {
    int left = RegionTiles::kSize, right = 0;
    bool empty() const { return left >= right; }
    friend bool operator==(const RowSpan&, const RowSpan&) = default;
};

// Which regions cover each cell of the map, kept as the number of a set of
// regions per cell: drawing looks up one number a cell, however many regions
// the map has, and an edit costs the cells it changes. Regions are named by
// keys that stay theirs while the map is open.
class RegionCoverage {
public:
    using SetId = std::uint32_t;
    static constexpr SetId kNone = 0;
    static constexpr int kSize = RegionTiles::kSize;

    RegionCoverage();

    SetId at(int x, int y) const { return row(y)[x]; }
    // The sets of a row, x from 0 to 1023.
    const SetId* row(int y) const;
    // No cell is covered (and no memory is taken for the cells).
    bool empty() const { return cells_.empty(); }
    // A set's regions, their keys ascending; empty for kNone.
    const std::vector<std::uint32_t>& regions(SetId id) const { return sets_[id]; }
    // The cells of row y that may be covered: none outside it are, so a
    // row's work can stop there. Grows with the cells regions gain.
    RowSpan span(int y) const { return spans_.empty() ? RowSpan{} : spans_[static_cast<std::size_t>(y)]; }
    // Sets made so far (some may no longer cover any cell): ids are below it.
    std::size_t setCount() const { return sets_.size(); }

    // No cell covered; the sets start afresh.
    void clear();
    // Every cell of `tiles` gains the region, or loses it.
    void add(std::uint32_t key, const RegionTiles& tiles);
    void remove(std::uint32_t key, const RegionTiles& tiles);
    // Row y's cells in word w whose bits are set in `changed` now hold the
    // region where `now` has the bit, and lack it where not.
    void follow(std::uint32_t key, int y, int w, std::uint64_t changed, std::uint64_t now);

private:
    SetId with(SetId id, std::uint32_t key);
    SetId without(SetId id, std::uint32_t key);
    SetId idOf(std::vector<std::uint32_t> regions);

    std::vector<SetId> cells_;  // row after row; none until a region covers a cell
    std::vector<RowSpan> spans_;
    std::vector<std::vector<std::uint32_t>> sets_;
    std::map<std::vector<std::uint32_t>, SetId> ids_;
    // (set << 32 | key) -> the set with or without the region.
    std::unordered_map<std::uint64_t, SetId> withMemo_, withoutMemo_;
};

}  // namespace karvell
