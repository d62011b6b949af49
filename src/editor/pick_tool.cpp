#include "editor/tool_controller.h"

namespace karvell {

namespace {

// The brush takes the code Save writes for the cell clicked (as Alt+click does with any tool).
class PickTool : public EditorTool {
public:
    explicit PickTool(ToolController& tools)
        : EditorTool(tools, {"pick", "&Pick", "Pick", 'I', "Alt+click", "the cell's saved code becomes the palette's"}) {}

    ToolOutcome press(PointerButton, KeyModifiers, CellPoint cell) override { return tools_.pick(cell); }

    std::string hint() const override { return "Pick: click a cell to paint with its code (Alt+click with any tool)"; }
};

}  // namespace

std::unique_ptr<EditorTool> makePickTool(ToolController& tools) { return std::make_unique<PickTool>(tools); }

}  // namespace karvell
