#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "level/code_usage.h"
#include "level/swap_table.h"
#include "session/report.h"
#include "tileset/image.h"

namespace karvell {

class TranslationDocument;

// What a row of the translation table says of its entry, as the table window
// and the page colour it: used tiles dropped, used tiles sent to a code
// without a picture, a tile of another kind in the game, or only changed.
enum class EntryState { Plain, Changed, Dropped, NoPicture, OtherKind };

// One code's row: its count in the source level ("" without one), its kind,
// its target and the target's kind, the state and the row's tooltip.
struct TableRow {
    int code = 0;
    int target = 0;
    EntryState state = EntryState::Plain;
    std::string count;
    std::string kind;
    std::string targetKind;
    std::string tip;
};

TableRow tableRow(int code, const SwapTable& table, const std::optional<CodeCounts>& sourceUsage,
                  const Image& targetTileset);
TableRow tableRow(const TranslationDocument& translation, int code);

// What each colour of the rows means, for a legend: "used, dropped (target 0)".
std::string_view entryStateLegend(EntryState state);

// Whether code 1-190 has its whole cell in the tileset.
bool hasTilePicture(const Image& tileset, int code);

// A target typed into a row: a whole number 0-255, white space around it and
// a plus sign allowed ("+7" and "007" are 7); nothing for anything else.
std::optional<int> typedTarget(std::string_view text);

// What storing `target` under `source` did, where the entry held `before`:
// "Code 171 now translates to 2: safe-zone tiles become wall tiles", "Code 5
// now translates to 0: its tiles are dropped", "Code 5 already translates to 0".
std::string entrySentence(int source, int before, int target);

// A typed target stored in the row of `code` (no "Verify Values": every code
// may be a target), said with entrySentence; a text that is no tile code
// changes nothing and says so ("\"x\" is not a tile code (0-255); code 5 still
// translates to 200").
Report enterTypedTarget(TranslationDocument& translation, int code, std::string_view text);

}  // namespace karvell
