/*
 * Turns changes in a region's tiles into a set number for each map cell, giving every distinct
 * list of region keys one number. Both add and remove hand their non-zero words to follow, which
 * rewrites just the changed cells through with and without. Those two try a remembered step first,
 * and otherwise build the new key list and let idOf find or assign its number. Sets and remembered
 * steps pile up until clear, so a number keeps its meaning until then.
 */
#include "map/region_coverage.h"

#include <algorithm>
#include <bit>

namespace karvell {

namespace {

const RegionCoverage::SetId kEmptyRow[RegionCoverage::kSize] = {};

}  // namespace

RegionCoverage::RegionCoverage() { clear(); }

const RegionCoverage::SetId* RegionCoverage::row(int y) const {
    return cells_.empty() ? kEmptyRow : cells_.data() + static_cast<std::size_t>(y) * kSize;
}

void RegionCoverage::clear() {
    cells_.clear();
    cells_.shrink_to_fit();
    spans_.clear();
    sets_.assign(1, {});
    ids_.clear();
    // The empty list is registered as kNone, so a cell that loses its last region gets number 0
    // again. Numbers given out before a clear mean nothing after it, which is why both memos go
    // too.
    ids_.emplace(std::vector<std::uint32_t>{}, kNone);
    withMemo_.clear();
    withoutMemo_.clear();
}

RegionCoverage::SetId RegionCoverage::idOf(std::vector<std::uint32_t> regions) {
    const auto [it, added] = ids_.emplace(std::move(regions), static_cast<SetId>(sets_.size()));
    if (added) sets_.push_back(it->first);
    return it->second;
}

RegionCoverage::SetId RegionCoverage::with(SetId id, std::uint32_t key) {
    const std::uint64_t memo = static_cast<std::uint64_t>(id) << 32 | key;
    if (const auto it = withMemo_.find(memo); it != withMemo_.end()) return it->second;
    std::vector<std::uint32_t> regions = sets_[id];
    // Lists stay sorted, so the same regions added in another order give the same list and number.
    // A key already present leaves the set as it is.
    const auto at = std::lower_bound(regions.begin(), regions.end(), key);
    if (at == regions.end() || *at != key) regions.insert(at, key);
    const SetId result = idOf(std::move(regions));
    withMemo_.emplace(memo, result);
    return result;
}

RegionCoverage::SetId RegionCoverage::without(SetId id, std::uint32_t key) {
    const std::uint64_t memo = static_cast<std::uint64_t>(id) << 32 | key;
    if (const auto it = withoutMemo_.find(memo); it != withoutMemo_.end()) return it->second;
    std::vector<std::uint32_t> regions = sets_[id];
    std::erase(regions, key);
    const SetId result = idOf(std::move(regions));
    withoutMemo_.emplace(memo, result);
    return result;
}

void RegionCoverage::follow(std::uint32_t key, int y, int w, std::uint64_t changed, std::uint64_t now) {
    if (changed == 0) return;
    if (cells_.empty()) {
        cells_.assign(static_cast<std::size_t>(kSize) * kSize, kNone);
        spans_.assign(kSize, RowSpan{});
    }
    // Only gains widen the span, by whole words: gaining cell 70 stretches it over 64 to 127.
    // Losses leave it, so it may be too wide but not too narrow.
    if (changed & now) {
        RowSpan& span = spans_[static_cast<std::size_t>(y)];
        span.left = std::min(span.left, w * 64);
        span.right = std::max(span.right, w * 64 + 64);
    }
    SetId* cells = cells_.data() + static_cast<std::size_t>(y) * kSize + w * 64;
    // Neighbouring cells mostly hold the same set: the last change is looked up once.
    SetId lastFrom = kNone, lastTo = kNone;
    bool lastAdd = false, any = false;
    for (std::uint64_t bits = changed; bits != 0; bits &= bits - 1) {
        const int i = std::countr_zero(bits);
        const bool add = (now >> i & 1) != 0;
        SetId& cell = cells[i];
        if (!any || cell != lastFrom || add != lastAdd) {
            lastFrom = cell;
            lastAdd = add;
            lastTo = add ? with(cell, key) : without(cell, key);
            any = true;
        }
        cell = lastTo;
    }
}

void RegionCoverage::add(std::uint32_t key, const RegionTiles& tiles) {
    for (int y = tiles.top(); y < tiles.bottom(); ++y)
        for (int w = tiles.left(); w < tiles.right(); ++w)
            if (const std::uint64_t bits = tiles.row(y)[w]) follow(key, y, w, bits, bits);
}

void RegionCoverage::remove(std::uint32_t key, const RegionTiles& tiles) {
    for (int y = tiles.top(); y < tiles.bottom(); ++y)
        for (int w = tiles.left(); w < tiles.right(); ++w)
            if (const std::uint64_t bits = tiles.row(y)[w]) follow(key, y, w, bits, 0);
}

}  // namespace karvell
