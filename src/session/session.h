#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "level/code_usage.h"
#include "level/metadata.h"
#include "level/orientation.h"
#include "level/swap_table.h"
#include "level/tile_kind.h"
#include "map/map_grid.h"
#include "map/map_tools.h"
#include "session/report.h"
#include "session/translation_history.h"
#include "session/undo_history.h"
#include "tileset/image.h"
#include "tileset/tile_ops.h"

namespace karvell {

// What a window needs to hear to stay in step with the session. Every
// operation that changes the state tells each observer, in the order the
// changes happen; an observer redraws only what it shows.
class SessionObserver {
public:
    static constexpr int kWholeTable = -1;

    virtual void sourceTilesetChanged() {}
    virtual void targetTilesetChanged() {}
    // One entry (its source code), or kWholeTable.
    virtual void tableChanged(int source) { (void)source; }
    // One cell of the map grid changed.
    virtual void cellChanged(int x, int y) { (void)x, (void)y; }
    // "Edit Map" replaced the whole grid.
    virtual void gridReloaded() {}
    virtual void pathsChanged() {}
    virtual void flagsChanged() {}
    // Undo or redo changed cells inside this rectangle (right and bottom exclusive).
    virtual void cellsChanged(const Rect& cells) { (void)cells; }
    // Undo or redo replaced the whole grid; the view origin stays where it is.
    virtual void gridReplaced() {}
    // The undo and redo steps changed: their captions, whether they can be
    // chosen, and whether the map is modified.
    virtual void historyChanged() {}
    // The counts of the source level's codes changed (or came or went).
    virtual void usageChanged() {}
    // The code the editor paints with changed.
    virtual void paintCodeChanged() {}
    // The main window's undo and redo steps changed.
    virtual void translationHistoryChanged() {}

protected:
    ~SessionObserver() = default;
};

// Why a target code was or was not stored in the table (the "Verify Values" rule).
enum class EntryOutcome {
    Stored,
    TargetOutOfRange,    // not a code 0-255
    SourceOutOfRange,    // the source, still being typed, is not a code 0-255
    SourceHasNoPicture,  // "Verify Values" and a source above 190
    TargetHasNoPicture,  // "Verify Values" and a target above 190
};

// What the status line says when the pickers refuse a target or a source,
// and how to allow it ("Target 200 has no tile picture; clear Verify Values to
// use codes above 190"); empty when the entry was stored or the source accepted.
std::string entryRefusal(EntryOutcome outcome, long long source, long long target);
std::string sourceRefusal(long long source, bool verify);

struct CopyReport : Report {
    TileCopyOutcome outcome = TileCopyOutcome::Copied;
};

// The whole state of one run and the commands that change it, with no
// window in sight: the two tilesets, the translation table, the Map toggles,
// the two level path texts, the paint code, and the editor's grid.
// Operations take what a window reads from its controls, return what
// happened, and tell the observers what changed.
class Session {
public:
    Session() = default;
    explicit Session(UndoHistory::Limits limits, TranslationHistory::Limits translationLimits = {})
        : history_(limits), translationHistory_(translationLimits) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void addObserver(SessionObserver* observer);
    void removeObserver(SessionObserver* observer);

    const Image& sourceTileset() const { return sourceTileset_; }
    const Image& targetTileset() const { return targetTileset_; }
    const SwapTable& table() const { return table_; }
    OrientationFlags orientationFlags() const { return flags_; }
    // The two path texts, exactly as typed or chosen.
    const std::string& sourcePath() const { return sourcePath_; }
    const std::string& targetPath() const { return targetPath_; }
    const MapGrid& grid() const { return grid_; }
    // The source level's metadata that "Edit Map" read with the grid, moved
    // like it; the editor's "Save" writes it.
    const LevelMetadata& mapMetadata() const { return mapMetadata_; }
    // The code the editor paints with; the main window's target box sets it.
    std::uint8_t paintCode() const { return paintCode_; }
    const UndoHistory& history() const { return history_; }
    // The table's and the tilesets' steps (the main window's Edit menu).
    const TranslationHistory& translationHistory() const { return translationHistory_; }
    // How many records of each code the file at the source path holds;
    // nothing when no level can be read there.
    const std::optional<CodeCounts>& sourceUsage() const { return usage_; }

    // Start-up: empty tilesets and the identity table, then both tilesets
    // from the default tileset file.
    Report start(const std::filesystem::path& tiles = "tiles.bmp");
    // "Source lvl...": the path text, then both tilesets from that file. A
    // level without a tileset leaves them as they were, and says so; what is
    // odd about the level is in the report's warnings and text.
    Report acceptSourceLevel(const std::string& path);
    // "Target lvl..": the path text, then the target tileset from that file
    // when it exists (and has one), unless the current one is to be kept.
    enum class TilesetChoice { UseLevels, KeepCurrent };
    Report acceptTargetLevel(const std::string& path, TilesetChoice choice = TilesetChoice::UseLevels);
    // Whether "Target lvl.." on `path` would replace a target tileset the user
    // chose ("Target tiles...") or changed (the Tiles commands) since the last
    // one that came from a level or from start-up: then the window asks first.
    bool targetLevelWouldReplaceChosenTileset(const std::string& path) const;
    // "Source tiles..." and "Target tiles...".
    Report loadSourceTileset(const std::string& path);
    Report loadTargetTileset(const std::string& path);
    void setSourceTileset(Image image);
    void setTargetTileset(Image image);
    // Closing the program: both tilesets become empty.
    void releaseTilesets();

    void setSourcePath(const std::string& text);
    void setTargetPath(const std::string& text);

    // The Map toggles; the two rotations exclude each other.
    void toggleMirrorTopBottom();
    void toggleMirrorLeftRight();
    void toggleRotateRight();
    void toggleRotateLeft();
    void setOrientationFlags(OrientationFlags flags);
    // Map > "Remap turned tiles" (off at start): a turned or mirrored swap
    // sends each code, after the table, on to the code of the same kind whose
    // target picture is its own turned the same way. Observers hear flagsChanged.
    bool remapTurnedTiles() const { return remapTurnedTiles_; }
    void setRemapTurnedTiles(bool on);
    void toggleRemapTurnedTiles() { setRemapTurnedTiles(!remapTurnedTiles_); }

    // Whether a source code may become the pickers' current one.
    static bool acceptsSource(long long source, bool verify);
    // Stores target under source when the rule allows it.
    EntryOutcome setTableEntry(long long source, long long target, bool verify);
    Report resetTable();
    // Swap > "Load table...": the identity, then the file's pairs. A file
    // that cannot be read, or has a bad line, leaves the table as it was.
    Report loadTable(const std::string& path);
    // Swap > "Save table...".
    Report saveTable(const std::string& path) const;
    // Swap > "Match tiles by picture": fills the table from the two tilesets
    // in one change of the whole table.
    Report matchTiles();

    Report transformTargetTiles(TileTransform transform);
    // "Copy from Left to Right": tile s of the source tileset into cell t.
    CopyReport copyTile(int s, int t);

    // The codes the source level uses that the table sends to another kind or
    // to 0, with their counts, before any swap (kindChangeSentence and
    // kindChangeList word them); empty without a source level's counts.
    std::vector<KindChange> tableKindChanges() const;

    // "Swap tiles!". When the table sends used codes to another kind or to 0,
    // a second sentence says so ("12 flags become wall tiles; 40 safe-zone
    // tiles are dropped") and details lists them code by code.
    Report swap();
    // "Edit Map": the grid from the source level moved by the toggles; an
    // empty grid when that fails. One undo step, unless the grid came out as
    // it was.
    Report editMap();
    // Paints a cell inside the map with a code saved as it is (0 empties it);
    // true when the cell changed. Inside a stroke the change joins the
    // stroke's step, outside it is a step of its own.
    bool paintCell(int x, int y, std::uint8_t code);
    // The editor's tools. Each edit is one undo step named after it; cells are
    // painted with codes saved as they are, and what lies outside the map is
    // left out. A tool that would change nothing adds no step.
    // Bucket fill: the 4-connected area of cells with the saved code of (x, y).
    Report fillCells(int x, int y, std::uint8_t code);
    // Every cell of the rectangle.
    Report fillRectangle(Rect cells, std::uint8_t code);
    // The saved codes of a rectangle (Copy).
    CellBlock copyCells(Rect cells) const;
    // The block with its top-left cell at (x, y); its empty cells leave the map as it is.
    Report pasteCells(const CellBlock& block, int x, int y);
    // Empties the rectangle's cells: "Cut" or "Delete".
    Report eraseCells(Rect cells, const std::string& name);
    // Lifts the rectangle's cells and puts them down with the top-left at (x, y).
    Report moveCells(Rect cells, int x, int y);
    // The code Save writes for a cell (Pick); 0 outside the map.
    std::uint8_t savedCodeAt(int x, int y) const;
    // A press starts a stroke, the release of the last button ends it.
    void beginStroke();
    void endStroke();
    // Undo and redo end an open stroke first.
    Report undo();
    Report redo();
    // The main window's Undo and Redo: a change of the table or of a tileset.
    Report undoTranslation();
    Report redoTranslation();
    // "Undo Code 1 → 86", "Redo Match tiles by picture"; plain "Undo" and "Redo"
    // when there is nothing.
    std::string translationUndoCaption() const;
    std::string translationRedoCaption() const;
    // "Undo Paint", "Redo Edit Map"; plain "Undo" and "Redo" when there is nothing.
    std::string undoCaption() const;
    std::string redoCaption() const;
    // A value not yet a code paints its low 8 bits: 300 gives 44, -1 gives 255.
    void setPaintCode(long long code);
    // The editor's "Save". A save that worked makes the map unmodified. Loaded
    // cells the table sends to another kind or to 0 are told as swap() tells them.
    Report saveMap();
    // Whether the map differs from the one "Edit Map" last loaded or "Save"
    // last wrote; undoing or redoing back to that map makes it unmodified again.
    bool mapModified() const;
    // "Discard": the map as it stands counts as unmodified.
    void forgetMapEdits();
    // The question to ask before "Save" writes an empty map over a level that
    // has tiles ("The map is empty. Saving replaces hockey-edit.lvl (13,054
    // tiles, 12 regions) with a level without tiles."); empty when there is
    // nothing to ask.
    std::string emptyMapQuestion() const;
    // The source path text of the last "Edit Map", and what it reported.
    const std::string& mapSourcePath() const { return mapSourcePath_; }
    const std::string& mapLoadReport() const { return mapLoadReport_; }

private:
    enum StepPart : unsigned { kTablePart = 1, kSourcePart = 2, kTargetPart = 4 };
    // Runs a change of the table or the tilesets (those of `parts`) and, when
    // it changed something, records it as one step of the main window's history.
    template <class Change>
    auto asStep(std::string name, unsigned parts, Change change);
    void applyTranslation(const std::optional<SwapTable>& table, const std::optional<Image>& source,
                          const std::optional<Image>& target);
    Report transformTargetTilesNow(TileTransform transform);
    CopyReport copyTileNow(int s, int t);
    template <class Notify>
    void notify(Notify notify);
    void tellHistoryChanged();
    void tellGridChanged(const HistoryChange& change);
    // Tells an undo's or redo's change and says what it did.
    // Runs a tool's edit of the grid inside `bounds` as one named undo step.
    template <class Edit>
    Report blockStep(const std::string& name, Rect bounds, Edit edit);
    Report historyStepTaken(const std::optional<HistoryChange>& change, const char* done, const char* none);
    // Counts the codes of the file at the source path again.
    void refreshUsage();
    // The same, after a write to `writtenPath`, when that replaced the source level.
    void refreshUsageIfWritten(const std::string& writtenPath);
    void replaceTable(const SwapTable& table);
    // Reads both tilesets from one file, telling each as it is replaced.
    void loadBothTilesets(const std::filesystem::path& file);

    Image sourceTileset_;
    Image targetTileset_;
    // The target tileset as the last level (or start-up) gave it.
    Image targetFromLevel_;
    SwapTable table_;
    OrientationFlags flags_;
    bool remapTurnedTiles_ = false;
    std::string sourcePath_;
    std::string targetPath_;
    MapGrid grid_;
    LevelMetadata mapMetadata_;
    UndoHistory history_;
    TranslationHistory translationHistory_;
    std::uint8_t paintCode_ = 1;
    std::string mapSourcePath_;
    std::string mapLoadReport_;
    std::optional<CodeCounts> usage_;
    std::vector<SessionObserver*> observers_;
};

}  // namespace karvell
