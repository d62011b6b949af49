#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "level/code_usage.h"
#include "level/map_attributes.h"
#include "level/region_chunk.h"
#include "level/orientation.h"
#include "level/swap_table.h"
#include "map/map_grid.h"
#include "map/map_regions.h"
#include "map/map_tools.h"
#include "map/wall_brush.h"
#include "session/map_steps.h"
#include "session/report.h"
#include "session/session_observer.h"
#include "tileset/image.h"

namespace karvell {

// The editor's side of a session: the map grid with the metadata "Edit Map"
// read with it, and the map's own undo history. It knows nothing of windows;
// the table and the target tileset that drawing and saving go through belong
// to the translation side and are handed in.
class MapDocument {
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
    std::optional<std::string> endStroke();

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

    // The map's regions, read from its metadata in the order of their chunks.
    const MapRegions& regions() const { return content_.regions; }
    // The regions' commands, a region named by its place in the list. Each is
    // one named undo step that writes the region's chunk of the metadata Save
    // writes; one that is refused or would change nothing adds no step and says so.
    Report newRegion(const std::string& name);
    Report renameRegion(std::size_t region, const std::string& name);
    Report deleteRegion(std::size_t region);
    Report setRegionProperties(std::size_t region, const RegionProperties& properties);
    // Adds the region the cells of a rectangle (clipped to the map), or takes them from it.
    Report regionRectangle(std::size_t region, Rect cells, bool add);
    // The same with the bucket fill's area at (x, y).
    Report regionWand(std::size_t region, int x, int y, bool add, const SwapTable& table);
    // Why a region cannot be given this name ("" when it can); `except` may keep it.
    std::string regionNameProblem(const std::string& name, std::optional<std::size_t> except = {}) const;
    // The map's attributes (ATTR) in file order, and their edit as one undo step.
    std::vector<AttributeEntry> attributes() const;
    Report setAttributes(const std::vector<AttributeEdit>& edits);
    // Whether Save with this tileset would leave out regions or attributes
    // edited since "Edit Map": a level without a tileset has no place for them.
    bool editedMetadataNeedsTileset(const Image& targetTileset) const;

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

    // The wall-tile sets "Edit Map" read from the level (DCWT) and Save
    // writes back (map_document_walls.cpp). Sets are numbered 0-7 here and
    // from 1 for the user; each change is one undo step, none when nothing
    // changes.
    const WallSets& wallSets() const { return content_.walls; }
    // Slots of one set (slot, code) set to codes Save writes as they are; 0 empties a slot.
    Report setWallSlots(int set, const std::vector<std::pair<int, std::uint8_t>>& codes, const SwapTable& table);
    Report clearWallSet(int set);
    // A wall stroke with one set, its cells joined as they come; endStroke
    // or endWallStroke ends it as one undo step.
    void beginWallStroke(int set, const SwapTable& table);
    bool paintWall(int x, int y);
    bool eraseWall(int x, int y);
    // What the stroke did, and the slots it lacked; nothing when neither.
    std::optional<Report> endWallStroke();
    // A joined box outline; every cell emptied with the set's tiles around
    // joined again; Map > "Walls of the selection".
    Report wallOutline(Rect cells, int set, const SwapTable& table);
    Report eraseWalls(Rect cells, int set, const SwapTable& table);
    Report convertToWalls(Rect cells, int set, WallConvert which, const SwapTable& table);

private:
    // The wall stroke's step, from the stroke's changes (map_document_walls.cpp).
    std::unique_ptr<MapStep> endWallBrush();
    // Runs a tool's edit of the grid inside `bounds` as one undo step.
    template <class Edit>
    Report blockStep(const std::string& name, BlockStep::Counted counted, Rect bounds, Edit edit);
    // Adds a step that is already applied, and tells the views.
    void pushApplied(std::unique_ptr<const MapStep> step);
    Report stepTaken(const MapStep* step, const char* done, const char* none);
    void tellChanged(const MapChange& change) const;
    // Turns the flip's cells over in the region and its chunk, as one step.
    Report regionTiles(std::size_t region, TileFlip flip, bool add);
    // Refuses what cannot be done to region i; empty when it can.
    std::optional<Report> regionRefused(std::size_t region, const char* what) const;
    void tellHistoryChanged() const;
    void markClean(const SwapTable& table, const Image& targetTileset);

    const Observers& observers_;
    MapContent content_;
    MapHistory history_;
    std::optional<std::vector<CellChange>> stroke_;
    // While a wall stroke is open: its brush, set, and whether it painted.
    std::optional<WallBrush> wallBrush_;
    int wallSet_ = 0;
    bool wallPainted_ = false;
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
