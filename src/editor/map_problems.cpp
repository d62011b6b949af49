/*
 * Runs the map check on the open document or on a copy of it, and keeps the results as rows to
 * list, choose and frame. Both routes meet in checkParts(), so they differ only in where the
 * regions come from: the copy reads them from its metadata, the document uses its live list.
 * ProblemList holds its own rows, and chosen_ is an index into them, reset whenever they are
 * replaced.
 */
#include "editor/map_problems.h"

#include "common/text.h"
#include "level/map_attributes.h"
#include "map/map_regions.h"
#include "session/session.h"

namespace karvell {

namespace {

std::vector<Problem> checkParts(const MapGrid& grid, const SwapTable& table, const MapRegions& regions,
                                const LevelMetadata& metadata, const ArenaSettings& settings) {
    CheckInput input;
    // The grid and regions are passed by address, so both must live until checkMap() returns.
    input.grid = &grid;
    input.table = table;
    input.regions = &regions;
    for (const AttributeEntry& entry : readAttributes(metadata)) input.attributes.push_back(entry.attribute);
    input.settings = settings;
    // The map as Save writes it: one record a cell, none outside the map.
    input.records = std::nullopt;
    return checkMap(input);
}

}  // namespace

MapToCheck mapToCheck(const Session& session, const ArenaSettings& settings) {
    // Returned by value: MapToCheck's members are objects of its own, so later edits do not reach
    // the check.
    return {session.map().grid(), session.translation().table(), session.map().metadata(), settings};
}

std::vector<Problem> checkCopy(const MapToCheck& map) {
    MapRegions regions;
    regions.read(map.metadata);
    return checkParts(map.grid, map.table, regions, map.metadata, map.settings);
}

std::vector<Problem> checkDocument(const Session& session, const ArenaSettings& settings) {
    return checkParts(session.map().grid(), session.translation().table(), session.map().regions().list(),
                      session.map().metadata(), settings);
}

void ProblemList::set(const std::vector<Problem>& problems, std::string settings) {
    // A copy, not a reference, because the rows are cleared before the comparison.
    const std::optional<ProblemRow> was = chosen_ ? std::optional<ProblemRow>(rows_[*chosen_]) : std::nullopt;
    rows_.clear();
    chosen_.reset();
    for (const Problem& problem : problems) {
        ProblemRow row{problemKindName(problem.kind), problem.place ? cellAreaText(*problem.place) : std::string(),
                       problem.sentence, problem.place};
        // Matches on kind and area and ignores the sentence; the first match wins. The index is
        // taken before the push, when rows_.size() is the place this row will get.
        if (was && !chosen_ && row.kind == was->kind && row.area == was->area) chosen_ = rows_.size();
        rows_.push_back(std::move(row));
    }
    settings_ = std::move(settings);
    checked_ = true;
}

void ProblemList::clear() {
    rows_.clear();
    chosen_.reset();
    checked_ = false;
}

std::string ProblemList::summary() const {
    if (!checked_) return "Not checked yet";
    if (rows_.empty()) return "No problems found with " + settings_;
    return countOf(rows_.size(), "problem", "problems") + ", checked with " + settings_;
}

std::optional<CellPoint> ProblemList::choose(std::size_t row) {
    if (row >= rows_.size()) return std::nullopt;
    // Set before the area is looked at, so a problem without a place is chosen too.
    chosen_ = row;
    const std::optional<CellArea>& area = rows_[row].area;
    if (!area) return std::nullopt;
    // An area at x 360 that is 6 cells wide centres on 360 + 6 / 2 = 363.
    return CellPoint{area->x + area->width / 2, area->y + area->height / 2};
}

void ProblemList::draw(DrawOps& ops) const {
    if (!chosen_ || !rows_[*chosen_].area) return;
    const CellArea& a = *rows_[*chosen_].area;
    ops.push_back(CellFrame{{a.x, a.y, a.x + a.width, a.y + a.height}, kProblemFrame});
}

}  // namespace karvell
