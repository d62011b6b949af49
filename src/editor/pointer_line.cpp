/*
 * Builds the status text for one cell by joining its position, what it holds and the view's scale.
 * Only a cell inside the map has its codes and regions looked up; outside, a fixed phrase takes
 * their place.
 */
#include "editor/pointer_line.h"

#include "common/text.h"
#include "level/metadata.h"
#include "level/tile_kind.h"
#include "map/map_regions.h"
#include "map/map_render.h"
#include "session/session.h"

namespace karvell {

namespace {

// " · regions: Base1, NoWeapons" for the regions that hold the cell, in list order.
std::string regionsAt(const MapRegions& regions, int x, int y) {
    std::string names;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const MapRegions::Region& region = regions[i];
        // A region can be without a tile set, so the pointer is tested before the cell is.
        if (!region.tiles || !region.tiles->test(x, y)) continue;
        names += (names.empty() ? "" : ", ") +
                 (region.properties.name.empty() ? regionName({}, i + 1) : printableText(region.properties.name));
    }
    // Without a match the separator and label are left out too, so the caller can append the
    // result as it is.
    return names.empty() ? names : " \u00B7 regions: " + names;
}

}  // namespace

std::string pointerLine(const Session& session, CellPoint cell, int cellPixels) {
    const std::string where = "x " + std::to_string(cell.x) + ", y " + std::to_string(cell.y);
    std::string what = "outside the map";
    // Guards the grid and region lookups below, which take the cell's coordinates.
    if (MapGrid::inMap(cell.x, cell.y)) {
        const MapDocument& map = session.map();
        const std::uint8_t code = map.grid().at(cell.x, cell.y);
        const std::uint8_t saved = map.grid().savedCode(cell.x, cell.y, session.translation().table());
        what = "code " + std::to_string(code);
        // The saved code appears only when the table changes it: 17 sent to 23 reads "code 17,
        // saved as 23", and the kind that follows is that of 23.
        if (saved != code) what += ", saved as " + std::to_string(saved);
        // What the saved code is in the game.
        what += std::string(" \u00B7 ") + kindName(saved);
        what += regionsAt(map.regions(), cell.x, cell.y);
    }
    return where + " \u00B7 " + what + " \u00B7 " + scaleName(cellPixels);
}

}  // namespace karvell
