#pragma once

#include <filesystem>
#include <string>

namespace karvell {

// A path box's text as a path, for a level, a tileset, a table or a picture
// alike: white space around it is dropped and a leading "~/" names the home
// folder. Empty when nothing but white space was typed. Never for a command
// line's arguments: a shell has done its own reading of those, and " b.lvl"
// is another file than b.lvl.
std::filesystem::path pathFromText(const std::string& text);

}  // namespace karvell
