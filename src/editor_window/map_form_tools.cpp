// TMapForm's wiring of the editor's tools: the pointer's events on the map
// handed to the tool controller, the tool chosen from the Tools menu, the
// tool bar or the wall sets' panel, a paste started, and what the tools lay
// over the map drawn by the overlay's painter.
#include <QAction>
#include <QDockWidget>
#include <QPainter>

#include "editor_window/map_form.h"
#include "editor_window/map_pane.h"
#include "editor_window/overlay_painter.h"
#include "editor_window/regions_ui.h"
#include "editor_window/tool_actions.h"
#include "widgets/picture_box.h"

namespace {

karvell::PointerButton pointerButton(Qt::MouseButton button) {
    switch (button) {
        case Qt::RightButton: return karvell::PointerButton::Right;
        case Qt::MiddleButton: return karvell::PointerButton::Middle;
        default: return karvell::PointerButton::Left;
    }
}

karvell::HeldButtons heldButtons(Qt::MouseButtons buttons) {
    return {(buttons & Qt::LeftButton) != 0, (buttons & Qt::MiddleButton) != 0, (buttons & Qt::RightButton) != 0};
}

}  // namespace

void TMapForm::mapPressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, karvell::CellPoint cell) {
    showOutcome(tools_.press(pointerButton(button),
                             {(modifiers & Qt::AltModifier) != 0, (modifiers & Qt::ShiftModifier) != 0,
                              (modifiers & Qt::ControlModifier) != 0},
                             cell));
    // A press on a cell it leaves as it was still draws that cell.
    redrawtile(cell.x, cell.y);
    ui_.MapImg->update();
    showPointer();
}

void TMapForm::mapMoved(Qt::MouseButtons buttons, karvell::CellPoint cell) {
    showOutcome(tools_.move(heldButtons(buttons), cell));
    // Every move redraws the cell under the pointer, changed or not.
    redrawtile(cell.x, cell.y);
    // What lies over the map may follow the pointer: a floating copy, a frame being dragged.
    if (tools_.pasteFloating() || tools_.tool().dragging() || buttons != Qt::NoButton) ui_.MapImg->update();
    showPointer();
}

void TMapForm::mapReleased(Qt::MouseButton, Qt::MouseButtons held, karvell::CellPoint cell) {
    showOutcome(tools_.release(heldButtons(held), cell));
    ui_.MapImg->update();
}

QAction* TMapForm::toolAction(std::string_view id) const { return toolActions_->action(id); }

void TMapForm::setTool(const std::string& id) {
    if (!tools_.setTool(id)) return;
    toolActions_->check(id);
    const bool cross = tools_.tool().cursor() == karvell::ToolCursor::Cross;
    pane_->setToolCursor(cross ? std::optional<Qt::CursorShape>(Qt::CrossCursor) : std::nullopt);
    // The wall brush draws with the sets: they come into view with it.
    if (id == "wall" && ui_.WallSetsDock->isHidden()) {
        ui_.WallSetsDock->show();
        growBy({ui_.WallSetsDock->sizeHint().width(), 0});
    }
    showReport({true, tools_.hint()});
    ui_.MapImg->update();
}

void TMapForm::startPaste() {
    const auto cell = pane_->pointerCell();
    showReport(tools_.startPaste(cell ? *cell : karvell::CellPoint{viewLeft(), viewTop()}));
    ui_.MapImg->update();
}

void TMapForm::drawOverlay(QPainter& painter) {
    if (!editorActive()) return;
    regions_->paintMap(painter);
    const karvell::Viewport& view = pane_->viewport();
    karvell::DrawOps ops = tools_.overlay(view.cells(), view.cellPixels(), ui_.Grid1->isChecked());
    problemList_.draw(ops);
    for (karvell::DrawOp& op : flight_.overlay(view.cellPixels())) ops.push_back(std::move(op));
    paintOverlay(painter, ops, view, tiles_, ui_.MapImg->size());
}
