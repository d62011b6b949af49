#pragma once

#include <cstdint>

#include "editor/editor_tool.h"

namespace karvell {

// What the brush and the eraser share: a press starts a stroke, each move
// paints the cells of the line from the last cell (so that a fast hand
// leaves no gaps), and the release of the last button ends it as one undo
// step. The tool says which code a button paints.
class StrokeTool : public EditorTool {
public:
    using EditorTool::EditorTool;

    ToolOutcome press(PointerButton button, KeyModifiers modifiers, CellPoint cell) override;
    void pressDuringDrag(PointerButton button, CellPoint cell) override;
    void move(HeldButtons held, CellPoint cell) override;
    ToolOutcome release(CellPoint cell) override;
    void cancel() override;
    bool dragging() const override { return stroking_; }
    bool paintsUnderThePointer() const override { return true; }

protected:
    // The code a button paints: the right button's `erasing`.
    virtual std::uint8_t code(bool erasing) const = 0;

private:
    void strokeTo(CellPoint cell, std::uint8_t code);

    bool stroking_ = false;
    CellPoint last_;
};

}  // namespace karvell
