/*
 * Turns entries of the translation table into rows of text and state, and typed text back into
 * entries. tableRow() gathers the numbers, lets stateOf() pick one state and then tipOf() word it.
 * In the other direction enterTypedTarget() parses with typedTarget(), stores through the
 * TranslationDocument and reports with entrySentence(). Codes travel as int but index the table as
 * bytes, so callers must keep them within 0-255.
 */
#include "editor/table_rows.h"

#include "common/text.h"
#include "level/tile_kind.h"
#include "session/translation_document.h"
#include "tileset/tile_grid.h"

namespace karvell {

namespace {

// The cast wraps instead of failing: 256 would become 0.
std::uint8_t byte(int code) { return static_cast<std::uint8_t>(code); }

// The first match wins, so the order of the checks ranks the states. A used code 5 with target 0
// is Dropped, while an unused one gets no further than OtherKind or Changed. A used code that
// translates to itself can still be NoPicture.
EntryState stateOf(int code, int target, bool used, const Image& targetTileset) {
    if (used) {
        if (target == 0) return EntryState::Dropped;
        if (!hasTilePicture(targetTileset, target)) return EntryState::NoPicture;
    }
    // A flag made a wall plays differently, used or not yet.
    if (target != 0 && changesKind(byte(code), byte(target))) return EntryState::OtherKind;
    return target != code ? EntryState::Changed : EntryState::Plain;
}

std::string tipOf(const TableRow& row, const std::optional<CodeCounts>& sourceUsage) {
    const std::string code = std::to_string(row.code), target = std::to_string(row.target);
    // Dropped and NoPicture need a count above 0, so the empty text used without a source level
    // never reaches their sentences.
    const std::string tiles =
        sourceUsage ? countOf((*sourceUsage)[static_cast<std::size_t>(row.code)], "tile", "tiles") : std::string();
    switch (row.state) {
        case EntryState::Dropped:
            return "The source level's " + tiles + " of code " + code + " are dropped: the target is 0";
        case EntryState::NoPicture:
            return "The source level's " + tiles + " of code " + code + " become " + target +
                   ", which has no picture in the target tileset";
        case EntryState::OtherKind:
            return "Code " + code + " (" + row.kind + ") translates to " + target + " (" + row.targetKind +
                   "): another kind of tile in the game";
        case EntryState::Changed: return "Code " + code + " translates to " + target;
        case EntryState::Plain: break;
    }
    return "Code " + code + " translates to itself";
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The result is a view into the caller's characters, which must outlive it; text of white space
// alone comes back empty.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

bool hasTilePicture(const Image& tileset, int code) {
    if (code < 1 || code > kTileCount) return false;
    const Rect r = TileRect(code);
    // The edges are exclusive, so a cell ending exactly at the image's border still fits; one cut
    // off in part does not count.
    return r.right <= tileset.width() && r.bottom <= tileset.height();
}

TableRow tableRow(int code, const SwapTable& table, const std::optional<CodeCounts>& sourceUsage,
                  const Image& targetTileset) {
    TableRow row;
    row.code = code;
    row.target = table[byte(code)];
    // Without a source level each code counts as unused, which rules out Dropped and NoPicture.
    const std::uint64_t used = sourceUsage ? (*sourceUsage)[static_cast<std::size_t>(code)] : 0;
    row.state = stateOf(code, row.target, used > 0, targetTileset);
    if (sourceUsage) row.count = withThousands(used);
    row.kind = kindName(byte(code));
    row.targetKind = kindName(byte(row.target));
    // The tooltip comes last because it reads the state and both kinds from the row.
    row.tip = tipOf(row, sourceUsage);
    return row;
}

TableRow tableRow(const TranslationDocument& translation, int code) {
    return tableRow(code, translation.table(), translation.sourceUsage(), translation.targetTileset());
}

std::string_view entryStateLegend(EntryState state) {
    switch (state) {
        case EntryState::Changed: return "changed";
        case EntryState::Dropped: return "used, dropped (target 0)";
        case EntryState::NoPicture: return "used, target has no tile";
        case EntryState::OtherKind: return "target of another kind";
        case EntryState::Plain: break;
    }
    return "";
}

std::optional<int> typedTarget(std::string_view text) {
    text = trimmed(text);
    // One sign is dropped after trimming, so "+7" is 7, but "+ 7", "++7" and "+" alone give
    // nothing.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Testing after each digit keeps a long number from overflowing the int: "2560" stops at
        // 256, and leading zeros do no harm.
        if (value > 255) return std::nullopt;
    }
    return value;
}

std::string entrySentence(int source, int before, int target) {
    const std::string entry = "Code " + std::to_string(source);
    if (before == target) return entry + " already translates to " + std::to_string(target);
    std::string text = entry + " now translates to " + std::to_string(target);
    // Target 0 has its own note, which takes the place of one about the change of kind.
    const std::string note = target == 0 ? std::string("its tiles are dropped") : kindChangeNote(byte(source), byte(target));
    if (!note.empty()) text += ": " + note;
    return text;
}

Report enterTypedTarget(TranslationDocument& translation, int code, std::string_view text) {
    // Read before storing, since the sentence compares the old target with the new one.
    const int before = translation.table()[byte(code)];
    const std::optional<int> target = typedTarget(text);
    if (!target) {
        const std::string_view shown = trimmed(text);
        return {false, (shown.empty() ? std::string("An empty text") : "\"" + std::string(shown) + "\"") +
                           " is not a tile code (0-255); code " + std::to_string(code) + " still translates to " +
                           std::to_string(before)};
    }
    const EntryOutcome outcome = translation.setTableEntry(code, *target, false);
    if (outcome != EntryOutcome::Stored) return {false, entryRefusal(outcome, code, *target)};
    return {true, entrySentence(code, before, *target)};
}

}  // namespace karvell
