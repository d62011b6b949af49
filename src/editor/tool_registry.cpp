#include "editor/tool_registry.h"

namespace karvell {

// The window's Tools menu and tool bar, the page's tool bar and key map and
// the replay of the page's tests all take their tools from the list in
// tool_registry.def: a new tool is a file of its own and a line there.
#define KARVELL_TOOL(make) std::unique_ptr<EditorTool> make(ToolController& tools);
#include "editor/tool_registry.def"
#undef KARVELL_TOOL

std::span<const ToolMaker> toolRegistry() {
#define KARVELL_TOOL(make) make,
    static constexpr ToolMaker kTools[] = {
#include "editor/tool_registry.def"
    };
#undef KARVELL_TOOL
    return kTools;
}

}  // namespace karvell
