#include "editor/tool_controller.h"
#include "session/session.h"

namespace karvell {

namespace {

// The bucket fill: the connected cells of one code, as Save writes them.
class FillTool : public EditorTool {
public:
    explicit FillTool(ToolController& tools) : EditorTool(tools, {"fill", "Bucket &fill", "Fill", 'F', "", ""}) {}

    ToolOutcome press(PointerButton button, KeyModifiers, CellPoint cell) override {
        Session& session = tools_.session();
        const std::uint8_t code = button == PointerButton::Right ? 0 : session.paintCode();
        return {session.map().fillCells(cell.x, cell.y, code, session.translation().table())};
    }

    std::string hint() const override {
        return "Bucket fill: click to fill an area with code " + std::to_string(tools_.session().paintCode()) +
               "; the right button empties it";
    }
};

}  // namespace

std::unique_ptr<EditorTool> makeFillTool(ToolController& tools) { return std::make_unique<FillTool>(tools); }

}  // namespace karvell
