#pragma once

#include <memory>
#include <span>

#include "editor/editor_tool.h"

namespace karvell {

using ToolMaker = std::unique_ptr<EditorTool> (*)(ToolController& tools);

// The editor's tools in the order of the menus and the tool bars; the first
// is the one in use at the start.
std::span<const ToolMaker> toolRegistry();

}  // namespace karvell
