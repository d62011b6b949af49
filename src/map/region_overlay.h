#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "map/map_regions.h"
#include "map/map_render.h"

namespace karvell {

// How a choice of shown regions looks over the map: a cell shows its shown
// regions' colours mixed, translucent; a region's edge is a line in its own
// colour along the sides of its cells that border cells outside it. Colours
// are premultiplied 0xAARRGGBB; 0 shows nothing.
class RegionPaint {
public:
    static constexpr std::uint32_t kFillAlpha = 90;
    static constexpr std::uint32_t kEdgeAlpha = 230;

    // `shown[i]`: whether region i is shown (missing entries are); `onTop`,
    // when set, is drawn over the others (the chosen region).
    RegionPaint(const MapRegions& regions, const std::vector<bool>& shown, std::optional<std::size_t> onTop = {});

    std::uint32_t fill(RegionCoverage::SetId id) const {
        if (id >= filledUpTo_) fillAll();
        return fills_[id];
    }
    // Every set's fill, by set.
    const std::uint32_t* fillTable() const {
        if (filledUpTo_ < coverage_.setCount()) fillAll();
        return fills_.data();
    }
    // The edge a cell of `inside` shows on its side towards a cell of
    // `outside`: the colour of the topmost shown region in the one and not in
    // the other; 0 when there is none.
    std::uint32_t edge(RegionCoverage::SetId inside, RegionCoverage::SetId outside) const;
    // Whether any region is shown at all.
    bool anyShown() const { return !looks_.empty(); }

private:
    struct Look {
        int rank;            // higher is drawn later, on top
        std::uint32_t rgb;
    };
    // The fill of every set the coverage has made, worked out at once.
    void fillAll() const;

    const RegionCoverage& coverage_;
    std::unordered_map<std::uint32_t, Look> looks_;  // shown regions by key
    mutable std::vector<std::uint32_t> fills_;  // by set; kNone's is 0
    mutable std::vector<std::uint32_t> outerEdges_;
    mutable std::size_t filledUpTo_ = 0;
    mutable std::unordered_map<std::uint64_t, std::uint32_t> edges_;
};

// Draws the shown regions of the cells of `cells` onto a canvas of
// premultiplied pixels laid over the map picture drawn with the same view
// (drawMap's places and clipping); cells of no shown region become 0.
// `spans`, when given (one a map row), says where the canvas may hold pixels
// other than 0 before, and is set to where it may after: the rest of a row is
// neither cleared again nor needs laying over the picture.
void drawRegionOverlay(const PixelCanvas& overlay, const RegionCoverage& coverage, const RegionPaint& paint,
                       const MapView& view, const Rect& cells, std::vector<RowSpan>* spans = nullptr);

// `over` (premultiplied) laid on an opaque 0xFFRRGGBB pixel.
inline std::uint32_t blendOver(std::uint32_t under, std::uint32_t over) {
    const std::uint32_t a = over >> 24;
    if (a == 0) return under;
    const std::uint32_t keep = 255 - a;
    const auto channel = [&](int shift) {
        const std::uint32_t u = under >> shift & 0xFF, o = over >> shift & 0xFF;
        return ((o * 255 + u * keep + 127) / 255) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

}  // namespace karvell
