#pragma once

#include <string>

#include "common/warning.h"

namespace karvell::cli {

// Text for a terminal: a control character (a file name may hold ESC, BEL
// or CR, which a terminal would obey) is written as \xNN, or \u00NN for the
// C1 controls; line ends, tabs and everything else, UTF-8 included, as they are.
std::string terminalText(const std::string& text);

// "karvell-cli: warning: maps/a.lvl: its tileset is cut short (...)" on standard error.
void printWarning(const std::string& path, const std::string& text);
void printWarnings(const std::string& path, const Warnings& warnings);

}  // namespace karvell::cli
