#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "lvz/lvz_file.h"
#include "map/map_render.h"

namespace karvell {

// Which of the eight object layers to draw: bit n for layer n.
using ObjectLayers = std::uint8_t;
inline constexpr ObjectLayers kAllObjectLayers = 0xFF;
inline constexpr ObjectLayers kNoObjectLayers = 0;
inline bool showsLayer(ObjectLayers layers, std::uint8_t layer) { return layer < 8 && (layers >> layer & 1); }

// The map objects of an arena's LVZ files, ready to draw: each object's
// first frame in the canvas' pixel order (0 where the game shows nothing),
// in the game's drawing order (by layer, then as the files list them).
class MapObjects {
public:
    // Where an object comes from: files[file].sections[section].objects->objects[index].
    struct Source {
        std::size_t file = 0, section = 0, index = 0;
        friend bool operator==(const Source&, const Source&) = default;
    };
    struct Frame {
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;  // width x height, top row first
        std::string picture;  // the file it comes from
        bool box = false;     // the picture would not decode: a framed box of its size
    };
    struct Placed {
        int x = 0, y = 0;  // the picture's top-left map pixel
        std::uint8_t layer = 0;
        std::size_t frame = 0;
        Source source;
    };

    MapObjects();
    // The pictures are looked up as the game does (findArenaFile). A picture
    // that does not decode is a framed box of its size when that is known and
    // is left out otherwise; problems() names each.
    explicit MapObjects(const std::vector<const LvzFile*>& files, MapTiles::Order order = MapTiles::Order::Argb);
    // The same, taking the frames of `previous` (made in the same order) whose
    // pictures' bytes are still the same instead of decoding them again: what
    // an editor does after each edit of an object.
    MapObjects(const std::vector<const LvzFile*>& files, MapTiles::Order order, const MapObjects& previous);
    ~MapObjects();
    MapObjects(MapObjects&&) noexcept;
    MapObjects& operator=(MapObjects&&) noexcept;

    const std::vector<Placed>& objects() const { return objects_; }
    const Frame& frame(const Placed& object) const { return frames_[object.frame]; }
    // The map pixels an object's frame covers, right and bottom exclusive.
    Rect area(const Placed& object) const;
    // "\"Ast_64_1.png\": it is empty (4 map objects)"; one a picture.
    const std::vector<std::string>& problems() const { return problems_; }
    // The topmost object on a shown layer that shows a pixel at map pixel
    // (x, y) (any pixel of a box's area), or none.
    const Placed* objectAt(int x, int y, ObjectLayers layers) const;

    // Block sums of a frame at a scale, cached: see drawMapObjects.
    struct BlockSums;
    const BlockSums& blockSums(std::size_t frame, int block, int offsetX, int offsetY) const;

private:
    std::vector<Frame> frames_;
    std::vector<Placed> objects_;
    std::vector<std::string> problems_;
    // What each frame was made from: its picture's name, grid and bytes' digest.
    struct FrameKey {
        std::string name;
        int across = 1, down = 1;
        std::size_t size = 0;
        std::uint64_t digest = 0;
        // Spelled out: the browser build's library has no <=> for strings.
        friend bool operator<(const FrameKey& a, const FrameKey& b) {
            return std::tie(a.name, a.across, a.down, a.size, a.digest) < std::tie(b.name, b.across, b.down, b.size, b.digest);
        }
    };
    std::vector<FrameKey> keys_;
    void build(const std::vector<const LvzFile*>& files, MapTiles::Order order, const MapObjects* previous);
    struct Cache;
    std::unique_ptr<Cache> cache_;
};

// Draws the map objects of the shown layers over what drawMap has just drawn
// of the same cells, view and table: layers 0-1 under the tiles (where a
// tile's picture is black: in empty cells), 2-7 over them, black and
// see-through pixels never. At 1x and 2x each picture pixel lands on its map
// pixel. Below 1x a canvas pixel is the mean of the block of map pixels it
// stands for, each pixel the topmost object's where one shows and the tile
// picture's mean there otherwise (a layer under the tiles shows only in cells
// whose picture is all black), so a turned map draws as the turned picture.
// With no layer shown the canvas stays as drawMap left it.
void drawMapObjects(const PixelCanvas& canvas, const MapGrid& grid, const MapTiles& tiles, const MapView& view,
                    const Rect& cells, const MapObjects& objects, ObjectLayers layers,
                    const SwapTable* table = nullptr);

// drawMap, then drawMapObjects over the same cells.
void drawMapWithObjects(const PixelCanvas& canvas, const MapGrid& grid, const MapTiles& tiles, const MapView& view,
                        const Rect& cells, const MapObjects& objects, ObjectLayers layers,
                        const SwapTable* table = nullptr);

}  // namespace karvell
