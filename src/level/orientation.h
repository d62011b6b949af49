#pragma once

#include <cstdint>

namespace karvell {

// The four Map menu toggles: which transforms both level readers apply.
struct OrientationFlags {
    bool rotateRight = false;  // MRight
    bool rotateLeft = false;   // MLeft
    bool mirrorUpDown = false;     // MUpDown, "Horizontally"
    bool mirrorLeftRight = false;  // MLeftRight, "Vertically"
    bool any() const { return rotateRight || rotateLeft || mirrorUpDown || mirrorLeftRight; }
    friend bool operator==(const OrientationFlags&, const OrientationFlags&) = default;
};

// Large objects: the anchor is the top-left of an (E+1) x (E+1) block.
constexpr int ObjectExtent(std::uint8_t code) {
    switch (code) {
        case 217: return 1;
        case 219: return 5;
        case 220: return 4;
        default: return 0;
    }
}

// Moves an anchor by the checked transforms, in their fixed order. Nothing is
// clamped: an object past the map's edge gives coordinates below 0.
constexpr void transformPosition(std::int32_t& x, std::int32_t& y, std::uint8_t code,
                                 OrientationFlags flags) {
    const std::int32_t e = ObjectExtent(code);
    if (flags.rotateRight) {
        const std::int32_t nx = 1023 - y - e;
        y = x;
        x = nx;
    }
    if (flags.rotateLeft) {
        const std::int32_t ny = 1023 - x - e;
        x = y;
        y = ny;
    }
    if (flags.mirrorUpDown) y = 1023 - y - e;
    if (flags.mirrorLeftRight) x = 1023 - x - e;
}

}  // namespace karvell
