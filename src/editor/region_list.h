#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace karvell {

class MapDocument;

// One row of the region list: the region's key, its name as shown, colour
// (0xRRGGBB), tiles, what it does in short (or why it is kept as it is), the
// parts kept as they are, the row's tooltip, and whether it is shown and chosen.
struct RegionRow {
    std::uint32_t key = 0;
    std::string name;
    std::uint32_t colour = 0;
    std::uint64_t tiles = 0;
    std::string tilesText;  // "1,234"
    std::string what;
    std::vector<std::string> kept;
    std::string tip;
    bool shown = true;
    bool chosen = false;
};

// Which regions the views draw (by place in the list), and the one drawn over the others.
struct RegionShow {
    std::vector<bool> shown;
    std::optional<std::size_t> onTop;
    bool any() const {
        for (const bool s : shown)
            if (s) return true;
        return false;
    }
};

// The Regions panel's list over a map: its rows, which regions are shown
// (each by its box, all by "Show regions"), and the chosen one, which the
// region tool paints and the panel's commands work on. The chosen region
// stays chosen wherever it moves in the list; deleted, its place goes to
// the region after it (or before it, at the end).
class RegionList {
public:
    explicit RegionList(const MapDocument& map) : map_(map) {}

    std::vector<RegionRow> rows() const;

    // The chosen region's key (0 for none) and place.
    std::uint32_t chosen() const { return chosen_; }
    std::optional<std::size_t> chosenPlace() const;
    // A key no region has chooses none.
    void choose(std::uint32_t key);
    // The map's regions changed: the chosen one is found again, or its place
    // passes on. True when another region (or none) is chosen now.
    bool regionsChanged();

    bool allShown() const { return allShown_; }
    void setAllShown(bool shown) { allShown_ = shown; }
    bool shown(std::uint32_t key) const { return !hidden_.count(key); }
    void setShown(std::uint32_t key, bool shown);
    RegionShow show() const;

private:
    const MapDocument& map_;
    std::uint32_t chosen_ = 0;
    std::size_t chosenPlace_ = 0;
    bool allShown_ = true;
    std::unordered_set<std::uint32_t> hidden_;
};

}  // namespace karvell
