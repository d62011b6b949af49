#pragma once

namespace karvell::cli {

// Whether standard error is a terminal, where a progress line can be redrawn in place.
bool stderrIsTerminal();

}  // namespace karvell::cli
