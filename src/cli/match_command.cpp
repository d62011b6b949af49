#include "cli/match_command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "cli/leftover_files.h"
#include "cli/messages.h"
#include "cli/usage_error.h"
#include "common/error.h"
#include "common/path_text.h"
#include "common/same_file.h"
#include "level/code_usage.h"
#include "level/level_file.h"
#include "level/table_file.h"
#include "level/tile_match.h"
#include "session/report.h"
#include "tileset/bmp.h"
#include "tileset/tile_grid.h"

namespace karvell::cli {

namespace {

bool isLevelPath(const std::filesystem::path& path) {
    std::string extension = pathToUtf8(path.extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".lvl";
}

// How often the source level uses each code, as the window counts it when a
// level is chosen: only a plain file, and none when it cannot be read.
std::optional<CodeCounts> sourceUsage(const std::filesystem::path& level) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(level, ec)) return std::nullopt;
    try {
        return countCodes(level);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

int runMatchCommand(const MatchOptions& options) {
    // Every path as given, compared by the file it opens.
    const std::filesystem::path sourcePath = pathFromUtf8(options.sourceTileset);
    const std::filesystem::path targetPath = pathFromUtf8(options.targetTileset);
    const std::filesystem::path tablePath = pathFromUtf8(options.output);
    for (const auto& [tileset, text] : {std::pair{&sourcePath, &options.sourceTileset},
                                        std::pair{&targetPath, &options.targetTileset}})
        if (sameFile(tablePath, *tileset))
            throw UsageError("the table " + options.output + " would be written over the tileset " + *text);

    // What the window does: the source tiles (from a level, whose codes it
    // counts), the target tiles, "Match tiles by picture" from the identity
    // table, then "Save table...".
    // A tileset cut short is matched with its missing rows black: said as swap says it.
    tidyOutputFolders({options.output}, options.removeLeftovers);
    const BmpRead sourceRead = readBmp(sourcePath);
    printWarnings(options.sourceTileset, interruptedWriteWarnings(options.sourceTileset));
    printWarnings(options.sourceTileset, sourceRead.warnings());
    const Image& source = sourceRead.image;
    const std::optional<CodeCounts> usage =
        isLevelPath(sourcePath) ? sourceUsage(sourcePath) : std::nullopt;
    const BmpRead targetRead = readBmp(targetPath);
    printWarnings(options.targetTileset, interruptedWriteWarnings(options.targetTileset));
    printWarnings(options.targetTileset, targetRead.warnings());
    const Image& target = targetRead.image;
    const char* const unchanged = "; the table stays as it was";
    if (!hasTilePictures(source))
        throw KarvellError(std::string("The source tileset has no tile pictures to match") + unchanged);
    if (!hasTilePictures(target))
        throw KarvellError(std::string("The target tileset has no tile pictures to match against") +
                           unchanged);
    const TileMatchResult matched = matchTiles(source, target, SwapTable{});
    saveTable(matched.table, tablePath);
    std::fprintf(stderr, "%s\n", terminalText(matchSentence(matched, usage ? &*usage : nullptr)).c_str());
    return 0;
}

void addMatchCommand(CLI::App& app, Command& command) {
    // Filled by the parser and read by the command, as long as the parser lives.
    auto options = std::make_shared<MatchOptions>();
    CLI::App* match = app.add_subcommand("match", "Write the table \"Match tiles by picture\" makes");
    match->add_option("source_tileset", options->sourceTileset, "BMP file or level: the tiles to map from")
        ->required()
        ->type_name("SOURCE_TILESET");
    match->add_option("target_tileset", options->targetTileset, "BMP file or level: the tiles to map to")
        ->required()
        ->type_name("TARGET_TILESET");
    match->add_option("-o,--output", options->output, "The table file to write")->required()->type_name("TABLE");
    addRemoveLeftoversFlag(*match, options->removeLeftovers);
    match->footer(R"(Each code 1-190 maps to the target tile of the same kind with the same
picture (the same code first, then the lowest), or else to the nearest one of
that kind close enough; the rest translate to themselves, and those whose
picture only tiles of another kind match are counted apart. The report of the window goes to standard error; with a
level (.lvl) as the source it also tells how many codes left as they were the
level uses.

)" + std::string(kLeftoversHelp));
    match->callback([options, &command] { command = [options] { return runMatchCommand(*options); }; });
}

}  // namespace karvell::cli
