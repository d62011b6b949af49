#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "check/map_check.h"
#include "editor/draw_ops.h"
#include "flight/arena_settings.h"
#include "level/metadata.h"
#include "level/swap_table.h"
#include "map/map_grid.h"
#include "map/map_tools.h"

namespace karvell {

class Session;

// What the check reads of the map document, copied as Save would write it,
// so that it can run on another thread while the map is edited on.
struct MapToCheck {
    MapGrid grid;
    SwapTable table;
    LevelMetadata metadata;
    ArenaSettings settings;
};
MapToCheck mapToCheck(const Session& session, const ArenaSettings& settings);
// checkMap of the copy: its regions and attributes read from its metadata.
std::vector<Problem> checkCopy(const MapToCheck& map);
// The same on the document itself, where the thread that edits it checks it.
std::vector<Problem> checkDocument(const Session& session, const ArenaSettings& settings);

// A row of the Problems list.
struct ProblemRow {
    std::string kind;      // "spawn-in-wall", as karvell-cli check names it
    std::string place;     // "(512, 498)", "(360, 500), 6 x 6 cells"; empty for none
    std::string sentence;
    std::optional<CellArea> area;
};

// The editor's Problems list, the same in the window and on the page: the
// rows of the last check, the one gone to, and its place framed over the map.
// The check never writes the map or its history.
class ProblemList {
public:
    // A fresh check's problems, and the settings it used ("svs's settings").
    // The problem gone to stays chosen when the check finds it again.
    void set(const std::vector<Problem>& problems, std::string settings);
    // Whether a check has been made since the list was cleared.
    bool checked() const { return checked_; }
    void clear();
    const std::vector<ProblemRow>& rows() const { return rows_; }
    // "3 problems, checked with the settings of arena.conf"; "No problems
    // found with svs's settings"; "Not checked yet".
    std::string summary() const;
    // Goes to a row: the cell the view centres on; none for a problem of no
    // one place (or no such row), which still becomes the chosen one.
    std::optional<CellPoint> choose(std::size_t row);
    std::optional<std::size_t> chosen() const { return chosen_; }
    // The chosen problem's place, framed.
    void draw(DrawOps& ops) const;

private:
    std::vector<ProblemRow> rows_;
    std::string settings_;
    bool checked_ = false;
    std::optional<std::size_t> chosen_;
};

}  // namespace karvell
