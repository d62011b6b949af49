/*
 * Converts core values for display: messages into sentences, counts into grouped digits, and
 * tileset images into QImages.
 */
#include "main/ui_support.h"

#include <algorithm>

QString statusSentence(const char* message) {
    QString text = QString::fromUtf8(message);
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

QString withThousands(std::uint64_t n) {
    QString digits = QString::number(n);
    // Works from the right so that earlier commas don't shift later positions: 1234567 gets them
    // at 4, then 1. Stopping at 0 avoids a leading comma.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
    return digits;
}

QImage toQImage(const karvell::Image& image) {
    if (image.empty()) return {};
    const std::vector<std::uint32_t> argb = karvell::toArgb32(image);
    QImage out(image.width(), image.height(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        std::copy_n(argb.data() + static_cast<std::size_t>(y) * image.width(), image.width(),
                    reinterpret_cast<QRgb*>(out.scanLine(y)));
    }
    return out;
}
