#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "level/swap_table.h"
#include "map/map_tools.h"
#include "map/wall_brush.h"
#include "map/wall_sets.h"
#include "session/map_editing.h"
#include "session/report.h"
#include "session/wall_sets_content.h"

namespace karvell {

// The map document's wall-tile sets, as "Edit Map" read them from the level
// (DCWT) and Save writes them back, and the wall tools that draw with them.
// Sets are numbered 0-7 here and from 1 for the user; each change is one
// undo step (wall_steps.h), none when nothing changes.
class WallSetsEditor {
public:
    explicit WallSetsEditor(MapEditing& map) : map_(map) {}
    WallSetsEditor(const WallSetsEditor&) = delete;
    WallSetsEditor& operator=(const WallSetsEditor&) = delete;

    const WallSets& sets() const { return map_.content().part<WallSetsContent>().sets; }

    // Slots of one set (slot, code) set to codes Save writes as they are; 0 empties a slot.
    Report setSlots(int set, const std::vector<std::pair<int, std::uint8_t>>& codes, const SwapTable& table);
    Report clear(int set);
    // A wall stroke with one set, its cells joined as they come; the map's
    // endStroke or this one ends it as one undo step.
    void beginStroke(int set, const SwapTable& table);
    bool paint(int x, int y);
    bool erase(int x, int y);
    // What the stroke did, and the slots it lacked; nothing when neither.
    std::optional<Report> endStroke();
    // A joined box outline; every cell emptied with the set's tiles around
    // joined again; Map > "Walls of the selection".
    Report outline(Rect cells, int set, const SwapTable& table);
    Report eraseArea(Rect cells, int set, const SwapTable& table);
    Report convert(Rect cells, int set, WallConvert which, const SwapTable& table);

private:
    WallSets& sets_() { return map_.content().part<WallSetsContent>().sets; }
    // The wall stroke's step, from the stroke's changes.
    std::unique_ptr<MapStep> finishStroke(std::vector<CellChange> changes);

    MapEditing& map_;
    // While a wall stroke is open: its brush, set, and whether it painted.
    std::optional<WallBrush> brush_;
    int set_ = 0;
    bool painted_ = false;
};

// The slots a wall edit lacked, for the status line: "set 2 has no tile for
// slot 0 (single): 1 cell left as it was"; empty when none.
std::string missingSlotsText(int set, const MissingSlots& missing);
// Why a set cannot draw: "Set 1 has no tiles: drop tiles from the palette on
// it in the Wall tiles panel".
std::string emptyWallSetText(int set);

}  // namespace karvell
