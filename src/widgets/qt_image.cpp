/*
 * Converts a core image to a 32-bit QImage, giving a null one for an empty image.
 */
#include "widgets/qt_image.h"

#include <algorithm>

QImage toQImage(const karvell::Image& image) {
    if (image.empty()) return {};
    const std::vector<std::uint32_t> argb = karvell::toArgb32(image);
    QImage out(image.width(), image.height(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // Source rows lie end to end; scanLine() locates each target row.
        std::copy_n(argb.data() + static_cast<std::size_t>(y) * image.width(), image.width(),
                    reinterpret_cast<QRgb*>(out.scanLine(y)));
    }
    return out;
}
