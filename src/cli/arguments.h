#pragma once

#include <string>
#include <vector>

namespace karvell::cli {

// The command line as UTF-8 text, the program's name first. Windows hands
// main() its arguments in the ANSI code page, which cannot spell every file
// name, so there they are read again from the UTF-16 command line.
std::vector<std::string> utf8Arguments(int argc, char** argv);

// Windows shells pass a pattern such as maps\*.lvl on as it is, so there each
// argument whose file name holds * or ? becomes the files it matches, sorted
// by name (and stays as it is when it matches none, so the error names it).
// Elsewhere the shell has expanded the patterns and nothing changes.
std::vector<std::string> expandPatterns(const std::vector<std::string>& arguments);

// Standard output and error carry the same bytes on every system (no CR
// before each LF on Windows), and a Windows console shows them as UTF-8.
// Elsewhere a standard stream left closed is opened onto /dev/null, so no
// file takes its descriptor, and a closed pipe (SIGPIPE) or the file size
// limit (SIGXFSZ) fail the write that met them instead of ending the process.
void prepareStandardStreams();

}  // namespace karvell::cli
