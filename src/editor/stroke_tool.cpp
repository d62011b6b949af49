#include "editor/stroke_tool.h"

#include "editor/tool_controller.h"
#include "map/line_cells.h"
#include "session/session.h"

namespace karvell {

ToolOutcome StrokeTool::press(PointerButton button, KeyModifiers, CellPoint cell) {
    MapDocument& map = tools_.session().map();
    map.beginStroke();
    stroking_ = true;
    last_ = cell;
    map.paintCell(cell.x, cell.y, code(button == PointerButton::Right));
    return {};
}

void StrokeTool::pressDuringDrag(PointerButton button, CellPoint cell) {
    // Another button joins the stroke.
    strokeTo(cell, code(button == PointerButton::Right));
}

void StrokeTool::move(HeldButtons held, CellPoint cell) {
    // With both buttons held the cells end empty; the middle button alone paints nothing.
    if (held.right)
        strokeTo(cell, code(true));
    else if (held.left)
        strokeTo(cell, code(false));
    else
        last_ = cell;
}

ToolOutcome StrokeTool::release(CellPoint) {
    stroking_ = false;
    // The release of the last button ends the stroke: one undo step.
    ToolOutcome outcome;
    if (auto done = tools_.session().map().endStroke()) outcome.report = Report{true, *done};
    return outcome;
}

void StrokeTool::cancel() {
    if (!stroking_) return;
    stroking_ = false;
    tools_.session().map().endStroke();
}

void StrokeTool::strokeTo(CellPoint cell, std::uint8_t code) {
    MapDocument& map = tools_.session().map();
    visitLine(last_, cell, [&](CellPoint at) { map.paintCell(at.x, at.y, code); });
    last_ = cell;
}

}  // namespace karvell
