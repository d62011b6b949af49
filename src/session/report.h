#pragma once

#include <cstdint>
#include <string>

#include "common/text.h"
#include "level/code_usage.h"
#include "level/tile_match.h"

namespace karvell {

class MapGrid;
class SwapTable;

// What a command did, as the sentence every front end shows for it.
struct Report {
    bool ok = true;
    std::string text;
};

// The cell under the editor's pointer: "x 512, y 498 · code 17 · 1/4", with
// the code Save writes where the table sends a loaded code elsewhere ("code
// 17, saved as 23"), or "x 1030, y 498 · outside the map · 1/4".
std::string cellUnderPointer(int x, int y, const MapGrid& grid, const SwapTable& table,
                             int cellPixels);

// "Matched 172 tiles exactly and 11 nearly; 7 left as they were, 2 of them
// used by the source level". Without the source level's counts the sentence
// ends after "as they were".
std::string matchSentence(const TileMatchResult& result, const CodeCounts* sourceUsage);

}  // namespace karvell
