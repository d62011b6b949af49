#include "session/map_document.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/error.h"
#include "common/text.h"
#include "level/level_file.h"
#include "level/tile_kind.h"

namespace karvell {

namespace {

// The regions a level's metadata holds.
std::uint64_t regionCount(const LevelMetadata& metadata) {
    if (!metadata.section) return 0;
    return static_cast<std::uint64_t>(std::count_if(
        metadata.section->chunks.begin(), metadata.section->chunks.end(),
        [](const MetadataChunk& chunk) { return chunk.type == "REGN"; }));
}

}  // namespace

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

void MapDocument::tellHistoryChanged() const {
    observers_.notify([](SessionObserver& o) { o.historyChanged(); });
}

void MapDocument::tellChanged(const MapChange& change) const {
    if (change.wholeGrid)
        observers_.notify([](SessionObserver& o) { o.gridReplaced(); });
    else if (change.cells.width() > 0)
        observers_.notify([&change](SessionObserver& o) { o.cellsChanged(change.cells); });
    if (change.wholeGrid || change.regionList || change.regionCells.width() > 0) {
        const Rect cells = change.wholeGrid ? Rect{0, 0, MapGrid::kMapSize, MapGrid::kMapSize} : change.regionCells;
        observers_.notify([&cells](SessionObserver& o) { o.regionsChanged(cells); });
    }
}

Report MapDocument::load(const std::string& sourcePath, OrientationFlags flags) {
    endStroke();
    const bool wasModified = modified();
    PackedGrid before = PackedGrid::pack(content_.grid);
    LevelMetadata metadataBefore = std::exchange(content_.metadata, {});
    // loadMap leaves the grid empty on a failure: the editor opens on an empty map.
    Report report = guarded([&] {
        MapLoadResult result = loadMap(content_.grid, sourcePath, flags);
        content_.metadata = std::move(result.metadata);
        content_.regions.read(content_.metadata);
        return withWarnings({true, "Loaded " + withThousands(result.stored) + " tiles of " + sourcePath +
                                       " into the editor"},
                            recordWarnings(result.read, result.read - result.stored, false, true));
    });
    if (!report.ok) {
        report.text += "; the editor shows an empty map";
        content_.regions.read(content_.metadata);
    }
    loadedMetadata_ = content_.metadata;
    // Reloading never loses edits: the grid it replaced is one undo away.
    PackedGrid after = PackedGrid::pack(content_.grid);
    const bool changed = !(after == before) || !(content_.metadata == metadataBefore);
    if (changed)
        history_.push(std::make_unique<ReloadStep>(std::move(before), std::move(after),
                                                   std::move(metadataBefore), content_.metadata));
    history_.markClean();
    sourcePath_ = sourcePath;
    loadReport_ = report.text;
    observers_.notify([](SessionObserver& o) { o.gridReloaded(); });
    observers_.notify([](SessionObserver& o) { o.regionsChanged({0, 0, MapGrid::kMapSize, MapGrid::kMapSize}); });
    if (changed || wasModified) tellHistoryChanged();
    return report;
}

bool MapDocument::paintCell(int x, int y, std::uint8_t code) {
    if (!MapGrid::inMap(x, y)) return false;
    const MapGrid::Cell before = content_.grid.cell(x, y), after = MapGrid::paintedCell(code);
    if (before == after) return false;
    const bool ownStep = !stroke_;
    content_.grid.setCell(x, y, after);
    const CellChange change{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), before, after};
    if (ownStep)
        history_.push(StrokeStep::of({change}));
    else
        stroke_->push_back(change);
    observers_.notify([x, y](SessionObserver& o) { o.cellChanged(x, y); });
    if (ownStep) tellHistoryChanged();
    return true;
}

void MapDocument::beginStroke() {
    if (!stroke_) stroke_.emplace();
}

std::optional<std::string> MapDocument::endStroke() {
    if (!stroke_) return std::nullopt;
    std::unique_ptr<StrokeStep> step = StrokeStep::of(std::move(*stroke_));
    stroke_.reset();
    if (!step) return std::nullopt;
    std::string summary = step->summary();
    history_.push(std::move(step));
    tellHistoryChanged();
    return summary;
}

void MapDocument::pushApplied(std::unique_ptr<const MapStep> step) {
    const MapChange change = step->change();
    history_.push(std::move(step));
    tellChanged(change);
    tellHistoryChanged();
}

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
    return blockStep("Paste", BlockStep::Counted::No, {x, y, x + block.width, y + block.height},
                     [&](MapGrid& grid) { putBlock(grid, block, x, y); });
}

Report MapDocument::eraseCells(Rect cells, const std::string& name) {
    const Rect r = clipToMap(cells);
    return blockStep(name, BlockStep::Counted::No, r, [&](MapGrid& grid) { setCells(grid, r, {}); });
}

Report MapDocument::moveCells(Rect cells, int x, int y, const SwapTable& table) {
    const Rect from = clipToMap(cells);
    if (from.width() <= 0) return {true, "Move: nothing inside the map"};
    const CellBlock block = copyBlock(content_.grid, table, from);
    const Rect to{x, y, x + from.width(), y + from.height()};
    return blockStep("Move", BlockStep::Counted::No, unite(from, clipToMap(to)), [&](MapGrid& grid) {
        setCells(grid, from, {});
        putBlock(grid, block, x, y);
    });
}

std::uint8_t MapDocument::savedCodeAt(int x, int y, const SwapTable& table) const {
    return MapGrid::inMap(x, y) ? content_.grid.savedCode(x, y, table) : 0;
}

Report MapDocument::undo() {
    endStroke();
    return stepTaken(history_.undo(content_), "Undid ", "Nothing to undo");
}

Report MapDocument::redo() {
    endStroke();
    return stepTaken(history_.redo(content_), "Redid ", "Nothing to redo");
}

Report MapDocument::stepTaken(const MapStep* step, const char* done, const char* none) {
    if (!step) return {true, none};
    tellChanged(step->change());
    tellHistoryChanged();
    return {true, done + step->summary()};
}

WriteOutcome MapDocument::save(const SwapTable& table, const Image& targetTileset, const std::string& targetPath) {
    endStroke();
    WriteOutcome outcome;
    outcome.report = guarded([&] {
        const MapSaveResult result = saveMap(content_.grid, table, targetTileset, targetPath, content_.metadata);
        outcome.writtenPath = result.writtenPath;
        // Loaded cells the table sends to 0 are written with code 0, which
        // every reader takes as an empty cell: for the user they are dropped.
        return Report{true, "Saved " + countOf(result.written - result.empty, "tile", "tiles") + " to " +
                                result.writtenPath + " (" + withThousands(result.empty) + " dropped" +
                                withMetadata("; ", result.metadata) + ")"};
    });
    if (outcome.report.ok && changesKinds(table))
        addKindChanges(outcome.report, kindChanges(loadedCodes(content_.grid), table));
    if (outcome.report.ok) {
        history_.markClean();
        tellHistoryChanged();
    }
    return outcome;
}

bool MapDocument::modified() const {
    if (stroke_ && !stroke_->empty()) return true;
    return !history_.atCleanPoint();
}

void MapDocument::forgetEdits() {
    endStroke();
    history_.markClean();
    tellHistoryChanged();
}

std::string MapDocument::emptyMapQuestion(const std::string& targetPath) const {
    if (content_.grid.countNonEmpty() != 0) return {};
    const std::filesystem::path target = levelPathFromText(targetPath);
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
