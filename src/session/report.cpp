/*
 * Turns the results of commands into the sentences a front end shows. Counts, flags and outcomes
 * come in as plain values and go out as text, so nothing here keeps state. Fragments carry no
 * closing full stop, because callers join them with "; " or ". " into one longer line. The two
 * functions that extend a Report add to its text and replace its warnings or its details.
 */
#include "session/report.h"

#include "level/tile_kind.h"

namespace karvell {

// The text is extended before the list is moved away, since joinedWarnings still has to read it.
// The report's own warnings are replaced even when the new list is empty.
Report withWarnings(Report report, Warnings warnings) {
    if (!warnings.empty()) report.text += "; " + joinedWarnings(warnings);
    report.warnings = std::move(warnings);
    return report;
}

std::string withMetadata(const char* separator, MetadataOutcome outcome) {
    // Metadata lost for want of a tileset is a warning of its own (noTilesetWarnings).
    outcome.noTargetTileset = false;
    const std::string fragment = describeMetadata(outcome);
    return fragment.empty() ? fragment : separator + fragment;
}

void addKindChanges(Report& report, const std::vector<KindChange>& changes) {
    // Without changes both text and details stay untouched, so a caller may pass its list
    // unconditionally, also after a failure.
    if (changes.empty()) return;
    report.text += ". " + statusSentence(kindChangeSentence(changes));
    report.details = kindChangeList(changes);
}

namespace {

std::string joinedParts(const OrientationFlags& flags, const char* turn, const char* mirror,
                        const char* separator) {
    std::string text;
    auto add = [&](const std::string& part) {
        // The separator goes in only once something stands before it, so a single flag gives no
        // stray separator and no flags give an empty string.
        if (!text.empty()) text += separator;
        text += part;
    };
    if (flags.rotateRight) add(std::string(turn) + " right");
    if (flags.rotateLeft) add(std::string(turn) + " left");
    if (flags.mirrorTopBottom) add(std::string(mirror) + " top to bottom");
    if (flags.mirrorLeftRight) add(std::string(mirror) + " left to right");
    return text;
}

}  // namespace

std::string orientationLabel(const OrientationFlags& flags) {
    return flags.any() ? joinedParts(flags, "Turn", "Mirror", " \u00B7 ") : "No turn or mirror";
}

std::string orientationLabel(const OrientationFlags& flags, bool remapTurnedTiles) {
    // Without a turn or a mirror nothing is remapped.
    return orientationLabel(flags) + (remapTurnedTiles && flags.any() ? " \u00B7 Remap turned tiles" : "");
}

std::string orientationDone(const OrientationFlags& flags) {
    return joinedParts(flags, "turned", "mirrored", ", ");
}

namespace {

std::string leftPart(const TileMatchResult& result, const CodeCounts* sourceUsage) {
    const auto n = [](int count) { return static_cast<std::uint64_t>(count); };
    std::string text = "Matched " + countOf(n(result.exact), "tile", "tiles") + " exactly and " +
                       withThousands(n(result.near)) + " nearly; ";
    if (result.left == 0) return text + "none left as they were";
    text += result.left == 1 ? "1 left as it was"
                             : withThousands(n(result.left)) + " left as they were";
    if (!sourceUsage) return text;
    // Code 0 is not looked at. Only NoPicture and NoMatch count as left; codes kept for another
    // reason are told by matchSentence. With one code left and a count of 0 for it, the sentence
    // ends "1 left as it was, not used by the source level".
    std::uint64_t used = 0;
    for (std::size_t code = 1; code < 256; ++code) {
        const TileMatch kind = result.kinds[code];
        const bool left = kind == TileMatch::NoPicture || kind == TileMatch::NoMatch;
        if (left && (*sourceUsage)[code] > 0) ++used;
    }
    if (result.left == 1)
        return text + (used ? ", used by the source level" : ", not used by the source level");
    if (used == 0) return text + ", none of them used by the source level";
    return text + ", " + withThousands(used) + " of them used by the source level";
}

}  // namespace

std::string matchSentence(const TileMatchResult& result, const CodeCounts* sourceUsage) {
    std::string text = leftPart(result, sourceUsage);
    if (result.otherKind == 1) text += "; 1 kept: its picture matches only tiles of another kind";
    if (result.otherKind > 1)
        text += "; " + withThousands(static_cast<std::uint64_t>(result.otherKind)) +
                " kept: their picture matches only tiles of another kind";
    return text;
}

std::string twinRemapDone(const TwinRemap& remap) {
    const auto n = static_cast<std::uint64_t>(remap.remapped);
    std::string text = n == 0   ? std::string("no code remapped to a turned picture")
                       : n == 1 ? std::string("remapped 1 code to its turned picture")
                                : "remapped " + withThousands(n) + " codes to their turned pictures";
    // The codes follow only when some were kept: one remapped code and code 12 kept give "remapped
    // 1 code to its turned picture; 1 without a turned twin kept: 12".
    if (remap.withoutTwin.empty()) return text;
    text += "; " + withThousands(remap.withoutTwin.size()) + " without a turned twin kept: ";
    for (std::size_t i = 0; i < remap.withoutTwin.size(); ++i)
        text += (i == 0 ? "" : ", ") + std::to_string(remap.withoutTwin[i]);
    return text;
}

}  // namespace karvell
