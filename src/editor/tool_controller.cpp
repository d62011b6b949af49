/*
 * Routes pointer events to the active tool and keeps what the tools share: the selection, the
 * clipboard, the floating copy of a paste, the chosen region's key and the wall set. A press
 * passes the lock, a running drag, the floating copy and the Alt pick, in that order, before it
 * starts a tool's own work. Moves and releases reach a tool only while it is dragging. Map changes
 * go through the session's map, and overlay() collects what is to be drawn above it.
 */
#include "editor/tool_controller.h"

#include "editor/tool_registry.h"
#include "map/map_render.h"
#include "session/session.h"

namespace karvell {

namespace {

std::string cellsText(int width, int height) {
    return std::to_string(width) + " \u00D7 " + std::to_string(height) + " cells";
}

}  // namespace

ToolController::ToolController(Session& session) : session_(session) {
    // The makers get a controller still under construction, so a tool's constructor should keep
    // the reference and not call back through it.
    for (const ToolMaker make : toolRegistry()) tools_.push_back(make(*this));
}

ToolController::~ToolController() = default;

bool ToolController::setTool(std::string_view id) {
    for (std::size_t i = 0; i < tools_.size(); ++i)
        if (tools_[i]->info().id == id) {
            // Choosing the active tool again leaves its drag running, and an unknown id changes
            // nothing.
            if (i != active_) tools_[active_]->cancel();
            active_ = i;
            return true;
        }
    return false;
}

ToolOutcome ToolController::press(PointerButton button, bool alt, CellPoint cell) {
    return press(button, KeyModifiers{alt, false, false}, cell);
}

ToolOutcome ToolController::press(PointerButton button, KeyModifiers modifiers, CellPoint cell) {
    if (!locked_.empty()) return {Report{false, locked_}};
    EditorTool& tool = *tools_[active_];
    // This comes before the floating copy and Alt, so a second button joins the running drag
    // instead of placing a copy or picking a code.
    if (tool.dragging()) {
        tool.pressDuringDrag(button, cell);
        return {};
    }
    if (floating_) {
        // The floating copy goes down where it is; any other button drops it.
        ToolOutcome outcome;
        if (button == PointerButton::Left) {
            outcome.report = session_.map().pasteCells(clipboard_, floatingAt_.x, floatingAt_.y);
            // The pasted cells become the selection: a copy of 3 by 2 cells placed at 10, 4
            // selects columns 10 to 12 and rows 4 to 5.
            selection_ = {floatingAt_.x, floatingAt_.y, floatingAt_.x + clipboard_.width,
                          floatingAt_.y + clipboard_.height};
        } else {
            outcome.report = Report{true, "The copy was dropped"};
        }
        // One click ends the paste whatever its report says, but clipboard_ is kept, so the same
        // cells can be pasted again.
        floating_ = false;
        return outcome;
    }
    if (modifiers.alt) return pick(cell);
    return tool.press(button, modifiers, cell);
}

ToolOutcome ToolController::move(HeldButtons held, CellPoint cell) {
    if (!locked_.empty()) return {};
    // The floating copy follows the pointer without a button held, so this must not depend on a
    // drag.
    if (floating_) floatingAt_ = cell;
    EditorTool& tool = *tools_[active_];
    if (tool.dragging()) tool.move(held, cell);
    return {};
}

ToolOutcome ToolController::release(HeldButtons held, CellPoint cell) {
    if (!locked_.empty()) return {};
    EditorTool& tool = *tools_[active_];
    // While another button is still held the drag goes on; the tool hears only of the last
    // release.
    if (held.any() || !tool.dragging()) return {};
    return tool.release(cell);
}

void ToolController::cancelDrag() { tools_[active_]->cancel(); }

ToolOutcome ToolController::pick(CellPoint cell) {
    if (!MapGrid::inMap(cell.x, cell.y)) return {};
    const int code = session_.map().savedCodeAt(cell.x, cell.y, session_.translation().table());
    session_.setPaintCode(code);
    return {Report{true, "Brush: code " + std::to_string(code) + ", picked at " + std::to_string(cell.x) + ", " +
                             std::to_string(cell.y)}};
}

std::optional<std::size_t> ToolController::chosenRegion(ToolOutcome& outcome) const {
    // The key is looked up afresh on each call because a region's place in the list can change
    // while its key stays.
    const std::optional<std::size_t> region = session_.map().regions().list().indexOf(regionKey_);
    if (!region)
        outcome.report = Report{false, "Choose a region in the Regions list first, or make one with New Region..."};
    return region;
}

Report ToolController::selectionToRegion(bool add) {
    if (selection_.width() <= 0) return {false, "Nothing selected: select cells first (R)"};
    ToolOutcome outcome;
    const std::optional<std::size_t> region = chosenRegion(outcome);
    // chosenRegion() fills in the report whenever it returns nothing, so it can be dereferenced
    // here.
    if (!region) return *outcome.report;
    return session_.map().regions().rectangle(*region, selection_, add);
}

void ToolController::setWallSet(int set) {
    // A set outside 0 to kWallSetCount - 1 is ignored and the previous one stays.
    if (set >= 0 && set < kWallSetCount) wallSet_ = set;
}

Report ToolController::convertSelection(WallConvert which) {
    if (selection_.width() <= 0) return {false, "Nothing to turn into walls: select cells first (R)"};
    return session_.map().walls().convert(selection_, wallSet_, which, session_.translation().table());
}

Report ToolController::copy() {
    if (selection_.width() <= 0) return {false, "Nothing to copy: select cells first (R)"};
    clipboard_ = session_.map().copyCells(selection_, session_.translation().table());
    return {true, "Copied " + cellsText(clipboard_.width, clipboard_.height)};
}

Report ToolController::cut() {
    if (selection_.width() <= 0) return {false, "Nothing to cut: select cells first (R)"};
    // The copy must be taken before the erase, or the clipboard would hold the emptied cells.
    clipboard_ = session_.map().copyCells(selection_, session_.translation().table());
    return session_.map().eraseCells(selection_, "Cut");
}

std::optional<Report> ToolController::deleteSelection() {
    // No report at all, where copy() and cut() explain that nothing is selected.
    if (selection_.width() <= 0) return std::nullopt;
    return session_.map().eraseCells(selection_, "Delete");
}

Report ToolController::startPaste(CellPoint at) {
    if (clipboard_.empty()) return {false, "Nothing to paste: copy cells first"};
    floating_ = true;
    // The copy waits here until the pointer moves, so a click without a move places it at this
    // cell.
    floatingAt_ = at;
    return {true, "Click to place the copy; Escape drops it"};
}

void ToolController::selectAll() { selection_ = {0, 0, MapGrid::kMapSize, MapGrid::kMapSize}; }

// Each call undoes one thing: with a copy floating the selection survives, and a second call
// clears it.
void ToolController::escape() {
    if (floating_)
        floating_ = false;
    else
        selection_ = {};
}

// The clipboard and a floating copy are left alone, so cells can be carried over to the reloaded
// map.
void ToolController::mapReloaded() { selection_ = {}; }

DrawOps ToolController::overlay(const Rect& view, int cellPixels, bool grid) const {
    DrawOps ops;
    if (grid && cellPixels >= kActualCellPixels) ops.push_back(GridLines{view});
    // The list points at clipboard_ instead of copying it, so it must be used before the next copy
    // or cut.
    if (floating_) ops.push_back(PreviewBlock{floatingAt_, &clipboard_});
    const EditorTool& tool = *tools_[active_];
    tool.draw(ops);
    // During a move the tool supplies the shifted frame; otherwise the stored selection is shown.
    const Rect selection = tool.selectionShown().value_or(selection_);
    if (selection.width() > 0 && selection.height() > 0) ops.push_back(CellFrame{selection, kSelectionFrame});
    if (floating_)
        ops.push_back(CellFrame{{floatingAt_.x, floatingAt_.y, floatingAt_.x + clipboard_.width,
                                 floatingAt_.y + clipboard_.height},
                                kPasteFrame});
    return ops;
}

std::string ToolController::hint() const {
    // The lock and the floating copy speak before the tool, since they also take its presses.
    if (!locked_.empty()) return locked_;
    if (floating_) return "Click to place the copy; Escape drops it";
    return tools_[active_]->hint();
}

}  // namespace karvell
