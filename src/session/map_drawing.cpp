/*
 * Works out each drawing gesture (a line, a shape, a wall stroke, or an erase, paste, move, turn
 * or replace of a selection) as an edit computed from the map's grid, and hands it to the document
 * as one undo step. The edit leaves the grid alone; DrawingStep::of reads it to find the cells
 * that differ, and the grid changes only when applyStep gets the step. Most tools go through
 * take(), while replaced() builds its step itself to give it a longer summary. Copying only reads
 * the map, and turning a floating paste changes just the caller's block and position.
 */
#include "session/map_drawing.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/text.h"
#include "level/tile_kind.h"
#include "map/line_cells.h"
#include "map/shape_cells.h"
#include "map/wall_cells.h"
#include "session/wall_steps.h"

namespace karvell {

namespace {

// A drawing tool's edit as an undo step: the cells it changed, each with
// what it held, when they are few against their bounds (a line across the
// map); their whole bounds before and after when they fill them (an ellipse
// filled, a turned selection), which costs less and undoes in one pass.
class DrawingStep final : public MapStep {
public:
    // Nothing when the edit changes no cell.
    static std::unique_ptr<DrawingStep> of(std::string caption, const CellEdit& edit);
    std::size_t cells() const { return cells_; }
    // Call it before the step goes to applyStep, which takes it as a pointer to const.
    void setSummary(std::string summary) { summary_ = std::move(summary); }

    std::string caption() const override { return caption_; }
    std::string summary() const override { return summary_; }
    // Counts elements, not capacity, which is why of() trims or reserves its vectors to fit. The
    // heap memory of the two texts is not counted.
    std::size_t bytes() const override {
        return sizeof *this + changes_.size() * sizeof(CellChange) +
               (before_.size() + after_.size()) * sizeof(MapGrid::Cell);
    }
    // Only one of the two forms is filled, so one of these lines does nothing. The block form also
    // rewrites the unchanged cells inside bounds_, so it is right only while the grid stands as
    // this step left it.
    void undo(MapContent& map) const override {
        if (!before_.empty()) writeCells(map.grid, bounds_, before_);
        for (const CellChange& c : changes_) map.grid.setCell(c.x, c.y, c.before);
    }
    void redo(MapContent& map) const override {
        if (!after_.empty()) writeCells(map.grid, bounds_, after_);
        for (const CellChange& c : changes_) map.grid.setCell(c.x, c.y, c.after);
    }
    // bounds_ is already shrunk to the cells that differ, so it can be smaller than the area the
    // edit wrote.
    MapChange change() const override { return {false, bounds_}; }

private:
    std::string caption_, summary_;
    // Right and bottom are one past the last changed cell: a single cell (5, 7) gives {5, 7, 6,
    // 8}.
    Rect bounds_;                    // the changed cells'
    std::size_t cells_ = 0;          // how many
    std::vector<CellChange> changes_;  // few cells: each one
    // Cell (x, y) is at (x - left) * height + (y - top): with bounds {2, 3, 5, 7} the height is 4,
    // and cell (3, 5) is at 1 * 4 + 2 = 6.
    std::vector<MapGrid::Cell> before_, after_;  // many: all of bounds_, column by column
};

// Must run before the edit is applied, because the "before" cells are read from the edit's own
// grid. The caller owns the step, or gets null when nothing differs.
std::unique_ptr<DrawingStep> DrawingStep::of(std::string caption, const CellEdit& edit) {
    auto step = std::unique_ptr<DrawingStep>(new DrawingStep);
    step->caption_ = std::move(caption);
    // The summary is the bare caption until setSummary replaces it.
    step->summary_ = step->caption_;
    const Rect e = edit.bounds();
    // Clamped at 0 because a negative width or height would turn into a huge unsigned number.
    const std::size_t area = static_cast<std::size_t>(std::max(0, e.width())) * static_cast<std::size_t>(std::max(0, e.height()));
    // Compares the memory of the two forms: one CellChange for each write against two cells for
    // each place in the bounds. If a Cell took 4 bytes and a CellChange 12, a diagonal of 14 cells
    // would cost 168 against 1,568 and be listed, while a filled 10 by 10 block would cost 1,200
    // against 800 and be kept whole.
    if (edit.writes() * sizeof(CellChange) < area * 2 * sizeof(MapGrid::Cell)) {
        // Few cells: each one that changes, with its bounds.
        Rect& b = step->bounds_;
        // Starts inside out, so that the first change sets all four sides. If no change follows,
        // the step is dropped with these bounds.
        b = {MapGrid::kMapSize, MapGrid::kMapSize, 0, 0};
        edit.forEachChange([&](int x, int y, MapGrid::Cell before, MapGrid::Cell after) {
            step->changes_.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), before, after});
            // After (5, 7) the bounds are {5, 7, 6, 8}; a further change at (3, 9) makes them {3,
            // 7, 6, 10}.
            b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x + 1), std::max(b.bottom, y + 1)};
        });
        step->cells_ = step->changes_.size();
        if (step->cells_ == 0) return nullptr;
        // Drops the spare room push_back left, which bytes() would not count and the step would
        // hold as long as it lives.
        step->changes_.shrink_to_fit();
        return step;
    }
    // Many: the bounds before and after, compared column by column for the
    // cells that change and the smallest bounds that hold them.
    std::vector<MapGrid::Cell> before = readCells(edit.grid(), e);
    std::vector<MapGrid::Cell> after = edit.cellsAfter(before);
    const auto height = static_cast<std::size_t>(e.height());
    // Inside out again; the values are used only when some column holds a change.
    int left = e.right, right = e.left, top = e.bottom, bottom = e.top;
    for (int x = e.left; x < e.right; ++x) {
        const std::size_t column = static_cast<std::size_t>(x - e.left) * height;
        // Rows are counted from e.top here: first starts past the end so that min takes the first
        // hit, and n counts the column's changed cells.
        std::size_t first = height, last = 0, n = 0;
        for (std::size_t i = 0; i < height; ++i) {
            const bool differs = !(before[column + i] == after[column + i]);
            n += differs;
            if (differs) {
                first = std::min(first, i);
                last = i;
            }
        }
        if (n == 0) continue;
        step->cells_ += n;
        left = std::min(left, x);
        // Needs no max, since x only grows and the last column with a change wins.
        right = x + 1;
        top = std::min(top, e.top + static_cast<int>(first));
        // With e.top at 10 and changes in rows 12 and 13, first is 2 and last is 3, which gives
        // top 12 and bottom 14.
        bottom = std::max(bottom, e.top + static_cast<int>(last) + 1);
    }
    if (step->cells_ == 0) return nullptr;
    const Rect b{left, top, right, bottom};
    step->bounds_ = b;
    // The changes reach all four sides, so the arrays already have the right layout and are moved,
    // not copied.
    if (b == e) {
        step->before_ = std::move(before);
        step->after_ = std::move(after);
        return step;
    }
    const auto bh = static_cast<std::size_t>(b.height());
    step->before_.reserve(static_cast<std::size_t>(b.width()) * bh);
    step->after_.reserve(static_cast<std::size_t>(b.width()) * bh);
    for (int x = b.left; x < b.right; ++x) {
        // Cuts column x down to the rows of b. With e {10, 20, 20, 30} and b {12, 23, 15, 27},
        // column 13 starts at 3 * 10 + 3 = 33 and ends before 37, which is rows 23 to 26.
        const auto from = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(x - e.left) * height +
                                                      static_cast<std::size_t>(b.top - e.top));
        const auto to = from + static_cast<std::ptrdiff_t>(bh);
        step->before_.insert(step->before_.end(), before.begin() + from, before.begin() + to);
        step->after_.insert(step->after_.end(), after.begin() + from, after.begin() + to);
    }
    return step;
}

// Takes the edit as a step; the summary names it and counts its cells
// ("Line of 14 cells", or with `join` ": ", "Turn selection right: 40 cells").
// Gives the summary, or what it says when nothing changed.
Report take(MapDocument& map, const std::string& name, const CellEdit& edit, const char* join = " of ") {
    std::unique_ptr<DrawingStep> step = DrawingStep::of(name, edit);
    if (!step) return {true, name + " changed nothing"};
    std::string summary = name + join + countOf(step->cells(), "cell", "cells");
    step->setSummary(summary);
    // The step is given away here, so its count must be read and its summary set before this line.
    map.applyStep(std::move(step));
    return {true, std::move(summary)};
}

// A selection that lies wholly outside the map counts as nothing, like an empty one.
bool nothingInMap(const CellMask& selection) {
    CellMask clipped;
    return withinMap(selection, clipped).empty();
}

bool validSet(int set) { return set >= 0 && set < kWallSetCount; }

// The text counts sets from 1: index 8 is reported as set 9.
std::string setText(int set) { return "There is no wall-tile set " + std::to_string(set + 1); }

// The set's codes as Save writes them, or why it cannot draw.
std::optional<Report> wallSetRefused(const MapDocument& map, int set, const SwapTable& table, WallCodes& codes) {
    // Must come before the lookup below, which uses the set as an index.
    if (!validSet(set)) return Report{false, setText(set)};
    codes = map.wallSets()[static_cast<std::size_t>(set)].savedCodes(table);
    // Code 0 empties a cell, so a set of nothing but zeros has no wall to draw. A set with only
    // some codes passes, and drawWalls reports the slots it lacked.
    if (std::all_of(codes.begin(), codes.end(), [](std::uint8_t c) { return c == 0; }))
        return Report{false, emptyWallSetText(set)};
    return std::nullopt;
}

// A refused set leaves the map and its history alone. Lacking slots are added to the report after
// the step is taken, so the step's own summary does not mention them.
Report drawWalls(MapDocument& map, const std::string& name, const CellMask& cells, int set, const SwapTable& table) {
    WallCodes codes{};
    if (std::optional<Report> refused = wallSetRefused(map, set, table, codes)) return *refused;
    const WallCellsEdit done = paintWallCells(map.grid(), table, codes, cells);
    Report report = take(map, name, done.edit);
    if (const std::string lacking = missingSlotsText(set, done.missing); !lacking.empty()) report.text += "; " + lacking;
    return report;
}

CellMask shapeCells(Shape shape, Rect box) {
    switch (shape) {
        case Shape::RectangleOutline: return rectangleCells(box, false);
        case Shape::Rectangle: return rectangleCells(box, true);
        case Shape::EllipseOutline: return ellipseCells(box, false);
        case Shape::Ellipse: return ellipseCells(box, true);
    }
    // Reached only by a value outside the enum, which gives no cells.
    return {};
}

const char* turnDone(Turn turn) {
    switch (turn) {
        case Turn::Right: return "turned right";
        case Turn::Left: return "turned left";
        case Turn::MirrorLeftRight: return "mirrored left to right";
        case Turn::MirrorTopBottom: return "mirrored top to bottom";
    }
    return "";
}

// One cell reads "1 cell without a turned twin kept as it was", three read "3 cells without a
// turned twin kept as they were".
std::string withoutTwinText(std::size_t cells) {
    return countOf(cells, "cell", "cells") + " without a turned twin kept as " + (cells == 1 ? "it was" : "they were");
}

}  // namespace

// drawWallShape lowers the first letter of these names, so each must start with a plain capital.
const char* shapeName(Shape shape) {
    switch (shape) {
        case Shape::RectangleOutline: return "Rectangle outline";
        case Shape::Rectangle: return "Rectangle";
        case Shape::EllipseOutline: return "Ellipse outline";
        case Shape::Ellipse: return "Ellipse";
    }
    return "";
}

Report drawLine(MapDocument& map, CellPoint from, CellPoint to, std::uint8_t code, const SwapTable& table) {
    // Clipped first, so that a line wholly outside the map gets its own sentence and not "changed
    // nothing".
    const CellMask cells = CellMask::ofPoints(lineCells(from, to)).clippedTo(wholeMap());
    if (cells.empty()) return {true, "Line: nothing inside the map"};
    return take(map, "Line", paintCells(map.grid(), table, cells, code));
}

Report drawShape(MapDocument& map, Shape shape, Rect box, std::uint8_t code, const SwapTable& table) {
    // The rectangle tool's own step, as it always was.
    if (shape == Shape::Rectangle) return map.fillRectangle(box, code);
    const std::string name = shapeName(shape);
    const CellMask cells = shapeCells(shape, box);
    if (cells.empty()) return {true, name + ": nothing inside the map"};
    return take(map, name, paintCells(map.grid(), table, cells, code));
}

Report drawWallLine(MapDocument& map, CellPoint from, CellPoint to, int set, const SwapTable& table) {
    return drawWalls(map, "Wall line", CellMask::ofPoints(sideLineCells(from, to)), set, table);
}

Report drawWallShape(MapDocument& map, Shape shape, Rect box, int set, const SwapTable& table) {
    // The ellipse's ring is the one shape whose cells are worked out differently from those
    // drawShape paints.
    const CellMask cells = shape == Shape::EllipseOutline ? wallEllipseCells(box) : shapeCells(shape, box);
    std::string name = shapeName(shape);
    // Shifts an ASCII capital to its small letter, so "Ellipse" becomes "Wall ellipse".
    name[0] = static_cast<char>(name[0] - 'A' + 'a');
    return drawWalls(map, "Wall " + name, cells, set, table);
}

MaskedBlock copySelection(const MapDocument& map, const CellMask& selection, const SwapTable& table) {
    // Passing the grid and not the document picks the map's own overload; the erase, paste and
    // move below do the same.
    return copySelection(map.grid(), table, selection);
}

Report eraseSelection(MapDocument& map, const CellMask& selection, const std::string& name) {
    if (nothingInMap(selection)) return {true, name + ": nothing selected"};
    return take(map, name, eraseSelection(map.grid(), selection));
}

Report pasteBlock(MapDocument& map, const MaskedBlock& block, CellPoint at, const SwapTable& table) {
    // An empty block is reported as a failure, while an empty selection in the other tools is a
    // success that did nothing.
    if (block.mask.empty()) return {false, "Nothing to paste: copy cells first"};
    return take(map, "Paste", pasteBlock(map.grid(), table, block, at));
}

SelectionOutcome moveSelection(MapDocument& map, const CellMask& selection, int dx, int dy, const SwapTable& table) {
    SelectionOutcome outcome;
    // The outcome then carries a default mask, not the selection that was handed in.
    if (nothingInMap(selection)) {
        outcome.report = {true, "Move: nothing selected"};
        return outcome;
    }
    MoveEdit move = moveSelection(map.grid(), table, selection, dx, dy);
    outcome.report = take(map, "Move", move.edit);
    // The selection follows the move even when no cell changed and no step was added.
    outcome.selection = std::move(move.selection);
    return outcome;
}

const char* turnName(Turn turn) {
    switch (turn) {
        case Turn::Right: return "Turn selection right";
        case Turn::Left: return "Turn selection left";
        case Turn::MirrorLeftRight: return "Mirror selection left to right";
        case Turn::MirrorTopBottom: return "Mirror selection top to bottom";
    }
    return "";
}

TurnOutcome turnSelection(MapDocument& map, const CellMask& selection, Turn turn, const SwapTable& table,
                          const TurnedTwins* twins) {
    TurnOutcome outcome;
    const std::string name = turnName(turn);
    if (nothingInMap(selection)) {
        outcome.report = {true, name + ": nothing selected"};
        return outcome;
    }
    TurnEdit done = karvell::turnSelection(map.grid(), table, selection, turn, twins);
    // The notes added below go to the report only; the step keeps the plain count as its summary.
    outcome.report = take(map, name, done.edit, ": ");
    outcome.selection = std::move(done.selection);
    outcome.withoutTwin = done.withoutTwin;
    if (twins && done.withoutTwin > 0) outcome.report.text += "; " + withoutTwinText(done.withoutTwin);
    if (done.lostObjects > 0)
        outcome.report.text += "; " + countOf(done.lostObjects, "large object", "large objects") +
                               " would start outside the map and " + (done.lostObjects == 1 ? "was" : "were") +
                               " left out";
    return outcome;
}

// Changes the caller's block and position together, so both must belong to the same floating
// paste. An empty block leaves them as they were.
Report turnFloating(MaskedBlock& block, CellPoint& at, Turn turn, const TurnedTwins* twins) {
    if (block.mask.empty()) return {true, "Nothing to turn: copy cells first"};
    TurnedBlock turned = turnBlock(block, turn, twins);
    block = std::move(turned.block);
    // The shift makes up for the block's new extent: at (10, 5) with a shift of (1, -1) it now
    // starts at (11, 4).
    at = {at.x + turned.shift.x, at.y + turned.shift.y};
    std::string text = std::string("The copy ") + turnDone(turn) + " where it floats";
    if (twins && turned.withoutTwin > 0) text += "; " + withoutTwinText(turned.withoutTwin);
    return {true, std::move(text)};
}

namespace {

// `nothing` is the end of the sentence for when no cell matches, worded by each caller for its
// kind of replacement.
Report replaced(MapDocument& map, const CellMask& selection, const SwapTable& replacement, const SwapTable& table,
                const std::string& nothing) {
    const std::string name = "Replace in selection";
    if (nothingInMap(selection)) return {true, name + ": nothing selected"};
    const ReplaceEdit replace = replaceInSelection(map.grid(), table, selection, replacement);
    // Also guards the step below: DrawingStep::of gives null for an edit without changes, and its
    // result is used there unchecked.
    if (replace.changed == 0) return {true, name + " changed nothing: " + nothing};
    // The kinds the changed cells were, then those that became another kind.
    std::string kinds;
    const auto byKind = countKinds(replace.from);
    for (int kind = 0; kind < kTileKindCount; ++kind) {
        const std::uint64_t n = byKind[static_cast<std::size_t>(kind)];
        // Kinds without cells are left out: counts of 30, 0 and 10 give two parts with one comma
        // between them.
        if (n == 0) continue;
        if (!kinds.empty()) kinds += ", ";
        kinds += kindCount(static_cast<TileKind>(kind), n);
    }
    std::string summary = name + ": " + countOf(replace.changed, "cell", "cells") + " (" + kinds + ")";
    // Built here and not by take(), because the summary adds the kinds in brackets while the
    // caption stays the bare name.
    std::unique_ptr<DrawingStep> step = DrawingStep::of(name, replace.edit);
    step->setSummary(summary);
    map.applyStep(std::move(step));
    Report report{true, summary};
    // Worked out from the codes the cells had before, so it holds although the step is already
    // applied. It is added to the report only.
    if (const std::string became = kindChangeSentence(kindChanges(replace.from, replacement)); !became.empty())
        report.text += "; " + became;
    return report;
}

}  // namespace

Report replaceInSelection(MapDocument& map, const CellMask& selection, const SwapTable& replacement,
                          const SwapTable& table) {
    return replaced(map, selection, replacement, table, "no cell of the selection holds a code it replaces");
}

Report replaceInSelection(MapDocument& map, const CellMask& selection, std::uint8_t from, std::uint8_t to,
                          const SwapTable& table) {
    // Answered before any table is built, since such a pair would only give the vaguer answer that
    // no cell holds the code.
    if (from == to) return {true, "Replace in selection changed nothing: code " + std::to_string(from) + " would stay itself"};
    // The single pair goes in as the replacement table, so both overloads share replaced();
    // `table` stays the one used to tell which codes the cells save.
    SwapTable pair;
    pair.set(from, to);
    return replaced(map, selection, pair, table, "no cell of the selection holds code " + std::to_string(from));
}

}  // namespace karvell
