#include "cli/match_command.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/same_file.h"
#include "cli/usage_error.h"
#include "common/error.h"
#include "session/session.h"

namespace karvell::cli {

namespace {

bool isLevelPath(const std::string& path) {
    std::string extension = pathToUtf8(pathFromUtf8(path).extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".lvl";
}

// A report that failed ends the command with its sentence.
void check(const Report& report) {
    if (!report.ok) throw KarvellError(report.text);
}

}  // namespace

int runMatchCommand(const MatchOptions& options) {
    for (const std::string* tileset : {&options.sourceTileset, &options.targetTileset})
        if (sameFile(options.output, *tileset))
            throw UsageError("the table " + options.output + " would be written over the tileset " +
                             *tileset);

    // The window's road: the source level (or tiles), the target tiles, the
    // identity table, then "Match tiles by picture" and "Save table...".
    Session session;
    if (isLevelPath(options.sourceTileset))
        check(session.acceptSourceLevel(options.sourceTileset));
    else
        check(session.loadSourceTileset(options.sourceTileset));
    check(session.loadTargetTileset(options.targetTileset));
    const Report matched = session.matchTiles();
    check(matched);
    check(session.saveTable(options.output));
    std::fprintf(stderr, "%s\n", matched.text.c_str());
    return 0;
}

}  // namespace karvell::cli
