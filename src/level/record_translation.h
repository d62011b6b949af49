#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "level/code_usage.h"
#include "level/orientation.h"
#include "level/swap_table.h"
#include "level/tile_record.h"

namespace karvell {

// A swap's work on each record, block by block: moved by the orientation
// flags (the checked transforms composed into one map), its code translated
// through the table, dropped when that gives 0; what lies or lands outside
// the map told on the way. Exactly what transformPosition, the table and
// encodeRecord give record by record, only faster.
class RecordTranslation {
public:
    // How many records one step takes: the most the processor can (16 with
    // AVX-512, 8 with AVX2), or fewer, for the tests that check each against
    // record-by-record translation.
    enum class Width { Most, One, Eight, Sixteen };

    RecordTranslation(OrientationFlags flags, const SwapTable& table, Width width = Width::Most);
    // Whether this processor takes `width` (Most and One always).
    static bool supports(Width width);

    // Translates `count` records of `in` into `out` (room for `count`) and
    // returns how many were kept; with `counts`, the records of each source
    // code are counted into it.
    std::size_t operator()(const RecordBytes* in, std::size_t count, RecordBytes* out, CodeCounts* counts);

    // Source records so far that lie outside the map (past cell 1023), and that hold code 0.
    std::uint64_t outside() const { return outside_; }
    std::uint64_t noTile() const { return noTile_; }
    // Kept records so far that lay inside the map and land outside it (a
    // large object at the edge, turned or mirrored), and the first of them
    // as read and as written.
    std::uint64_t pushedOut() const { return pushedOut_; }
    const std::optional<std::pair<RecordBytes, RecordBytes>>& firstPushedOut() const { return firstPushedOut_; }

    struct Step {
        std::int32_t ox = 0, oy = 0;   // the shift after the linear part
        std::uint8_t target = 0;       // the code translated through the table
        std::uint32_t targetBits = 0;  // the same, in place in a record word
    };

private:
    OrientationFlags flags_;
    Width width_;
    bool exchange_ = false, negateX_ = false, negateY_ = false;
    Step steps_[256];
    std::uint8_t table_[256];
    // The shift every code without an extent takes; codes with one are the
    // slow lanes of the wide loop.
    std::int32_t baseX_ = 0, baseY_ = 0;
    std::uint32_t targetBits_[256];
    std::uint64_t outside_ = 0;
    std::uint64_t noTile_ = 0;
    std::uint64_t pushedOut_ = 0;
    std::optional<std::pair<RecordBytes, RecordBytes>> firstPushedOut_;

    template <bool Exchange, bool NegateX, bool NegateY, bool Count>
    std::size_t move(const RecordBytes* in, std::size_t count, RecordBytes* out, std::uint32_t (*counts)[256]);
    template <bool Exchange, bool NegateX, bool NegateY, bool Count>
    std::size_t moveWide(const RecordBytes* in, std::size_t count, RecordBytes* out, std::uint32_t (*counts)[256]);
    template <bool Exchange, bool NegateX, bool NegateY, bool Count>
    std::size_t moveWidest(const RecordBytes* in, std::size_t count, RecordBytes* out, std::uint32_t (*counts)[256]);
    template <bool Count>
    std::size_t copy(const RecordBytes* in, std::size_t count, RecordBytes* out, std::uint32_t (*counts)[256]);
    template <bool Count>
    std::size_t translate(const RecordBytes* in, std::size_t count, RecordBytes* out, std::uint32_t (*counts)[256]);
};

}  // namespace karvell
