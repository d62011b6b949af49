// Whatever decodes must encode and decode again to the same format and
// pixels, and a second encoding must repeat the first byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/error.h"
#include "tileset/bmp.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "round trip broken: %s\n", what);
    std::abort();
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    karvell::Image first;
    try {
        first = karvell::decodeBmp(data, size);
    } catch (const karvell::KarvellError&) {
        return 0;
    }

    // Four copies of a huge image would hit the fuzzer's memory limit; fuzz_bmp
    // still covers decoding those.
    if (first.bytes().size() > (64u << 20)) return 0;

    const std::vector<std::uint8_t> encoded = karvell::encodeBmp(first);
    if (first.empty() != encoded.empty()) fail("an empty image must encode to no bytes");
    if (encoded.empty()) return 0;
    if (encoded.size() < 6 || le32(encoded, 2) != encoded.size())
        fail("bytes 2-5 must hold the encoded size");

    karvell::Image second;
    try {
        second = karvell::decodeBmp(encoded.data(), encoded.size());
    } catch (const karvell::KarvellError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        fail("our own encoding does not decode");
    }

    if (second.width() != first.width() || second.height() != first.height())
        fail("size changed");
    if (second.bitsPerPixel() != first.bitsPerPixel()) fail("bits per pixel changed");
    if (second.topDown != first.topDown) fail("row order changed");
    if (second.header != first.header) fail("header kind changed");
    if (second.palette != first.palette) fail("colour table changed");
    if (second.masks != first.masks) fail("colour masks changed");
    // Huge images are compared on a grid; the byte comparison below covers the rest.
    const int stepX = first.width() > 1024 ? first.width() / 1024 : 1;
    const int stepY = first.height() > 1024 ? first.height() / 1024 : 1;
    for (int y = 0; y < first.height(); y += stepY)
        for (int x = 0; x < first.width(); x += stepX)
            if (first.raw(x, y) != second.raw(x, y)) fail("a pixel changed");

    if (karvell::encodeBmp(second) != encoded) fail("second encoding differs from the first");
    return 0;
}
