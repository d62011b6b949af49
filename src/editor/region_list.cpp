/*
 * Presents the map's regions as rows and remembers which is chosen and which are hidden. The
 * regions are read from the map on each call; the list itself stores keys, which still find a
 * region after its place has changed. After the regions change, regionsChanged() must run to bring
 * the choice up to date.
 */
#include "editor/region_list.h"

#include <algorithm>

#include "common/text.h"
#include "level/region_chunk.h"
#include "session/map_document.h"

namespace karvell {

std::vector<RegionRow> RegionList::rows() const {
    const MapRegions& regions = map_.regions().list();
    std::vector<RegionRow> rows;
    rows.reserve(regions.size());
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const MapRegions::Region& region = regions[i];
        RegionRow row;
        row.key = region.key;
        const std::string& name = region.properties.name;
        // Unnamed regions are named by place counted from 1, so such a name can change when the
        // order does.
        row.name = name.empty() ? regionName({}, i + 1) : printableText(name);
        row.colour = regions.colour(i);
        row.tiles = region.count;
        row.tilesText = withThousands(region.count);
        switch (region.state) {
            case MapRegions::State::Held: row.what = propertiesInShort(region.properties); break;
            case MapRegions::State::Damaged: row.what = "damaged: kept as it is"; break;
            case MapRegions::State::NotHeld: row.what = "kept as it is: more regions than the editor holds"; break;
        }
        row.kept = region.kept;
        row.tip = row.name;
        // The tip grows only by the parts that exist, such as "Goal: no weapons" and then a second
        // line with the kept chunk types.
        if (!row.what.empty()) row.tip += ": " + row.what;
        if (!row.kept.empty()) {
            row.tip += "\nKept as they are: ";
            for (std::size_t k = 0; k < row.kept.size(); ++k) row.tip += (k ? ", " : "") + row.kept[k];
        }
        row.shown = shown(region.key);
        row.chosen = region.key == chosen_;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<std::size_t> RegionList::chosenPlace() const { return map_.regions().list().indexOf(chosen_); }

void RegionList::choose(std::uint32_t key) {
    const auto place = map_.regions().list().indexOf(key);
    // An unknown key clears the choice; 0 stands for no region.
    chosen_ = place ? key : 0;
    if (place) chosenPlace_ = *place;
}

bool RegionList::regionsChanged() {
    if (chosen_ == 0) return false;
    const MapRegions& regions = map_.regions().list();
    if (const auto place = regions.indexOf(chosen_)) {
        // The place is noted while the region still exists, since it cannot be looked up once the
        // region is gone.
        chosenPlace_ = *place;
        return false;
    }
    // The choice passes to the region now at the old place, or to the last one: if place 2 of
    // three regions is removed, min(2, 1) chooses place 1. An emptied list leaves no choice.
    chosen_ = regions.size() == 0 ? 0 : regions[std::min(chosenPlace_, regions.size() - 1)].key;
    return true;
}

void RegionList::setShown(std::uint32_t key, bool shown) {
    if (shown)
        hidden_.erase(key);
    else
        hidden_.insert(key);
}

RegionShow RegionList::show() const {
    const MapRegions& regions = map_.regions().list();
    RegionShow show;
    // One flag for each region, in list order. With allShown_ off they all stay false, yet the
    // chosen region is still reported in onTop.
    show.shown.resize(regions.size(), false);
    if (allShown_)
        for (std::size_t i = 0; i < regions.size(); ++i) show.shown[i] = shown(regions[i].key);
    show.onTop = chosenPlace();
    return show;
}

}  // namespace karvell
