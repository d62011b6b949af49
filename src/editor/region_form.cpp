/*
 * Turns one region's stored properties into form fields and the edited fields back into
 * properties. The constructor keeps both the properties as read and the fields as first shown;
 * properties() compares against them to keep what the user left alone, and apply() hands the
 * result to the map.
 */
#include "editor/region_form.h"

#include <algorithm>

#include "common/text.h"
#include "map/map_regions.h"
#include "session/map_document.h"

namespace karvell {

// Lossy on purpose of display: -1 shows as 0 and 2000 as 1024, which is why properties() does not
// simply convert the boxes back.
int RegionForm::shownCoordinate(std::int16_t value) { return value < 0 ? 0 : std::min<int>(value, 1024); }

RegionForm::RegionForm(const MapRegions& regions, std::size_t place) : place_(place) {
    const MapRegions::Region& region = regions[place];
    read_ = region.properties;
    title_ = "Properties of " + regionName(printableText(read_.name), place + 1);
    fields_.name = read_.name;
    for (std::size_t i = 0; i < std::size(kRegionFlags); ++i) fields_.flags[i] = flagOf(read_, kRegionFlags[i]);
    fields_.autoWarp = read_.autoWarp.has_value();
    const AutoWarp warp = read_.autoWarp.value_or(AutoWarp{});
    fields_.warpX = shownCoordinate(warp.x);
    fields_.warpY = shownCoordinate(warp.y);
    fields_.arena = warp.arena.value_or("");
    colour_ = regions.colour(place);
    for (const std::string& type : region.kept) kept_ += (kept_.empty() ? "" : ", ") + type;
    kept_ = kept_.empty() ? "Nothing else is stored with it." : "Kept as they are: " + kept_;
}

RegionProperties RegionForm::properties(const RegionFields& fields) const {
    // Starting from what was read carries over properties that have no field in the form.
    RegionProperties p = read_;
    p.name = fields.name;
    for (std::size_t i = 0; i < std::size(kRegionFlags); ++i) flagOf(p, kRegionFlags[i]) = fields.flags[i];
    if (!fields.autoWarp) {
        p.autoWarp.reset();
    } else if (read_.autoWarp && fields.warpX == fields_.warpX && fields.warpY == fields_.warpY &&
               fields.arena == fields_.arena) {
        // A stored x of 2000 shows as 1024; with the fields unchanged the 2000 is kept, not
        // replaced by 1024.
        p.autoWarp = read_.autoWarp;
    } else {
        // Out of range stays out of range, for the map to refuse.
        const auto coordinate = [](int shown) {
            // Clamping before the cast stops wrap-around: 40000 becomes 32767, where the bare cast
            // would give -25536.
            return static_cast<std::int16_t>(shown == 0 ? AutoWarp::kShipsOwn : std::clamp(shown, -32768, 32767));
        };
        AutoWarp warp;
        warp.x = coordinate(fields.warpX);
        warp.y = coordinate(fields.warpY);
        if (!fields.arena.empty()) warp.arena = fields.arena;
        p.autoWarp = warp;
    }
    // Without a chosen colour the stored one stays. The mask drops the top byte: 0xFF336699
    // becomes 0x336699.
    if (fields.colour) p.colour = *fields.colour & 0xFFFFFFu;
    return p;
}

Report RegionForm::apply(MapDocument& map, const RegionFields& fields) const {
    // place_ is an index taken when the form was made, so the region must still be at that place
    // in the list.
    return map.regions().setProperties(place_, properties(fields));
}

}  // namespace karvell
