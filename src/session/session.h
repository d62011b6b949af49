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
#include "session/map_document.h"
#include "session/message_log.h"
#include "session/report.h"
#include "session/session_observer.h"
#include "session/translation_document.h"
#include "tileset/image.h"
#include "tileset/tile_ops.h"

namespace karvell {

// The state of one run, as the windows, the page and the tests see it: a thin
// front over the translation side (tilesets, table, toggles, their history)
// and the map side (the editor's grid, its history), which owns the two level
// path texts and the paint code they share and the observers both tell.
// Operations take what a window reads from its controls, return what
// happened, and tell the observers what changed.
class Session {
public:
    Session() : Session(MapHistory::Limits{}) {}
    explicit Session(MapHistory::Limits limits, TranslationHistory::Limits translationLimits = {})
        : translation_(observers_, translationLimits), map_(observers_, limits) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void addObserver(SessionObserver* observer) { observers_.add(observer); }
    void removeObserver(SessionObserver* observer) { observers_.remove(observer); }

    TranslationDocument& translation() { return translation_; }
    const TranslationDocument& translation() const { return translation_; }
    MapDocument& map() { return map_; }
    const MapDocument& map() const { return map_; }

    const Image& sourceTileset() const { return translation_.sourceTileset(); }
    const Image& targetTileset() const { return translation_.targetTileset(); }
    const SwapTable& table() const { return translation_.table(); }
    OrientationFlags orientationFlags() const { return translation_.orientationFlags(); }
    // The two path texts, exactly as typed or chosen.
    const std::string& sourcePath() const { return sourcePath_; }
    const std::string& targetPath() const { return targetPath_; }
    const MapGrid& grid() const { return map_.grid(); }
    const LevelMetadata& mapMetadata() const { return map_.metadata(); }
    // The code the editor paints with; the main window's target box, the
    // editor's palette and Pick set it.
    std::uint8_t paintCode() const { return paintCode_; }
    const MapHistory& history() const { return map_.history(); }
    const TranslationHistory& translationHistory() const { return translation_.history(); }
    // Everything the windows said in this run, in full.
    const MessageLog& messages() const { return messages_; }
    // A window's report, kept in the log (the observers hear of it).
    void logMessage(const std::string& where, const Report& report);
    // How many records of each code the file at the source path holds;
    // nothing when no level can be read there.
    const std::optional<CodeCounts>& sourceUsage() const { return translation_.sourceUsage(); }

    // Start-up: empty tilesets and the identity table, then both tilesets
    // from the default tileset file.
    Report start(const std::filesystem::path& tiles = "tiles.bmp") { return translation_.start(tiles); }
    // "Source lvl...": the path text, then both tilesets from that file (or
    // only the source tileset, when the target one is to be kept). A level
    // without a tileset leaves them as they were, and says so; what is odd
    // about the level is in the report's warnings and text. A table with
    // changed entries is kept and said, with what it does to this level. A
    // level that cannot be read leaves the path at the level the tilesets
    // came from.
    enum class TilesetChoice { UseLevels, KeepCurrent };
    Report acceptSourceLevel(const std::string& path, TilesetChoice choice = TilesetChoice::UseLevels);
    // "Target lvl..": the path text, then the target tileset from that file
    // when it exists (and has one), unless the current one is to be kept.
    Report acceptTargetLevel(const std::string& path, TilesetChoice choice = TilesetChoice::UseLevels);
    // Whether "Target lvl.." on `path` would replace a target tileset the user
    // chose ("Target tiles...") or changed (the Tiles commands) since the last
    // one that came from a level or from start-up: then the window asks first.
    bool targetLevelWouldReplaceChosenTileset(const std::string& path) const {
        return translation_.targetLevelWouldReplaceChosenTileset(path);
    }
    // The same question for "Source lvl...", which loads both tilesets.
    bool sourceLevelWouldReplaceChosenTileset(const std::string& path) const {
        return translation_.targetLevelWouldReplaceChosenTileset(path);
    }
    // "Source tiles..." and "Target tiles...".
    Report loadSourceTileset(const std::string& path) { return translation_.loadSourceTileset(path); }
    Report loadTargetTileset(const std::string& path) { return translation_.loadTargetTileset(path); }
    void setSourceTileset(Image image) { translation_.setSourceTileset(std::move(image)); }
    void setTargetTileset(Image image) { translation_.setTargetTileset(std::move(image)); }
    // Closing the program: both tilesets become empty.
    void releaseTilesets() { translation_.releaseTilesets(); }

    void setSourcePath(const std::string& text);
    void setTargetPath(const std::string& text);

    // The Map toggles; the two rotations exclude each other.
    void toggleMirrorTopBottom();
    void toggleMirrorLeftRight();
    void toggleRotateRight();
    void toggleRotateLeft();
    void setOrientationFlags(OrientationFlags flags) { translation_.setOrientationFlags(flags); }
    // Map > "Remap turned tiles" (off at start): a turned or mirrored swap
    // sends each code, after the table, on to the code of the same kind whose
    // target picture is its own turned the same way. Observers hear flagsChanged.
    bool remapTurnedTiles() const { return translation_.remapTurnedTiles(); }
    void setRemapTurnedTiles(bool on) { translation_.setRemapTurnedTiles(on); }
    void toggleRemapTurnedTiles() { setRemapTurnedTiles(!remapTurnedTiles()); }

    // Whether a source code may become the pickers' current one.
    static bool acceptsSource(long long source, bool verify) {
        return TranslationDocument::acceptsSource(source, verify);
    }
    // Stores target under source when the rule allows it.
    EntryOutcome setTableEntry(long long source, long long target, bool verify) {
        return translation_.setTableEntry(source, target, verify);
    }
    Report resetTable() { return translation_.resetTable(); }
    // Swap > "Load table...": the identity, then the file's pairs. A file
    // that cannot be read, or has a bad line, leaves the table as it was.
    Report loadTable(const std::string& path) { return translation_.loadTable(path); }
    // Swap > "Save table...".
    Report saveTable(const std::string& path) const { return translation_.saveTable(path); }
    // Swap > "Match tiles by picture": fills the table from the two tilesets
    // in one change of the whole table.
    Report matchTiles() { return translation_.matchTiles(); }

    Report transformTargetTiles(TileTransform transform) { return translation_.transformTargetTiles(transform); }
    // "Copy from Left to Right": tile s of the source tileset into cell t.
    CopyReport copyTile(int s, int t) { return translation_.copyTile(s, t); }

    // The codes the source level uses that the table sends to another kind or
    // to 0, with their counts, before any swap (kindChangeSentence and
    // kindChangeList word them); empty without a source level's counts.
    std::vector<KindChange> tableKindChanges() const { return translation_.tableKindChanges(); }

    // "Swap tiles!". When the table sends used codes to another kind or to 0,
    // a second sentence says so ("12 flags become wall tiles; 40 safe-zone
    // tiles are dropped") and details lists them code by code.
    Report swap();
    // "Edit Map": the grid from the source level moved by the toggles; an
    // empty grid when that fails. One undo step, unless the grid came out as
    // it was.
    Report editMap() { return map_.load(sourcePath_, orientationFlags(), targetPath_, table(), targetTileset()); }
    // The editor's painting and tools, each one named undo step (MapDocument).
    bool paintCell(int x, int y, std::uint8_t code) { return map_.paintCell(x, y, code); }
    Report fillCells(int x, int y, std::uint8_t code) { return map_.fillCells(x, y, code, table()); }
    Report fillRectangle(Rect cells, std::uint8_t code) { return map_.fillRectangle(cells, code); }
    CellBlock copyCells(Rect cells) const { return map_.copyCells(cells, table()); }
    Report pasteCells(const CellBlock& block, int x, int y) { return map_.pasteCells(block, x, y); }
    Report eraseCells(Rect cells, const std::string& name) { return map_.eraseCells(cells, name); }
    Report moveCells(Rect cells, int x, int y) { return map_.moveCells(cells, x, y, table()); }
    // The code Save writes for a cell (Pick); 0 outside the map.
    std::uint8_t savedCodeAt(int x, int y) const { return map_.savedCodeAt(x, y, table()); }
    void beginStroke() { map_.beginStroke(); }
    std::optional<std::string> endStroke() { return map_.endStroke(); }
    Report undo() { return map_.undo(); }
    Report redo() { return map_.redo(); }
    // The main window's Undo and Redo: a change of the table or of a tileset.
    Report undoTranslation() { return translation_.undo(); }
    Report redoTranslation() { return translation_.redo(); }
    // "Undo Code 1 → 86", "Redo Match tiles by picture"; plain "Undo" and "Redo"
    // when there is nothing.
    std::string translationUndoCaption() const { return translation_.captions().undo; }
    std::string translationRedoCaption() const { return translation_.captions().redo; }
    // "Undo Paint", "Redo Edit Map"; plain "Undo" and "Redo" when there is nothing.
    std::string undoCaption() const { return map_.captions().undo; }
    std::string redoCaption() const { return map_.captions().redo; }
    // A value not yet a code paints its low 8 bits: 300 gives 44, -1 gives 255.
    void setPaintCode(long long code);
    // The editor's "Save", into the level "Edit Map" named (mapSavePath). A
    // save that worked makes the map unmodified. Loaded cells the table sends
    // to another kind or to 0 are told as swap() tells them.
    Report saveMap();
    // "Save As": into another level, which Save writes from then on.
    Report saveMapAs(const std::string& path);
    // The level Save writes (the main window's target until one is fixed).
    const std::string& mapSavePath() const { return map_.savePath().empty() ? targetPath_ : map_.savePath(); }
    // Whether Save would write something else than what "Edit Map" loaded or
    // "Save" last wrote (MapDocument::modified).
    bool mapModified() const { return map_.modified(table(), targetTileset()); }
    // Whether the map holds edits that "Edit Map" or closing would lose.
    bool mapHasUnsavedEdits() const { return map_.hasUnsavedEdits(); }
    // "Discard": the map as it stands counts as unmodified.
    void forgetMapEdits() { map_.forgetEdits(table(), targetTileset()); }
    // The question to ask before "Save" writes an empty map over a level that
    // has tiles ("The map is empty. Saving replaces hockey-edit.lvl (13,054
    // tiles, 12 regions) with a level without tiles."); empty when there is
    // nothing to ask.
    std::string emptyMapQuestion() const { return map_.emptyMapQuestion(targetPath_); }
    std::string replaceQuestion(const std::string& path) const { return map_.replaceQuestion(path); }
    // The source path text of the last "Edit Map", and what it reported.
    const std::string& mapSourcePath() const { return map_.sourcePath(); }
    const std::string& mapLoadReport() const { return map_.loadReport(); }

private:
    // After a write to `writtenPath`: when that replaced the source level (by
    // any of its names), its code counts are read again.
    void refreshUsageIfWritten(const std::string& writtenPath);
    Report afterSave(WriteOutcome outcome);

    Observers observers_;
    MessageLog messages_;
    TranslationDocument translation_;
    MapDocument map_;
    std::string sourcePath_;
    std::string targetPath_;
    // The levels the tilesets last came from: a path box goes back to them
    // after a level that cannot be read.
    std::string sourceLoaded_;
    std::string targetLoaded_;
    std::uint8_t paintCode_ = 1;
};

}  // namespace karvell
