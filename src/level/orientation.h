#pragma once

#include <cstdint>

namespace karvell {

// The four Map menu toggles: which transforms both level readers apply.
struct OrientationFlags {
    bool rotateRight = false;  // MRight
    bool rotateLeft = false;   // MLeft
    bool mirrorTopBottom = false;     // MUpDown, "Horizontally"
    bool mirrorLeftRight = false;  // MLeftRight, "Vertically"
    bool any() const { return rotateRight || rotateLeft || mirrorTopBottom || mirrorLeftRight; }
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
    if (flags.mirrorTopBottom) y = 1023 - y - e;
    if (flags.mirrorLeftRight) x = 1023 - x - e;
}

// The checked transforms composed into one map of the square: x and y
// exchanged or not, then each reversed or not. Every code moves by this same
// map; only the shift for an object's extent differs.
struct AxisMap {
    bool exchange = false, reverseX = false, reverseY = false;
};

constexpr AxisMap axisMapOf(OrientationFlags flags) {
    std::int32_t x0 = 0, y0 = 0, x1 = 1, y1 = 0, x2 = 0, y2 = 1;
    transformPosition(x0, y0, 0, flags);
    transformPosition(x1, y1, 0, flags);
    transformPosition(x2, y2, 0, flags);
    // (1,0) and (0,1) land on unit steps from where (0,0) lands.
    const bool exchange = x2 != x0;
    return {exchange, exchange ? x2 < x0 : x1 < x0, exchange ? y1 < y0 : y2 < y0};
}

}  // namespace karvell
