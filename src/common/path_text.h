#pragma once

#include <filesystem>
#include <string>

namespace karvell {

// Paths cross the core's interface as UTF-8 text, exactly as the user typed them.
std::filesystem::path pathFromUtf8(const std::string& text);
std::string pathToUtf8(const std::filesystem::path& path);
// The path in double quotes, as messages name files.
std::string quotedPath(const std::filesystem::path& path);

// A path box's text as a path, for a level, a tileset, a table or a picture
// alike: white space around it is dropped and a leading "~/" names the home
// folder. Empty when nothing but white space was typed. Never for a command
// line's arguments: a shell has done its own reading of those, and " b.lvl"
// is another file than b.lvl.
std::filesystem::path pathFromText(const std::string& text);

}  // namespace karvell
