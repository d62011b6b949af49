#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "level/code_usage.h"
#include "level/orientation.h"
#include "level/swap_table.h"
#include "level/tile_kind.h"
#include "session/history.h"
#include "session/report.h"
#include "session/session_observer.h"
#include "tileset/image.h"
#include "tileset/tile_ops.h"

namespace karvell {

class TranslationDocument;

// One change of the table or of the tilesets ("Code 1 → 86", "Match tiles by
// picture", "Load target tileset"): only the parts it changed, before and after.
class TranslationStep {
public:
    using Target = TranslationDocument;

    std::string name;
    std::optional<SwapTable> tableBefore, tableAfter;
    std::optional<Image> sourceBefore, sourceAfter;
    std::optional<Image> targetBefore, targetAfter;

    bool changesSomething() const { return tableBefore || sourceBefore || targetBefore; }
    std::string caption() const { return name; }
    std::size_t bytes() const;
    void undo(TranslationDocument& document) const;
    void redo(TranslationDocument& document) const;
};

using TranslationHistory = History<TranslationStep>;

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

// The main window's side of a session: the two tilesets, the translation
// table, the Map toggles and the counts of the source level's codes, with the
// history of the table's and the tilesets' changes. Paths are the session's:
// commands that read or write a level are handed them.
class TranslationDocument {
public:
    TranslationDocument(const Observers& observers, TranslationHistory::Limits limits = {})
        : observers_(observers), history_(limits) {}
    TranslationDocument(const TranslationDocument&) = delete;
    TranslationDocument& operator=(const TranslationDocument&) = delete;

    const Image& sourceTileset() const { return sourceTileset_; }
    const Image& targetTileset() const { return targetTileset_; }
    const SwapTable& table() const { return table_; }
    OrientationFlags orientationFlags() const { return flags_; }
    // Map > "Remap turned tiles" (off at start): a turned or mirrored swap
    // sends each code, after the table, on to the code of the same kind whose
    // target picture is its own turned the same way. Observers hear flagsChanged.
    bool remapTurnedTiles() const { return remapTurnedTiles_; }
    const TranslationHistory& history() const { return history_; }
    // How many records of each code the file at the source path holds;
    // nothing when no level can be read there.
    const std::optional<CodeCounts>& sourceUsage() const { return usage_; }

    // Start-up: empty tilesets and the identity table, then both tilesets
    // from the default tileset file.
    Report start(const std::filesystem::path& tiles = "tiles.bmp");
    // The tilesets of "Source lvl..." (both, or the source one alone when the
    // target one is kept) and "Target lvl..", from the level at `path`.
    Report loadSourceLevelTilesets(const std::string& path, bool keepTarget);
    Report loadTargetLevelTileset(const std::string& path);
    // Whether "Target lvl.." or "Source lvl..." (which loads both tilesets) on
    // `path` would replace a target tileset the user chose ("Target
    // tiles...") or changed (the Tiles commands) since the last one that came
    // from a level or from start-up: then the window asks first.
    bool levelWouldReplaceChosenTileset(const std::string& path) const;
    // "Source tiles..." and "Target tiles...".
    Report loadSourceTileset(const std::string& path);
    Report loadTargetTileset(const std::string& path);
    void setSourceTileset(Image image);
    void setTargetTileset(Image image);
    // Closing the program: both tilesets become empty.
    void releaseTilesets();

    void setOrientationFlags(OrientationFlags flags);
    // The Map toggles; the two rotations exclude each other.
    void toggleMirrorTopBottom();
    void toggleMirrorLeftRight();
    void toggleRotateRight();
    void toggleRotateLeft();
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

    // "Swap tiles!" from the source path to the target path.
    WriteOutcome swap(const std::string& sourcePath, const std::string& targetPath);

    // The main window's Undo and Redo: a change of the table or of a tileset.
    Report undo();
    Report redo();
    // "Undo Code 1 → 86", "Redo Match tiles by picture"; plain "Undo" and
    // "Redo" when there is nothing.
    HistoryCaptions captions() const { return history_.captions(); }

    // Counts the codes of the level at `sourcePath` again.
    void refreshUsage(const std::string& sourcePath);

private:
    friend class TranslationStep;
    enum StepPart : unsigned { kTablePart = 1, kSourcePart = 2, kTargetPart = 4 };
    // Runs a change of the table or the tilesets (those of `parts`) and, when
    // it changed something, records it as one step of the history.
    template <class Change>
    auto asStep(std::string name, unsigned parts, Change change);
    void apply(const std::optional<SwapTable>& table, const std::optional<Image>& source,
               const std::optional<Image>& target);
    Report transformTargetTilesNow(TileTransform transform);
    CopyReport copyTileNow(int s, int t);
    void replaceTable(const SwapTable& table);
    void loadBothTilesets(const std::filesystem::path& file);
    template <class Notify>
    void notify(Notify notify) const { observers_.notify(notify); }

    const Observers& observers_;
    Image sourceTileset_;
    Image targetTileset_;
    // The target tileset as the last level (or start-up) gave it.
    Image targetFromLevel_;
    SwapTable table_;
    OrientationFlags flags_;
    bool remapTurnedTiles_ = false;
    TranslationHistory history_;
    std::optional<CodeCounts> usage_;
};

}  // namespace karvell
