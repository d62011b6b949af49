/*
 * Turns the map objects of LVZ files into placed pictures, finds the object at a map pixel and
 * draws objects onto a canvas over the map. build makes one frame for each picture file and way of
 * cutting it, and the placed objects refer to frames by index, sorted by layer, so that drawing
 * forwards and searching backwards agree on what lies on top. In a frame, pixel 0 means nothing
 * shows. At full size and above, drawing copies pixels; below it, it averages blocks from sums
 * cached for each frame, with a slower path where objects overlap.
 */
#include "map/map_objects.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <tuple>

#include "common/text.h"
#include "lvz/lvz_picture.h"

namespace karvell {

// A frame's pixels added up by blocks of the reduced map, for one position of the frame against
// the block grid. Objects that use the same frame at the same offset can share it.
struct MapObjects::BlockSums {
    int across = 0, down = 0;  // blocks
    // Four words a block: the sums of the three colour lanes of the pixels
    // that show, and how many show.
    std::vector<std::uint32_t> sums;
};

// Keyed by frame index, block size and the two offsets. A std::map keeps its entries in place as
// others are added, which drawReduced needs: it holds pointers to many sums while it asks for
// more. The indices mean this object's own frames, so a cache can't serve another MapObjects.
struct MapObjects::Cache {
    std::mutex lock;
    std::map<std::tuple<std::size_t, int, int, int>, BlockSums> sums;
};

namespace {

constexpr std::uint32_t kBoxColour = 0xFFFF00FFu;  // magenta, 0xAARRGGBB

// 0xAARRGGBB as the canvas takes it, opaque.
std::uint32_t inOrder(std::uint32_t argb, MapTiles::Order order) {
    // Full opacity also keeps a shown black pixel from becoming 0, which frames use for a pixel
    // that doesn't show.
    argb |= 0xFF000000u;
    if (order == MapTiles::Order::Argb) return argb;
    // Red, green, blue, opacity in memory order, whatever the machine's byte order: 0xFFFF00FF
    // becomes the bytes FF 00 FF FF.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                                   static_cast<std::uint8_t>(argb), 0xFF};
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Changes only A to Z, whatever the locale, so that frame keys treat names differing in those
// letters' case as the same.
std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// FNV-1a over a picture's bytes, eight at a time: enough to tell a picture replaced.
std::uint64_t digestOf(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    std::size_t i = 0;
    // memcpy reads each word without asking for alignment; the up to seven bytes left over go in
    // singly.
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        h = (h ^ word) * 0x100000001b3ull;
    }
    for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
    return h | 1;  // never 0, which stands for "not yet worked out"
}

// Rounds down for negative numbers too, where C++ division rounds towards 0, as objects may start
// left of or above the map. With b = 8, -1 gives -1 here and 7 from floorMod; plain division would
// give 0 and -1. b must be above 0.
int floorDiv(long long a, int b) { return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b)); }
int floorMod(long long a, int b) { return static_cast<int>(a - static_cast<long long>(floorDiv(a, b)) * b); }

// Byte k of a pixel word, counted from the lowest. The averaging below works on lanes 0 to 2 and
// sets the fourth to 0xFF, so it needs the opacity in the top byte.
std::uint32_t lane(std::uint32_t word, int k) { return (word >> (8 * k)) & 0xFFu; }

// The code a cell shows, as drawMap chooses it.
struct Shown {
    const MapGrid& grid;
    const SwapTable* table;
    std::uint8_t operator()(int x, int y) const {
        const std::size_t at = std::size_t(x) * MapGrid::kStride + std::size_t(y);
        const std::uint8_t code = grid.data()[at];
        // Without a table, a loaded code shows as it stands.
        return grid.paintedData()[at] || !table ? code : (*table)[code];
    }
};

}  // namespace

// A mutex can't be moved, so the cache sits behind a pointer that a move hands over with the
// frames it describes. The destructor and moves are defined here, where Cache is a complete type.
MapObjects::MapObjects() : cache_(std::make_unique<Cache>()) {}
MapObjects::~MapObjects() = default;
MapObjects::MapObjects(MapObjects&&) noexcept = default;
MapObjects& MapObjects::operator=(MapObjects&&) noexcept = default;

MapObjects::MapObjects(const std::vector<const LvzFile*>& files, MapTiles::Order order) : MapObjects() {
    build(files, order, nullptr);
}

MapObjects::MapObjects(const std::vector<const LvzFile*>& files, MapTiles::Order order, const MapObjects& previous)
    : MapObjects() {
    build(files, order, &previous);
}

// Goes through the map objects in file, section and list order, finding or making the frame of
// each, then sorts them and words the problems. With `previous`, frames whose key matches are
// copied instead of decoded. The key doesn't hold the pixel order, so `previous` must have been
// built with the same one.
void MapObjects::build(const std::vector<const LvzFile*>& files, MapTiles::Order order, const MapObjects* previous) {
    std::map<FrameKey, std::size_t> before;
    if (previous)
        for (std::size_t i = 0; i < previous->keys_.size(); ++i) before.emplace(previous->keys_[i], i);
    // Decoded once for each file, even when several definitions cut it differently. frameOf then
    // maps a file and its cut to an index in frames_, or to SIZE_MAX when there is nothing to
    // draw.
    std::map<ArenaFile, LvzPicture> pictures;
    std::map<std::tuple<ArenaFile, int, int>, std::size_t> frameOf;
    // A problem's text and how many map objects it leaves without their picture.
    std::map<std::string, std::uint64_t> problems;
    std::vector<std::string> problemOrder;
    // Called once for each map object affected, so the number is the count shown at the end.
    // problemOrder keeps the texts in the order they first came up, which the sorted map would
    // lose.
    auto problem = [&](const std::string& text) {
        if (problems[text]++ == 0) problemOrder.push_back(text);
    };
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::vector<LvzSection>& sections = files[f]->sections;
        for (std::size_t s = 0; s < sections.size(); ++s) {
            if (!sections[s].objects) continue;
            const LvzObjectList& list = *sections[s].objects;
            for (std::size_t i = 0; i < list.objects.size(); ++i) {
                const LvzObject& object = list.objects[i];
                if (!object.mapObject) continue;
                if (object.image >= list.images.size()) {
                    problem("picture definition " + std::to_string(object.image) + ": the object section has " +
                            countOf(list.images.size(), "definition", "definitions"));
                    continue;
                }
                const LvzImage& image = list.images[object.image];
                const std::string name = "\"" + printableText(image.file, 64) + "\"";
                const std::optional<ArenaFile> where = findArenaFile(files, f, image.file);
                if (!where) {
                    problem(name + ": none of the LVZ files holds it");
                    continue;
                }
                const auto key = std::make_tuple(*where, image.across(), image.down());
                auto known = frameOf.find(key);
                const LvzSection& held = files[where->file]->sections[where->section];
                // The digest stays 0 until it is needed, since hashing the picture for each object
                // that shares a known frame would be wasted work.
                FrameKey frameKey{lowered(image.file), image.across(), image.down(), held.content().size(), 0};
                if (known == frameOf.end() && !before.empty()) {
                    frameKey.digest = digestOf(held.content());
                    // A box is not taken over: its picture goes through decoding again, so that
                    // its problem is reported for this build too.
                    if (const auto kept = before.find(frameKey); kept != before.end() && !previous->frames_[kept->second].box) {
                        frames_.push_back(previous->frames_[kept->second]);
                        keys_.push_back(frameKey);
                        known = frameOf.emplace(key, frames_.size() - 1).first;
                    }
                }
                if (known == frameOf.end()) {
                    auto picture = pictures.find(*where);
                    if (picture == pictures.end()) {
                        const LvzSection& file = files[where->file]->sections[where->section];
                        LvzPicture decoded;
                        if (file.readable())
                            decoded = decodePicture(file.content());
                        else
                            decoded.error = "it does not inflate";
                        picture = pictures.emplace(*where, std::move(decoded)).first;
                    }
                    const LvzPicture& source = picture->second;
                    Frame frame;
                    frame.picture = image.file;
                    // The size of one cell of the picture's grid; the loop below copies only the
                    // top left one. A 64 x 32 picture cut 4 across and 2 down gives a 16 x 16
                    // frame, read from rows that are still 64 pixels apart.
                    frame.width = source.width / image.across();
                    frame.height = source.height / image.down();
                    if (source.decoded() && frame.width > 0 && frame.height > 0) {
                        frame.pixels.resize(std::size_t(frame.width) * std::size_t(frame.height));
                        for (int v = 0; v < frame.height; ++v)
                            for (int u = 0; u < frame.width; ++u) {
                                const std::uint32_t argb = source.argb[std::size_t(v) * std::size_t(source.width) + std::size_t(u)];
                                frame.pixels[std::size_t(v) * std::size_t(frame.width) + std::size_t(u)] =
                                    shownPixel(argb) ? inOrder(argb, order) : 0;
                            }
                    } else if (frame.width > 0 && frame.height > 0) {
                        // The picture doesn't decode but its size is known, so a magenta outline
                        // stands in its place. The inside stays 0 and lets the map show through;
                        // objectAt uses `box` to accept a hit there all the same.
                        frame.box = true;
                        frame.pixels.assign(std::size_t(frame.width) * std::size_t(frame.height), 0);
                        const std::uint32_t colour = inOrder(kBoxColour, order);
                        for (int u = 0; u < frame.width; ++u) {
                            frame.pixels[std::size_t(u)] = colour;
                            frame.pixels[std::size_t(frame.height - 1) * std::size_t(frame.width) + std::size_t(u)] = colour;
                        }
                        for (int v = 0; v < frame.height; ++v) {
                            frame.pixels[std::size_t(v) * std::size_t(frame.width)] = colour;
                            frame.pixels[std::size_t(v) * std::size_t(frame.width) + std::size_t(frame.width - 1)] = colour;
                        }
                    }
                    if (!source.decoded()) problem(name + ": " + (source.error.empty() ? "it does not decode" : source.error));
                    if (frame.pixels.empty()) {
                        // Remembered as well, so that later objects with this picture don't try it
                        // again; those objects are left out of objects_.
                        frameOf.emplace(key, SIZE_MAX);
                        continue;
                    }
                    // frames_ and keys_ grow together, as a later build that takes this one as
                    // `previous` finds a frame by the index of its key.
                    frames_.push_back(std::move(frame));
                    if (frameKey.digest == 0) frameKey.digest = digestOf(held.content());
                    keys_.push_back(frameKey);
                    known = frameOf.emplace(key, frames_.size() - 1).first;
                } else if (pictures.count(*where) && !pictures.at(*where).decoded()) {
                    // The frame was settled by an earlier object, so this one only adds to the
                    // problem's count.
                    const LvzPicture& source = pictures.at(*where);
                    problem(name + ": " + (source.error.empty() ? "it does not decode" : source.error));
                }
                if (known->second == SIZE_MAX) continue;
                objects_.push_back({object.x, object.y, object.layer, known->second, {f, s, i}});
            }
        }
    }
    // Stable, so that objects of one layer keep their file order. The drawing goes through this
    // list from the front, so the later of two objects covers the earlier.
    std::stable_sort(objects_.begin(), objects_.end(),
                     [](const Placed& a, const Placed& b) { return a.layer < b.layer; });
    for (const std::string& text : problemOrder)
        problems_.push_back(text + " (" + countOf(problems[text], "map object", "map objects") + ")");
}

Rect MapObjects::area(const Placed& object) const {
    const Frame& f = frames_[object.frame];
    return {object.x, object.y, object.x + f.width, object.y + f.height};
}

// Searches from the last drawn to the first, so the topmost object wins. A pixel that doesn't show
// lets the search go on to what lies below. Tiles play no part: an object hidden behind one is
// still found.
const MapObjects::Placed* MapObjects::objectAt(int x, int y, ObjectLayers layers) const {
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
        if (!showsLayer(layers, it->layer)) continue;
        const Frame& f = frames_[it->frame];
        const int u = x - it->x, v = y - it->y;
        if (u < 0 || v < 0 || u >= f.width || v >= f.height) continue;
        if (f.box || f.pixels[std::size_t(v) * std::size_t(f.width) + std::size_t(u)] != 0) return &*it;
    }
    return nullptr;
}

// The offsets are the frame's left and top within their first block, from 0 to block - 1. Filling
// happens under the lock, so a second thread waits for finished sums; after that an entry isn't
// changed, and the reference can be read without the lock.
const MapObjects::BlockSums& MapObjects::blockSums(std::size_t frame, int block, int offsetX, int offsetY) const {
    const std::lock_guard<std::mutex> guard(cache_->lock);
    auto [it, fresh] = cache_->sums.try_emplace({frame, block, offsetX, offsetY});
    BlockSums& sums = it->second;
    if (!fresh) return sums;
    const Frame& f = frames_[frame];
    // Rounded up to whole blocks. With block 4, offset 3 and width 6, it is (3 + 6 + 3) / 4 = 3
    // blocks: pixel 0 falls in the first, 1 to 4 in the second and 5 in the third.
    sums.across = (offsetX + f.width + block - 1) / block;
    sums.down = (offsetY + f.height + block - 1) / block;
    sums.sums.assign(std::size_t(sums.across) * std::size_t(sums.down) * 4, 0);
    for (int v = 0; v < f.height; ++v)
        for (int u = 0; u < f.width; ++u) {
            const std::uint32_t pixel = f.pixels[std::size_t(v) * std::size_t(f.width) + std::size_t(u)];
            if (pixel == 0) continue;
            std::uint32_t* s = sums.sums.data() +
                               (std::size_t((v + offsetY) / block) * std::size_t(sums.across) + std::size_t((u + offsetX) / block)) * 4;
            s[0] += lane(pixel, 0);
            s[1] += lane(pixel, 1);
            s[2] += lane(pixel, 2);
            s[3] += 1;
        }
    return sums;
}

namespace {

// The drawn part of the map, in map pixels, and what each canvas pixel stands for.
struct Region {
    int x0, y0, x1, y1;  // map pixels, right and bottom exclusive
};

// At 1x and 2x: every shown pixel of every object onto its map pixel.
void drawActual(const PixelCanvas& canvas, const MapTiles& tiles, const MapView& view, const Region& region,
                const MapObjects& objects, ObjectLayers layers, const Shown& shown) {
    // Canvas pixels for each map pixel, along both axes.
    const int k = view.cellPixels / kActualCellPixels;
    const long long originX = static_cast<long long>(view.left) * kActualCellPixels;
    const long long originY = static_cast<long long>(view.top) * kActualCellPixels;
    for (const MapObjects::Placed& object : objects.objects()) {
        if (!showsLayer(layers, object.layer)) continue;
        const MapObjects::Frame& frame = objects.frame(object);
        // Clipping to the region comes first, so the canvas positions below can't be negative and
        // the cell looked up is inside the map. An object wholly outside gets an empty range and
        // draws nothing.
        const int u0 = std::max(0, region.x0 - object.x), u1 = std::min(frame.width, region.x1 - object.x);
        const int v0 = std::max(0, region.y0 - object.y), v1 = std::min(frame.height, region.y1 - object.y);
        const bool under = underTiles(object.layer);
        for (int v = v0; v < v1; ++v) {
            const int my = object.y + v;
            const std::uint32_t* row = frame.pixels.data() + std::size_t(v) * std::size_t(frame.width);
            const long long cy = (my - originY) * k;
            std::uint32_t* out = canvas.pixels + cy * canvas.stride;
            // At 2x a canvas with an odd size ends in half a map pixel: with height 101, the map
            // pixel at canvas row 100 gets one row, not two.
            const int rows = static_cast<int>(std::min<long long>(k, canvas.height - cy));
            for (int u = u0; u < u1; ++u) {
                const std::uint32_t pixel = row[u];
                if (pixel == 0) continue;
                const int mx = object.x + u;
                if (under) {
                    // An object below the tiles shows only where the tile's own pixel is black.
                    // Map pixel 35 is in cell 35 >> 4 = 2, at pixel 35 & 15 = 3 of its picture.
                    const std::uint32_t tile = tiles.picture(kActualCellPixels, shown(mx >> 4, my >> 4))[(my & 15) * 16 + (mx & 15)];
                    if ((tile & 0xFFFFFFu) != 0) continue;
                }
                const long long cx = (mx - originX) * k;
                const int cols = static_cast<int>(std::min<long long>(k, canvas.width - cx));
                for (int dy = 0; dy < rows; ++dy)
                    for (int dx = 0; dx < cols; ++dx) out[dy * canvas.stride + cx + dx] = pixel;
            }
        }
    }
}

// Below 1x: each canvas pixel a block of b x b map pixels.
void drawReduced(const PixelCanvas& canvas, const MapTiles& tiles, const MapView& view, const Region& region,
                 const MapObjects& objects, ObjectLayers layers, const Shown& shown) {
    const int p = view.cellPixels, b = kActualCellPixels / p;
    // These divisions leave no remainder: the region's edges are whole cells or whole canvas
    // pixels, and both are multiples of b map pixels.
    const int bx0 = region.x0 / b, bx1 = region.x1 / b, by0 = region.y0 / b, by1 = region.y1 / b;
    const int width = bx1 - bx0, height = by1 - by0;
    const long long originX = static_cast<long long>(view.left) * p, originY = static_cast<long long>(view.top) * p;
    const std::uint32_t count = static_cast<std::uint32_t>(b * b);
    // How many objects show a pixel in each block (2: more than one).
    thread_local std::vector<std::uint8_t> covered;
    // The buffer keeps its memory from draw to draw on a thread, so the counts have to be set back
    // to 0 here.
    covered.assign(std::size_t(width) * std::size_t(height), 0);
    auto canvasAt = [&](int bx, int by) -> std::uint32_t& {
        return canvas.pixels[(by - originY) * canvas.stride + (bx - originX)];
    };
    auto tileMean = [&](int bx, int by) {
        // A cell is p blocks wide, and the p x p picture of its tile has one pixel for each. With
        // p = 4, block 10 is in cell 2, at pixel 2.
        const int cx = bx / p, cy = by / p;
        return tiles.picture(p, shown(cx, cy))[(by - cy * p) * p + (bx - cx * p)];
    };
    struct Visible {
        const MapObjects::Placed* object;
        const MapObjects::BlockSums* sums;
        int bxa, bya;  // the block of the sums' first
        int xs, xe, ys, ye;  // its blocks in the region
    };
    std::vector<Visible> visible;
    for (const MapObjects::Placed& object : objects.objects()) {
        if (!showsLayer(layers, object.layer)) continue;
        const MapObjects::Frame& frame = objects.frame(object);
        // An object at x = -3 with b = 4 starts in block -1 at offset 1. Its pixel 3, which is map
        // pixel 0, then falls in block (3 + 1) / 4 = 1 of the sums, and -1 + 1 = 0 is the right
        // block.
        const int bxa = floorDiv(object.x, b), bya = floorDiv(object.y, b);
        const int bxe = floorDiv(static_cast<long long>(object.x) + frame.width - 1, b) + 1;
        const int bye = floorDiv(static_cast<long long>(object.y) + frame.height - 1, b) + 1;
        const int xs = std::max(bxa, bx0), xe = std::min(bxe, bx1), ys = std::max(bya, by0), ye = std::min(bye, by1);
        if (xs >= xe || ys >= ye) continue;
        // Asked only for objects that reach into the region, so the cache isn't filled for those
        // out of sight.
        const MapObjects::BlockSums& sums = objects.blockSums(object.frame, b, floorMod(object.x, b), floorMod(object.y, b));
        visible.push_back({&object, &sums, bxa, bya, xs, xe, ys, ye});
    }
    // Whether an object shows in a block at all.
    auto shows = [&](const Visible& v, int bx, int by) {
        // Here the whole tile decides: an object below the tiles shows only in cells whose tile is
        // all black, while drawActual decides pixel by pixel.
        if (underTiles(v.object->layer) && !tiles.allBlack(shown(bx / p, by / p))) return false;
        return v.sums->sums[(std::size_t(by - v.bya) * std::size_t(v.sums->across) + std::size_t(bx - v.bxa)) * 4 + 3] != 0;
    };
    for (const Visible& v : visible)
        for (int by = v.ys; by < v.ye; ++by)
            for (int bx = v.xs; bx < v.xe; ++bx)
                if (shows(v, bx, by)) {
                    std::uint8_t& c = covered[std::size_t(by - by0) * std::size_t(width) + std::size_t(bx - bx0)];
                    // Stops at 2, as only one or several matters, and a plain byte count would
                    // wrap to 0 at 256 objects.
                    c = static_cast<std::uint8_t>(std::min(c + 1, 2));
                }
    auto mean = [&](const std::uint32_t* s, std::uint32_t shownPixels, std::uint32_t tile) {
        // The pixels no object covers take the tile's colour, and adding count / 2 rounds to the
        // nearest. With count 4, three pixels summing to 600 and a tile lane of 102, it is (600 +
        // 102 + 2) / 4 = 176.
        const std::uint32_t rest = count - shownPixels;
        std::uint32_t word = 0xFF000000u;
        for (int k = 0; k < 3; ++k) word |= ((s[k] + rest * lane(tile, k) + count / 2) / count) << (8 * k);
        return word;
    };
    // Blocks of one object from its sums; blocks of several pixel by pixel, below.
    std::vector<std::uint64_t> shared;
    for (std::size_t order = 0; order < visible.size(); ++order) {
        const Visible& v = visible[order];
        for (int by = v.ys; by < v.ye; ++by)
            for (int bx = v.xs; bx < v.xe; ++bx) {
                if (!shows(v, bx, by)) continue;
                const std::size_t at = std::size_t(by - by0) * std::size_t(width) + std::size_t(bx - bx0);
                if (covered[at] > 1) {
                    // The block's index above, the object's place in `visible` in the low 24 bits.
                    // Sorting these numbers brings a block's objects together in drawing order. It
                    // needs fewer than 2^24 visible objects, or the two parts would run into each
                    // other.
                    shared.push_back(std::uint64_t{at} << 24 | order);
                    continue;
                }
                const std::uint32_t* s =
                    v.sums->sums.data() + (std::size_t(by - v.bya) * std::size_t(v.sums->across) + std::size_t(bx - v.bxa)) * 4;
                canvasAt(bx, by) = mean(s, s[3], tileMean(bx, by));
            }
    }
    std::sort(shared.begin(), shared.end());
    std::vector<std::uint32_t> block(count);
    for (std::size_t i = 0; i < shared.size();) {
        const std::size_t at = static_cast<std::size_t>(shared[i] >> 24);
        const int bx = bx0 + static_cast<int>(at % std::size_t(width)), by = by0 + static_cast<int>(at / std::size_t(width));
        std::fill(block.begin(), block.end(), 0);
        // Moves i past all of this block's entries, which is why the outer loop has no step of its
        // own.
        for (; i < shared.size() && static_cast<std::size_t>(shared[i] >> 24) == at; ++i) {
            const MapObjects::Placed& object = *visible[shared[i] & 0xFFFFFF].object;
            const MapObjects::Frame& frame = objects.frame(object);
            for (int dy = 0; dy < b; ++dy) {
                const int v = by * b + dy - object.y;
                if (v < 0 || v >= frame.height) continue;
                for (int dx = 0; dx < b; ++dx) {
                    const int u = bx * b + dx - object.x;
                    if (u < 0 || u >= frame.width) continue;
                    const std::uint32_t pixel = frame.pixels[std::size_t(v) * std::size_t(frame.width) + std::size_t(u)];
                    // A later object replaces the pixel of an earlier one, as at full size. Adding
                    // the objects' sums instead would count a pixel twice where they overlap.
                    if (pixel != 0) block[std::size_t(dy * b + dx)] = pixel;
                }
            }
        }
        std::uint32_t s[3] = {0, 0, 0}, n = 0;
        for (const std::uint32_t pixel : block)
            if (pixel != 0) {
                for (int k = 0; k < 3; ++k) s[k] += lane(pixel, k);
                ++n;
            }
        canvasAt(bx, by) = mean(s, n, tileMean(bx, by));
    }
}

}  // namespace

void drawMapObjects(const PixelCanvas& canvas, const MapGrid& grid, const MapTiles& tiles, const MapView& view,
                    const Rect& cells, const MapObjects& objects, ObjectLayers layers, const SwapTable* table) {
    const int p = view.cellPixels;
    // Checked before the early return, so a wrong scale throws even when there is nothing to draw.
    if (!isCellPixels(p))
        throw std::invalid_argument("not a map scale: " + std::to_string(p) + " pixels per cell");
    if (layers == kNoObjectLayers || objects.objects().empty() || canvas.pixels == nullptr || canvas.width <= 0 ||
        canvas.height <= 0)
        return;
    // The map pixels the canvas shows of the cells asked for; below 1x whole
    // blocks, at 2x whole pixels.
    const long long cellX0 = std::max<long long>({cells.left, 0, view.left});
    const long long cellY0 = std::max<long long>({cells.top, 0, view.top});
    // Rounded up, so that a cell only partly on the canvas is included: 100 canvas pixels at 16 a
    // cell reach into 7 cells. The region's right and bottom edges are then cut to the canvas
    // itself, at 100 map pixels rather than 112.
    const long long cellX1 = std::min<long long>({cells.right, MapGrid::kMapSize, view.left + (canvas.width + p - 1) / p});
    const long long cellY1 = std::min<long long>({cells.bottom, MapGrid::kMapSize, view.top + (canvas.height + p - 1) / p});
    if (cellX0 >= cellX1 || cellY0 >= cellY1) return;
    // Canvas pixels cover (16 / p) map pixels each way below 1x, 1 / (p / 16) at 1x and 2x.
    const auto mapPixels = [&](long long canvasPixels) {
        return p >= kActualCellPixels ? (canvasPixels * kActualCellPixels + p - 1) / p : canvasPixels * (kActualCellPixels / p);
    };
    Region region;
    region.x0 = static_cast<int>(cellX0 * kActualCellPixels);
    region.y0 = static_cast<int>(cellY0 * kActualCellPixels);
    region.x1 = static_cast<int>(std::min(cellX1 * kActualCellPixels, view.left * 16LL + mapPixels(canvas.width)));
    region.y1 = static_cast<int>(std::min(cellY1 * kActualCellPixels, view.top * 16LL + mapPixels(canvas.height)));
    const Shown shown{grid, table};
    if (p >= kActualCellPixels)
        drawActual(canvas, tiles, view, region, objects, layers, shown);
    else
        drawReduced(canvas, tiles, view, region, objects, layers, shown);
}

// The tiles have to come first, as drawMap would otherwise paint over the objects. Layers below
// the tiles are drawn afterwards too, and are held back by the tile pictures, not by what is on
// the canvas.
void drawMapWithObjects(const PixelCanvas& canvas, const MapGrid& grid, const MapTiles& tiles, const MapView& view,
                        const Rect& cells, const MapObjects& objects, ObjectLayers layers, const SwapTable* table) {
    drawMap(canvas, grid, tiles, view, cells, table);
    drawMapObjects(canvas, grid, tiles, view, cells, objects, layers, table);
}

}  // namespace karvell
