#pragma once

#include <functional>

namespace CLI {
class App;
}

namespace karvell::cli {

// The command the line chose, run once parsing has succeeded; returns the
// exit status.
using Command = std::function<int()>;

}  // namespace karvell::cli
