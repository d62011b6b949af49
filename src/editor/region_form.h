#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "level/region_chunk.h"
#include "session/report.h"

namespace karvell {

class MapDocument;
class MapRegions;

// What the region properties form holds: the name, a box for each flag (in
// the order of kRegionFlags), the auto-warp with its coordinates as the
// boxes show them (0 for "where the ship is") and its arena ("" for this
// one), and a colour once one is chosen in the form.
struct RegionFields {
    std::string name;
    std::array<bool, std::size(kRegionFlags)> flags{};
    bool autoWarp = false;
    int warpX = 0, warpY = 0;
    std::string arena;
    std::optional<std::uint32_t> colour;
};

// The region properties form of one region, for the window's dialog and the
// page's: the fields as they start, and the fields back into the region's
// properties. A warp the fields show as it was read stays as it was written.
class RegionForm {
public:
    RegionForm(const MapRegions& regions, std::size_t place);

    std::size_t place() const { return place_; }
    // "Properties of region \"Goal\"".
    const std::string& title() const { return title_; }
    const RegionFields& fields() const { return fields_; }
    // The colour the form shows before one is chosen.
    std::uint32_t colour() const { return colour_; }
    // "Kept as they are: rPYC, rXYZ", or "Nothing else is stored with it."
    const std::string& kept() const { return kept_; }

    RegionProperties properties(const RegionFields& fields) const;
    // The fields into the map as one undo step; when they cannot be written
    // (a name in use, an arena name too long), the map's reason and no step.
    Report apply(MapDocument& map, const RegionFields& fields) const;

    // What a coordinate box shows for a stored value: 0 stands for the ship's
    // own coordinate, which the file keeps as -1.
    static int shownCoordinate(std::int16_t value);

private:
    std::size_t place_;
    RegionProperties read_;
    RegionFields fields_;
    std::string title_;
    std::uint32_t colour_ = 0;
    std::string kept_;
};

}  // namespace karvell
