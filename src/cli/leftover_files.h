#pragma once

#include <string>
#include <vector>

#include "common/warning.h"

namespace CLI {
class App;
}

namespace karvell::cli {

// Names on standard error what earlier writes left in the folders these
// targets are written into (each folder looked in once, also the one a
// symbolic link's target lies in), and tidies them as tidyLeftovers does:
// before anything is read, so that a source written over in place that a
// killed write left cut has its old bytes back first.
void tidyOutputFolders(const std::vector<std::string>& targets, bool removeUnknown);

// A write into a file read here that was cut short or is under way, as a
// warning (interruptedWriteWarning); none for most files.
Warnings interruptedWriteWarnings(const std::string& path);

// --remove-leftovers for a command that writes files.
void addRemoveLeftoversFlag(CLI::App& command, bool& flag);

// How a command's help says what the flag does.
extern const char* const kLeftoversHelp;

}  // namespace karvell::cli
