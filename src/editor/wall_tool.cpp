#include <algorithm>

#include "editor/tool_controller.h"
#include "map/line_cells.h"
#include "session/session.h"
#include "session/wall_steps.h"

namespace karvell {

namespace {

// The wall brush: with the chosen wall-tile set, a drag draws walls that
// join themselves (freehand) or a joined box outline; the right button takes
// walls out, or empties a box and joins the walls around it.
class WallTool : public EditorTool {
public:
    explicit WallTool(ToolController& tools)
        : EditorTool(tools, {"wall", "&Wall brush", "Wall brush", 'W', "",
                             "draws with the chosen wall-tile set; the right button takes walls out"}) {}

    ToolOutcome press(PointerButton button, KeyModifiers, CellPoint cell) override {
        ToolOutcome outcome;
        Session& session = tools_.session();
        MapDocument& map = session.map();
        const bool erase = button == PointerButton::Right;
        const int set = tools_.wallSet();
        const WallCodes codes = map.wallSets()[static_cast<std::size_t>(set)].savedCodes(session.translation().table());
        // Taking walls out needs no tiles; drawing them does.
        if (!erase && std::all_of(codes.begin(), codes.end(), [](std::uint8_t c) { return c == 0; })) {
            outcome.report = Report{false, emptyWallSetText(set)};
            return outcome;
        }
        from_ = to_ = cell;
        if (tools_.wallShape() == WallShape::Box) {
            drag_ = Drag::Box;
            erasing_ = erase;
            return outcome;
        }
        map.beginWallStroke(set, session.translation().table());
        drag_ = Drag::Stroke;
        if (erase)
            map.eraseWall(cell.x, cell.y);
        else
            map.paintWall(cell.x, cell.y);
        return outcome;
    }
    void pressDuringDrag(PointerButton button, CellPoint cell) override {
        if (drag_ == Drag::Stroke) strokeTo(cell, button == PointerButton::Right);
    }
    void move(HeldButtons held, CellPoint cell) override {
        if (drag_ == Drag::Stroke && (held.right || held.left))
            strokeTo(cell, held.right);
        else
            to_ = cell;
    }
    ToolOutcome release(CellPoint cell) override {
        const Drag drag = std::exchange(drag_, Drag::None);
        MapDocument& map = tools_.session().map();
        if (drag == Drag::Stroke) return {map.endWallStroke()};
        to_ = cell;
        const SwapTable& table = tools_.session().translation().table();
        return {erasing_ ? map.eraseWalls(spanning(from_, to_), tools_.wallSet(), table)
                         : map.wallOutline(spanning(from_, to_), tools_.wallSet(), table)};
    }
    void cancel() override {
        if (std::exchange(drag_, Drag::None) == Drag::Stroke) tools_.session().map().endStroke();
    }
    bool dragging() const override { return drag_ != Drag::None; }
    void draw(DrawOps& ops) const override {
        if (drag_ == Drag::Box) ops.push_back(CellFrame{spanning(from_, to_), kDragFrame});
    }

    std::string hint() const override {
        const std::string set = "set " + std::to_string(tools_.wallSet() + 1);
        if (tools_.wallShape() == WallShape::Box)
            return "Wall brush: drag a box outline of " + set +
                   " walls; the right button empties a rectangle and joins the walls around it";
        return "Wall brush: drag to draw " + set + " walls that join themselves; the right button takes walls out";
    }

private:
    enum class Drag { None, Stroke, Box };
    // The cells of the line from the last stroke cell to `cell`, each a side
    // step from the last, painted or taken out.
    void strokeTo(CellPoint cell, bool erase) {
        MapDocument& map = tools_.session().map();
        visitSideLine(to_, cell, [&](CellPoint at) {
            if (erase)
                map.eraseWall(at.x, at.y);
            else
                map.paintWall(at.x, at.y);
        });
        to_ = cell;
    }

    Drag drag_ = Drag::None;
    bool erasing_ = false;  // a box dragged with the right button
    CellPoint from_, to_;
};

}  // namespace

std::unique_ptr<EditorTool> makeWallTool(ToolController& tools) { return std::make_unique<WallTool>(tools); }

}  // namespace karvell
