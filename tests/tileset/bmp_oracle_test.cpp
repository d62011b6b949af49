// BMP files written by ImageMagick and Pillow, read back by our reader: the
// colours must be those the tools were given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_support.h"
#include "tileset/bmp.h"
#include "tileset/tileset_test_util.h"

namespace karvell {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 13;  // odd, so every depth pads its rows
constexpr int kHeight = 7;

// Fills the freed low bits with a copy of the top ones, so the ends of the range stay the ends: 0
// gives 0, and 31 gives 248 | 7 = 255. widen6 does the same for 63, as 252 | 3.
std::uint8_t widen5(int v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }
std::uint8_t widen6(int v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }
// The 8-bit value that truncating, rounding and keeping the top bits all
// turn into level v of a channel with `top` + 1 levels.
std::uint8_t level(int v, int top) { return static_cast<std::uint8_t>((v * 255 + top - 1) / top); }
// Undoes level(): that one rounds up, so truncating here lands on the same level again. Level 10
// of 31 becomes 83, and 83 * 31 / 255 is 10.
int levelOf(int c, int top) { return c * top / 255; }

// The number of colours sets the smallest palette depth that can hold them: 2 fit in 1 bit, 6 need
// 4 bits and 40 need 8.
enum class Picture { TwoColours, SixColours, ManyColours, Exact555, Exact565 };

// The colours of each picture. Writers narrow 8-bit channels to 5 or 6 bits in
// different ways, so the 16-bit pictures use colours on which they all agree.
std::vector<Rgb> coloursOf(Picture picture) {
    std::vector<Rgb> c;
    switch (picture) {
        case Picture::TwoColours: return {{0, 0, 0}, {255, 255, 255}};
        case Picture::SixColours:
            return {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {128, 64, 32}};
        case Picture::ManyColours:
            // All 40 colours differ by their red alone: it wraps past 255 at i = 37, where 259
            // becomes 3, and the wrapped values 3, 10 and 17 are no multiples of 7.
            for (int i = 0; i < 40; ++i)
                c.push_back({static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13 % 256),
                             static_cast<std::uint8_t>(i * 29 % 256)});
            return c;
        case Picture::Exact555:
        case Picture::Exact565:
            // Thirty steps keep each level in range: green ends at 63 - 58 = 5 or at 31 - 29 = 2.
            // The 565 greens are all odd levels, so the sixth green bit is set in every colour and
            // a reader that drops it is caught.
            for (int i = 0; i < 30; ++i)
                c.push_back({level(i, 31),
                             picture == Picture::Exact565 ? level(63 - 2 * i, 63) : level(31 - i, 31),
                             level((i * 7) % 32, 31)});
            return c;
    }
    return c;
}

// The one source of the pattern, for the picture handed to the tool and for the check of the
// result, so the two cannot drift apart. With two colours it is a chessboard; with 40, each colour
// turns up somewhere in the 13 x 7 pixels.
Rgb colourAt(const std::vector<Rgb>& colours, int x, int y) {
    return colours[static_cast<std::size_t>(x * 3 + y * 5) % colours.size()];
}

// Binary PPM holds three plain bytes per pixel, top row first, with no padding and no palette, so
// the tools start from exactly these colours.
void writePpm(const std::filesystem::path& path, const std::vector<Rgb>& colours) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Rgb c = colourAt(colours, x, y);
            out.put(static_cast<char>(c.r)).put(static_cast<char>(c.g)).put(static_cast<char>(c.b));
        }
}

// For mode P the script builds the palette itself from the sorted distinct colours, filled up with
// zeros to 256 x 3 = 768 values; Pillow's plain convert('P') would map the picture to a fixed
// palette and change its colours.
const char* const kPillowScript = R"(import sys
from PIL import Image
src, mode, out = sys.argv[1:4]
im = Image.open(src).convert('RGB')
if mode == 'P':
    colours = sorted(set(im.getdata()))
    p = Image.new('P', im.size)
    flat = [v for c in colours for v in c]
    p.putpalette(flat + [0] * (768 - len(flat)))
    p.putdata([colours.index(c) for c in im.getdata()])
    im = p
elif mode != 'RGB':
    im = im.convert(mode)
im.save(out, 'BMP')
)";

// The command goes through the shell, so callers wrap paths in single quotes, and the paths must
// contain none.
bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// The oracles are Linux programs that a Windows build cannot start.
#ifdef _WIN32
constexpr bool kToolsRunHere = false;
#else
constexpr bool kToolsRunHere = true;
#endif
constexpr const char* kToolsElsewhere = "ImageMagick and Pillow run in the Linux build only";

struct OracleRow {
    const char* name;
    bool pillow;  // else ImageMagick
    Picture picture;
    const char* how;  // convert options and output prefix, or a Pillow mode
    int bpp;
    BmpHeader header;
    // Compared only under a Windows header; the OS/2 one has no such field.
    std::uint32_t compression;
    // Left empty where the masks are not compared.
    std::optional<ColourMasks> masks;
    bool flipToo;  // also read it with its rows reversed and a negative height
};

// GoogleTest calls this to show the parameter, and would print the struct's raw bytes without it.
void PrintTo(const OracleRow& row, std::ostream* os) { *os << row.name; }

class BmpOracleTest : public ::testing::TestWithParam<OracleRow> {
protected:
    // A skip in SetUp() keeps the test body from running, so writeWithTool() can count on its tool
    // being there.
    void SetUp() override {
        if (!kToolsRunHere) GTEST_SKIP() << kToolsElsewhere;
        const auto& row = GetParam();
        if (row.pillow) {
            if (!std::filesystem::exists("/usr/bin/python3") ||
                !run("/usr/bin/python3 -c 'import PIL' 2>/dev/null"))
                GTEST_SKIP() << "Pillow for /usr/bin/python3 is missing (scripts/setup installs python3-pil)";
        } else if (!std::filesystem::exists("/usr/bin/convert")) {
            GTEST_SKIP() << "/usr/bin/convert is missing (scripts/setup installs imagemagick)";
        }
    }

    // Leaves the picture in dir_ as out.bmp as well as returning its bytes; the test loads that
    // file by path afterwards, so this has to run first.
    Bytes writeWithTool() {
        const auto& row = GetParam();
        writePpm(dir_ / "in.ppm", coloursOf(row.picture));
        const std::string in = (dir_ / "in.ppm").string();
        const std::string out = (dir_ / "out.bmp").string();
        std::string command;
        if (row.pillow) {
            // The unnamed stream closes at the end of this statement, so the script is complete on
            // disk before Python starts.
            std::ofstream(dir_ / "write.py") << kPillowScript;
            command = "/usr/bin/python3 '" + (dir_ / "write.py").string() + "' '" + in + "' " +
                      row.how + " '" + out + "'";
        } else {
            const std::string how = row.how;
            // Splits at the last space: "-compress none BMP3:" gives the options "-compress none"
            // and the prefix "BMP3:", which goes straight before the quoted output path. At least
            // one option must therefore stand before the prefix.
            const auto split = how.rfind(' ');
            command = "/usr/bin/convert '" + in + "' " + how.substr(0, split) + " " +
                      how.substr(split + 1) + "'" + out + "'";
        }
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed command is
        // noted and the run goes on; readBytes() throws if no file came out.
        EXPECT_TRUE(run(command)) << command;
        return test::readBytes(dir_ / "out.bmp");
    }

    void expectPicture(const Image& image, bool topDown) {
        const auto& row = GetParam();
        // The sizes are asserted because the loops below read pixels by the expected width and
        // height.
        ASSERT_EQ(image.width(), kWidth);
        ASSERT_EQ(image.height(), kHeight);
        ASSERT_EQ(image.bitsPerPixel(), row.bpp);
        EXPECT_EQ(image.header, row.header);
        EXPECT_EQ(image.topDown, topDown);
        if (row.masks) {
            EXPECT_EQ(image.masks, row.masks);
        }
        const auto colours = coloursOf(row.picture);
        const ColourMasks m565{0xF800, 0x07E0, 0x001F};
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Rgb want = colourAt(colours, x, y);
                if (row.bpp != 16) {
                    EXPECT_EQ(image.pixel(x, y), want) << "pixel " << x << "," << y;
                    continue;
                }
                // The levels the tool stored, and their colours as this reader widens them.
                const int r = levelOf(want.r, 31), b = levelOf(want.b, 31);
                // The image's own masks choose the layout; they were compared with the row's
                // above, so a wrong choice does not pass unseen.
                const bool is565 = image.masks == m565;
                const int g = levelOf(want.g, is565 ? 63 : 31);
                // For colour 10 of Exact565 the levels are 10, 43 and 6, packed as 0x5000 | 0x0560
                // | 0x0006 = 0x5566.
                const std::uint32_t raw = is565 ? (r << 11) | (g << 5) | b : (r << 10) | (g << 5) | b;
                EXPECT_EQ(image.raw(x, y), raw) << "pixel " << x << "," << y;
                const Rgb widened{widen5(r), is565 ? widen6(g) : widen5(g), widen5(b)};
                EXPECT_EQ(image.pixel(x, y), widened) << "pixel " << x << "," << y;
            }
    }

    test::TempDir dir_;
};

// Puts the value together from its lowest byte up, so the host's byte order does not matter; the
// caller makes sure that four bytes are there.
std::uint32_t get32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST_P(BmpOracleTest, ReadsTheColoursTheToolWrote) {
    const auto& row = GetParam();
    const Bytes bytes = writeWithTool();
    ASSERT_GT(bytes.size(), 26u);
    // The compression field is at offset 30, past the end of an OS/2 header, which stops at 14 +
    // 12 = 26.
    if (row.header == BmpHeader::Windows) {
        ASSERT_EQ(get32(bytes, 30), row.compression) << "the tool wrote another variant";
    }
    expectPicture(decodeBmp(bytes.data(), bytes.size()), false);
    expectPicture(loadBmp(dir_ / "out.bmp"), false);
    if (!row.flipToo) return;

    Bytes flipped = bytes;
    // Rows are rounded up to whole 4-byte units: 13 pixels of 24 bits are 312 bits, so (312 + 31)
    // / 32 * 4 gives 40 bytes for 39 used.
    const std::size_t stride = (static_cast<std::size_t>(kWidth) * row.bpp + 31) / 32 * 4;
    const std::size_t first = get32(bytes, 10);
    // Reversing the rows and negating the height describe the same picture twice over, so the
    // pixels must not change, only the topDown flag.
    for (int r = 0; r < kHeight; ++r)
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(first + r * stride), stride,
                    flipped.begin() + static_cast<std::ptrdiff_t>(first + (kHeight - 1 - r) * stride));
    const std::uint32_t negative = static_cast<std::uint32_t>(-kHeight);
    // Offset 22 is the height, low byte first: -7 is stored as F9 FF FF FF.
    for (int i = 0; i < 4; ++i) flipped[22 + i] = static_cast<std::uint8_t>(negative >> (8 * i));
    expectPicture(decodeBmp(flipped.data(), flipped.size()), true);
}

const ColourMasks k565{0xF800, 0x07E0, 0x001F};
const ColourMasks k555{0x7C00, 0x03E0, 0x001F};
const ColourMasks k888{0x00FF0000, 0x0000FF00, 0x000000FF};
constexpr auto W = BmpHeader::Windows;
constexpr auto O = BmpHeader::Os2;

// The prefix in `how` picks the header: BMP2 rows expect the OS/2 one, BMP3 rows compression 0 or
// 1, and BMP rows compression 3 with masks. The RLE row must not set flipToo, since its encoded
// rows have no fixed length to swap.
INSTANTIATE_TEST_SUITE_P(
    Tools, BmpOracleTest,
    ::testing::Values(
        OracleRow{"magick_1bpp", false, Picture::TwoColours, "-type Palette -compress none BMP3:", 1, W, 0, {}, true},
        OracleRow{"magick_4bpp", false, Picture::SixColours, "-type Palette -compress none BMP3:", 4, W, 0, {}, false},
        OracleRow{"magick_8bpp", false, Picture::ManyColours, "-type Palette -compress none BMP3:", 8, W, 0, {}, true},
        OracleRow{"magick_8bpp_rle", false, Picture::ManyColours, "-type Palette -compress RLE BMP3:", 8, W, 1, {}, false},
        OracleRow{"magick_16bpp_565", false, Picture::Exact565,
                  "-define bmp:subtype=RGB565 -compress none BMP:", 16, W, 3, k565, false},
        OracleRow{"magick_16bpp_555", false, Picture::Exact555,
                  "-define bmp:subtype=RGB555 -compress none BMP:", 16, W, 3, k555, true},
        OracleRow{"magick_24bpp", false, Picture::ManyColours, "-compress none BMP3:", 24, W, 0, {}, true},
        OracleRow{"magick_32bpp", false, Picture::ManyColours,
                  "-alpha set -define bmp3:alpha=true -compress none BMP3:", 32, W, 0, {}, false},
        OracleRow{"magick_32bpp_v5_masks", false, Picture::ManyColours, "-alpha set -compress none BMP:", 32,
                  W, 3, k888, true},
        OracleRow{"magick_os2_1bpp", false, Picture::TwoColours, "-type Palette -compress none BMP2:", 1, O, 0, {}, false},
        OracleRow{"magick_os2_4bpp", false, Picture::SixColours, "-type Palette -compress none BMP2:", 4, O, 0, {}, false},
        OracleRow{"magick_os2_8bpp", false, Picture::ManyColours, "-type Palette -compress none BMP2:", 8, O, 0, {}, false},
        OracleRow{"magick_os2_24bpp", false, Picture::ManyColours, "-compress none BMP2:", 24, O, 0, {}, false},
        OracleRow{"pillow_1bpp", true, Picture::TwoColours, "1", 1, W, 0, {}, false},
        OracleRow{"pillow_8bpp", true, Picture::ManyColours, "P", 8, W, 0, {}, false},
        OracleRow{"pillow_24bpp", true, Picture::ManyColours, "RGB", 24, W, 0, {}, false},
        OracleRow{"pillow_32bpp", true, Picture::ManyColours, "RGBA", 32, W, 0, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ImageMagick's own reading of the tilesets at the head of the real levels,
// the RLE8 one included, must match ours pixel for pixel.
TEST(BmpOracleLevelTest, RealTilesetsReadAsImageMagickReadsThem) {
    if (!kToolsRunHere) GTEST_SKIP() << kToolsElsewhere;
    if (!std::filesystem::exists("/usr/bin/convert"))
        GTEST_SKIP() << "/usr/bin/convert is missing (scripts/setup installs imagemagick)";
    test::TempDir dir;
    for (const char* name : {"flagging48b.lvl", "byakko.lvl", "miniduel.lvl", "duelpub.lvl"}) {
        const auto level = test::levelsDir() / name;
        const auto out = dir / (std::string(name) + ".ppm");
        // ImageMagick refuses a file longer than its header's size (the records
        // follow the tileset), so it is given the tileset's own bytes.
        const Bytes bytes = test::readBytes(level);
        ASSERT_GE(bytes.size(), 6u) << name;
        // The last byte is widened before its shift, because 24 places up a value of 128 or more
        // would not fit in an int.
        const std::size_t bmpSize = bytes[2] | bytes[3] << 8 | bytes[4] << 16 | std::size_t{bytes[5]} << 24;
        ASSERT_LE(bmpSize, bytes.size()) << name;
        const auto bmp = dir / (std::string(name) + ".bmp");
        test::writeBytes(bmp, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bmpSize)));
        // The exit status is not used: the output's existence, its header and its length are
        // checked instead.
        run("/usr/bin/convert 'bmp:" + bmp.string() + "' 'ppm:" + out.string() + "' 2>/dev/null");
        ASSERT_TRUE(std::filesystem::exists(out)) << name;
        const Bytes ppm = test::readBytes(out);
        const std::string head = "P6\n304 160\n255\n";
        ASSERT_EQ(std::string(ppm.begin(), ppm.begin() + static_cast<std::ptrdiff_t>(head.size())), head);

        // Our reader gets the whole level, records and all, and must stop at the end of the
        // tileset by itself.
        const std::vector<std::uint32_t> ours = toArgb32(loadBmp(level));
        ASSERT_EQ(ppm.size(), head.size() + 3 * ours.size()) << name;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            const std::uint8_t* p = ppm.data() + head.size() + 3 * i;
            const std::uint32_t theirs = 0xFF000000u | (p[0] << 16) | (p[1] << 8) | p[2];
            // Stops at the first pixel that differs instead of reporting up to 48,640 of them; the
            // index is turned back into x and y.
            ASSERT_EQ(ours[i], theirs) << name << " pixel " << i % 304 << "," << i / 304;
        }
    }
}

}  // namespace
}  // namespace karvell
