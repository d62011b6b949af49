#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/warning.h"
#include "level/orientation.h"
#include "lvz/lvz_file.h"

namespace karvell {

// Where the area [x, x + w) x [y, y + h) of map pixels lands when the map
// turns by `flags`: its new top-left (the area is h x w after a quarter turn).
void turnMapArea(std::int64_t& x, std::int64_t& y, std::int64_t w, std::int64_t h, OrientationFlags flags);

// What turning an arena's LVZ files did beside moving their objects.
struct LvzTurnReport {
    // One list a file, in the order given: what could not be turned as the map was.
    std::vector<Warnings> warnings;
    // One list a file: pictures written under another name or in another format
    // ("credits.gif is turned into credits-turned.png (PNG): Karvell writes no GIF").
    std::vector<std::vector<std::string>> notes;
};

// Turns an arena's LVZ files with their map by `flags`: every map object is
// moved so that its picture covers the place the turned map puts under it,
// and its picture is turned with the map (each frame of an animation in its
// place of the grid). A picture that screen objects also use stays as it is
// for them and the map objects get a turned copy under a new name, beside the
// original. Pictures are looked up by name in the file of the objects first,
// then in the others in their order. A picture that cannot be turned leaves
// its objects' centres where the turn puts them (their top-left corners when
// its size is unknown), and is warned of. Screen objects never move.
LvzTurnReport turnLvzFiles(const std::vector<LvzFile*>& files, OrientationFlags flags);

}  // namespace karvell
