#pragma once

#include <memory>
#include <string>
#include <vector>

#include "map/map_tools.h"
#include "map/wall_brush.h"
#include "map/wall_sets.h"
#include "session/map_steps.h"
#include "session/wall_sets_content.h"

namespace karvell {

// A wall edit of the map (a wall stroke, a box outline, walls taken out, the
// walls of a selection): every cell it and its redraws of the neighbours
// touched, each with what it held before and after.
class WallStep final : public MapStep {
public:
    // The changes in the order they happened: each cell keeps its first
    // "before" and last "after", and cells that ended as they began are left
    // out. Nothing when no cell changed. The summary counts the cells after
    // the caption and `join`: "Wall of 14 cells".
    static std::unique_ptr<WallStep> of(std::string caption, std::vector<CellChange> changes,
                                        const char* join = " of ");

    std::string caption() const override { return caption_; }
    std::string summary() const override { return summary_; }
    std::size_t bytes() const override { return sizeof *this + cells_.size() * sizeof(CellChange); }
    void undo(MapContent& map) const override;
    void redo(MapContent& map) const override;
    MapChange change() const override { return {false, bounds_}; }
    std::size_t cells() const { return cells_.size(); }

private:
    std::string caption_, summary_;
    std::vector<CellChange> cells_;  // in cell order
    Rect bounds_;
};

// A change of one wall-tile set: a slot or a block of slots set, or the set cleared.
class WallSetStep final : public MapStep {
public:
    WallSetStep(std::string caption, std::string summary, int set, const WallSet& before, const WallSet& after)
        : caption_(std::move(caption)), summary_(std::move(summary)), set_(set), before_(before), after_(after) {}

    std::string caption() const override { return caption_; }
    std::string summary() const override { return summary_; }
    std::size_t bytes() const override { return sizeof *this; }
    void undo(MapContent& map) const override { setOf(map) = before_; }
    void redo(MapContent& map) const override { setOf(map) = after_; }
    MapChange change() const override { return {false, {}, {{&WallSetsContent::kind(), {}}}}; }

private:
    WallSet& setOf(MapContent& map) const { return map.part<WallSetsContent>().sets[static_cast<std::size_t>(set_)]; }

    std::string caption_, summary_;
    int set_;
    WallSet before_, after_;
};

}  // namespace karvell
