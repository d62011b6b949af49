#pragma once

#include <array>
#include <cstdint>

namespace karvell {

// Source tile code -> target tile code. Identity when made and after reset().
class SwapTable {
public:
    SwapTable() { reset(); }
    void reset();
    // Ignored unless both codes lie in 0-255.
    void set(long long source, long long target);
    std::uint8_t operator[](std::uint8_t source) const { return entries_[source]; }
    const std::array<std::uint8_t, 256>& entries() const { return entries_; }
    friend bool operator==(const SwapTable&, const SwapTable&) = default;

private:
    std::array<std::uint8_t, 256> entries_{};
};

}  // namespace karvell
