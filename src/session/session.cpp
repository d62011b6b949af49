#include "session/session.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "common/error.h"
#include "common/same_file.h"
#include "common/text.h"
#include "level/code_usage.h"
#include "level/level_file.h"
#include "level/swap.h"
#include "level/table_file.h"
#include "level/tile_kind.h"
#include "level/tile_match.h"
#include "tileset/bmp.h"
#include "tileset/tile_grid.h"

namespace karvell {

namespace {

// What became of the metadata, after `separator`; nothing for a level without any.
std::string withMetadata(const char* separator, const MetadataOutcome& outcome) {
    const std::string fragment = describeMetadata(outcome);
    return fragment.empty() ? fragment : separator + fragment;
}

// A report that goes on with its warnings: "Loaded ...; its tileset is cut short (...)".
Report withWarnings(Report report, Warnings warnings) {
    if (!warnings.empty()) report.text += "; " + joinedWarnings(warnings);
    report.warnings = std::move(warnings);
    return report;
}

// The regions a level's metadata holds.
std::uint64_t regionCount(const LevelMetadata& metadata) {
    if (!metadata.section) return 0;
    return static_cast<std::uint64_t>(std::count_if(
        metadata.section->chunks.begin(), metadata.section->chunks.end(),
        [](const MetadataChunk& chunk) { return chunk.type == "REGN"; }));
}

// "Code 1 → 86".
std::string entryStepName(long long source, long long target) {
    return "Code " + std::to_string(source) + " \u2192 " + std::to_string(target);
}

std::string transformStepName(TileTransform transform) {
    switch (transform) {
        case TileTransform::MirrorTopBottom: return "Mirror tiles top to bottom";
        case TileTransform::MirrorLeftRight: return "Mirror tiles left to right";
        case TileTransform::RotateLeft: return "Turn tiles left";
        case TileTransform::RotateRight: break;
    }
    return "Turn tiles right";
}

}  // namespace

template <class Change>
auto Session::asStep(std::string name, unsigned parts, Change change) {
    const SwapTable tableBefore = table_;
    std::optional<Image> sourceBefore, targetBefore;
    if (parts & kSourcePart) sourceBefore = sourceTileset_;
    if (parts & kTargetPart) targetBefore = targetTileset_;
    auto result = change();
    TranslationHistory::Step step;
    step.name = std::move(name);
    if (!(table_ == tableBefore)) {
        step.tableBefore = tableBefore;
        step.tableAfter = table_;
    }
    if (sourceBefore && !(*sourceBefore == sourceTileset_)) {
        step.sourceBefore = std::move(sourceBefore);
        step.sourceAfter = sourceTileset_;
    }
    if (targetBefore && !(*targetBefore == targetTileset_)) {
        step.targetBefore = std::move(targetBefore);
        step.targetAfter = targetTileset_;
    }
    if (step.tableBefore || step.sourceBefore || step.targetBefore) {
        translationHistory_.push(std::move(step));
        notify([](SessionObserver& o) { o.translationHistoryChanged(); });
    }
    return result;
}

void Session::applyTranslation(const std::optional<SwapTable>& table, const std::optional<Image>& source,
                               const std::optional<Image>& target) {
    if (table) replaceTable(*table);
    if (source) setSourceTileset(*source);
    if (target) setTargetTileset(*target);
}

Report Session::undoTranslation() {
    const TranslationHistory::Step* step = translationHistory_.undo();
    if (!step) return {true, "Nothing to undo"};
    applyTranslation(step->tableBefore, step->sourceBefore, step->targetBefore);
    notify([](SessionObserver& o) { o.translationHistoryChanged(); });
    return {true, "Undid " + step->name};
}

Report Session::redoTranslation() {
    const TranslationHistory::Step* step = translationHistory_.redo();
    if (!step) return {true, "Nothing to redo"};
    applyTranslation(step->tableAfter, step->sourceAfter, step->targetAfter);
    notify([](SessionObserver& o) { o.translationHistoryChanged(); });
    return {true, "Redid " + step->name};
}

std::string Session::translationUndoCaption() const {
    return translationHistory_.canUndo() ? "Undo " + translationHistory_.undoName() : "Undo";
}

std::string Session::translationRedoCaption() const {
    return translationHistory_.canRedo() ? "Redo " + translationHistory_.redoName() : "Redo";
}

void Session::addObserver(SessionObserver* observer) {
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void Session::removeObserver(SessionObserver* observer) {
    std::erase(observers_, observer);
}

template <class Notify>
void Session::notify(Notify notify) {
    // A copy: an observer may come or go while it is being told.
    const std::vector<SessionObserver*> observers = observers_;
    for (SessionObserver* observer : observers) notify(*observer);
}

void Session::loadBothTilesets(const std::filesystem::path& file) {
    // Each is read and told in turn; a failure of the first changes nothing.
    sourceTileset_ = loadBmp(file);
    notify([](SessionObserver& o) { o.sourceTilesetChanged(); });
    targetTileset_ = loadBmp(file);
    targetFromLevel_ = targetTileset_;
    notify([](SessionObserver& o) { o.targetTilesetChanged(); });
}

Report Session::start(const std::filesystem::path& tiles) {
    setSourceTileset(Image());
    setTargetTileset(Image());
    table_.reset();
    notify([](SessionObserver& o) { o.tableChanged(SessionObserver::kWholeTable); });
    return guarded([&] {
        loadBothTilesets(tiles);
        return Report{true, "Loaded " + pathToUtf8(tiles) + " into both tilesets"};
    });
}

Report Session::acceptSourceLevel(const std::string& path) {
    setSourcePath(path);
    return asStep("Load both tilesets", kSourcePart | kTargetPart, [&] {
        return guarded([&] {
            LevelHead head = readLevelHead(pathFromText(path));
            // A level without a tileset is a level all the same: its records start at the first byte.
            if (!head.tileset)
                return withWarnings({true, path + " has no tileset: the tilesets stay as they were"},
                                    std::move(head.warnings));
            setSourceTileset(*head.tileset);
            setTargetTileset(std::move(*head.tileset));
            targetFromLevel_ = targetTileset_;
            return withWarnings({true, "Loaded the tileset of " + path + " into both tilesets"},
                                std::move(head.warnings));
        });
    });
}

bool Session::targetLevelWouldReplaceChosenTileset(const std::string& path) const {
    if (targetTileset_ == targetFromLevel_) return false;
    // Only a level with a readable tileset would replace anything.
    try {
        loadBmp(pathFromText(path));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

Report Session::acceptTargetLevel(const std::string& path, TilesetChoice choice) {
    setTargetPath(path);
    return guarded([&] {
        const std::filesystem::path file = pathFromText(path);
        std::error_code ec;
        if (!std::filesystem::exists(file, ec))
            return Report{true, "New target level " + path + ": Swap tiles! will create it"};
        if (choice == TilesetChoice::KeepCurrent)
            return Report{true, "Target level " + path + "; the current target tileset is kept"};
        return asStep("Load target tileset", kTargetPart, [&] {
            LevelHead head = readLevelHead(file);
            if (!head.tileset)
                return withWarnings({true, path + " has no tileset: the target tileset stays as it was"},
                                    std::move(head.warnings));
            setTargetTileset(std::move(*head.tileset));
            targetFromLevel_ = targetTileset_;
            return withWarnings({true, "Loaded the target tileset from " + path}, std::move(head.warnings));
        });
    });
}

Report Session::loadSourceTileset(const std::string& path) {
    return asStep("Load source tileset", kSourcePart, [&] {
        return guarded([&] {
            BmpRead read = readBmp(pathFromText(path));
            setSourceTileset(std::move(read.image));
            return withWarnings({true, "Loaded the source tileset from " + path}, read.warnings());
        });
    });
}

Report Session::loadTargetTileset(const std::string& path) {
    return asStep("Load target tileset", kTargetPart, [&] {
        return guarded([&] {
            BmpRead read = readBmp(pathFromText(path));
            setTargetTileset(std::move(read.image));
            return withWarnings({true, "Loaded the target tileset from " + path}, read.warnings());
        });
    });
}

void Session::setSourceTileset(Image image) {
    sourceTileset_ = std::move(image);
    notify([](SessionObserver& o) { o.sourceTilesetChanged(); });
}

void Session::setTargetTileset(Image image) {
    targetTileset_ = std::move(image);
    notify([](SessionObserver& o) { o.targetTilesetChanged(); });
}

void Session::releaseTilesets() {
    setSourceTileset(Image());
    setTargetTileset(Image());
}

void Session::setSourcePath(const std::string& text) {
    if (text == sourcePath_) return;
    sourcePath_ = text;
    notify([](SessionObserver& o) { o.pathsChanged(); });
    refreshUsage();
}

void Session::refreshUsage() {
    std::optional<CodeCounts> usage;
    const std::filesystem::path path = pathFromText(sourcePath_);
    std::error_code ec;
    // Only a plain file: a typed path may name a device or a pipe that never ends.
    if (!path.empty() && std::filesystem::is_regular_file(path, ec)) {
        try {
            usage = countCodes(path);
        } catch (const std::exception&) {
            usage.reset();
        }
    }
    if (usage == usage_) return;
    usage_ = usage;
    notify([](SessionObserver& o) { o.usageChanged(); });
}

void Session::refreshUsageIfWritten(const std::string& writtenPath) {
    // Only a write over the source level itself (by any of its names) changes its counts.
    const std::filesystem::path source = pathFromText(sourcePath_);
    if (!writtenPath.empty() && !source.empty() && sameFile(source, pathFromUtf8(writtenPath)))
        refreshUsage();
}

void Session::setTargetPath(const std::string& text) {
    if (text == targetPath_) return;
    targetPath_ = text;
    notify([](SessionObserver& o) { o.pathsChanged(); });
}

void Session::setOrientationFlags(OrientationFlags flags) {
    if (flags == flags_) return;
    flags_ = flags;
    notify([](SessionObserver& o) { o.flagsChanged(); });
}

void Session::setRemapTurnedTiles(bool on) {
    if (on == remapTurnedTiles_) return;
    remapTurnedTiles_ = on;
    notify([](SessionObserver& o) { o.flagsChanged(); });
}

void Session::toggleMirrorTopBottom() {
    OrientationFlags flags = flags_;
    flags.mirrorTopBottom = !flags.mirrorTopBottom;
    setOrientationFlags(flags);
}

void Session::toggleMirrorLeftRight() {
    OrientationFlags flags = flags_;
    flags.mirrorLeftRight = !flags.mirrorLeftRight;
    setOrientationFlags(flags);
}

void Session::toggleRotateRight() {
    OrientationFlags flags = flags_;
    flags.rotateRight = !flags.rotateRight;
    if (flags.rotateRight) flags.rotateLeft = false;
    setOrientationFlags(flags);
}

void Session::toggleRotateLeft() {
    OrientationFlags flags = flags_;
    flags.rotateLeft = !flags.rotateLeft;
    if (flags.rotateLeft) flags.rotateRight = false;
    setOrientationFlags(flags);
}

bool Session::acceptsSource(long long source, bool verify) {
    if (source < 1 || source > 255) return false;
    return !(verify && source > kTileCount);
}

EntryOutcome Session::setTableEntry(long long source, long long target, bool verify) {
    if (target < 0 || target > 255) return EntryOutcome::TargetOutOfRange;
    if (verify && source > kTileCount) return EntryOutcome::SourceHasNoPicture;
    if (verify && target > kTileCount) return EntryOutcome::TargetHasNoPicture;
    // The source may be out of range while it is being typed; never index with it.
    if (source < 0 || source > 255) return EntryOutcome::SourceOutOfRange;
    if (table_[static_cast<std::uint8_t>(source)] == target) return EntryOutcome::Stored;
    return asStep(entryStepName(source, target), kTablePart, [&] {
        table_.set(source, target);
        notify([source](SessionObserver& o) { o.tableChanged(static_cast<int>(source)); });
        return EntryOutcome::Stored;
    });
}

namespace {

const char* const kAllowHighCodes =
    " has no tile picture; clear Verify Values to use codes above 190";

// A value typed out of range, and what the box turns it into when it loses the focus.
std::string outside(const char* which, long long value, long long low, long long high) {
    return std::string(which) + " " + std::to_string(value) + " is outside " +
           std::to_string(low) + "-" + std::to_string(high) + "; leaving the box makes it " +
           std::to_string(std::clamp(value, low, high));
}

}  // namespace

std::string entryRefusal(EntryOutcome outcome, long long source, long long target) {
    switch (outcome) {
        case EntryOutcome::Stored: return {};
        case EntryOutcome::TargetOutOfRange: return outside("Target", target, 0, 255);
        case EntryOutcome::SourceOutOfRange:
            return "Target " + std::to_string(target) + " is not stored: source " +
                   std::to_string(source) + " is outside 0-255";
        case EntryOutcome::SourceHasNoPicture:
            return "Source " + std::to_string(source) + kAllowHighCodes;
        case EntryOutcome::TargetHasNoPicture:
            return "Target " + std::to_string(target) + kAllowHighCodes;
    }
    return {};
}

std::string sourceRefusal(long long source, bool verify) {
    if (source < 1 || source > 255) return outside("Source", source, 1, 255);
    if (verify && source > kTileCount) return "Source " + std::to_string(source) + kAllowHighCodes;
    return {};
}

Report Session::resetTable() {
    return asStep("Reset", kTablePart, [&] {
        replaceTable(SwapTable());
        return Report{true, "Every code translates to itself again"};
    });
}

void Session::replaceTable(const karvell::SwapTable& table) {
    if (table == table_) return;
    table_ = table;
    notify([](SessionObserver& o) { o.tableChanged(SessionObserver::kWholeTable); });
}

namespace {

std::string changedCodes(const SwapTable& table) {
    std::uint64_t changed = 0;
    for (int code = 0; code < 256; ++code)
        if (table[static_cast<std::uint8_t>(code)] != code) ++changed;
    return countOf(changed, "changed code", "changed codes");
}

}  // namespace

Report Session::loadTable(const std::string& path) {
    try {
        SwapTable loaded = karvell::loadTable(pathFromText(path));
        asStep("Load table", kTablePart, [&] {
            replaceTable(loaded);
            return true;
        });
    } catch (const std::exception& e) {
        return {false, std::string("The table stays as it was: ") + e.what()};
    }
    return {true, "Loaded the translation table from " + path + " (" + changedCodes(table_) + ")"};
}

Report Session::saveTable(const std::string& path) const {
    return guarded([&] {
        karvell::saveTable(table_, pathFromText(path));
        return Report{true,
                      "Saved the translation table to " + path + " (" + changedCodes(table_) + ")"};
    });
}

Report Session::matchTiles() {
    const char* const unchanged = "; the table stays as it was";
    if (!hasTilePictures(sourceTileset_))
        return {false, std::string("The source tileset has no tile pictures to match") + unchanged};
    if (!hasTilePictures(targetTileset_))
        return {false, std::string("The target tileset has no tile pictures to match against") +
                           unchanged};
    const TileMatchResult result = karvell::matchTiles(sourceTileset_, targetTileset_, table_);
    asStep("Match tiles by picture", kTablePart, [&] {
        replaceTable(result.table);
        return true;
    });
    return {true, matchSentence(result, usage_ ? &*usage_ : nullptr)};
}

Report Session::transformTargetTiles(TileTransform transform) {
    return asStep(transformStepName(transform), kTargetPart, [&] { return transformTargetTilesNow(transform); });
}

Report Session::transformTargetTilesNow(TileTransform transform) {
    return guarded([&] {
        transformTiles(targetTileset_, transform);
        notify([](SessionObserver& o) { o.targetTilesetChanged(); });
        switch (transform) {
            case TileTransform::MirrorTopBottom:
                return Report{true, "Mirrored every tile of the target tileset top to bottom"};
            case TileTransform::MirrorLeftRight:
                return Report{true, "Mirrored every tile of the target tileset left to right"};
            case TileTransform::RotateLeft:
                return Report{true, "Turned every tile of the target tileset to the left"};
            case TileTransform::RotateRight:
                break;
        }
        return Report{true, "Turned every tile of the target tileset to the right"};
    });
}

CopyReport Session::copyTile(int s, int t) {
    return asStep("Copy tile " + std::to_string(s) + " to " + std::to_string(t), kTargetPart,
                  [&] { return copyTileNow(s, t); });
}

CopyReport Session::copyTileNow(int s, int t) {
    CopyReport report;
    report.outcome = karvell::copyTile(sourceTileset_, s, targetTileset_, t);
    const std::string from = std::to_string(s), to = std::to_string(t);
    switch (report.outcome) {
        case TileCopyOutcome::Refused:
            report.ok = false;
            report.text = "Cannot copy tile " + from + " to tile " + to +
                          ": only tiles 1 to 190 have a picture";
            break;
        case TileCopyOutcome::NoTargetCell:
            report.ok = false;
            report.text = "Tile " + to + " has no picture: nothing copied";
            break;
        case TileCopyOutcome::Copied:
            notify([](SessionObserver& o) { o.targetTilesetChanged(); });
            report.text = "Copied tile " + from + " to tile " + to;
            break;
    }
    return report;
}

std::vector<KindChange> Session::tableKindChanges() const {
    return usage_ ? kindChanges(*usage_, table_) : std::vector<KindChange>{};
}

namespace {

// The kind changes as a second sentence after a swap's or a save's own.
void tellKindChanges(Report& report, const std::vector<KindChange>& changes) {
    if (changes.empty()) return;
    report.text += ". " + statusSentence(kindChangeSentence(changes));
    report.details = kindChangeList(changes);
}

// The source records of each code that the editor loaded and Save translates:
// painted cells are saved as they are.
CodeCounts loadedCodes(const MapGrid& grid) {
    CodeCounts counts{};
    const std::uint8_t* codes = grid.data();
    const std::uint8_t* painted = grid.paintedData();
    for (int x = 0; x < MapGrid::kMapSize; ++x)
        for (int y = 0; y < MapGrid::kMapSize; ++y) {
            const std::size_t i = static_cast<std::size_t>(x) * MapGrid::kStride + y;
            if (!painted[i]) ++counts[codes[i]];
        }
    counts[0] = 0;
    return counts;
}

}  // namespace

Report Session::swap() {
    std::string written;
    std::vector<KindChange> changes;
    Report report = guarded([&] {
        SwapRequest request{sourcePath_, targetPath_, targetTileset_, table_, flags_};
        request.remapTurnedTiles = remapTurnedTiles_;
        const SwapResult result = swapLevel(request);
        written = result.writtenPath;
        changes = result.kindChanges;
        std::string turned = orientationDone(flags_);
        if (result.twinRemap) turned += ", " + twinRemapDone(*result.twinRemap);
        // The metadata's troubles are in its own part of the sentence already,
        // and kind changes get a sentence of their own below.
        Warnings warnings;
        for (const Warning& warning : result.warnings)
            if (warning.kind != WarningKind::Metadata && warning.kind != WarningKind::KindChange)
                warnings.push_back(warning);
        Report done = withWarnings({true, "Swapped " + withThousands(result.written) + " tiles into " +
                                              result.writtenPath + " (" + (turned.empty() ? "" : turned + "; ") +
                                              withThousands(result.dropped) + " dropped" +
                                              withMetadata("; ", result.metadata) + ")"},
                                   std::move(warnings));
        done.warnings = result.warnings;
        return done;
    });
    tellKindChanges(report, changes);
    refreshUsageIfWritten(written);
    return report;
}

Report Session::editMap() {
    endStroke();
    const bool wasModified = mapModified();
    PackedGrid before = PackedGrid::pack(grid_);
    LevelMetadata metadataBefore = std::exchange(mapMetadata_, {});
    // loadMap leaves the grid empty on a failure: the editor opens on an empty map.
    Report report = guarded([&] {
        MapLoadResult result = loadMap(grid_, sourcePath_, flags_);
        mapMetadata_ = std::move(result.metadata);
        return withWarnings({true, "Loaded " + withThousands(result.stored) + " tiles of " + sourcePath_ +
                                       " into the editor"},
                            recordWarnings(result.read, result.read - result.stored, false, true));
    });
    if (!report.ok) report.text += "; the editor shows an empty map";
    // Reloading never loses edits: the grid it replaced is one undo away.
    PackedGrid after = PackedGrid::pack(grid_);
    const bool changed = !(after == before) || !(mapMetadata_ == metadataBefore);
    if (changed)
        history_.recordReload(std::move(before), std::move(after), std::move(metadataBefore),
                              mapMetadata_);
    history_.markClean();
    mapSourcePath_ = sourcePath_;
    mapLoadReport_ = report.text;
    notify([](SessionObserver& o) { o.gridReloaded(); });
    if (changed || wasModified) tellHistoryChanged();
    return report;
}

void Session::setPaintCode(long long code) {
    const auto low = static_cast<std::uint8_t>(static_cast<unsigned long long>(code) & 0xFF);
    if (low == paintCode_) return;
    paintCode_ = low;
    notify([](SessionObserver& o) { o.paintCodeChanged(); });
}

bool Session::paintCell(int x, int y, std::uint8_t code) {
    if (!MapGrid::inMap(x, y)) return false;
    const MapGrid::Cell before = grid_.cell(x, y), after = MapGrid::paintedCell(code);
    if (before == after) return false;
    const bool ownStep = !history_.inStroke();
    history_.recordCell(x, y, before, after);
    grid_.setCell(x, y, after);
    notify([x, y](SessionObserver& o) { o.cellChanged(x, y); });
    if (ownStep) tellHistoryChanged();
    return true;
}

namespace {

Rect unite(const Rect& a, const Rect& b) {
    if (a.width() <= 0 || a.height() <= 0) return b;
    if (b.width() <= 0 || b.height() <= 0) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

}  // namespace

template <class Edit>
Report Session::blockStep(const std::string& name, Rect bounds, Edit edit) {
    endStroke();
    bounds = clipToMap(bounds);
    if (bounds.width() <= 0) return {true, name + ": nothing inside the map"};
    std::vector<MapGrid::Cell> before = UndoHistory::cellsOf(grid_, bounds);
    edit(grid_);
    std::vector<MapGrid::Cell> after = UndoHistory::cellsOf(grid_, bounds);
    if (!history_.recordBlock(name, bounds, std::move(before), std::move(after)))
        return {true, name + " changed nothing"};
    notify([&bounds](SessionObserver& o) { o.cellsChanged(bounds); });
    tellHistoryChanged();
    return {true, name};
}

Report Session::fillCells(int x, int y, std::uint8_t code) {
    if (!MapGrid::inMap(x, y)) return {true, "Fill: the cell is outside the map"};
    if (grid_.savedCode(x, y, table_) == code)
        return {true, "Fill changed nothing: those cells already hold code " + std::to_string(code)};
    endStroke();
    // Painted in place: the step keeps only the runs and what they held.
    FloodFill fill = floodFill(grid_, table_, x, y, code);
    const std::string name = "Fill of " + countOf(fill.count, "cell", "cells");
    const Rect bounds = fill.bounds;
    history_.recordFill(name, bounds, std::move(fill.runs), MapGrid::paintedCell(code));
    notify([&bounds](SessionObserver& o) { o.cellsChanged(bounds); });
    tellHistoryChanged();
    return {true, name};
}

Report Session::fillRectangle(Rect cells, std::uint8_t code) {
    const Rect r = clipToMap(cells);
    const std::size_t count = static_cast<std::size_t>(r.width()) * r.height();
    return blockStep("Rectangle of " + countOf(count, "cell", "cells"), r, [&](MapGrid& grid) {
        const MapGrid::Cell cell = MapGrid::paintedCell(code);
        for (int x = r.left; x < r.right; ++x)
            for (int y = r.top; y < r.bottom; ++y) grid.setCell(x, y, cell);
    });
}

CellBlock Session::copyCells(Rect cells) const { return copyBlock(grid_, table_, cells); }

namespace {

void putBlock(MapGrid& grid, const CellBlock& block, int left, int top) {
    for (int x = 0; x < block.width; ++x)
        for (int y = 0; y < block.height; ++y) {
            const std::uint8_t code = block.at(x, y);
            if (code != 0 && MapGrid::inMap(left + x, top + y))
                grid.setCell(left + x, top + y, MapGrid::paintedCell(code));
        }
}

void emptyRect(MapGrid& grid, const Rect& r) {
    for (int x = r.left; x < r.right; ++x)
        for (int y = r.top; y < r.bottom; ++y) grid.setCell(x, y, {});
}

}  // namespace

Report Session::pasteCells(const CellBlock& block, int x, int y) {
    if (block.empty()) return {false, "Nothing to paste: copy cells first"};
    return blockStep("Paste", {x, y, x + block.width, y + block.height},
                     [&](MapGrid& grid) { putBlock(grid, block, x, y); });
}

Report Session::eraseCells(Rect cells, const std::string& name) {
    const Rect r = clipToMap(cells);
    return blockStep(name, r, [&](MapGrid& grid) { emptyRect(grid, r); });
}

Report Session::moveCells(Rect cells, int x, int y) {
    const Rect from = clipToMap(cells);
    if (from.width() <= 0) return {true, "Move: nothing inside the map"};
    const CellBlock block = copyBlock(grid_, table_, from);
    const Rect to{x, y, x + from.width(), y + from.height()};
    return blockStep("Move", unite(from, clipToMap(to)), [&](MapGrid& grid) {
        emptyRect(grid, from);
        putBlock(grid, block, x, y);
    });
}

std::uint8_t Session::savedCodeAt(int x, int y) const {
    return MapGrid::inMap(x, y) ? grid_.savedCode(x, y, table_) : 0;
}

void Session::beginStroke() { history_.beginStroke(); }

void Session::endStroke() {
    if (history_.endStroke()) tellHistoryChanged();
}

void Session::tellHistoryChanged() {
    notify([](SessionObserver& o) { o.historyChanged(); });
}

void Session::tellGridChanged(const HistoryChange& change) {
    if (change.wholeGrid)
        notify([](SessionObserver& o) { o.gridReplaced(); });
    else
        notify([&change](SessionObserver& o) { o.cellsChanged(change.cells); });
}

Report Session::undo() {
    endStroke();
    return historyStepTaken(history_.undo(grid_, mapMetadata_), "Undid ", "Nothing to undo");
}

Report Session::redo() {
    endStroke();
    return historyStepTaken(history_.redo(grid_, mapMetadata_), "Redid ", "Nothing to redo");
}

Report Session::historyStepTaken(const std::optional<HistoryChange>& change, const char* done,
                                 const char* none) {
    if (!change) return {true, none};
    tellGridChanged(*change);
    tellHistoryChanged();
    return {true, done + change->name +
                      (change->wholeGrid ? "" : " of " + countOf(change->cellCount, "cell", "cells"))};
}

std::string Session::undoCaption() const {
    return history_.canUndo() ? "Undo " + history_.undoName() : "Undo";
}

std::string Session::redoCaption() const {
    return history_.canRedo() ? "Redo " + history_.redoName() : "Redo";
}

Report Session::saveMap() {
    endStroke();
    std::string written;
    Report report = guarded([&] {
        const MapSaveResult result =
            karvell::saveMap(grid_, table_, targetTileset_, targetPath_, mapMetadata_);
        written = result.writtenPath;
        // Loaded cells the table sends to 0 are written with code 0, which
        // every reader takes as an empty cell: for the user they are dropped.
        return Report{true, "Saved " + countOf(result.written - result.empty, "tile", "tiles") +
                                " to " + result.writtenPath + " (" + withThousands(result.empty) +
                                " dropped" + withMetadata("; ", result.metadata) + ")"};
    });
    if (report.ok && changesKinds(table_)) tellKindChanges(report, kindChanges(loadedCodes(grid_), table_));
    if (report.ok) {
        history_.markClean();
        tellHistoryChanged();
    }
    refreshUsageIfWritten(written);
    return report;
}

bool Session::mapModified() const { return !history_.isClean(); }

void Session::forgetMapEdits() {
    endStroke();
    history_.markClean();
    tellHistoryChanged();
}

std::string Session::emptyMapQuestion() const {
    if (grid_.countNonEmpty() != 0) return {};
    const std::filesystem::path target = pathFromText(targetPath_);
    std::error_code ec;
    if (target.empty() || !std::filesystem::is_regular_file(target, ec)) return {};
    std::uint64_t tiles = 0;
    std::uint64_t regions = 0;
    try {
        const CodeCounts counts = countCodes(target);
        for (std::size_t code = 1; code < counts.size(); ++code) tiles += counts[code];
        regions = regionCount(LevelReader(target).metadata());
    } catch (const std::exception&) {
        // A file that is no level loses no tiles.
        return {};
    }
    if (tiles == 0) return {};
    std::string held = countOf(tiles, "tile", "tiles");
    if (regions > 0) held += ", " + countOf(regions, "region", "regions");
    return "The map is empty. Saving replaces " + pathToUtf8(target.filename()) + " (" + held +
           ") with a level without tiles.";
}

}  // namespace karvell
