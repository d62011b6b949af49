#include "editor/tool_controller.h"

#include <algorithm>

#include "common/text.h"
#include "session/session.h"
#include "session/wall_steps.h"

namespace karvell {

namespace {

Rect spanning(CellPoint a, CellPoint b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
}

bool contains(const Rect& r, CellPoint p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

Rect moved(Rect r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

std::string cellsText(int width, int height) {
    return std::to_string(width) + " \u00D7 " + std::to_string(height) + " cells";
}

}  // namespace

void ToolController::setTool(Tool tool) { tool_ = tool; }

ToolOutcome ToolController::press(PointerButton button, bool alt, CellPoint cell) {
    return press(button, KeyModifiers{alt, false, false}, cell);
}

ToolOutcome ToolController::press(PointerButton button, KeyModifiers modifiers, CellPoint cell) {
    const bool alt = modifiers.alt;
    ToolOutcome outcome;
    if (drag_ == Drag::Stroke) {
        // Another button joins the stroke: the right one erases, the others paint.
        strokeTo(cell, button == PointerButton::Right ? 0 : session_.paintCode());
        return outcome;
    }
    if (drag_ == Drag::WallStroke) {
        wallStrokeTo(cell, button == PointerButton::Right);
        return outcome;
    }
    if (drag_ != Drag::None) return outcome;
    if (floating_) {
        // The floating copy goes down where it is; any other button drops it.
        if (button == PointerButton::Left) {
            outcome.report = session_.pasteCells(clipboard_, floatingAt_.x, floatingAt_.y);
            selection_ = {floatingAt_.x, floatingAt_.y, floatingAt_.x + clipboard_.width,
                          floatingAt_.y + clipboard_.height};
        } else {
            outcome.report = Report{true, "The copy was dropped"};
        }
        floating_ = false;
        return outcome;
    }
    if (alt || tool_ == Tool::Pick) {
        pick(cell, outcome);
        return outcome;
    }
    const std::uint8_t code = button == PointerButton::Right ? 0 : session_.paintCode();
    switch (tool_) {
        case Tool::Stamp:
        case Tool::Eraser:
            session_.beginStroke();
            drag_ = Drag::Stroke;
            dragTo_ = cell;
            session_.paintCell(cell.x, cell.y, tool_ == Tool::Eraser ? 0 : code);
            return outcome;
        case Tool::Pick: return outcome;
        case Tool::Fill: outcome.report = session_.fillCells(cell.x, cell.y, code); return outcome;
        case Tool::Rectangle:
            drag_ = Drag::Rectangle;
            dragCode_ = code;
            break;
        case Tool::Region: {
            if (button == PointerButton::Middle) return outcome;
            const std::optional<std::size_t> region = chosenRegion(outcome);
            if (!region) return outcome;
            // As in the map editors: the right button or Shift takes cells out.
            const bool add = button == PointerButton::Left && !modifiers.shift;
            if (modifiers.ctrl) {
                outcome.report = session_.map().regionWand(*region, cell.x, cell.y, add, session_.table());
                return outcome;
            }
            drag_ = Drag::Region;
            regionAdd_ = add;
            break;
        }
        case Tool::Wall: pressWall(button, cell, outcome); return outcome;
        case Tool::Select:
            if (button != PointerButton::Left) return outcome;
            if (contains(selection_, cell)) {
                drag_ = Drag::Moving;
                moving_ = session_.copyCells(selection_);
            } else {
                drag_ = Drag::Selecting;
                selection_ = clipToMap({cell.x, cell.y, cell.x + 1, cell.y + 1});
            }
            break;
    }
    dragFrom_ = dragTo_ = cell;
    return outcome;
}

void ToolController::pressWall(PointerButton button, CellPoint cell, ToolOutcome& outcome) {
    const bool erase = button == PointerButton::Right;
    const WallSet& set = session_.map().wallSets()[static_cast<std::size_t>(wallSet_)];
    const WallCodes codes = set.savedCodes(session_.table());
    // Taking walls out needs no tiles; drawing them does.
    if (!erase && std::all_of(codes.begin(), codes.end(), [](std::uint8_t c) { return c == 0; })) {
        outcome.report = Report{false, emptyWallSetText(wallSet_)};
        return;
    }
    dragFrom_ = dragTo_ = cell;
    if (wallShape_ == WallShape::Box) {
        drag_ = Drag::Rectangle;
        dragErases_ = erase;
        return;
    }
    session_.map().beginWallStroke(wallSet_, session_.table());
    drag_ = Drag::WallStroke;
    if (erase)
        session_.map().eraseWall(cell.x, cell.y);
    else
        session_.map().paintWall(cell.x, cell.y);
}

void ToolController::wallStrokeTo(CellPoint cell, bool erase) {
    visitSideLine(dragTo_, cell, [&](CellPoint at) {
        if (erase)
            session_.map().eraseWall(at.x, at.y);
        else
            session_.map().paintWall(at.x, at.y);
    });
    dragTo_ = cell;
}

void ToolController::setWallSet(int set) {
    if (set >= 0 && set < kWallSetCount) wallSet_ = set;
}

Report ToolController::convertSelection(WallConvert which) {
    if (selection_.width() <= 0) return {false, "Nothing to turn into walls: select cells first (R)"};
    return session_.map().convertToWalls(selection_, wallSet_, which, session_.table());
}

void ToolController::strokeTo(CellPoint cell, std::uint8_t code) {
    visitLine(dragTo_, cell, [&](CellPoint at) { session_.paintCell(at.x, at.y, code); });
    dragTo_ = cell;
}

ToolOutcome ToolController::move(HeldButtons held, CellPoint cell) {
    if (floating_) floatingAt_ = cell;
    switch (drag_) {
        case Drag::None: break;
        case Drag::Stroke:
            // With both buttons held the cells end empty; the middle button alone paints nothing.
            if (held.right)
                strokeTo(cell, 0);
            else if (held.left)
                strokeTo(cell, tool_ == Tool::Eraser ? 0 : session_.paintCode());
            else
                dragTo_ = cell;
            break;
        case Drag::WallStroke:
            if (held.right || held.left)
                wallStrokeTo(cell, held.right);
            else
                dragTo_ = cell;
            break;
        case Drag::Selecting:
            dragTo_ = cell;
            selection_ = clipToMap(spanning(dragFrom_, dragTo_));
            break;
        case Drag::Rectangle:
        case Drag::Region:
        case Drag::Moving: dragTo_ = cell; break;
    }
    return {};
}

ToolOutcome ToolController::release(HeldButtons held, CellPoint cell) {
    ToolOutcome outcome;
    if (held.any()) return outcome;
    if (drag_ != Drag::Stroke && drag_ != Drag::WallStroke) dragTo_ = cell;
    const Drag drag = std::exchange(drag_, Drag::None);
    switch (drag) {
        case Drag::None: break;
        case Drag::Stroke:
            // The release of the last button ends the stroke: one undo step.
            if (auto done = session_.endStroke()) outcome.report = Report{true, *done};
            break;
        case Drag::WallStroke: outcome.report = session_.map().endWallStroke(); break;
        case Drag::Rectangle:
            if (tool_ == Tool::Wall)
                outcome.report = dragErases_
                                     ? session_.map().eraseWalls(spanning(dragFrom_, dragTo_), wallSet_, session_.table())
                                     : session_.map().wallOutline(spanning(dragFrom_, dragTo_), wallSet_, session_.table());
            else
                outcome.report = session_.fillRectangle(spanning(dragFrom_, dragTo_), dragCode_);
            break;
        case Drag::Selecting:
            selection_ = clipToMap(spanning(dragFrom_, dragTo_));
            outcome.report = Report{true, "Selected " + cellsText(selection_.width(), selection_.height())};
            break;
        case Drag::Region:
            if (const std::optional<std::size_t> region = chosenRegion(outcome))
                outcome.report = session_.map().regionRectangle(*region, spanning(dragFrom_, dragTo_), regionAdd_);
            break;
        case Drag::Moving: {
            const int dx = dragTo_.x - dragFrom_.x, dy = dragTo_.y - dragFrom_.y;
            if (dx != 0 || dy != 0) {
                outcome.report = session_.moveCells(selection_, selection_.left + dx, selection_.top + dy);
                selection_ = moved(selection_, dx, dy);
            }
            break;
        }
    }
    return outcome;
}

std::optional<std::size_t> ToolController::chosenRegion(ToolOutcome& outcome) const {
    const std::optional<std::size_t> region = session_.map().regions().indexOf(regionKey_);
    if (!region)
        outcome.report = Report{false, "Choose a region in the Regions list first, or make one with New Region..."};
    return region;
}

Report ToolController::selectionToRegion(bool add) {
    if (selection_.width() <= 0) return {false, "Nothing selected: select cells first (R)"};
    ToolOutcome outcome;
    const std::optional<std::size_t> region = chosenRegion(outcome);
    if (!region) return *outcome.report;
    return session_.map().regionRectangle(*region, selection_, add);
}

void ToolController::cancelDrag() {
    const Drag drag = std::exchange(drag_, Drag::None);
    if (drag == Drag::Stroke || drag == Drag::WallStroke) session_.endStroke();
}

void ToolController::pick(CellPoint cell, ToolOutcome& outcome) {
    if (!MapGrid::inMap(cell.x, cell.y)) return;
    const int code = session_.savedCodeAt(cell.x, cell.y);
    session_.setPaintCode(code);
    outcome.report = Report{true, "Brush: code " + std::to_string(code) + ", picked at " + std::to_string(cell.x) +
                                      ", " + std::to_string(cell.y)};
}

Report ToolController::copy() {
    if (selection_.width() <= 0) return {false, "Nothing to copy: select cells first (R)"};
    clipboard_ = session_.copyCells(selection_);
    return {true, "Copied " + cellsText(clipboard_.width, clipboard_.height)};
}

Report ToolController::cut() {
    if (selection_.width() <= 0) return {false, "Nothing to cut: select cells first (R)"};
    clipboard_ = session_.copyCells(selection_);
    return session_.eraseCells(selection_, "Cut");
}

std::optional<Report> ToolController::deleteSelection() {
    if (selection_.width() <= 0) return std::nullopt;
    return session_.eraseCells(selection_, "Delete");
}

Report ToolController::startPaste(CellPoint at) {
    if (clipboard_.empty()) return {false, "Nothing to paste: copy cells first"};
    floating_ = true;
    floatingAt_ = at;
    return {true, "Click to place the copy; Escape drops it"};
}

void ToolController::selectAll() { selection_ = {0, 0, MapGrid::kMapSize, MapGrid::kMapSize}; }

void ToolController::escape() {
    if (floating_)
        floating_ = false;
    else
        selection_ = {};
}

void ToolController::mapReloaded() { selection_ = {}; }

ToolFrames ToolController::frames() const {
    ToolFrames frames;
    if (drag_ == Drag::Rectangle || drag_ == Drag::Region) frames.rectangle = spanning(dragFrom_, dragTo_);
    frames.selection = selection_;
    if (drag_ == Drag::Moving && selection_.width() > 0)
        frames.selection = moved(selection_, dragTo_.x - dragFrom_.x, dragTo_.y - dragFrom_.y);
    if (floating_)
        frames.paste = {floatingAt_.x, floatingAt_.y, floatingAt_.x + clipboard_.width,
                        floatingAt_.y + clipboard_.height};
    return frames;
}

std::optional<ToolController::Preview> ToolController::preview() const {
    if (floating_) return Preview{&clipboard_, floatingAt_};
    if (drag_ == Drag::Moving && !(dragTo_ == dragFrom_)) {
        // The tiles came from the part of the selection inside the map.
        const Rect from = clipToMap(selection_);
        return Preview{&moving_, {from.left + dragTo_.x - dragFrom_.x, from.top + dragTo_.y - dragFrom_.y}};
    }
    return std::nullopt;
}

std::string ToolController::hint() const {
    if (floating_) return "Click to place the copy; Escape drops it";
    const std::string code = "code " + std::to_string(session_.paintCode());
    switch (tool_) {
        case Tool::Stamp: return "Stamp brush: drag to paint " + code + "; the right button erases";
        case Tool::Eraser: return "Eraser: drag to empty cells";
        case Tool::Fill: return "Bucket fill: click to fill an area with " + code + "; the right button empties it";
        case Tool::Rectangle:
            return "Rectangle: drag to fill a rectangle with " + code + "; the right button empties it";
        case Tool::Select:
            return "Rectangular select: drag to select, drag the selection to move it; Ctrl+C, Ctrl+X, Ctrl+V, Delete";
        case Tool::Pick: return "Pick: click a cell to paint with its code (Alt+click with any tool)";
        case Tool::Region: {
            const MapRegions& regions = session_.map().regions();
            const std::optional<std::size_t> region = regions.indexOf(regionKey_);
            if (!region) return "Regions: choose a region in the Regions list first, or make one with New Region...";
            const std::string name = regionName(printableText(regions[*region].properties.name), *region + 1);
            return "Regions: drag a rectangle to add it to " + name +
                   "; the right button or Shift takes cells out; Ctrl+click adds the connected cells of one code";
        }
        case Tool::Wall: {
            const std::string set = "set " + std::to_string(wallSet_ + 1);
            if (wallShape_ == WallShape::Box)
                return "Wall brush: drag a box outline of " + set + " walls; the right button empties a rectangle and joins the walls around it";
            return "Wall brush: drag to draw " + set + " walls that join themselves; the right button takes walls out";
        }
    }
    return {};
}

}  // namespace karvell
