/*
 * Carries out the work on one map: loading, painting, block edits, undo, saving, and the questions
 * to ask before a save. An edit outside a stroke changes content_, leaves a step in history_, and
 * tells the observers of the change and then of the history. Cells painted within a stroke gather
 * in stroke_ until endStroke makes one step of them, so block edits, loading, undo, redo and
 * saving end the stroke first. Whether the map is modified follows from the history's clean point
 * and from the table and tileset kept with it.
 */
#include "session/map_document.h"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/path_text.h"
#include "common/text.h"
#include "level/level_file.h"
#include "level/tile_kind.h"

namespace karvell {

// Counts only the cells that were not painted, since those are the ones Save puts through the
// table; the count of code 0, an empty cell, is cleared.
CodeCounts loadedCodes(const MapGrid& grid) {
    CodeCounts counts{};
    const std::uint8_t* codes = grid.data();
    const std::uint8_t* painted = grid.paintedData();
    for (int x = 0; x < MapGrid::kMapSize; ++x)
        for (int y = 0; y < MapGrid::kMapSize; ++y) {
            // Cells lie column by column, kStride apart, so x picks the column and y the place
            // within it.
            const std::size_t i = static_cast<std::size_t>(x) * MapGrid::kStride + y;
            if (!painted[i]) ++counts[codes[i]];
        }
    counts[0] = 0;
    return counts;
}

void MapDocument::tellHistoryChanged() const {
    observers_.notify([](SessionObserver& o) { o.historyChanged(); });
}

// A replaced grid is told as a whole and its cell bounds are ignored; empty bounds tell nothing of
// cells. Other content is told in either case.
void MapDocument::tellChanged(const MapChange& change) const {
    if (change.wholeGrid)
        observers_.notify([](SessionObserver& o) { o.gridReplaced(); });
    else if (change.cells.width() > 0)
        observers_.notify([&change](SessionObserver& o) { o.cellsChanged(change.cells); });
    for (const ContentChange& c : change.content)
        observers_.notify([&c](SessionObserver& o) { o.contentChanged(*c.kind, c.cells); });
}

void MapDocument::tellCellChanged(int x, int y) {
    observers_.notify([x, y](SessionObserver& o) { o.cellChanged(x, y); });
}

Report MapDocument::load(const std::string& sourcePath, OrientationFlags flags, const std::string& savePath,
                         const SwapTable& table, const Image& targetTileset) {
    endStroke();
    // Must be asked before the content and the clean state are replaced; it decides below whether
    // the history is told of a load that changed nothing.
    const bool wasModified = modified(table, targetTileset);
    // Taking the metadata out leaves it empty, so when loadMap fails nothing of the old map's
    // metadata stays beside the empty grid.
    LoadedMap before{PackedGrid::pack(content_.grid), std::exchange(content_.metadata, {}), content_.parts.kept()};
    // loadMap leaves the grid empty on a failure: the editor opens on an empty map.
    Report report = guarded([&] {
        MapLoadResult result = loadMap(content_.grid, sourcePath, flags);
        content_.metadata = std::move(result.metadata);
        Warnings warnings = recordWarnings(result.read, result.read - result.stored, false, true);
        warnings.insert(warnings.end(), result.warnings.begin(), result.warnings.end());
        content_.parts.read({content_.metadata, sourcePath, flags, warnings});
        return withWarnings({true, "Loaded " + withThousands(result.stored) + " tiles of " + sourcePath +
                                       " into the editor"},
                            std::move(warnings));
    });
    if (!report.ok) {
        report.text += "; the editor shows an empty map";
        Warnings none;
        // The parts are read again with an empty path, which tells them that no level could be
        // read, so they do not keep the old map's content.
        content_.parts.read({content_.metadata, {}, flags, none});
    }
    loadedMetadata_ = content_.metadata;
    // Reloading never loses edits: the map it replaced is one undo away.
    LoadedMap after{PackedGrid::pack(content_.grid), content_.metadata, content_.parts.kept()};
    const bool changed =
        !(after.grid == before.grid) || !(after.metadata == before.metadata) || !(after.parts == before.parts);
    // Reloading an unchanged level adds no step, so it costs neither undo room nor the steps that
    // could be redone.
    if (changed) history_.push(std::make_unique<ReloadStep>(std::move(before), std::move(after)));
    // Comes after the push, so that the clean point counts the reload step; marked earlier, the
    // freshly loaded map would count as edited. Undoing the reload leaves the clean point.
    markClean(table, targetTileset);
    sourcePath_ = sourcePath;
    savePath_ = savePath;
    loadReport_ = report.text;
    observers_.notify([](SessionObserver& o) { o.gridReloaded(); });
    std::vector<ContentChange> everything;
    MapParts::allChanged(everything, {0, 0, MapGrid::kMapSize, MapGrid::kMapSize});
    for (const ContentChange& c : everything)
        observers_.notify([&c](SessionObserver& o) { o.contentChanged(*c.kind, c.cells); });
    // Without a step the history still needs telling if the map was modified, because it has just
    // become clean.
    if (changed || wasModified) tellHistoryChanged();
    return report;
}

// Returns false, with no step and no message, for a cell outside the map or one that already holds
// the same painted code.
bool MapDocument::paintCell(int x, int y, std::uint8_t code) {
    if (!MapGrid::inMap(x, y)) return false;
    const MapGrid::Cell before = content_.grid.cell(x, y), after = MapGrid::paintedCell(code);
    if (before == after) return false;
    const bool ownStep = !stroke_;
    content_.grid.setCell(x, y, after);
    const CellChange change{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), before, after};
    // Outside a stroke the cell is an undo step of its own. Within one, the change is only
    // recorded, and the history is told once, by endStroke.
    if (ownStep)
        history_.push(StrokeStep::of({change}));
    else
        stroke_->push_back(change);
    observers_.notify([x, y](SessionObserver& o) { o.cellChanged(x, y); });
    if (ownStep) tellHistoryChanged();
    return true;
}

// A stroke already open goes on with the changes it has collected.
void MapDocument::beginStroke() {
    if (!stroke_) stroke_.emplace();
}

// The given finish builds the step from the collected changes when the stroke ends, in place of
// the plain StrokeStep.
void MapDocument::beginStroke(StrokeFinish finish) {
    stroke_.emplace();
    strokeFinish_ = std::move(finish);
}

// Makes the collected changes one step without applying them, as paintCell has already changed the
// grid. Returns the step's summary, or nothing when no stroke was open or no step came of it.
std::optional<std::string> MapDocument::endStroke() {
    if (!stroke_) return std::nullopt;
    // Taken out of the member, so that the next stroke does not inherit this one's finish.
    const StrokeFinish finish = std::exchange(strokeFinish_, {});
    std::unique_ptr<MapStep> step = finish ? finish(std::move(*stroke_)) : StrokeStep::of(std::move(*stroke_));
    stroke_.reset();
    if (!step) return std::nullopt;
    // Read before the step moves into the history.
    std::string summary = step->summary();
    history_.push(std::move(step));
    tellHistoryChanged();
    return summary;
}

// The step's effect must already be in content_: pushing it only records it. To have a step
// carried out as well, use applyStep.
void MapDocument::pushApplied(std::unique_ptr<const MapStep> step) {
    const MapChange change = step->change();
    history_.push(std::move(step));
    tellChanged(change);
    tellHistoryChanged();
}

// Runs `edit` on the grid and records the cells of `bounds` as they were before and after. The
// edit must stay inside the bounds, because undo has no record of cells beyond them. Bounds
// outside the map and an edit that changes nothing both report success and leave no step.
template <class Edit>
Report MapDocument::blockStep(const std::string& name, BlockStep::Counted counted, Rect bounds, Edit edit) {
    endStroke();
    bounds = clipToMap(bounds);
    if (bounds.width() <= 0) return {true, name + ": nothing inside the map"};
    std::vector<MapGrid::Cell> before = readCells(content_.grid, bounds);
    edit(content_.grid);
    auto step = BlockStep::of(name, counted, bounds, std::move(before), readCells(content_.grid, bounds));
    if (!step) return {true, name + " changed nothing"};
    pushApplied(std::move(step));
    return {true, name};
}

Report MapDocument::fillCells(int x, int y, std::uint8_t code, const SwapTable& table) {
    if (!MapGrid::inMap(x, y)) return {true, "Fill: the cell is outside the map"};
    // Compares what Save would write, not the code held: a loaded cell with code 5 that the table
    // turns into 9 already counts as 9.
    if (content_.grid.savedCode(x, y, table) == code)
        return {true, "Fill changed nothing: those cells already hold code " + std::to_string(code)};
    endStroke();
    // Painted in place: the step keeps only the runs and what they held.
    FloodFill fill = floodFill(content_.grid, table, x, y, code);
    std::string name = "Fill of " + countOf(fill.count, "cell", "cells");
    pushApplied(std::make_unique<FillStep>(name, fill.bounds, std::move(fill.runs), MapGrid::paintedCell(code)));
    return {true, std::move(name)};
}

Report MapDocument::fillRectangle(Rect cells, std::uint8_t code) {
    // Clipped here too, so that the step's name counts only cells inside the map: columns -2 to 3
    // and rows 0 to 4 make 3 x 4 = 12 cells.
    const Rect r = clipToMap(cells);
    const std::size_t count = static_cast<std::size_t>(r.width()) * r.height();
    return blockStep("Rectangle of " + countOf(count, "cell", "cells"), BlockStep::Counted::Yes, r,
                     [&](MapGrid& grid) { setCells(grid, r, MapGrid::paintedCell(code)); });
}

CellBlock MapDocument::copyCells(Rect cells, const SwapTable& table) const {
    return copyBlock(content_.grid, table, cells);
}

Report MapDocument::pasteCells(const CellBlock& block, int x, int y) {
    if (block.empty()) return {false, "Nothing to paste: copy cells first"};
    // The block may hang over the edge, as blockStep clips the bounds: one 4 wide at x = -1 spans
    // -1 to 3, and the step keeps 0 to 3. putBlock still gets the unclipped place.
    return blockStep("Paste", BlockStep::Counted::No, {x, y, x + block.width, y + block.height},
                     [&](MapGrid& grid) { putBlock(grid, block, x, y); });
}

Report MapDocument::eraseCells(Rect cells, const std::string& name) {
    const Rect r = clipToMap(cells);
    return blockStep(name, BlockStep::Counted::No, r, [&](MapGrid& grid) { setCells(grid, r, {}); });
}

// Clears the source and puts its copy at x, y as one step. The step covers both places: moving
// columns 2 to 5, rows 2 to 4 to (4, 3) fills 4 to 7 by 3 to 5, so it keeps 2 to 7 by 2 to 5, 15
// cells.
Report MapDocument::moveCells(Rect cells, int x, int y, const SwapTable& table) {
    const Rect from = clipToMap(cells);
    if (from.width() <= 0) return {true, "Move: nothing inside the map"};
    // Copied before the clearing, since the two places may overlap; for the same reason the block
    // is put down after it.
    const CellBlock block = copyBlock(content_.grid, table, from);
    const Rect to{x, y, x + from.width(), y + from.height()};
    return blockStep("Move", BlockStep::Counted::No, unite(from, clipToMap(to)), [&](MapGrid& grid) {
        setCells(grid, from, {});
        putBlock(grid, block, x, y);
    });
}

void MapDocument::applyStep(std::unique_ptr<const MapStep> step) {
    endStroke();
    // The first run of a new step is its redo, so doing and redoing share one path.
    step->redo(content_);
    pushApplied(std::move(step));
}

std::uint8_t MapDocument::savedCodeAt(int x, int y, const SwapTable& table) const {
    return MapGrid::inMap(x, y) ? content_.grid.savedCode(x, y, table) : 0;
}

Report MapDocument::undo() {
    // An open stroke becomes a step first, so it is what this undo takes back.
    endStroke();
    return stepTaken(history_.undo(content_), "Undid ", "Nothing to undo");
}

Report MapDocument::redo() {
    endStroke();
    return stepTaken(history_.redo(content_), "Redid ", "Nothing to redo");
}

// The history still owns the step, since undo and redo only move its position. Both directions
// tell the same change, as they touch the same content.
Report MapDocument::stepTaken(const MapStep* step, const char* done, const char* none) {
    if (!step) return {true, none};
    tellChanged(step->change());
    tellHistoryChanged();
    return {true, done + step->summary()};
}

// The table and tileset are kept because either can change without a step in the history;
// modified() compares them with the current ones.
void MapDocument::markClean(const SwapTable& table, const Image& targetTileset) {
    history_.markClean();
    hasCleanLevel_ = true;
    cleanTable_ = table;
    cleanTileset_ = targetTileset;
}

WriteOutcome MapDocument::saveAs(const std::string& path, const SwapTable& table, const Image& targetTileset) {
    // save() prefers savePath_ to the path it is given, so the new path is set first and the old
    // one put back if the save fails.
    const std::string before = std::exchange(savePath_, path);
    WriteOutcome outcome = save(table, targetTileset, path);
    if (!outcome.report.ok) savePath_ = before;
    return outcome;
}

WriteOutcome MapDocument::save(const SwapTable& table, const Image& targetTileset, const std::string& targetPath) {
    endStroke();
    const std::string path = savePath_.empty() ? targetPath : savePath_;
    WriteOutcome outcome;
    outcome.report = guarded([&] {
        // Empty flags: the metadata was already moved with the grid on loading, so only its codes
        // are translated here.
        LevelMetadata saved = transformMetadata(content_.metadata, {}, table);
        content_.parts.save(saved, content_.metadata, table);
        const MapSaveResult result =
            saveMapWithSavedMetadata(content_.grid, table, targetTileset, path, std::move(saved));
        outcome.writtenPath = result.writtenPath;
        return withWarnings({true, "Saved " + countOf(result.written, "tile", "tiles") + " to " + result.writtenPath +
                                       " (" + withThousands(result.dropped) + " dropped" +
                                       withMetadata("; ", result.metadata) + ")"},
                            noTilesetWarnings(result.metadata));
    });
    if (outcome.report.ok && changesKinds(table))
        addKindChanges(outcome.report, kindChanges(loadedCodes(content_.grid), table));
    // A failed save leaves the path and the clean point alone, so the map still counts as
    // modified.
    if (outcome.report.ok) {
        savePath_ = path;
        markClean(table, targetTileset);
        tellHistoryChanged();
    }
    return outcome;
}

bool MapDocument::hasUnsavedEdits() const {
    // Cells of an open stroke are not in the history yet, so the clean point alone would miss
    // them.
    return (stroke_ && !stroke_->empty()) || !history_.atCleanPoint();
}

bool MapDocument::modified(const SwapTable& table, const Image& targetTileset) const {
    if (hasUnsavedEdits()) return true;
    // Before the first load or save there is no clean table or tileset to compare with.
    if (!hasCleanLevel_) return false;
    if (!(targetTileset == cleanTileset_)) return true;
    if (table == cleanTable_) return false;
    // Only loaded cells go through the table.
    CodeSet changed{};
    bool any = false;
    for (int code = 1; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        // If entry 5 gave 5 when clean and gives 9 now, a map with a loaded 5 is modified, while
        // one holding only painted 5s is not.
        changed[c] = table[c] != cleanTable_[c];
        any |= changed[c];
    }
    if (!any) return false;
    if (content_.parts.savedThrough(changed)) return true;
    const std::uint8_t* codes = content_.grid.data();
    const std::uint8_t* painted = content_.grid.paintedData();
    for (int x = 0; x < MapGrid::kMapSize; ++x) {
        const std::size_t column = static_cast<std::size_t>(x) * MapGrid::kStride;
        for (int y = 0; y < MapGrid::kMapSize; ++y)
            if (changed[codes[column + y]] && !painted[column + y]) return true;
    }
    return false;
}

// Only the clean point moves: the map stays as it is and its steps can still be undone.
void MapDocument::forgetEdits(const SwapTable& table, const Image& targetTileset) {
    endStroke();
    markClean(table, targetTileset);
    tellHistoryChanged();
}

namespace {

// The tiles and regions of the level at `path`; nothing when no level can be read there.
struct LevelHolds {
    std::uint64_t tiles = 0, regions = 0;
};

std::optional<LevelHolds> levelHolds(const std::filesystem::path& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    try {
        LevelHolds holds;
        const CodeCounts counts = countCodes(path);
        // Starts at 1 because code 0 is an empty cell, not a tile.
        for (std::size_t code = 1; code < counts.size(); ++code) holds.tiles += counts[code];
        holds.regions = regionCount(LevelReader(path).metadata());
        return holds;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// 12 tiles and 3 regions give "12 tiles, 3 regions"; without regions only the tiles are named.
std::string heldText(const LevelHolds& holds) {
    std::string held = countOf(holds.tiles, "tile", "tiles");
    if (holds.regions > 0) held += ", " + countOf(holds.regions, "region", "regions");
    return held;
}

}  // namespace

// An empty answer means there is nothing to ask, as no file stands at the path.
std::string MapDocument::replaceQuestion(const std::string& path) const {
    const std::filesystem::path target = pathFromText(path);
    std::error_code ec;
    if (target.empty() || !std::filesystem::exists(target, ec)) return {};
    const std::string name = pathToUtf8(target.filename());
    const std::optional<LevelHolds> holds = levelHolds(target);
    if (!holds || holds->tiles == 0) return "Replace " + name + " with this map?";
    return "Replace " + name + " (" + heldText(*holds) + ") with this map?";
}

std::string MapDocument::emptyMapQuestion(const std::string& targetPath) const {
    if (content_.grid.countNonEmpty() != 0) return {};
    // Picks the path as save() does, so the question names the file that would be written.
    const std::filesystem::path target = pathFromText(savePath_.empty() ? targetPath : savePath_);
    // A file that is no level loses no tiles.
    const std::optional<LevelHolds> holds = levelHolds(target);
    if (!holds || holds->tiles == 0) return {};
    return "The map is empty. Saving replaces " + pathToUtf8(target.filename()) + " (" + heldText(*holds) +
           ") with a level without tiles.";
}

// Names the edits that a save without a tileset would lose; empty when there is a tileset or
// nothing to lose.
std::string MapDocument::editsLostWithoutTileset(const Image& targetTileset) const {
    if (!targetTileset.empty()) return {};
    const auto ours = [](const LevelMetadata& metadata) {
        std::vector<MetadataChunk> chunks;
        if (metadata.section)
            for (const MetadataChunk& chunk : metadata.section->chunks)
                if (chunk.type == RegionsEditor::kChunk || chunk.type == AttributesEditor::kChunk)
                    chunks.push_back(chunk);
        return chunks;
    };
    const std::vector<MetadataChunk> now = ours(content_.metadata);
    // Compared with the metadata as loaded, not as last saved. Having removed every such chunk
    // does not count, as none is left to lose.
    const bool metadataLost = !now.empty() && now != ours(loadedMetadata_);
    // Wall sets live apart from the metadata until Save writes them.
    const WallSets& sets = content_.part<WallSetsContent>().sets;
    const bool anySet = std::any_of(sets.begin(), sets.end(), [](const WallSet& set) { return !set.empty(); });
    // Likewise, sets that were all emptied lose nothing; otherwise any difference from the loaded
    // sets counts.
    const bool setsLost = anySet && sets != readWallSets(loadedMetadata_);
    if (metadataLost && setsLost) return "regions, attributes and wall sets";
    if (metadataLost) return "regions and attributes";
    if (setsLost) return "wall sets";
    return {};
}

}  // namespace karvell
