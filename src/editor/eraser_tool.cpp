#include "editor/stroke_tool.h"

namespace karvell {

namespace {

// Empties the cells it is dragged over, with any button.
class EraserTool : public StrokeTool {
public:
    explicit EraserTool(ToolController& tools) : StrokeTool(tools, {"eraser", "&Eraser", "Eraser", 'E', "", ""}) {}

    std::string hint() const override { return "Eraser: drag to empty cells"; }

protected:
    std::uint8_t code(bool) const override { return 0; }
};

}  // namespace

std::unique_ptr<EditorTool> makeEraserTool(ToolController& tools) { return std::make_unique<EraserTool>(tools); }

}  // namespace karvell
