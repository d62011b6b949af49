/*
 * Recognises an embedded picture by its first bytes, decodes it to 0xAARRGGBB pixels, tells its
 * size from its headers, or writes it anew with each animation frame turned in its place. BMP goes
 * through decodeBmp and encodeBmp, while PNG, GIF and JPEG go through stb_image, compiled into
 * this unit as static functions. frameTurn boils the map's orientation down to one exchange and
 * two reversals, and turnFrames walks the pixels by it, leaving the copying to a callback that
 * knows the pixel layout. Pictures that cannot be read come back with an error text instead of
 * pixels or bytes.
 */
#include "lvz/lvz_picture.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "tileset/bmp.h"
#include "tileset/image.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_GIF
#define STBI_ONLY_JPEG
#include <stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace karvell {

namespace {

// A picture larger than this is not decoded; its size is still told.
constexpr std::uint64_t kLargestPicture = 64ull << 20;  // pixels

// stb_image_write hands the PNG over through this callback; appending to the vector behind
// `context` keeps the file whole even if it comes in several pieces.
void collect(void* context, void* data, int size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    out->insert(out->end(), bytes, bytes + size);
}

// The BMP header's size, when it reads as one (what decodeBmp refuses may still say it).
void bmpSize(std::span<const std::uint8_t> bytes, int& width, int& height) {
    // The file header takes 14 bytes and the shortest info header 12, so 26 bytes cover each byte
    // read below, up to p[11].
    if (bytes.size() < 26) return;
    const std::uint8_t* p = bytes.data() + 14;
    const std::uint32_t header = p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
    std::int64_t w = 0, h = 0;
    // A 12-byte header holds unsigned 16-bit sizes, one of 40 bytes or more signed 32-bit ones;
    // with other lengths w and h stay 0 and the caller's values are left alone.
    if (header == 12) {
        w = p[4] | p[5] << 8;
        h = p[6] | p[7] << 8;
    } else if (header >= 40) {
        w = static_cast<std::int32_t>(p[4] | p[5] << 8 | p[6] << 16 | std::uint32_t{p[7]} << 24);
        h = static_cast<std::int32_t>(p[8] | p[9] << 8 | p[10] << 16 | std::uint32_t{p[11]} << 24);
    }
    // A negative height marks rows stored top first. In 64 bits even -2147483648 can be negated.
    if (h < 0) h = -h;
    if (w > 0 && h > 0 && w <= 1 << 20 && h <= 1 << 20) {
        width = static_cast<int>(w);
        height = static_cast<int>(h);
    }
}

struct Loaded {
    int width = 0, height = 0, channels = 0;
    std::vector<std::uint8_t> pixels;  // `channels` bytes a pixel
    std::string error;
};

// Through stb_image, with `channels` bytes a pixel (0: the file's own).
Loaded loadWithStb(std::span<const std::uint8_t> bytes, int channels) {
    Loaded loaded;
    int w = 0, h = 0, own = 0;
    const int size = static_cast<int>(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF));
    // The header is read first: it gives the size to report even if decoding fails, and lets a
    // huge picture be refused before memory is taken for its pixels.
    if (!stbi_info_from_memory(bytes.data(), size, &w, &h, &own)) {
        loaded.error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable";
        return loaded;
    }
    loaded.width = w;
    loaded.height = h;
    // Multiplied in 64 bits, as two large ints could overflow. 8192 x 8192 is exactly the limit
    // and still passes; 8192 x 8193 does not.
    if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > kLargestPicture) {
        loaded.error = "it is larger than this program decodes";
        return loaded;
    }
    // The count is settled here and asked for by number, so the buffer holds exactly
    // `loaded.channels` bytes a pixel and the copy below has the right length.
    loaded.channels = channels ? channels : own;
    int x = 0, y = 0, c = 0;
    stbi_uc* data = stbi_load_from_memory(bytes.data(), size, &x, &y, &c, loaded.channels);
    if (!data) {
        loaded.error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable";
        return loaded;
    }
    loaded.pixels.assign(data, data + static_cast<std::size_t>(x) * static_cast<std::size_t>(y) *
                                           static_cast<std::size_t>(loaded.channels));
    stbi_image_free(data);
    return loaded;
}

// Moves every pixel of every frame to its turned place; `move(sx, sy, dx, dy)` copies one.
template <typename Move>
void turnFrames(int width, int height, FrameGrid grid, OrientationFlags flags, int& newWidth, int& newHeight,
                Move move) {
    // Whole division: columns and rows left over beside the grid are dropped. A picture 100 pixels
    // wide with 3 frames across has frames of 33, and its last column is not copied. The grid's
    // counts must be at least 1.
    const int fw = width / grid.across, fh = height / grid.down;
    const FrameTurn turn = frameTurn(fw, fh, flags);
    newWidth = turn.width * grid.across;
    newHeight = turn.height * grid.down;
    for (int row = 0; row < grid.down; ++row)
        for (int col = 0; col < grid.across; ++col)
            for (int v = 0; v < fh; ++v)
                for (int u = 0; u < fw; ++u) {
                    // The reversals act on the frame's old axes, so they come before the exchange.
                    // In a 4 x 2 frame with exchange and reverseV, pixel (3, 0) becomes (3, 1) and
                    // then, swapped, (1, 3) of the 2 x 4 frame: a quarter turn clockwise.
                    int a = turn.reverseU ? fw - 1 - u : u;
                    int b = turn.reverseV ? fh - 1 - v : v;
                    if (turn.exchange) std::swap(a, b);
                    move(col * fw + u, row * fh + v, col * turn.width + a, row * turn.height + b);
                }
}

}  // namespace

PictureFormat pictureFormat(std::span<const std::uint8_t> bytes) {
    const auto starts = [&](const char* magic, std::size_t n) {
        return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
    };
    if (starts("BM", 2)) return PictureFormat::Bmp;
    if (starts("\x89PNG", 4)) return PictureFormat::Png;
    if (starts("GIF8", 4)) return PictureFormat::Gif;
    if (starts("\xFF\xD8", 2)) return PictureFormat::Jpeg;
    return PictureFormat::Other;
}

std::string pictureFormatName(PictureFormat format) {
    switch (format) {
        case PictureFormat::Bmp: return "BMP";
        case PictureFormat::Png: return "PNG";
        case PictureFormat::Gif: return "GIF";
        case PictureFormat::Jpeg: return "JPEG";
        case PictureFormat::Other: break;
    }
    return "no picture format Karvell knows";
}

LvzPicture decodePicture(std::span<const std::uint8_t> bytes) {
    LvzPicture picture;
    picture.format = pictureFormat(bytes);
    if (bytes.empty()) {
        picture.error = "it is empty";
        return picture;
    }
    if (picture.format == PictureFormat::Bmp) {
        // Read before decoding, so the size is still told when decodeBmp throws.
        bmpSize(bytes, picture.width, picture.height);
        try {
            const Image image = decodeBmp(bytes.data(), bytes.size());
            picture.width = image.width();
            picture.height = image.height();
            picture.argb = toArgb32(image);
            if (picture.argb.empty()) picture.error = "the BMP holds no pixels";
        } catch (const std::exception& e) {
            picture.error = e.what();
        }
        return picture;
    }
    if (picture.format == PictureFormat::Other) {
        picture.error = "it is " + pictureFormatName(picture.format);
        return picture;
    }
    Loaded loaded = loadWithStb(bytes, 4);
    // Copied before the error check: a damaged or oversized picture still tells its size if its
    // header could be read.
    picture.width = loaded.width;
    picture.height = loaded.height;
    if (!loaded.error.empty()) {
        picture.error = "the " + pictureFormatName(picture.format) + " is damaged (" + loaded.error + ")";
        return picture;
    }
    picture.argb.resize(loaded.pixels.size() / 4);
    for (std::size_t i = 0; i < picture.argb.size(); ++i) {
        const std::uint8_t* p = loaded.pixels.data() + 4 * i;
        // The RGBA bytes 10 20 30 FF (hex) become 0xFF102030.
        picture.argb[i] = std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    }
    return picture;
}

PictureSize pictureSize(std::span<const std::uint8_t> bytes) {
    PictureSize size;
    const PictureFormat format = pictureFormat(bytes);
    if (format == PictureFormat::Bmp) {
        bmpSize(bytes, size.width, size.height);
    } else if (format != PictureFormat::Other) {
        int c = 0;
        // A failed read resets both sizes to 0, whatever had been filled in by then.
        if (!stbi_info_from_memory(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF)),
                                   &size.width, &size.height, &c))
            size = {};
    }
    return size;
}

FrameTurn frameTurn(int width, int height, OrientationFlags flags) {
    const AxisMap axes = axisMapOf(flags);
    FrameTurn turn{axes.exchange ? height : width, axes.exchange ? width : height, axes.exchange, false, false};
    // axisMapOf reverses the turned axes; before the exchange those are the other frame axes.
    turn.reverseU = axes.exchange ? axes.reverseY : axes.reverseX;
    // With an exchange the turned x axis comes from the old v, so reverseX reverses v. A 32 x 16
    // frame under exchange and reverseX becomes 16 x 32, and its pixel (0, 0) lands at (15, 0).
    turn.reverseV = axes.exchange ? axes.reverseX : axes.reverseY;
    return turn;
}

TurnedPicture turnPicture(std::span<const std::uint8_t> bytes, FrameGrid grid, OrientationFlags flags) {
    TurnedPicture turned;
    // Counts of 0 or less are raised to 1, as the frame sizes below are divided by them.
    grid.across = std::max(grid.across, 1);
    grid.down = std::max(grid.down, 1);
    const PictureFormat format = pictureFormat(bytes);
    if (format == PictureFormat::Bmp) {
        try {
            const Image image = decodeBmp(bytes.data(), bytes.size());
            // Whole division gives 0 when there are more frames than pixels, such as 8 across in 4
            // pixels.
            if (image.width() / grid.across == 0 || image.height() / grid.down == 0) {
                turned.error = "its frames are less than a pixel";
                return turned;
            }
            int w = 0, h = 0;
            const FrameTurn turn = frameTurn(image.width() / grid.across, image.height() / grid.down, flags);
            Image out(turn.width * grid.across, turn.height * grid.down, image.bitsPerPixel());
            // Raw pixel values are moved, not colours, so the palette and masks must come along
            // for them to keep their meaning; topDown also decides where `row` finds a line in
            // `out`.
            out.topDown = image.topDown;
            out.header = image.header;
            out.palette = image.palette;
            out.masks = image.masks;
            out.xPelsPerMeter = image.xPelsPerMeter;
            out.yPelsPerMeter = image.yPelsPerMeter;
            out.clrImportant = image.clrImportant;
            if (image.bitsPerPixel() >= 8) {
                // Whole bytes a pixel: moved as bytes, a row's start found once.
                const std::size_t n = static_cast<std::size_t>(image.bitsPerPixel() / 8);
                // Rows are counted from the top here, but a bottom-up picture stores its last row
                // first: in one 10 rows high, y = 0 is stored row 9.
                const auto row = [](const Image& picture, int y) {
                    return static_cast<std::size_t>(picture.topDown ? y : picture.height() - 1 - y) * picture.stride();
                };
                const std::uint8_t* from = image.bytes().data();
                std::uint8_t* to = out.bytes().data();
                // The pixel size is a template argument so that each memcpy has a constant length.
                const auto move = [&]<std::size_t N>() {
                    turnFrames(image.width(), image.height(), grid, flags, w, h, [&](int sx, int sy, int dx, int dy) {
                        std::memcpy(to + row(out, dy) + N * static_cast<std::size_t>(dx),
                                    from + row(image, sy) + N * static_cast<std::size_t>(sx), N);
                    });
                };
                switch (n) {
                    case 1: move.operator()<1>(); break;
                    case 2: move.operator()<2>(); break;
                    case 3: move.operator()<3>(); break;
                    default: move.operator()<4>(); break;
                }
            } else {
                // Below 8 bits several pixels share a byte, so they go one by one through raw and
                // setRaw.
                turnFrames(image.width(), image.height(), grid, flags, w, h,
                           [&](int sx, int sy, int dx, int dy) { out.setRaw(dx, dy, image.raw(sx, sy)); });
            }
            turned.bytes = encodeBmp(out);
        } catch (const std::exception& e) {
            turned.error = e.what();
        }
        return turned;
    }
    if (format == PictureFormat::Other) {
        turned.error = "it is " + pictureFormatName(format);
        return turned;
    }
    // A PNG keeps its channels; a GIF keeps its see-through pixels as alpha.
    const Loaded loaded = loadWithStb(bytes, format == PictureFormat::Png ? 0 : format == PictureFormat::Gif ? 4 : 3);
    if (!loaded.error.empty()) {
        turned.error = "the " + pictureFormatName(format) + " is damaged (" + loaded.error + ")";
        return turned;
    }
    if (loaded.width / grid.across == 0 || loaded.height / grid.down == 0) {
        turned.error = "its frames are less than a pixel";
        return turned;
    }
    const int c = loaded.channels;
    const FrameTurn turn = frameTurn(loaded.width / grid.across, loaded.height / grid.down, flags);
    const int w = turn.width * grid.across, h = turn.height * grid.down;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * static_cast<std::size_t>(c));
    int nw = 0, nh = 0;
    turnFrames(loaded.width, loaded.height, grid, flags, nw, nh, [&](int sx, int sy, int dx, int dy) {
        std::memcpy(out.data() + (static_cast<std::size_t>(dy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(dx)) * c,
                    loaded.pixels.data() + (static_cast<std::size_t>(sy) * static_cast<std::size_t>(loaded.width) +
                                            static_cast<std::size_t>(sx)) * c,
                    static_cast<std::size_t>(c));
    });
    turned.bytes = encodePng(out.data(), w, h, c);
    // False for a PNG that stays PNG: planPicture renames the file when this is set.
    turned.png = format != PictureFormat::Png;
    return turned;
}

std::vector<std::uint8_t> encodePng(const std::uint8_t* pixels, int width, int height, int channels) {
    std::vector<std::uint8_t> png;
    // Rows must lie one after another with no padding, width * channels bytes each. A failed write
    // throws, so a returned vector holds a complete PNG.
    if (!stbi_write_png_to_func(collect, &png, width, height, channels, pixels, width * channels))
        throw std::bad_alloc();
    return png;
}

}  // namespace karvell
