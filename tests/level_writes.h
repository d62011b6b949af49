#pragma once
// The two ways the core writes a level, for the tests of what a write does to
// the files around it: the window's swap (swapLevel) and the editor's Save
// (saveMap), both from one source level, with its own tileset and a table
// that keeps every code.

#include <filesystem>
#include <ostream>
#include <string>

#include "common/path_text.h"
#include "level/orientation.h"
#include "level/swap.h"
#include "level/swap_table.h"
#include "map/map_grid.h"
#include "test_support.h"
#include "tileset/bmp.h"
#include "tileset/image.h"

namespace karvell::test {

enum class Op { Swap, SaveMap };

inline constexpr Op kOps[] = {Op::Swap, Op::SaveMap};

inline std::string opName(Op op) { return op == Op::Swap ? "Swap" : "SaveMap"; }
inline void PrintTo(Op op, std::ostream* os) { *os << opName(op); }

// A source level read once for both writes: its tileset, and its map as the
// editor loads it with `flags`.
class LevelWrites {
public:
    explicit LevelWrites(const std::filesystem::path& source, OrientationFlags flags = {})
        : source_(pathToUtf8(source)), flags_(flags), tileset_(loadBmp(source)) {
        loadMap(grid_, source_, flags_);
    }

    // Writes the level to `target`: Swap re-tiles the source file as it is
    // now, SaveMap saves the map loaded before.
    void run(Op op, const std::string& target, const FileFaults* faults = nullptr) const {
        if (op == Op::Swap)
            swapLevel({source_, target, tileset_, table_, flags_, faults});
        else
            saveMap(grid_, table_, tileset_, target, {}, faults);
    }

    // What `op` writes when nothing is in the way.
    Bytes written(Op op) const {
        TempDir scratch;
        run(op, (scratch / "new.lvl").string());
        return readBytes(scratch / "new.lvl");
    }

    const std::string& source() const { return source_; }
    const Image& tileset() const { return tileset_; }
    const SwapTable& table() const { return table_; }

private:
    std::string source_;
    OrientationFlags flags_;
    Image tileset_;
    SwapTable table_;
    MapGrid grid_;
};

}  // namespace karvell::test
