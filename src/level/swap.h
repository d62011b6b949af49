#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "common/warning.h"
#include "level/metadata.h"
#include "level/orientation.h"
#include "level/swap_table.h"
#include "level/tile_kind.h"
#include "level/tile_match.h"
#include "tileset/image.h"

namespace karvell {

struct FileFaults;
class CommitGroup;
class LevelReader;

struct SwapRequest {
    std::string sourcePath;  // UTF-8, as typed in the source path box (but see pathsAsGiven)
    std::string targetPath;
    const Image& targetTileset;
    const SwapTable& table;
    OrientationFlags flags;
    const FileFaults* faults = nullptr;  // tests only: failures the target's writer meets
    // What the caller found odd already (the target tileset cut short, say);
    // the result's warnings start with these.
    Warnings warnings = {};
    // Any warning fails the swap (SwapRefused) before the target is replaced.
    bool strict = false;
    // Count the source's records of each code (SwapResult::codes) even when
    // the table changes no kind.
    bool countCodes = false;
    // "Remap turned tiles": with a turn or a mirror, each code goes on after
    // the table to its turned twin in the target tileset (thenTurnedTwins),
    // and SwapResult::twinRemap says what became of the codes the level uses.
    bool remapTurnedTiles = false;
    // A batch's group commit: the new level joins it instead of being put in
    // place at once (a hard-linked target still is).
    CommitGroup* group = nullptr;
    // The paths name their files exactly, as a command line gives them: no
    // white space is dropped and "~" is no home folder. Otherwise they are
    // path-box text, read by pathFromText.
    bool pathsAsGiven = false;
    // The source must not change: a target that is the source's file, by
    // any name or link, is refused, as the two files are opened (a link made
    // meanwhile cannot slip past a check made earlier on the names).
    bool keepSource = false;
    // Once this reads true, the reading of the source stops at its next block
    // and the swap fails with StopRequested; the target is left as it was.
    const std::atomic<bool>* stop = nullptr;
};

struct SwapResult {
    std::uint64_t read = 0;     // complete source records
    std::uint64_t written = 0;  // records in the new level
    std::uint64_t dropped = 0;  // records whose code translated to 0
    std::string writtenPath;    // the level file that now holds the result
    MetadataOutcome metadata;   // what of the source's metadata the new level carries
    // Odd things about the inputs, the level still written: the request's,
    // then records outside the map (or none after a tileset), then bytes of
    // the source that the new level leaves out, then large objects at the
    // map's edge that the flags put outside it, then damaged or lost
    // metadata, then used codes the table sends to another kind.
    Warnings warnings;
    bool pending = false;       // the new level waits in the request's group, not yet in place
    // The source's records of each code, counted when the table sends some
    // code to another kind or to 0, when the request asked, or for remapping.
    std::optional<CodeCounts> codes;
    // The used codes the table sends to another kind or to 0 (kindChanges).
    std::vector<KindChange> kindChanges;
    // With remapTurnedTiles and a turn or a mirror: what remapping did to the
    // codes the level uses, after the request's table.
    std::optional<TwinRemap> twinRemap;
};

// A strict swap that met warnings: nothing was written. what() names the
// source and joins the warnings.
class SwapRefused : public KarvellError {
public:
    SwapRefused(const std::string& message, Warnings warnings)
        : KarvellError(message), warnings_(std::move(warnings)) {}
    const Warnings& warnings() const { return warnings_; }

private:
    Warnings warnings_;
};

// "Swap tiles!": the target tileset, the source's metadata moved and
// translated like the tiles, then every source record moved by the flags and
// translated through the table. The target is replaced only when complete; on
// failure (KarvellError) no file has changed. Damaged metadata and other
// warnings fail it only when the request is strict.
SwapResult swapLevel(const SwapRequest& request);
// The same from a source opened already (one that read its own tileset on
// the way, say), which the request's sourcePath names; it is closed before
// the target is replaced, and stops at the request's flag too.
SwapResult swapLevel(const SwapRequest& request, LevelReader& source);

}  // namespace karvell
