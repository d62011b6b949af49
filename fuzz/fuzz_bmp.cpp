// Any bytes through the BMP reader: it either gives an image or throws
// KarvellError; a crash, a sanitizer report or a huge allocation is a bug.
#include <cstddef>
#include <cstdint>

#include "common/error.h"
#include "tileset/bmp.h"

// Keeps the pixel reads from being optimised away.
volatile std::uint64_t gSink;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const karvell::Image image = karvell::decodeBmp(data, size);
        // Read pixels back (a stored index past the colour table must not read
        // outside it); huge images are sampled on a grid to keep runs fast.
        const int stepX = image.width() > 1024 ? image.width() / 1024 : 1;
        const int stepY = image.height() > 1024 ? image.height() / 1024 : 1;
        std::uint64_t sum = 0;
        for (int y = 0; y < image.height(); y += stepY)
            for (int x = 0; x < image.width(); x += stepX) sum += image.pixel(x, y).r;
        gSink = sum;
    } catch (const karvell::KarvellError&) {
    }
    return 0;
}
