#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "common/text.h"
#include "common/warning.h"
#include "level/code_usage.h"
#include "level/metadata.h"
#include "level/tile_kind.h"
#include "level/orientation.h"
#include "level/tile_match.h"

namespace karvell {

// What a command did, as the sentence every front end shows for it.
struct Report {
    bool ok = true;
    std::string text;
    // What was odd about the inputs, each also said in `text`.
    Warnings warnings = {};
    // The whole list behind a short part of the sentence, one line an item
    // (a window shows it as the status line's tooltip); mostly empty.
    std::vector<std::string> details{};
};

// A command that wrote a file: what it said, and where it wrote (empty when it failed).
struct WriteOutcome {
    Report report;
    std::string writtenPath;
};

// Runs a command; a failure becomes its report, as the catch-all of every
// command handler would show it.
template <class Body>
Report guarded(Body body) {
    try {
        return body();
    } catch (const std::exception& e) {
        return {false, statusSentence(e.what())};
    } catch (...) {
        return {false, "The command failed for an unknown reason"};
    }
}

// A report that goes on with its warnings: "Loaded ...; its tileset is cut short (...)".
Report withWarnings(Report report, Warnings warnings);
// What became of a level's metadata, after `separator`; nothing for a level without any.
// Metadata lost for want of a tileset is left to its own warning (noTilesetWarnings).
std::string withMetadata(const char* separator, MetadataOutcome outcome);
// The codes a table sends to another kind or to 0, as a second sentence
// after a swap's or a save's own, with the list behind it in the details.
void addKindChanges(Report& report, const std::vector<KindChange>& changes);

// What a swap will do to the map's orientation, for the main window: "Turn
// right · Mirror top to bottom", or "No turn or mirror".
std::string orientationLabel(const OrientationFlags& flags);
// The same with Map > "Remap turned tiles" where it applies: "Turn right ·
// Remap turned tiles".
std::string orientationLabel(const OrientationFlags& flags, bool remapTurnedTiles);
// The same for a done swap's sentence: "turned right, mirrored top to
// bottom"; empty without a turn or mirror.
std::string orientationDone(const OrientationFlags& flags);

// "Matched 172 tiles exactly and 11 nearly; 7 left as they were, 2 of them
// used by the source level". Without the source level's counts the sentence
// ends after "as they were". Codes kept because only tiles of another kind
// look like them follow: "; 3 kept: their picture matches only tiles of another kind".
std::string matchSentence(const TileMatchResult& result, const CodeCounts* sourceUsage);

// What "Remap turned tiles" did, for a swap's sentence: "remapped 23 codes to
// their turned pictures; 2 without a turned twin kept: 12, 45".
std::string twinRemapDone(const TwinRemap& remap);

}  // namespace karvell
