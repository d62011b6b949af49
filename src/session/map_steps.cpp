/*
 * Builds map edits for the undo history and plays them back either way: strokes, rectangle blocks,
 * bucket fills and whole-map reloads. The `of` functions reduce an edit's cells to a step and
 * return null when nothing differs, so their callers must test the result. Steps store cell values
 * rather than differences: undo writes what was there before and redo what came after, neither
 * looking at what the map holds now.
 */
#include "session/map_steps.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "common/text.h"

namespace karvell {

std::unique_ptr<StrokeStep> StrokeStep::of(std::vector<CellChange> changes) {
    // Stable: a cell's changes stay in the order they happened.
    std::stable_sort(changes.begin(), changes.end(), [](const CellChange& a, const CellChange& b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    auto step = std::unique_ptr<StrokeStep>(new StrokeStep);
    // Each pass takes one cell's changes, from i up to j. A cell going from A to B and back to A
    // keeps the first before and the last after, both A, and is dropped.
    for (std::size_t i = 0; i < changes.size();) {
        std::size_t j = i + 1;
        while (j < changes.size() && changes[j].x == changes[i].x && changes[j].y == changes[i].y) ++j;
        CellChange cell = changes[i];
        cell.after = changes[j - 1].after;
        if (cell.before != cell.after) step->cells_.push_back(cell);
        i = j;
    }
    if (step->cells_.empty()) return nullptr;
    step->cells_.shrink_to_fit();
    Rect& b = step->bounds_;
    // Starts inside out, so the first cell sets all four sides. Right and bottom lie one past the
    // last cell: cells (3,4) and (5,4) give left 3, top 4, right 6, bottom 5.
    b = {MapGrid::kMapSize, MapGrid::kMapSize, 0, 0};
    for (const CellChange& c : step->cells_) {
        b.left = std::min<int>(b.left, c.x);
        b.top = std::min<int>(b.top, c.y);
        b.right = std::max<int>(b.right, c.x + 1);
        b.bottom = std::max<int>(b.bottom, c.y + 1);
    }
    return step;
}

std::string StrokeStep::caption() const {
    const bool erased = std::all_of(cells_.begin(), cells_.end(),
                                    [](const CellChange& c) { return c.after.code == 0; });
    return erased ? "Erase" : "Paint";
}

std::string StrokeStep::summary() const {
    return caption() + " of " + countOf(cells_.size(), "cell", "cells");
}

std::size_t StrokeStep::bytes() const { return sizeof *this + cells_.size() * sizeof(CellChange); }

void StrokeStep::undo(MapContent& map) const {
    for (const CellChange& c : cells_) map.grid.setCell(c.x, c.y, c.before);
}

void StrokeStep::redo(MapContent& map) const {
    for (const CellChange& c : cells_) map.grid.setCell(c.x, c.y, c.after);
}

std::unique_ptr<BlockStep> BlockStep::of(std::string caption, Counted counted, Rect bounds,
                                         std::vector<MapGrid::Cell> before, std::vector<MapGrid::Cell> after) {
    if (before == after) return nullptr;
    auto step = std::unique_ptr<BlockStep>(new BlockStep);
    // Copied before the caption is moved away below. An empty summary_ means the changed cells are
    // still to be counted.
    if (counted == Counted::Yes) step->summary_ = caption;
    step->caption_ = std::move(caption);
    step->bounds_ = bounds;
    step->before_ = std::move(before);
    step->after_ = std::move(after);
    return step;
}

std::string BlockStep::summary() const {
    // Counted when first asked (an undo's sentence), not on every paste.
    if (summary_.empty()) {
        static_assert(sizeof(MapGrid::Cell) == 2);
        // Compared as bytes, a cell's code and mark side by side: a loop the compiler vectorises.
        const auto* a = reinterpret_cast<const std::uint8_t*>(before_.data());
        const auto* b = reinterpret_cast<const std::uint8_t*>(after_.data());
        std::size_t changed = 0;
        for (std::size_t i = 0; i < before_.size(); ++i) {
            // Copying two bytes into an integer avoids reading through a misaligned or wrongly
            // typed pointer. A cell adds 1 whether its code, its mark or both differ.
            std::uint16_t x, y;
            std::memcpy(&x, a + 2 * i, 2);
            std::memcpy(&y, b + 2 * i, 2);
            changed += x != y;
        }
        summary_ = caption_ + " of " + countOf(changed, "cell", "cells");
    }
    return summary_;
}

std::size_t BlockStep::bytes() const {
    return sizeof *this + (before_.size() + after_.size()) * sizeof(MapGrid::Cell);
}

void FillStep::undo(MapContent& map) const {
    // Every run brings its own earlier cell, while redo paints the one after_ over them all.
    for (const FilledRun& run : runs_) paintRun(map.grid, run, run.before);
}

void FillStep::redo(MapContent& map) const {
    for (const FilledRun& run : runs_) paintRun(map.grid, run, after_);
}

namespace {

// What a level's metadata weighs in the history: its chunks' bytes.
std::size_t metadataBytes(const LevelMetadata& metadata) {
    if (!metadata.section) return 0;
    std::size_t bytes = metadata.section->tail.size();
    for (const MetadataChunk& chunk : metadata.section->chunks) bytes += chunk.type.size() + chunk.data.size();
    return bytes;
}

}  // namespace

ReloadStep::ReloadStep(LoadedMap before, LoadedMap after) : before_(std::move(before)), after_(std::move(after)) {
    // Measured from the members, since the parameters have been moved from by now.
    bytes_ = sizeof *this + before_.grid.bytes() + after_.grid.bytes() + metadataBytes(before_.metadata) +
             metadataBytes(after_.metadata);
}

void ReloadStep::put(const LoadedMap& loaded, MapContent& map) {
    loaded.grid.unpackInto(map.grid);
    // The metadata has to be in place before the parts are restored, because they read it from the
    // map: the regions, for one, are decoded from it again.
    map.metadata = loaded.metadata;
    map.parts.restore(loaded.parts, map.metadata);
}

MapChange ReloadStep::change() const {
    const Rect map{0, 0, MapGrid::kMapSize, MapGrid::kMapSize};
    MapChange change{true, map, {}};
    MapParts::allChanged(change.content, map);
    return change;
}

}  // namespace karvell
