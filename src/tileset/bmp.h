#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/warning.h"
#include "tileset/image.h"

namespace karvell {

class BufferedReader;
struct FileFaults;

// What a BMP file's headers say, before its colour table and pixels: the
// stored fields, and the colour masks from a V4/V5 header or right after a
// 40-byte one.
struct BmpHeaders {
    std::uint32_t headerSize = 0;  // the info header's: 12 (OS/2), 40, 108, 124, ...
    bool os2 = false;              // a 12-byte OS/2 header, which has no fields past the bit count
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative when the rows are stored top-down
    std::uint32_t planes = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = 0;  // 0 none, 1 RLE8, 2 RLE4, 3 colour masks, ...
    std::uint32_t sizeImage = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t clrImportant = 0;
    std::optional<ColourMasks> masks;

    bool topDown() const { return height < 0; }
    std::int64_t rows() const { return topDown() ? -height : height; }
};

// The headers of the BMP image at the head of a file, checked as loadBmp
// checks them (the same messages), without reading the pixels.
BmpHeaders readBmpHeaders(const std::filesystem::path& path);

// One BMP image with how much of it the file held: a file cut short inside
// its pixels still gives the whole image, the missing pixels 0.
struct BmpRead {
    Image image;
    std::uint64_t wanted = 0;  // bytes from the file's start to the end of its pixels
    std::uint64_t held = 0;    // how many of them the file has
    bool cutShort() const { return held < wanted; }
    // "its tileset is cut short (30,000 of 49,718 bytes): the missing rows
    // read as black", or none.
    Warnings warnings() const;
};

// Where the image at the head of a file ends, from its headers alone, read
// from `in` standing at the file's start: past its colour table and its
// pixels (or its stored size, when that says more). None when the headers do
// not read as an image (readBmp says why) or the pixels are a run-length
// stream of no stated size. Headers that promise more than readBmp takes fail
// here as they fail there.
std::optional<std::uint64_t> bmpImageEnd(BufferedReader& in);

// loadBmp with what it read.
BmpRead readBmp(const std::filesystem::path& path);
// The same from a file opened already, which must stand at its start: a
// level's reader takes the tileset on its way to the records.
BmpRead readBmp(BufferedReader& in);

// Reads one BMP image from the head of a file (a .bmp or a level file).
// A zero-length file gives an empty image. Throws KarvellError with a
// readable reason for anything it cannot hold.
Image loadBmp(const std::filesystem::path& path);
// The same from bytes in memory (what the fuzzers and tests feed).
Image decodeBmp(const std::uint8_t* data, std::size_t size);

// The complete BMP file for an image; an empty image gives no bytes.
// Bytes 2-5 always hold the returned size.
std::vector<std::uint8_t> encodeBmp(const Image& image);
// Writes encodeBmp(image) to path, replacing it only when complete.
void saveBmp(const Image& image, const std::filesystem::path& path, const FileFaults* faults = nullptr);

}  // namespace karvell
