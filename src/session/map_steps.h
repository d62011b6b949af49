#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "level/metadata.h"
#include "map/map_grid.h"
#include "map/map_tools.h"
#include "map/packed_grid.h"
#include "session/history.h"
#include "session/map_content.h"

namespace karvell {

// One edit of the map that applies and takes itself back. A new kind of edit
// is one new subclass; the history and the document need nothing else.
class MapStep {
public:
    using Target = MapContent;
    virtual ~MapStep() = default;
    // The menu's name for it: "Paint", "Fill of 12 cells", "Edit Map".
    virtual std::string caption() const = 0;
    // The sentence after "Undid " and "Redid ": "Paint of 3 cells".
    virtual std::string summary() const { return caption(); }
    virtual std::size_t bytes() const = 0;
    virtual void undo(MapContent& map) const = 0;
    virtual void redo(MapContent& map) const = 0;
    virtual MapChange change() const = 0;
};

using MapHistory = History<MapStep>;

// A stroke of the brush or the eraser, press to release.
class StrokeStep final : public MapStep {
public:
    // The stroke's changes in the order they happened: each cell keeps its
    // first "before" and last "after", and cells that ended as they began
    // are left out. Nothing when no cell changed.
    static std::unique_ptr<StrokeStep> of(std::vector<CellChange> changes);

    std::string caption() const override;
    std::string summary() const override;
    std::size_t bytes() const override;
    void undo(MapContent& map) const override;
    void redo(MapContent& map) const override;
    MapChange change() const override { return {false, bounds_}; }

private:
    std::vector<CellChange> cells_;  // in cell order
    Rect bounds_;
};

// A tool's edit of a rectangle (a rectangle fill, a paste, a cut, a move):
// its cells before and after, column by column.
class BlockStep final : public MapStep {
public:
    // Nothing when the edit changed no cell. A caption that does not count
    // its cells ("Paste", unlike "Rectangle of 9 cells") gets a summary that
    // counts the cells that changed.
    enum class Counted { No, Yes };
    static std::unique_ptr<BlockStep> of(std::string caption, Counted counted, Rect bounds,
                                         std::vector<MapGrid::Cell> before, std::vector<MapGrid::Cell> after);

    std::string caption() const override { return caption_; }
    std::string summary() const override;
    std::size_t bytes() const override;
    void undo(MapContent& map) const override { writeCells(map.grid, bounds_, before_); }
    void redo(MapContent& map) const override { writeCells(map.grid, bounds_, after_); }
    MapChange change() const override { return {false, bounds_}; }

private:
    std::string caption_;
    mutable std::string summary_;
    Rect bounds_;
    std::vector<MapGrid::Cell> before_, after_;
};

// A bucket fill: the runs it painted with one cell, each with what it held,
// far smaller than its rectangle twice over.
class FillStep final : public MapStep {
public:
    FillStep(std::string caption, Rect bounds, std::vector<FilledRun> runs, MapGrid::Cell after)
        : caption_(std::move(caption)), bounds_(bounds), runs_(std::move(runs)), after_(after) {}

    std::string caption() const override { return caption_; }
    std::size_t bytes() const override { return sizeof *this + runs_.size() * sizeof(FilledRun); }
    void undo(MapContent& map) const override;
    void redo(MapContent& map) const override;
    MapChange change() const override { return {false, bounds_}; }

private:
    std::string caption_;
    Rect bounds_;
    std::vector<FilledRun> runs_;
    MapGrid::Cell after_;
};

// What "Edit Map" replaces: the grid, packed, the metadata read with it and
// what each kind of content keeps beside the metadata.
struct LoadedMap {
    PackedGrid grid;
    LevelMetadata metadata;
    MapParts::Kept parts;
};

// "Edit Map": the map before and after.
class ReloadStep final : public MapStep {
public:
    ReloadStep(LoadedMap before, LoadedMap after);

    std::string caption() const override { return "Edit Map"; }
    std::size_t bytes() const override { return bytes_; }
    void undo(MapContent& map) const override { put(before_, map); }
    void redo(MapContent& map) const override { put(after_, map); }
    MapChange change() const override;

private:
    static void put(const LoadedMap& loaded, MapContent& map);

    LoadedMap before_, after_;
    std::size_t bytes_ = 0;
};

}  // namespace karvell
