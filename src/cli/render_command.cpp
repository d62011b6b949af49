#include "cli/render_command.h"

#include "cli/usage_error.h"

namespace karvell::cli {

int runRenderCommand(const RenderOptions&) {
    throw UsageError("render is not available yet: it draws with the map editor's renderer, which comes in a later version");
}

}  // namespace karvell::cli
