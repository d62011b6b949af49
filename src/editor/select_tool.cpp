/*
 * Selects cells by dragging over them and moves the selected tiles by dragging the selection.
 * Where the press lands decides which of the two the drag is, and drag_ carries that choice to
 * move(), release() and the drawing. The selection itself lives in the ToolController: during a
 * move it stays where it was, and the offset between from_ and to_ is added for display, so the
 * map changes only at the release.
 */
#include "editor/tool_controller.h"
#include "session/session.h"

namespace karvell {

namespace {

// The right and bottom edges are exclusive: from left 2 to right 5, columns 2, 3 and 4 are inside.
// An empty rectangle holds no cell, so a press without a selection starts a new one.
bool contains(const Rect& r, CellPoint p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

Rect moved(Rect r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Tiled's rectangular select: a drag selects the cells it spans; a drag that
// starts inside the selection moves its tiles, shown where they would land
// until the release puts them there.
class SelectTool : public EditorTool {
public:
    explicit SelectTool(ToolController& tools)
        : EditorTool(tools, {"select", "Rectangular se&lect", "Select", 'R', "",
                             "Ctrl+C, Ctrl+X, Ctrl+V, Delete; drag a selection to move it"}) {}

    ToolOutcome press(PointerButton button, KeyModifiers, CellPoint cell) override {
        if (button != PointerButton::Left) return {};
        Session& session = tools_.session();
        const Rect selection = tools_.selection();
        if (contains(selection, cell)) {
            drag_ = Drag::Moving;
            // This copy serves the preview only; the release moves the cells within the map
            // itself.
            moving_ = session.map().copyCells(selection, session.translation().table());
        } else {
            drag_ = Drag::Selecting;
            tools_.setSelection(clipToMap({cell.x, cell.y, cell.x + 1, cell.y + 1}));
        }
        from_ = to_ = cell;
        return {};
    }
    void move(HeldButtons, CellPoint cell) override {
        to_ = cell;
        if (drag_ == Drag::Selecting) tools_.setSelection(clipToMap(spanning(from_, to_)));
    }
    ToolOutcome release(CellPoint cell) override {
        to_ = cell;
        // ToolController calls release() only during a drag, so below the Selecting branch the
        // drag is a move.
        const Drag drag = std::exchange(drag_, Drag::None);
        const Rect selection = tools_.selection();
        if (drag == Drag::Selecting) {
            const Rect selected = clipToMap(spanning(from_, to_));
            tools_.setSelection(selected);
            return {Report{true, "Selected " + std::to_string(selected.width()) + " \u00D7 " +
                                     std::to_string(selected.height()) + " cells"}};
        }
        const int dx = to_.x - from_.x, dy = to_.y - from_.y;
        if (dx == 0 && dy == 0) return {};
        Session& session = tools_.session();
        // With the selection's left at 10, grabbed at column 12 and dropped at 15, dx is 3 and the
        // new left is 13.
        ToolOutcome outcome{session.map().moveCells(selection, selection.left + dx, selection.top + dy,
                                                    session.translation().table())};
        tools_.setSelection(moved(selection, dx, dy));
        return outcome;
    }
    void cancel() override { drag_ = Drag::None; }
    bool dragging() const override { return drag_ != Drag::None; }

    void draw(DrawOps& ops) const override {
        if (drag_ != Drag::Moving || to_ == from_) return;
        // The tiles came from the part of the selection inside the map.
        const Rect from = clipToMap(tools_.selection());
        // The block starts at the clipped corner, as its tiles do. moving_ is passed by address,
        // so the list must be used before the next press refills it.
        ops.push_back(PreviewBlock{{from.left + to_.x - from_.x, from.top + to_.y - from_.y}, &moving_});
    }
    std::optional<Rect> selectionShown() const override {
        const Rect selection = tools_.selection();
        if (drag_ != Drag::Moving || selection.width() <= 0) return std::nullopt;
        return moved(selection, to_.x - from_.x, to_.y - from_.y);
    }

    std::string hint() const override {
        return "Rectangular select: drag to select, drag the selection to move it; Ctrl+C, Ctrl+X, Ctrl+V, Delete";
    }

private:
    enum class Drag { None, Selecting, Moving };
    Drag drag_ = Drag::None;
    CellPoint from_, to_;
    CellBlock moving_;  // the selection's tiles while a move is dragged
};

}  // namespace

std::unique_ptr<EditorTool> makeSelectTool(ToolController& tools) { return std::make_unique<SelectTool>(tools); }

}  // namespace karvell
