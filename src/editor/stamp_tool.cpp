#include "editor/stroke_tool.h"
#include "editor/tool_controller.h"
#include "session/session.h"

namespace karvell {

namespace {

// Tiled's stamp brush: drag to paint the brush's code; the right button erases.
class StampTool : public StrokeTool {
public:
    explicit StampTool(ToolController& tools)
        : StrokeTool(tools, {"stamp", "&Stamp brush", "Brush", 'B', "", "paints the palette's code; the right button empties"}) {}

    std::string hint() const override {
        return "Stamp brush: drag to paint code " + std::to_string(tools_.session().paintCode()) +
               "; the right button erases";
    }

protected:
    std::uint8_t code(bool erasing) const override { return erasing ? 0 : tools_.session().paintCode(); }
};

}  // namespace

std::unique_ptr<EditorTool> makeStampTool(ToolController& tools) { return std::make_unique<StampTool>(tools); }

}  // namespace karvell
