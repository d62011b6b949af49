/*
 * Edits the wall-tile sets and draws, erases or converts walls on the map with them, handing map_
 * undoable steps and wording the outcome for the user. Set edits replace a whole WallSet and push
 * it with its before and after copies. A drag runs beginStroke, then paint or erase, then
 * endStroke; its cell changes gather in the list map_ lends out, and finishStroke turns them into
 * a step. The one-shot tools fill a local list and push their step themselves. An accepted command
 * ends an open stroke before it changes anything, so steps keep their order.
 */
#include "session/wall_sets_editor.h"

#include <algorithm>
#include <string>
#include <utility>

#include "common/text.h"
#include "session/wall_steps.h"

namespace karvell {

namespace {

// Sets count from 0 in code and from 1 in text, so set 0 reads "set 1"; slotText prints slot
// numbers unshifted.
std::string setName(int set) { return "set " + std::to_string(set + 1); }

std::string capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string slotText(int slot) { return std::to_string(slot) + " (" + wallSlotName(slot) + ")"; }

// Must pass before a set number is cast to std::size_t, where a negative one would turn into a
// huge index.
bool validSet(int set) { return set >= 0 && set < kWallSetCount; }

// Judges the codes after the table: a set whose tiles all come out as 0 counts as having none.
bool hasTiles(const WallSet& set, const SwapTable& table) {
    const WallCodes codes = set.savedCodes(table);
    return std::any_of(codes.begin(), codes.end(), [](std::uint8_t c) { return c != 0; });
}

}  // namespace

std::string missingSlotsText(int set, const MissingSlots& missing) {
    if (!missing.any()) return {};
    // Bit n of missing.wanted stands for slot n, so a mask of 13 (binary 1101) lists slots 0, 2
    // and 3, joined as "0 (...), 2 (...) and 3 (...)".
    std::vector<int> slots;
    for (int slot = 0; slot < kWallSlotCount; ++slot)
        if (missing.wanted & (1u << slot)) slots.push_back(slot);
    std::string list;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (i > 0) list += i + 1 == slots.size() ? " and " : ", ";
        list += slotText(slots[i]);
    }
    return setName(set) + (slots.size() == 1 ? " has no tile for slot " : " has no tiles for slots ") + list +
           ": " + countOf(missing.cells, "cell", "cells") + (missing.cells == 1 ? " left as it was" : " left as they were");
}

std::string emptyWallSetText(int set) {
    return capitalised(setName(set)) + " has no tiles: drop tiles from the palette on it in the Wall tiles panel";
}

Report WallSetsEditor::setSlots(int set, const std::vector<std::pair<int, std::uint8_t>>& codes,
                                 const SwapTable& table) {
    if (!validSet(set)) return {false, "There is no wall-tile " + setName(set)};
    map_.endStroke();
    const WallSet before = sets_()[static_cast<std::size_t>(set)];
    WallSet after = before;
    std::vector<int> changed;
    for (const auto& [slot, code] : codes) {
        // A slot number out of range is passed over and the other pairs still apply.
        if (slot < 0 || slot >= kWallSlotCount) continue;
        // A slot that already shows the code stays as it is, loaded or not.
        if (after.savedCode(slot, table) == code) continue;
        // Stored as painted, so the chosen code is not sent through the table as a loaded slot's
        // would be.
        after.entries[static_cast<std::size_t>(slot)] = MapGrid::paintedCell(code);
        changed.push_back(slot);
    }
    // Asking for what is already there succeeds without adding a step.
    if (changed.empty()) return {true, capitalised(setName(set)) + " holds those tiles already"};
    std::string summary;
    if (changed.size() == 1) {
        const int slot = changed.front();
        const std::uint8_t code = after.entries[static_cast<std::size_t>(slot)].code;
        summary = capitalised(setName(set)) + ", slot " + slotText(slot) +
                  (code == 0 ? ": emptied" : ": code " + std::to_string(code));
    } else {
        summary = capitalised(setName(set)) + ": " + countOf(changed.size(), "slot", "slots") + " set";
    }
    // The set changes before the push, because pushApplied takes a step whose effect is already in
    // place.
    sets_()[static_cast<std::size_t>(set)] = after;
    map_.pushApplied(std::make_unique<WallSetStep>(changed.size() == 1 ? "Wall tile" : "Wall tiles", summary, set,
                                              before, after));
    return {true, summary};
}

Report WallSetsEditor::clear(int set) {
    if (!validSet(set)) return {false, "There is no wall-tile " + setName(set)};
    map_.endStroke();
    const WallSet before = sets_()[static_cast<std::size_t>(set)];
    if (before.empty()) return {true, capitalised(setName(set)) + " is empty already"};
    sets_()[static_cast<std::size_t>(set)] = {};
    const std::string summary = capitalised(setName(set)) + " cleared";
    map_.pushApplied(std::make_unique<WallSetStep>("Clear wall set", summary, set, before, WallSet{}));
    return {true, summary};
}

// The earlier stroke has to end before brush_ is filled, since finishStroke resets brush_. An
// invalid set returns before anything is touched.
void WallSetsEditor::beginStroke(int set, const SwapTable& table) {
    if (!validSet(set)) return;
    map_.endStroke();
    map_.beginStroke([this](std::vector<CellChange> changes) { return finishStroke(std::move(changes)); });
    brush_.emplace(sets_()[static_cast<std::size_t>(set)].savedCodes(table), table);
    set_ = set;
    painted_ = false;
}

bool WallSetsEditor::paint(int x, int y) {
    std::vector<CellChange>* stroke = map_.strokeChanges();
    if (!brush_ || !stroke) return false;
    // The brush appends to the stroke's list, possibly several cells for one call, so the entries
    // from this index on are the ones to announce. With 5 entries before and 8 after, cells 5 to 7
    // are told.
    const std::size_t from = stroke->size();
    brush_->paint(map_.content().grid, x, y, *stroke);
    // Set even when no cell changed; one paint call is enough for finishStroke to name a mixed
    // stroke "Wall" and not "Wall erase".
    painted_ = true;
    for (std::size_t i = from; i < stroke->size(); ++i) map_.tellCellChanged((*stroke)[i].x, (*stroke)[i].y);
    return stroke->size() != from;
}

bool WallSetsEditor::erase(int x, int y) {
    std::vector<CellChange>* stroke = map_.strokeChanges();
    if (!brush_ || !stroke) return false;
    const std::size_t from = stroke->size();
    brush_->erase(map_.content().grid, x, y, *stroke);
    for (std::size_t i = from; i < stroke->size(); ++i) map_.tellCellChanged((*stroke)[i].x, (*stroke)[i].y);
    return stroke->size() != from;
}

// Handed to map_ by beginStroke as the stroke's finisher. It drops the brush, which makes later
// paint and erase calls return false until a new stroke begins.
std::unique_ptr<MapStep> WallSetsEditor::finishStroke(std::vector<CellChange> changes) {
    std::unique_ptr<MapStep> step = WallStep::of(painted_ ? "Wall" : "Wall erase", std::move(changes));
    brush_.reset();
    return step;
}

std::optional<Report> WallSetsEditor::endStroke() {
    if (!brush_) return std::nullopt;
    // Missing slots are copied out first, because ending the stroke resets the brush that counted
    // them.
    const MissingSlots missing = brush_->missing();
    const int set = set_;
    const std::optional<std::string> done = map_.endStroke();
    const std::string lacking = missingSlotsText(set, missing);
    if (done && !lacking.empty()) return Report{true, *done + "; " + lacking};
    if (done) return Report{true, *done};
    // With no step made, the lacking slots are still reported, and the sentence now stands first,
    // so it gets its capital. Nothing changed and nothing lacking gives no report.
    if (!lacking.empty()) return Report{true, capitalised(lacking)};
    return std::nullopt;
}

namespace {

// A wall tool's report: what the step did and the slots it lacked.
Report wallReport(const std::string& name, const MapStep* step, int set, const MissingSlots& missing) {
    const std::string lacking = missingSlotsText(set, missing);
    // A null step means the tool changed no cell.
    std::string text = step ? step->summary() : name + " changed nothing";
    if (!lacking.empty()) text += "; " + lacking;
    return {true, text};
}

}  // namespace

Report WallSetsEditor::outline(Rect cells, int set, const SwapTable& table) {
    if (!validSet(set)) return {false, "There is no wall-tile " + setName(set)};
    if (!hasTiles(sets_()[static_cast<std::size_t>(set)], table)) return {false, emptyWallSetText(set)};
    map_.endStroke();
    WallBrush brush(sets_()[static_cast<std::size_t>(set)].savedCodes(table), table);
    std::vector<CellChange> changes;
    // The border inside the map: a box cut by the map's edge stays open there.
    const Rect r = clipToMap(cells);
    // A side is drawn only if clipping left it in place. A box from x = -2 is cut to start at 0,
    // so left is false and column 0 gets no wall.
    const bool left = r.left == cells.left, top = r.top == cells.top;
    const bool right = r.right == cells.right, bottom = r.bottom == cells.bottom;
    if (r.width() > 0 && left && top && right && bottom) {
        brush.paintOutline(map_.content().grid, r, changes);
    } else if (r.width() > 0) {
        // Right and bottom are exclusive, hence the - 1 for the last column and row.
        for (int x = r.left; x < r.right; ++x) {
            if (top) brush.paint(map_.content().grid, x, r.top, changes);
            if (bottom) brush.paint(map_.content().grid, x, r.bottom - 1, changes);
        }
        for (int y = r.top; y < r.bottom; ++y) {
            if (left) brush.paint(map_.content().grid, r.left, y, changes);
            if (right) brush.paint(map_.content().grid, r.right - 1, y, changes);
        }
    }
    std::unique_ptr<WallStep> step = WallStep::of("Wall box", std::move(changes));
    // The report reads the step, so it is built before the step is moved into map_.
    const Report report = wallReport("Wall box", step.get(), set, brush.missing());
    if (step) map_.pushApplied(std::move(step));
    return report;
}

// Unlike outline and convert, this accepts a set without tiles; slots the brush lacked are just
// named in the report.
Report WallSetsEditor::eraseArea(Rect cells, int set, const SwapTable& table) {
    if (!validSet(set)) return {false, "There is no wall-tile " + setName(set)};
    map_.endStroke();
    WallBrush brush(sets_()[static_cast<std::size_t>(set)].savedCodes(table), table);
    std::vector<CellChange> changes;
    brush.eraseArea(map_.content().grid, cells, changes);
    std::unique_ptr<WallStep> step = WallStep::of("Wall erase", std::move(changes));
    const Report report = wallReport("Wall erase", step.get(), set, brush.missing());
    if (step) map_.pushApplied(std::move(step));
    return report;
}

Report WallSetsEditor::convert(Rect cells, int set, WallConvert which, const SwapTable& table) {
    const std::string name = "Walls of the selection";
    if (!validSet(set)) return {false, "There is no wall-tile " + setName(set)};
    if (!hasTiles(sets_()[static_cast<std::size_t>(set)], table)) return {false, emptyWallSetText(set)};
    map_.endStroke();
    WallConversion done = karvell::convertToWalls(map_.content().grid, table, cells, sets_(), set, which);
    // No cell taking part is told apart from cells that took part but stayed the same, which
    // wallReport words as "changed nothing".
    if (done.cells == 0) return {true, name + ": no cell of the selection takes part"};
    std::unique_ptr<WallStep> step = WallStep::of(name, std::move(done.changes), ": ");
    const Report report = wallReport(name, step.get(), set, done.missing);
    if (step) map_.pushApplied(std::move(step));
    return report;
}

}  // namespace karvell
