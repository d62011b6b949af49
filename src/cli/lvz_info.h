#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/warning.h"
#include "lvz/lvz_file.h"

namespace karvell {
class MapGrid;
}

namespace karvell::cli {

// What `info` tells about one LVZ file.
struct LvzInfo {
    std::string path;
    std::uint64_t bytes = 0;
    LvzFile file;
    struct Picture {
        std::optional<int> width, height;  // when it decodes
        std::string problem;               // why it does not
    };
    // One a picture definition, of each object section in order.
    std::vector<Picture> pictures;
    Warnings warnings;  // damage met on reading
};

// Throws KarvellError when the file cannot be read or is no LVZ file.
LvzInfo inspectLvz(const std::string& path);
std::string lvzInfoText(const LvzInfo& info);
// {"files": [...], "images": [...], "objects": [...]}
nlohmann::json lvzInfoJson(const LvzInfo& info);

// Whether a file is named *.lvz or starts as an LVZ file does (a level never does).
bool isLvzFile(const std::string& path);

// How an arena's map objects lie on a level's map.
struct MapObjectPlaces {
    std::string path;  // the LVZ file's
    std::uint64_t mapObjects = 0;
    std::uint64_t outsideMap = 0;  // a part of the picture past the map's edge
    std::uint64_t overNoTile = 0;  // inside the map, but no cell under the picture holds a tile
};
// One a file; an object whose picture is unknown counts as its top-left pixel.
std::vector<MapObjectPlaces> placeMapObjects(const MapGrid& grid, const std::vector<std::string>& paths,
                                             const std::vector<const LvzFile*>& files);

}  // namespace karvell::cli
