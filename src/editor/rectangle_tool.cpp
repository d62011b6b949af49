/*
 * Fills a rectangle between the cell pressed and the cell released. The drag lives only in this
 * tool's fields, drawn as a frame, and the map is touched once, in release().
 */
#include "editor/tool_controller.h"
#include "session/session.h"

namespace karvell {

namespace {

// Tiled's shape fill: drag a rectangle, filled with the brush's code at the release.
class RectangleTool : public EditorTool {
public:
    explicit RectangleTool(ToolController& tools)
        : EditorTool(tools, {"rectangle", "&Rectangle", "Rectangle", 'P', "", ""}) {}

    ToolOutcome press(PointerButton button, KeyModifiers, CellPoint cell) override {
        dragging_ = true;
        // The code is fixed at the press, so choosing another in the palette during the drag does
        // not alter this fill. The right button fills with 0.
        code_ = button == PointerButton::Right ? 0 : tools_.session().paintCode();
        from_ = to_ = cell;
        return {};
    }
    void move(HeldButtons, CellPoint cell) override { to_ = cell; }
    // Does not look at dragging_, so it must follow a press, which sets the first corner and the
    // code.
    ToolOutcome release(CellPoint cell) override {
        dragging_ = false;
        to_ = cell;
        return {tools_.session().map().fillRectangle(spanning(from_, to_), code_)};
    }
    // Dropping the flag is enough: nothing has been written to the map yet.
    void cancel() override { dragging_ = false; }
    bool dragging() const override { return dragging_; }
    void draw(DrawOps& ops) const override {
        if (dragging_) ops.push_back(CellFrame{spanning(from_, to_), kDragFrame});
    }

    std::string hint() const override {
        return "Rectangle: drag to fill a rectangle with code " + std::to_string(tools_.session().paintCode()) +
               "; the right button empties it";
    }

private:
    bool dragging_ = false;
    std::uint8_t code_ = 0;
    CellPoint from_, to_;
};

}  // namespace

std::unique_ptr<EditorTool> makeRectangleTool(ToolController& tools) { return std::make_unique<RectangleTool>(tools); }

}  // namespace karvell
