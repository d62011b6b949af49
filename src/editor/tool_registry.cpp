#include "editor/tool_registry.h"

namespace karvell {

// One line a tool: the maker its own file defines. The window's Tools menu
// and tool bar, the page's tool bar and key map and the replay of the page's
// tests all take their tools from here.
#define KARVELL_EDITOR_TOOLS(TOOL) \
    TOOL(makeStampTool)            \
    TOOL(makeEraserTool)           \
    TOOL(makeFillTool)             \
    TOOL(makeRectangleTool)        \
    TOOL(makeSelectTool)           \
    TOOL(makePickTool)             \
    TOOL(makeWallTool)             \
    TOOL(makeRegionTool)

#define KARVELL_DECLARE_TOOL(make) std::unique_ptr<EditorTool> make(ToolController& tools);
KARVELL_EDITOR_TOOLS(KARVELL_DECLARE_TOOL)
#undef KARVELL_DECLARE_TOOL

std::span<const ToolMaker> toolRegistry() {
#define KARVELL_LIST_TOOL(make) make,
    static constexpr ToolMaker kTools[] = {KARVELL_EDITOR_TOOLS(KARVELL_LIST_TOOL)};
#undef KARVELL_LIST_TOOL
    return kTools;
}

}  // namespace karvell
