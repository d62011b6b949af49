#pragma once

#include <string>

#include "common/warning.h"

namespace karvell::cli {

// "karvell-cli: warning: maps/a.lvl: its tileset is cut short (...)" on standard error.
void printWarning(const std::string& path, const std::string& text);
void printWarnings(const std::string& path, const Warnings& warnings);

}  // namespace karvell::cli
