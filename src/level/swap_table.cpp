/*
 * Keeps every entry within a byte: set takes wide integers and tests both codes before narrowing,
 * so 256 cannot wrap to 0.
 */
#include "level/swap_table.h"

namespace karvell {

void SwapTable::reset() {
    for (int code = 0; code < 256; ++code) entries_[code] = static_cast<std::uint8_t>(code);
}

void SwapTable::set(long long source, long long target) {
    if (source < 0 || source > 255 || target < 0 || target > 255) return;
    entries_[static_cast<std::size_t>(source)] = static_cast<std::uint8_t>(target);
}

}  // namespace karvell
