#pragma once

#include <string>

#include "map/map_tools.h"

namespace karvell {

class Session;

// The line under the map about the cell under the pointer, the same in the
// window and on the page: "x 512, y 498 · code 17 · 1/4", with the code Save
// writes where the table sends a loaded code elsewhere ("code 17, saved as
// 23") and what that code is in the game, or "x 1030, y 498 · outside the
// map · 1/4". The map's regions that hold the cell follow what it is: "x 512,
// y 498 · code 17 · wall tile · regions: Base1, NoWeapons · 1x".
std::string pointerLine(const Session& session, CellPoint cell, int cellPixels);

}  // namespace karvell
