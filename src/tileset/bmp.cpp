#include "tileset/bmp.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <string>

#include "common/bytes.h"
#include "common/error.h"
#include "common/file_io.h"
#include "common/text.h"
#include "tileset/pixel_format.h"

namespace karvell {

namespace {

constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionMasks = 3;
constexpr int kMaxSide = 32768;
// Sixteen times a full 32-bit tileset of the game's grid and more: a larger
// image is no tileset, and would grow every level written with it as much.
constexpr std::uint64_t kMaxPixelBytes = 64u << 20;
constexpr std::uint32_t kMaxColours = 256;
// Uncompressed rows are read as they stand: a file holding less than a
// sixteenth of what its header promises is a header that lies, not an image
// cut short, and would turn a small file into a large level of black rows.
constexpr std::uint64_t kMaxPromisedPerHeld = 16;

// A reason a file cannot be read as an image; the caller adds what and where.
struct FormatError {
    std::string reason;
    // The headers promise more than any tileset takes: refused even by a
    // reader that only walks past the image.
    bool tooLarge = false;
};

[[noreturn]] void fail(std::string reason) { throw FormatError{std::move(reason)}; }
[[noreturn]] void failTooLarge(std::string reason) { throw FormatError{std::move(reason), true}; }

std::string hex32(std::uint32_t v) {
    // Ten characters and the closing zero fit.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// Where the bytes come from: memory or a file, read front to back.
class Input {
public:
    virtual ~Input() = default;
    // Up to n bytes; fewer only at the end.
    virtual std::size_t read(std::uint8_t* out, std::size_t n) = 0;
    virtual std::uint64_t size() const = 0;
    virtual std::uint64_t position() const = 0;
    // Moves forward by n; false when the input ends first.
    virtual bool skip(std::uint64_t n) = 0;

    // A single read may return less than asked, so this repeats until n bytes are there or a read
    // returns none. Callers find a cut input by comparing the result with n.
    std::size_t readFully(std::uint8_t* out, std::size_t n) {
        std::size_t total = 0;
        while (total < n) {
            const std::size_t got = read(out + total, n - total);
            if (got == 0) break;
            total += got;
        }
        return total;
    }
};

class MemoryInput final : public Input {
public:
    MemoryInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t read(std::uint8_t* out, std::size_t n) override {
        // pos_ never passes size_, so the subtraction cannot wrap.
        const std::size_t count = std::min(n, size_ - pos_);
        if (count) std::copy_n(data_ + pos_, count, out);
        pos_ += count;
        return count;
    }
    std::uint64_t size() const override { return size_; }
    std::uint64_t position() const override { return pos_; }
    bool skip(std::uint64_t n) override {
        // Compared with what is left, since pos_ + n could overflow for a large n.
        if (n > size_ - pos_) {
            pos_ = size_;
            return false;
        }
        pos_ += static_cast<std::size_t>(n);
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

class FileInput final : public Input {
public:
    explicit FileInput(BufferedReader& reader) : reader_(reader) {}
    std::size_t read(std::uint8_t* out, std::size_t n) override {
        const std::size_t got = reader_.read(out, n);
        pos_ += got;
        return got;
    }
    std::uint64_t size() const override { return reader_.size(); }
    std::uint64_t position() const override { return pos_; }
    bool skip(std::uint64_t n) override {
        if (n > reader_.size() - pos_) {
            pos_ = reader_.size();
            reader_.seek(pos_);
            return false;
        }
        pos_ += n;
        // Seeks to an absolute position, so pos_ must match the reader's own.
        reader_.seek(pos_);
        return true;
    }

private:
    BufferedReader& reader_;
    // Counting starts at 0, so the reader handed in must stand at its beginning.
    std::uint64_t pos_ = 0;
};

// Hands out the compressed bytes one at a time, at most `limit` of them.
class ByteStream {
public:
    ByteStream(Input& in, std::uint64_t limit) : in_(in), left_(limit), buffer_(1u << 16) {}
    // False once the limit or the input is used up; `out` then keeps its old value.
    bool next(std::uint32_t& out) {
        if (pos_ == end_) {
            if (left_ == 0) return false;
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(left_, buffer_.size()));
            end_ = in_.readFully(buffer_.data(), want);
            pos_ = 0;
            // A short fill means the input has ended, so nothing more is asked of it. With a limit
            // of 100,000 the first fill takes 65,536 bytes and leaves 34,464.
            left_ = end_ < want ? 0 : left_ - end_;
            if (end_ == 0) return false;
        }
        out = buffer_[pos_++];
        return true;
    }

private:
    Input& in_;
    std::uint64_t left_;
    std::vector<std::uint8_t> buffer_;
    std::size_t pos_ = 0, end_ = 0;
};

// Run-length decoding of 4- and 8-bit images into their stored rows. Runs that
// pass the end of a row are clipped; a run or jump past the last row ends it.
void decodeRle(Image& image, ByteStream& in, bool fourBit) {
    const int width = image.width();
    const int height = image.height();
    // Rows count in stored order. Unless the image is top-down the first stored row is the bottom
    // one, hence the flip. Only x is checked here; the outer loop keeps row below height.
    auto put = [&](int x, int row, std::uint32_t value) {
        if (x < width) image.setRaw(x, image.topDown ? row : height - 1 - row, value);
    };
    int x = 0, row = 0;
    std::uint32_t a = 0, b = 0;
    while (row < height) {
        if (!in.next(a) || !in.next(b)) return;
        if (a > 0) {
            // A 4-bit run alternates the two halves of its byte, high half first: a length of 5
            // with 0x3C gives 3, C, 3, C, 3. The loop stops at the row's end, so the rest of a
            // long run is dropped and does not wrap to the next row.
            for (std::uint32_t k = 0; k < a && x < width; ++k, ++x)
                put(x, row, fourBit ? ((k & 1) ? (b & 0xF) : (b >> 4)) : b);
            continue;
        }
        // A first byte of 0 makes the second a command: 0 ends the row, 1 ends the image, 2 jumps,
        // and 3 or more is a count of literal pixels.
        if (b == 0) {
            x = 0;
            ++row;
        } else if (b == 1) {
            return;
        } else if (b == 2) {
            std::uint32_t dx = 0, dy = 0;
            if (!in.next(dx) || !in.next(dy)) return;
            // The pixels jumped over are not written. x is held at the width, while a row past the
            // last one ends the outer loop.
            x = std::min(width, x + static_cast<int>(dx));
            row += static_cast<int>(dy);
        } else {
            const std::uint32_t count = b;
            // Five literal pixels take 3 bytes at 4 bits and 5 bytes at 8 bits.
            const std::uint32_t bytes = fourBit ? (count + 1) / 2 : count;
            std::uint32_t v = 0;
            for (std::uint32_t k = 0; k < bytes; ++k) {
                if (!in.next(v)) return;
                if (fourBit) {
                    put(x++, row, v >> 4);
                    // With an odd count the last low half is filler: for 5 pixels the third byte
                    // has k = 2, and 2 * 2 + 1 is not below 5.
                    if (2 * k + 1 < count) put(x++, row, v & 0xF);
                } else {
                    put(x++, row, v);
                }
                // put drops pixels past the width but x++ still counts them, so x is pulled back.
                x = std::min(x, width);
            }
            // Literals are padded to an even number of bytes; 3 bytes are followed by one to throw
            // away. Should it be absent, the next pass finds the stream ended and returns.
            if (bytes & 1) in.next(v);
        }
    }
}

void checkMask(const char* name, std::uint32_t mask, int bpp) {
    // Zero must go first: countr_zero would give 32, and shifting a 32-bit value by 32 is
    // undefined.
    if (mask == 0) fail(std::string("its ") + name + " colour mask has no bits");
    if (bpp == 16 && (mask >> 16) != 0)
        fail(std::string("its ") + name + " colour mask " + hex32(mask) +
             " does not fit in 16 bits per pixel");
    // Shifted down, one unbroken run is all ones from bit 0, and adding 1 clears them all. 0x07E0
    // becomes 0x3F, and 0x3F & 0x40 is 0; a mask of 101 in binary gives 101 & 110 = 100 and is
    // refused.
    const std::uint32_t shifted = mask >> std::countr_zero(mask);
    if ((shifted & (shifted + 1)) != 0)
        fail(std::string("its ") + name + " colour mask " + hex32(mask) + " has gaps");
}

// The file header and the info header (with the masks of a V4 or V5 header),
// as they stand; fails only when they are cut short or of an unknown size.
BmpHeaders readHeaders(Input& in) {
    std::uint8_t fileHeader[14];
    const std::size_t got = in.readFully(fileHeader, sizeof fileHeader);
    // The signature is judged before the length, so a file of just "BM" counts as a cut BMP and
    // one without it as no image.
    if (got < 2 || fileHeader[0] != 'B' || fileHeader[1] != 'M') fail("it has no tileset image");
    if (got < sizeof fileHeader) fail("it ends inside its BMP file header");

    // Room for the 40-byte header and three masks of 4 bytes. Offsets into it count from the size
    // field, which is read first because it decides how much follows.
    std::uint8_t info[52];
    if (in.readFully(info, 4) < 4) fail("it ends inside its info header");
    BmpHeaders h;
    h.headerSize = le32(info);
    h.os2 = h.headerSize == kCoreHeaderSize;

    if (h.os2) {
        if (in.readFully(info + 4, 8) < 8) fail("it ends inside its info header");
        // The OS/2 sides are unsigned 16-bit values, so a negative height, and with it a top-down
        // order, cannot occur.
        h.width = le16(info + 4);
        h.height = le16(info + 6);
        h.planes = le16(info + 8);
        h.bitsPerPixel = le16(info + 10);
    } else if (h.headerSize >= kInfoHeaderSize) {
        if (in.readFully(info + 4, 36) < 36) fail("it ends inside its info header");
        h.width = static_cast<std::int32_t>(le32(info + 4));
        // Signed, because a negative height marks rows stored from the top down.
        h.height = static_cast<std::int32_t>(le32(info + 8));
        h.planes = le16(info + 12);
        h.bitsPerPixel = le16(info + 14);
        h.compression = le32(info + 16);
        h.sizeImage = le32(info + 20);
        h.xPelsPerMeter = static_cast<std::int32_t>(le32(info + 24));
        h.yPelsPerMeter = static_cast<std::int32_t>(le32(info + 28));
        h.clrUsed = le32(info + 32);
        h.clrImportant = le32(info + 36);
        std::uint64_t rest = h.headerSize - kInfoHeaderSize;
        // Longer headers (V4, V5) carry the masks as their next three fields.
        if (h.compression == kCompressionMasks && h.headerSize > kInfoHeaderSize) {
            // A size of 48, for example, would have room for only two of the three masks.
            if (h.headerSize < kInfoHeaderSize + 12)
                fail("its info header of " + std::to_string(h.headerSize) +
                     " bytes is too short to hold its colour masks");
            if (in.readFully(info + 40, 12) < 12) fail("it ends inside its info header");
            h.masks = ColourMasks{le32(info + 40), le32(info + 44), le32(info + 48)};
            // The masks are already read, so they come off the bytes to skip. For a header of 108
            // bytes, rest goes from 68 to 56.
            rest -= 12;
        }
        // Whatever else a longer header holds is passed over, so that the input stands right
        // behind it.
        if (!in.skip(rest)) fail("it ends inside its info header");
    } else {
        fail("an info header of " + std::to_string(h.headerSize) + " bytes is not supported");
    }
    return h;
}

// The stored rows without compression, once the sides are known to be in range.
std::uint64_t pixelBytes(const BmpHeaders& h) {
    // Call it only after the sides and the bit count have been checked.
    return rowStride(static_cast<int>(h.width), static_cast<int>(h.bitsPerPixel)) *
           static_cast<std::uint64_t>(h.rows());
}

bool runLength(const BmpHeaders& h) {
    return h.compression == kCompressionRle8 || h.compression == kCompressionRle4;
}

std::string sizeInWords(const BmpHeaders& h) {
    return withThousands(static_cast<std::uint64_t>(h.width)) + " x " +
           withThousands(static_cast<std::uint64_t>(h.rows())) + " pixels at " + std::to_string(h.bitsPerPixel) +
           " bits per pixel";
}

// Fails for headers that describe no image this reader holds, before any
// size taken from them is used; `fileSize` is what the file holds.
void checkHeaders(const BmpHeaders& h, std::uint64_t fileSize) {
    const std::uint32_t bpp = h.bitsPerPixel;
    if (h.planes != 1) fail("it has " + std::to_string(h.planes) + " planes instead of 1");
    if (!isSupportedBitCount(static_cast<int>(bpp)))
        fail(std::to_string(bpp) + " bits per pixel is not supported");
    switch (h.compression) {
        case kCompressionNone: break;
        case kCompressionRle8:
            if (bpp != 8)
                fail("RLE8 compression needs 8 bits per pixel, not " + std::to_string(bpp));
            break;
        case kCompressionRle4:
            if (bpp != 4)
                fail("RLE4 compression needs 4 bits per pixel, not " + std::to_string(bpp));
            break;
        case kCompressionMasks:
            if (bpp != 16 && bpp != 32)
                fail("colour masks need 16 or 32 bits per pixel, not " + std::to_string(bpp));
            break;
        default: fail("compression " + std::to_string(h.compression) + " is not supported");
    }
    if (h.width <= 0) fail("its width " + std::to_string(h.width) + " is not a positive number");
    if (h.height == 0 || h.height == INT_MIN)
        fail("its height " + std::to_string(h.height) + " is not supported");
    if (h.width > kMaxSide || h.rows() > kMaxSide)
        failTooLarge("its size " + std::to_string(h.width) + " x " + std::to_string(h.rows()) +
                     " pixels is larger than 32,768 pixels on a side");
    if (pixelBytes(h) > kMaxPixelBytes)
        failTooLarge("its header promises " + withThousands(pixelBytes(h)) + " bytes of pixels (" + sizeInWords(h) +
                     "), more than 64 MiB; the file holds " + countOf(fileSize, "byte", "bytes"));
    if (h.clrUsed > kMaxColours)
        fail("its colour table has " + std::to_string(h.clrUsed) +
             " entries; at most 256 are supported");
}

std::uint32_t paletteEntries(const BmpHeaders& h) {
    return h.clrUsed ? h.clrUsed : (h.bitsPerPixel <= 8 ? 1u << h.bitsPerPixel : 0u);
}

// Where the pixels start, for `in` standing right after the info header.
std::uint64_t pixelsStart(Input& in, const BmpHeaders& h) {
    const std::uint64_t masks = h.compression == kCompressionMasks && !h.masks ? 12 : 0;
    return in.position() + masks + std::uint64_t{paletteEntries(h)} * (h.os2 ? 3 : 4);
}

// A run-length stream may stand for far more pixels than it has bytes (one
// end code makes a black picture), so only the pixel bound holds it. A file
// that ends before its pixels fails with the part it ends in instead.
void checkPromise(const BmpHeaders& h, std::uint64_t start, std::uint64_t fileSize) {
    if (runLength(h) || fileSize < start) return;
    const std::uint64_t promised = start + pixelBytes(h);
    if (promised > kMaxPromisedPerHeld * fileSize)
        failTooLarge("its header promises " + withThousands(promised) + " bytes (" + sizeInWords(h) +
                     "), more than 16 times the " + countOf(fileSize, "byte", "bytes") + " the file holds");
}

// A 40-byte header with masks has them right after it; every mask must be one run of bits.
void readMasks(Input& in, BmpHeaders& h) {
    // Headers longer than 40 bytes had their masks read in readHeaders. Here they lie between
    // header and palette, so they must be consumed before readPalette runs.
    if (h.compression == kCompressionMasks && !h.masks) {
        std::uint8_t m[12];
        if (in.readFully(m, 12) < 12) fail("it ends inside its colour masks");
        h.masks = ColourMasks{le32(m), le32(m + 4), le32(m + 8)};
    }
    if (h.masks) {
        const int bpp = static_cast<int>(h.bitsPerPixel);
        checkMask("red", h.masks->red, bpp);
        checkMask("green", h.masks->green, bpp);
        checkMask("blue", h.masks->blue, bpp);
    }
}

// Everything up to the colour table, read and checked.
BmpHeaders readCheckedHeaders(Input& in) {
    BmpHeaders headers = readHeaders(in);
    checkHeaders(headers, in.size());
    checkPromise(headers, pixelsStart(in, headers), in.size());
    readMasks(in, headers);
    return headers;
}

std::vector<Rgb> readPalette(Input& in, const BmpHeaders& h) {
    const std::uint32_t entries = paletteEntries(h);
    const std::size_t entrySize = h.os2 ? 3 : 4;
    std::vector<std::uint8_t> table(entries * entrySize);
    if (in.readFully(table.data(), table.size()) < table.size())
        fail("it ends inside its colour table");
    std::vector<Rgb> palette;
    palette.reserve(entries);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint8_t* e = table.data() + i * entrySize;
        palette.push_back(Rgb{e[2], e[1], e[0]});
    }
    return palette;
}

// Pixels the file has no bytes for stay 0; `read` learns how many it had.
void readPixels(Input& in, const BmpHeaders& h, Image& image, BmpRead& read) {
    const std::uint64_t start = in.position();
    if (runLength(h)) {
        // Without a stored size the stream runs to the end of the file, which is never short.
        const std::uint64_t left = in.size() - start;
        read.wanted = start + (h.sizeImage ? h.sizeImage : left);
        read.held = start + std::min<std::uint64_t>(h.sizeImage ? h.sizeImage : left, left);
        ByteStream stream(in, h.sizeImage ? h.sizeImage : left);
        decodeRle(image, stream, h.compression == kCompressionRle4);
    } else {
        const std::size_t want = static_cast<std::size_t>(
            h.sizeImage ? std::min<std::uint64_t>(h.sizeImage, pixelBytes(h)) : pixelBytes(h));
        read.wanted = start + want;
        read.held = start + in.readFully(image.bytes().data(), want);
    }
}

BmpRead decode(Input& in) {
    BmpRead read;
    // An empty input is no error; it gives a result without pixels, the counterpart of encodeBmp's
    // empty output.
    if (in.size() == 0) return read;
    // Sides and sizes are checked here, before the palette and the image are allocated from them.
    const BmpHeaders headers = readCheckedHeaders(in);
    std::vector<Rgb> palette = readPalette(in, headers);

    Image image(static_cast<int>(headers.width), static_cast<int>(headers.rows()),
                static_cast<int>(headers.bitsPerPixel));
    // Must be set before readPixels, as decodeRle places its rows by it.
    image.topDown = headers.topDown();
    image.header = headers.os2 ? BmpHeader::Os2 : BmpHeader::Windows;
    image.masks = headers.masks;
    image.xPelsPerMeter = headers.xPelsPerMeter;
    image.yPelsPerMeter = headers.yPelsPerMeter;
    image.clrImportant = headers.clrImportant;
    image.palette = std::move(palette);
    readPixels(in, headers, image, read);
    read.image = std::move(image);
    return read;
}

bool canWriteOs2(const Image& image) {
    // The OS/2 sides have 16 bits and no sign to mark a top-down order.
    if (image.width() > 0xFFFF || image.height() > 0xFFFF || image.topDown) return false;
    const int bpp = image.bitsPerPixel();
    // encodeBmp resizes an OS/2 table to exactly 2^bpp entries, which would cut a longer palette.
    if (bpp <= 8) return image.palette.size() <= (1u << bpp);
    // The OS/2 header has no entry count, so a reader expects no table above 8 bits.
    return image.palette.empty() && !((bpp == 16 || bpp == 32) && image.masks);
}

}  // namespace

Image decodeBmp(const std::uint8_t* data, std::size_t size) {
    MemoryInput in(data, size);
    try {
        // The byte counts are dropped, so a caller of this function does not learn of an image cut
        // short.
        return decode(in).image;
    } catch (const FormatError& e) {
        throw KarvellError("cannot read a tileset: " + e.reason);
    }
}

// Stops before palette and pixels. Unlike readBmp it fails on an empty file, which has no
// signature to read.
BmpHeaders readBmpHeaders(const std::filesystem::path& path) {
    BufferedReader reader(path, "tileset");
    FileInput in(reader);
    try {
        return readCheckedHeaders(in);
    } catch (const FormatError& e) {
        throwFileError("cannot read a tileset from", path, e.reason);
    }
}

std::optional<std::uint64_t> bmpImageEnd(BufferedReader& reader) {
    FileInput in(reader);
    try {
        const BmpHeaders h = readCheckedHeaders(in);
        const std::uint64_t start = pixelsStart(in, h);
        if (runLength(h)) return h.sizeImage ? std::optional(start + h.sizeImage) : std::nullopt;
        return start + std::max<std::uint64_t>(pixelBytes(h), h.sizeImage);
    } catch (const FormatError& e) {
        if (e.tooLarge) throwFileError("cannot read a tileset from", reader.path(), e.reason);
        return std::nullopt;
    }
}

BmpRead readBmp(const std::filesystem::path& path) {
    BufferedReader reader(path, "tileset");
    return readBmp(reader);
}

// The reader must stand at its beginning, since FileInput counts from 0.
BmpRead readBmp(BufferedReader& reader) {
    FileInput in(reader);
    try {
        return decode(in);
    } catch (const FormatError& e) {
        throwFileError("cannot read a tileset from", reader.path(), e.reason);
    }
}

// Drops the counts, and with them the warning; use readBmp where a cut file should be reported.
Image loadBmp(const std::filesystem::path& path) { return readBmp(path).image; }

Warnings BmpRead::warnings() const {
    if (!cutShort()) return {};
    return {{WarningKind::TilesetCutShort, "its tileset is cut short (" + withThousands(held) + " of " +
                                               withThousands(wanted) +
                                               " bytes): the missing rows read as black"}};
}

std::vector<std::uint8_t> encodeBmp(const Image& image) {
    std::vector<std::uint8_t> out;
    if (image.empty()) return out;

    const int bpp = image.bitsPerPixel();
    // An OS/2 header has no room for a top-down order, masks or a short
    // table, so such an image falls back to a Windows header.
    const bool os2 = image.header == BmpHeader::Os2 && canWriteOs2(image);
    // Masks are kept for 16 and 32 bits only, the two depths that checkHeaders accepts with them.
    const bool withMasks = !os2 && (bpp == 16 || bpp == 32) && image.masks.has_value();

    std::vector<Rgb> palette = image.palette;
    // A reader takes a count of 0 (and every OS/2 table) as the full table,
    // so an indexed image always writes all the entries it could index.
    if (bpp <= 8 && (palette.empty() || os2)) palette.resize(std::size_t{1} << bpp);

    const std::size_t headerBytes = os2 ? kCoreHeaderSize : kInfoHeaderSize;
    const std::size_t entryBytes = os2 ? 3 : 4;
    // For 16 colours under a Windows header this is 14 + 40 + 4 * 16 = 118; masks add 12.
    const std::uint64_t offBits = 14 + headerBytes + (withMasks ? 12 : 0) + entryBytes * palette.size();
    // Widened before multiplying so that the test below sees the true size.
    const std::uint64_t sizeImage = static_cast<std::uint64_t>(image.stride()) * image.height();
    const std::uint64_t fileSize = offBits + sizeImage;
    // The header stores the file size and the offset in 32-bit fields.
    if (fileSize > 0xFFFFFFFFu)
        throw KarvellError("cannot write a tileset of " + std::to_string(image.width()) + " x " +
                           std::to_string(image.height()) + " pixels: a BMP file holds at most 4 GiB");
    out.reserve(static_cast<std::size_t>(fileSize));

    out.push_back('B');
    out.push_back('M');
    put32(out, static_cast<std::uint32_t>(fileSize));
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(offBits));

    if (os2) {
        put32(out, kCoreHeaderSize);
        put16(out, static_cast<std::uint32_t>(image.width()));
        put16(out, static_cast<std::uint32_t>(image.height()));
        put16(out, 1);
        put16(out, static_cast<std::uint32_t>(bpp));
    } else {
        put32(out, kInfoHeaderSize);
        put32(out, static_cast<std::uint32_t>(image.width()));
        // A negative height tells readers that the rows run from the top down.
        put32(out, static_cast<std::uint32_t>(image.topDown ? -image.height() : image.height()));
        put16(out, 1);
        put16(out, static_cast<std::uint32_t>(bpp));
        put32(out, withMasks ? kCompressionMasks : kCompressionNone);
        put32(out, static_cast<std::uint32_t>(sizeImage));
        put32(out, static_cast<std::uint32_t>(image.xPelsPerMeter));
        put32(out, static_cast<std::uint32_t>(image.yPelsPerMeter));
        // Not 0 for an indexed image, as an empty palette was filled up above.
        put32(out, static_cast<std::uint32_t>(palette.size()));
        put32(out, image.clrImportant);
        if (withMasks) {
            put32(out, image.masks->red);
            put32(out, image.masks->green);
            put32(out, image.masks->blue);
        }
    }
    for (const Rgb& c : palette) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        // Windows entries take 4 bytes; leaving this one out would shift the rest of the file
        // against offBits.
        if (!os2) out.push_back(0);
    }
    // The buffer already has the file's row order and padding, so it is copied as it is.
    out.insert(out.end(), image.bytes().begin(), image.bytes().end());
    return out;
}

void saveBmp(const Image& image, const std::filesystem::path& path, const FileFaults* faults) {
    // Encoding comes first, so an image too large for a BMP throws before a writer for the path
    // exists.
    const std::vector<std::uint8_t> bytes = encodeBmp(image);
    AtomicFileWriter writer(path, "tileset", faults);
    writer.write(bytes);
    writer.commit();
}

}  // namespace karvell
