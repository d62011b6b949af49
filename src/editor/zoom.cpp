/*
 * Finds the neighbour of a scale in the shared step list, with 0 meaning that there is none.
 */
#include "editor/zoom.h"

#include <algorithm>

namespace karvell {

int zoomStep(int cellPixels, int direction) {
    const auto at = std::find(kZoomSteps.begin(), kZoomSteps.end(), cellPixels);
    if (at == kZoomSteps.end()) return 0;
    // Larger cells lie towards the front.
    const auto next = (at - kZoomSteps.begin()) - direction;
    // The index is signed, so stepping past the front gives -1 here.
    return next < 0 || next >= static_cast<std::ptrdiff_t>(kZoomSteps.size()) ? 0 : kZoomSteps[static_cast<std::size_t>(next)];
}

}  // namespace karvell
