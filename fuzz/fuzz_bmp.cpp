// Any bytes through the BMP reader: it either gives an image or throws
// KarvellError; a crash, a sanitizer report or a huge allocation is a bug.
#include <cstddef>
#include <cstdint>

#include "common/error.h"
#include "tileset/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const karvell::Image image = karvell::decodeBmp(data, size);
        // Touch every pixel so reads past the stored rows show up.
        std::uint64_t sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) sum += image.pixel(x, y).r;
        static volatile std::uint64_t sink;
        sink = sum;
    } catch (const karvell::KarvellError&) {
    }
    return 0;
}
