#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "level/code_usage.h"
#include "level/orientation.h"
#include "level/swap_table.h"
#include "map/map_grid.h"
#include "map/map_tools.h"
#include "session/attributes_editor.h"
#include "session/map_editing.h"
#include "session/map_steps.h"
#include "session/regions_editor.h"
#include "session/report.h"
#include "session/session_observer.h"
#include "session/wall_sets_editor.h"
#include "tileset/image.h"

namespace karvell {

// The editor's side of a session: the map grid with the metadata "Edit Map"
// read with it, the content of each kind beside them (content_kinds.h), and
// the map's own undo history. The grid's tools are its own; each other kind
// has an editor of its own here (regions(), walls(), attributes()). It knows
// nothing of windows; the table and the target tileset that drawing and
// saving go through belong to the translation side and are handed in.
class MapDocument : private MapEditing {
public:
    MapDocument(const Observers& observers, MapHistory::Limits limits = {})
        : observers_(observers), history_(limits) {}
    MapDocument(const MapDocument&) = delete;
    MapDocument& operator=(const MapDocument&) = delete;

    const MapGrid& grid() const { return content_.grid; }
    // The source level's metadata that "Edit Map" read with the grid, moved like it.
    const LevelMetadata& metadata() const { return content_.metadata; }
    const MapHistory& history() const { return history_; }
    // The source path text of the last "Edit Map", and what it reported.
    const std::string& sourcePath() const { return sourcePath_; }
    const std::string& loadReport() const { return loadReport_; }
    // The level "Save" writes: the target named at "Edit Map", or the level
    // the last "Save" or "Save As" wrote; a later change of the target box
    // leaves it. Empty when none was named: then Save writes the target the
    // main window names when it runs, and keeps to it from then on.
    const std::string& savePath() const { return savePath_; }

    // "Edit Map": the grid from the source level moved by the flags; an empty
    // grid when that fails. One undo step, unless the grid came out as it was.
    // `savePath` becomes the level Save writes; the table and the tileset are
    // what Save would write the map with now, for modified().
    Report load(const std::string& sourcePath, OrientationFlags flags, const std::string& savePath,
                const SwapTable& table, const Image& targetTileset);

    // Paints a cell inside the map with a code saved as it is (0 empties it);
    // true when the cell changed. Inside a stroke the change joins the
    // stroke's step, outside it is a step of its own.
    bool paintCell(int x, int y, std::uint8_t code);
    // A press starts a stroke, the release of the last button ends it.
    void beginStroke();
    // What the stroke did ("Paint of 14 cells"); nothing when it changed no cell.
    std::optional<std::string> endStroke() override;

    // The tools: each edit is one undo step named after it; cells are painted
    // with codes saved as they are, and what lies outside the map is left out.
    // A tool that would change nothing adds no step.
    Report fillCells(int x, int y, std::uint8_t code, const SwapTable& table);
    Report fillRectangle(Rect cells, std::uint8_t code);
    CellBlock copyCells(Rect cells, const SwapTable& table) const;
    Report pasteCells(const CellBlock& block, int x, int y);
    Report eraseCells(Rect cells, const std::string& name);
    Report moveCells(Rect cells, int x, int y, const SwapTable& table);
    // The code Save writes for a cell; 0 outside the map.
    std::uint8_t savedCodeAt(int x, int y, const SwapTable& table) const;
    // An edit worked out outside the document from its grid (the drawing
    // tools', session/map_drawing.h), taken as one undo step: applied, then
    // told to the views.
    void applyStep(std::unique_ptr<const MapStep> step);

    // The map's content of each kind beside the grid, each with its commands.
    RegionsEditor& regions() { return regions_; }
    const RegionsEditor& regions() const { return regions_; }
    WallSetsEditor& walls() { return walls_; }
    const WallSetsEditor& walls() const { return walls_; }
    AttributesEditor& attributes() { return attributes_; }
    const AttributesEditor& attributes() const { return attributes_; }
    // What Save with this tileset would leave out of the regions, attributes
    // and wall sets edited since "Edit Map" ("regions and attributes", "wall
    // sets"): a level without a tileset has no place for them. Empty when
    // nothing edited would be lost.
    std::string editsLostWithoutTileset(const Image& targetTileset) const;

    // Undo and redo end an open stroke first.
    Report undo();
    Report redo();
    HistoryCaptions captions() const { return history_.captions(); }

    // "Save": the grid through the table, with the target tileset, to the
    // save path (or, without one, to `targetPath`). A save that worked makes
    // the map unmodified.
    WriteOutcome save(const SwapTable& table, const Image& targetTileset, const std::string& targetPath);
    // "Save As": the same into another level, which Save writes from then on
    // when the save worked.
    WriteOutcome saveAs(const std::string& path, const SwapTable& table, const Image& targetTileset);
    // Whether Save would write something else than the level "Edit Map" last
    // loaded or "Save" last wrote: an edit of the map, or a table or target
    // tileset that changed since (a table only where loaded cells use the
    // codes it changed). Undoing back to that point makes it unmodified again.
    bool modified(const SwapTable& table, const Image& targetTileset) const;
    // Whether the map holds edits a reload or closing would lose (the table
    // and the tilesets stay with the session).
    bool hasUnsavedEdits() const;
    // "Discard": the map as it stands counts as unmodified.
    void forgetEdits(const SwapTable& table, const Image& targetTileset);
    // The question to ask before "Save" writes an empty map over a level
    // that has tiles; empty when there is nothing to ask.
    std::string emptyMapQuestion(const std::string& targetPath) const;
    // The question to ask before "Save As" replaces a level that exists
    // ("Replace duel-kb.lvl (8,876 tiles) with this map?"); empty for a new one.
    std::string replaceQuestion(const std::string& path) const;

private:
    // What the editors of each kind use (map_editing.h).
    MapContent& content() override { return content_; }
    const MapContent& content() const override { return content_; }
    void beginStroke(StrokeFinish finish) override;
    std::vector<CellChange>* strokeChanges() override { return stroke_ ? &*stroke_ : nullptr; }
    void tellCellChanged(int x, int y) override;
    // Adds a step that is already applied, and tells the views.
    void pushApplied(std::unique_ptr<const MapStep> step) override;

    // Runs a tool's edit of the grid inside `bounds` as one undo step.
    template <class Edit>
    Report blockStep(const std::string& name, BlockStep::Counted counted, Rect bounds, Edit edit);
    Report stepTaken(const MapStep* step, const char* done, const char* none);
    void tellChanged(const MapChange& change) const;
    void tellHistoryChanged() const;
    void markClean(const SwapTable& table, const Image& targetTileset);

    const Observers& observers_;
    MapContent content_;
    MapHistory history_;
    std::optional<std::vector<CellChange>> stroke_;
    // What makes the open stroke's step; none for a stroke of the brush or the eraser.
    StrokeFinish strokeFinish_;
    RegionsEditor regions_{*this};
    WallSetsEditor walls_{*this};
    AttributesEditor attributes_{*this};
    std::string sourcePath_;
    std::string loadReport_;
    LevelMetadata loadedMetadata_;  // as "Edit Map" read it
    std::string savePath_;
    // What Save would have written the map with at the clean point, once
    // "Edit Map" or "Save" made one; before, only edits count.
    bool hasCleanLevel_ = false;
    SwapTable cleanTable_;
    Image cleanTileset_;
};

// The records of each code among the loaded cells, which Save translates
// through the table (painted cells are saved as they are).
CodeCounts loadedCodes(const MapGrid& grid);

}  // namespace karvell
