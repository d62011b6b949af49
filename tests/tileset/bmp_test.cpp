/*
 * Tests reading and writing BMP tilesets with real levels, round trips, broken headers, short
 * files, run-length data and saves that fail. Many tests take good bytes from encodeBmp(), change
 * them at fixed offsets with set16() and set32() or cut them short, and then check the image or
 * the message that comes back. The reader's tests thus lean on the writer, whose own header fields
 * are pinned by the BmpWriteTest cases. Offsets count from the start of the file, so the info
 * header begins at 14 and, when it is 40 bytes long, ends at 54.
 */
#include "tileset/bmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "common/error.h"
#include "common/file_io.h"
#include "common/path_text.h"
#include "test_support.h"
#include "tileset/tileset_test_util.h"

namespace karvell {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::FormatCase;

// Low byte first, whatever the host's order; `at` must leave four bytes before the end, since
// nothing is checked here.
std::uint32_t get32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
void set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Bits above the lowest 16 are dropped. The low byte goes first, so 0x4D43 at offset 0 writes 'C'
// and then 'M'.
void set16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The message decodeBmp throws for these bytes, or "" when they load.
std::string decodeError(const Bytes& bytes) {
    // Only KarvellError is caught, so an exception of another type fails the test instead of
    // passing for a message.
    try {
        decodeBmp(bytes.data(), bytes.size());
    } catch (const KarvellError& e) {
        return e.what();
    }
    return "";
}

// ---- Real level files ----------------------------------------------------

struct LevelRow {
    const char* file;
    int bpp;  // 0: the file has no tileset
};

void PrintTo(const LevelRow& row, std::ostream* os) { *os << row.file; }

class RealLevelTest : public ::testing::TestWithParam<LevelRow> {};

TEST_P(RealLevelTest, LoadsItsTilesetOrSaysItHasNone) {
    const auto path = test::levelsDir() / GetParam().file;
    if (GetParam().bpp == 0) {
        // Caught by hand rather than with EXPECT_THROW, because the whole message is compared,
        // path included.
        try {
            loadBmp(path);
            FAIL() << "loaded a tileset from a level without one";
        } catch (const KarvellError& e) {
            EXPECT_EQ(std::string(e.what()), "cannot read a tileset from \"" + pathToUtf8(path) +
                                                 "\": it has no tileset image");
        }
        return;
    }
    const Image image = loadBmp(path);
    EXPECT_EQ(image.width(), 304);
    EXPECT_EQ(image.height(), 160);
    EXPECT_EQ(image.bitsPerPixel(), GetParam().bpp);
    if (image.bitsPerPixel() == 8) {
        EXPECT_EQ(image.palette.size(), 256u);
    }

    // What Save writes reads back as the same image, and saves the same again.
    const Bytes saved = encodeBmp(image);
    // A level's records start where this field says the image ends, so it has to be the exact
    // length.
    EXPECT_EQ(get32(saved, 2), saved.size());
    const Image back = decodeBmp(saved.data(), saved.size());
    EXPECT_EQ(back, image);
    EXPECT_EQ(toArgb32(back), toArgb32(image));
    // Compares bytes as well as images, so a save that picks another header or table for the same
    // picture is noticed.
    EXPECT_EQ(encodeBmp(back), saved);
}

INSTANTIATE_TEST_SUITE_P(Levels, RealLevelTest,
                         ::testing::Values(LevelRow{"byakko.lvl", 32}, LevelRow{"miniduel.lvl", 24},
                                           LevelRow{"flagging48b.lvl", 8},
                                           LevelRow{"duelpub.lvl", 8}, LevelRow{"tactical2.lvl", 8},
                                           LevelRow{"bbase.lvl", 8}, LevelRow{"smallmape.lvl", 8},
                                           LevelRow{"hockey.lvl", 8}, LevelRow{"bugbat.lvl", 8},
                                           LevelRow{"balance.lvl", 8}, LevelRow{"pandora.lvl", 8},
                                           LevelRow{"turfwars.lvl", 8}, LevelRow{"elim.lvl", 24},
                                           LevelRow{"zelda.lvl", 8}, LevelRow{"turretd.lvl", 8},
                                           LevelRow{"smallmap.lvl", 0},
                                           LevelRow{"afterburner.lvl", 0}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "byakko.lvl" is cut at its dot.
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// A level cut inside its pixels still gives the whole image, and says how much of it was there.
TEST(BmpCutShortTest, TellsHowManyOfTheImagesBytesTheFileHeld) {
    test::TempDir dir;
    const Bytes hockey = test::readBytes(test::levelsDir() / "hockey.lvl");
    const Image whole = loadBmp(test::levelsDir() / "hockey.lvl");
    struct Row {
        const char* name;
        std::size_t bytes;
        bool cutShort;
        const char* warning;
    };
    // hockey.lvl's image: 1,078 bytes of headers and colours, then 48,640 of pixels.
    for (const Row& row : {
             Row{"inside the pixels", 30000, true,
                 "its tileset is cut short (30,000 of 49,718 bytes): the missing rows read as black"},
             Row{"one byte short", 49717, true,
                 "its tileset is cut short (49,717 of 49,718 bytes): the missing rows read as black"},
             Row{"the pixels' last byte", 49718, false, ""},
             Row{"the whole level", hockey.size(), false, ""},
         }) {
        // Puts the row's name into each failure below, which would otherwise all point at the same
        // lines.
        SCOPED_TRACE(row.name);
        test::writeBytes(dir / "cut.lvl", Bytes(hockey.begin(), hockey.begin() + row.bytes));
        const BmpRead read = readBmp(dir / "cut.lvl");
        EXPECT_EQ(read.cutShort(), row.cutShort);
        // The same in every row, since it counts the image the headers promise and not the file:
        // 14 + 40 + 4 * 256 + 304 * 160. The last row shows that the records after the image are
        // not counted in.
        EXPECT_EQ(read.wanted, 49718u);
        EXPECT_EQ(read.image.width(), whole.width());
        EXPECT_EQ(read.image.height(), whole.height());
        EXPECT_EQ(joinedWarnings(read.warnings()), row.warning);
    }
    for (const std::filesystem::path& level : test::realLevels()) {
        const Bytes bytes = test::readBytes(level);
        // Levels that start with records have no tileset to be cut short; the length is tested
        // first so that the two bytes can be read.
        if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') continue;
        EXPECT_FALSE(readBmp(level).cutShort()) << level.filename().string();
    }
}

TEST(RealLevelFilesTest, EveryLevelFileHasARow) {
    // Only the count is compared with the 17 rows above, so a new level needs both its row and a
    // new number here.
    EXPECT_EQ(test::realLevels().size(), 17u) << "a new level file needs a row above";
}

// ---- Round trips ---------------------------------------------------------

class BmpRoundTripTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(BmpRoundTripTest, SaveThenLoadGivesTheImageAndTheSameBytes) {
    // At 13 pixels a row, depths such as 8 and 24 bits need padding (13 bytes become 16, and 39
    // become 40), so the round trip covers the padding bytes too.
    const Image image = test::patternedImage(GetParam(), 13, 7);
    test::TempDir dir;
    saveBmp(image, dir / "a.bmp");
    const Bytes first = test::readBytes(dir / "a.bmp");
    EXPECT_EQ(first, encodeBmp(image));

    const Image loaded = loadBmp(dir / "a.bmp");
    EXPECT_EQ(loaded, image);
    // Saves the loaded image, not the first one, so anything lost in loading would show up as
    // different bytes.
    saveBmp(loaded, dir / "b.bmp");
    EXPECT_EQ(test::readBytes(dir / "b.bmp"), first);
    // The exact listing also proves that saving leaves no helper file behind.
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
}

INSTANTIATE_TEST_SUITE_P(Formats, BmpRoundTripTest, ::testing::ValuesIn(test::allFormats()),
                         [](const auto& info) { return info.param.name; });

TEST(BmpWriteTest, HeadersHoldTheSizesTheLevelReadersRelyOn) {
    Image image = test::patternedImage({"bpp8", 8, false, {}, BmpHeader::Windows, 256}, 304, 160);
    const Bytes bytes = encodeBmp(image);
    const std::uint32_t offBits = 14 + 40 + 4 * 256;
    // 304 is a multiple of 4, so 8-bit rows need no padding: 1,078 + 48,640 is 49,718 bytes.
    EXPECT_EQ(bytes.size(), offBits + 304u * 160u);
    EXPECT_EQ(get32(bytes, 2), bytes.size());
    EXPECT_EQ(get32(bytes, 10), offBits);
    EXPECT_EQ(get32(bytes, 14), 40u);
    EXPECT_EQ(get32(bytes, 34), 304u * 160u);
    EXPECT_EQ(get32(bytes, 46), 256u);

    image.header = BmpHeader::Os2;
    const Bytes os2 = encodeBmp(image);
    EXPECT_EQ(get32(os2, 14), 12u);
    // OS/2 colour table entries take 3 bytes where the Windows ones take 4, so the pixels start at
    // 14 + 12 + 768 = 794.
    EXPECT_EQ(get32(os2, 10), 14u + 12u + 3u * 256u);
    EXPECT_EQ(get32(os2, 2), os2.size());
}

TEST(BmpWriteTest, IndexedImageWithoutTableWritesAFullBlackTable) {
    Image image(3, 2, 4);
    image.setRaw(1, 1, 9);
    const Bytes bytes = encodeBmp(image);
    // The count is the full table for the depth, 2 to the power 4, though only index 9 is set and
    // the image has no palette.
    EXPECT_EQ(get32(bytes, 46), 16u);
    const Image back = decodeBmp(bytes.data(), bytes.size());
    EXPECT_EQ(back.raw(1, 1), 9u);
    // The image read back has 16 black entries that the first one lacks, so the two are compared
    // by their colours and not as whole images.
    EXPECT_EQ(toArgb32(back), toArgb32(image));
}

// A 12-byte header keeps its sizes in 16 unsigned bits, so it cannot hold the negative height that
// marks a top-down image. The writer then uses the 40-byte header, and the height of 3 is stored
// as -3.
TEST(BmpWriteTest, Os2HeaderFallsBackToWindowsWhenItCannotHoldTheImage) {
    Image image = test::patternedImage({"os2", 8, true, {}, BmpHeader::Os2, 256}, 5, 3);
    const Bytes bytes = encodeBmp(image);
    EXPECT_EQ(get32(bytes, 14), 40u);
    EXPECT_EQ(static_cast<std::int32_t>(get32(bytes, 22)), -3);
    const Image back = decodeBmp(bytes.data(), bytes.size());
    EXPECT_EQ(toArgb32(back), toArgb32(image));
}

TEST(BmpWriteTest, EmptyImageIsAZeroLengthFileAndReadsBackEmpty) {
    EXPECT_TRUE(encodeBmp(Image{}).empty());
    test::TempDir dir;
    // The file starts with three bytes in it, so the test also shows that saving an empty image
    // empties an existing file and does not just leave it alone.
    test::writeBytes(dir / "t.bmp", {1, 2, 3});
    saveBmp(Image{}, dir / "t.bmp");
    EXPECT_TRUE(test::readBytes(dir / "t.bmp").empty());
    // Zero bytes load as an empty image without an error, whereas a single byte already fails with
    // "it has no tileset image".
    EXPECT_TRUE(loadBmp(dir / "t.bmp").empty());
}

// A V5 header (124 bytes) with its masks inside; written back with 40 bytes.
TEST(BmpReadTest, LongInfoHeaderMasksAreHonouredAndWrittenBackShort) {
    const FormatCase f{"565", 16, false, ColourMasks{0xF800, 0x07E0, 0x001F}};
    const Image image = test::patternedImage(f, 13, 7);
    const Bytes small = encodeBmp(image);
    // Keeps the 14-byte file header and the 40-byte info header; in the short form the masks
    // follow at 54 to 65 and the pixels start at 66.
    Bytes v5(small.begin(), small.begin() + 54);
    set32(v5, 14, 124);
    v5.insert(v5.end(), small.begin() + 54, small.begin() + 66);  // masks at offset 40
    // Fills the header with zeros up to 138. The pixels thus move from 66 to 138 while the offset
    // field at 10 is left alone, so the reader has to find them by the header's own size.
    v5.resize(14 + 124, 0);
    v5.insert(v5.end(), small.begin() + 66, small.end());
    const Image loaded = decodeBmp(v5.data(), v5.size());
    EXPECT_EQ(loaded, image);
    EXPECT_EQ(encodeBmp(loaded), small);
}

// The headers alone, from a file that ends where its pixels would start.
TEST(BmpReadTest, HeadersAreReadWithoutTheColourTableOrPixels) {
    const Image image = test::patternedImage({"565", 16, false, ColourMasks{0xF800, 0x07E0, 0x001F}}, 13, 7);
    Bytes v5 = encodeBmp(image);
    // The encoded file is 66 + 7 * 28 = 262 bytes long; this cuts it to 138, just where a 124-byte
    // info header ends. Bytes 66 to 137 are old pixels, now standing in header fields this test
    // does not look at.
    v5.resize(14 + 124, 0);
    set32(v5, 14, 124);
    // A negative height marks rows stored top down: `height` keeps the sign, while rows() gives
    // the plain count.
    set32(v5, 22, static_cast<std::uint32_t>(-7));
    set32(v5, 54, 0xF800);
    set32(v5, 58, 0x07E0);
    set32(v5, 62, 0x001F);
    test::TempDir dir;
    test::writeBytes(dir / "v5.bmp", v5);

    const BmpHeaders h = readBmpHeaders(dir / "v5.bmp");
    EXPECT_EQ(h.headerSize, 124u);
    EXPECT_FALSE(h.os2);
    EXPECT_EQ(h.width, 13);
    EXPECT_EQ(h.height, -7);
    EXPECT_TRUE(h.topDown());
    EXPECT_EQ(h.rows(), 7);
    EXPECT_EQ(h.bitsPerPixel, 16u);
    EXPECT_EQ(h.compression, 3u);
    EXPECT_EQ(h.masks, (ColourMasks{0xF800, 0x07E0, 0x001F}));
}

struct QuirkRow {
    const char* name;
    std::size_t offset;
    std::uint32_t value;
};

// At 32 bits there is no colour table and no row padding, so the pixels are the 13 * 4 * 7 = 364
// bytes after offset 54. The last row promises 366 of them, and the reader must still go by width,
// height and depth.
TEST(BmpReadTest, FieldsTheReaderDoesNotUseChangeNothing) {
    const Image image = test::patternedImage({"bpp32", 32}, 13, 7);
    const Bytes good = encodeBmp(image);
    const QuirkRow rows[] = {
        {"bfSize 0", 2, 0},
        {"bfSize past the end", 2, 0xFFFFFFFF},
        {"bfOffBits wrong", 10, 3},
        {"biSizeImage 0", 34, 0},
        {"biSizeImage two more than the rows", 34, 13 * 4 * 7 + 2},
    };
    for (const auto& row : rows) {
        // A fresh copy each time, so that one row's change does not carry over to the next.
        Bytes bytes = good;
        set32(bytes, row.offset, row.value);
        EXPECT_EQ(decodeBmp(bytes.data(), bytes.size()), image) << row.name;
    }
}

TEST(BmpReadTest, NothingAfterThePixelRowsIsRead) {
    const Image image = test::patternedImage({"bpp4", 4, false, {}, BmpHeader::Windows, 16}, 13, 7);
    Bytes bytes = encodeBmp(image);
    // A level file goes on with its records after the image, so trailing bytes are normal input
    // and must cause neither an error nor a changed pixel.
    for (int i = 0; i < 100; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    EXPECT_EQ(decodeBmp(bytes.data(), bytes.size()), image);
}

// ---- Header faults ------------------------------------------------------

struct FaultRow {
    const char* name;
    bool masked;  // start from a 16-bit file with masks rather than an 8-bit one
    std::size_t offset;
    int width;  // 2 or 4 bytes
    std::uint32_t value;
    const char* reason;
    std::size_t offset2 = 0;  // a second 4-byte field to change, when not 0
    std::uint32_t value2 = 0;
};

void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

class BmpFaultTest : public ::testing::TestWithParam<FaultRow> {};

// Each row changes one field of a good 4 x 2 file, or two where the case needs it, and runs it
// through decodeBmp(), loadBmp() and readBmpHeaders(). The reason must be the same from all three;
// the two that read a file put its path in front.
TEST_P(BmpFaultTest, FailsWithAClearReason) {
    const auto& row = GetParam();
    // The 16-bit start has its three masks at offsets 54, 58 and 62, where the mask rows write;
    // the 8-bit start has a full colour table instead.
    const Image image = row.masked
        ? test::patternedImage({"565", 16, false, ColourMasks{0xF800, 0x07E0, 0x001F}}, 4, 2)
        : test::patternedImage({"bpp8", 8, false, {}, BmpHeader::Windows, 256}, 4, 2);
    Bytes bytes = encodeBmp(image);
    if (row.width == 2) set16(bytes, row.offset, row.value);
    else set32(bytes, row.offset, row.value);
    if (row.offset2) set32(bytes, row.offset2, row.value2);

    EXPECT_EQ(decodeError(bytes), std::string("cannot read a tileset: ") + row.reason);

    test::TempDir dir;
    test::writeBytes(dir / "bad.bmp", bytes);
    try {
        loadBmp(dir / "bad.bmp");
        FAIL() << "loaded";
    } catch (const KarvellError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot read a tileset from \"" +
                                             pathToUtf8(dir / "bad.bmp") + "\": " + row.reason);
    }
    // What karvell-cli info reads for the compression fails alike.
    try {
        // The rows with a bad colour count run through here too, so the count has to be checked
        // even when the table itself is not read.
        readBmpHeaders(dir / "bad.bmp");
        FAIL() << "headers read";
    } catch (const KarvellError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot read a tileset from \"" +
                                             pathToUtf8(dir / "bad.bmp") + "\": " + row.reason);
    }
}

// A row must break only the rule it names, or an earlier check would answer first. In
// too_many_pixels both sides are 32,768, the largest side allowed, so only the total is too big:
// 32,768 * 32,768 * 2 bytes is 2,147,483,648, while the file has 66 + 2 * 8 = 82. In
// header_too_short_for_masks the size of 44 lies between the plain 40 bytes and the 52 that three
// masks inside the header would need.
INSTANTIATE_TEST_SUITE_P(
    Headers, BmpFaultTest,
    ::testing::Values(
        FaultRow{"not_bm", false, 0, 2, 0x4D43, "it has no tileset image"},
        FaultRow{"info_header_20", false, 14, 4, 20, "an info header of 20 bytes is not supported"},
        FaultRow{"info_header_0", false, 14, 4, 0, "an info header of 0 bytes is not supported"},
        FaultRow{"info_header_past_the_end", false, 14, 4, 0xFFFFFFF0,
                 "it ends inside its info header"},
        FaultRow{"planes_2", false, 26, 2, 2, "it has 2 planes instead of 1"},
        FaultRow{"planes_0", false, 26, 2, 0, "it has 0 planes instead of 1"},
        FaultRow{"bpp_3", false, 28, 2, 3, "3 bits per pixel is not supported"},
        FaultRow{"bpp_0", false, 28, 2, 0, "0 bits per pixel is not supported"},
        FaultRow{"rle4_on_8bpp", false, 30, 4, 2, "RLE4 compression needs 4 bits per pixel, not 8"},
        FaultRow{"masks_on_8bpp", false, 30, 4, 3,
                 "colour masks need 16 or 32 bits per pixel, not 8"},
        FaultRow{"rle8_on_16bpp", true, 30, 4, 1, "RLE8 compression needs 8 bits per pixel, not 16"},
        FaultRow{"jpeg", false, 30, 4, 4, "compression 4 is not supported"},
        FaultRow{"width_0", false, 18, 4, 0, "its width 0 is not a positive number"},
        FaultRow{"width_negative", false, 18, 4, static_cast<std::uint32_t>(-4),
                 "its width -4 is not a positive number"},
        FaultRow{"height_0", false, 22, 4, 0, "its height 0 is not supported"},
        FaultRow{"height_int_min", false, 22, 4, 0x80000000u,
                 "its height -2147483648 is not supported"},
        FaultRow{"too_wide", false, 18, 4, 32769,
                 "its size 32769 x 2 pixels is larger than 32,768 pixels on a side"},
        FaultRow{"too_tall_top_down", false, 22, 4, static_cast<std::uint32_t>(-40000),
                 "its size 4 x 40000 pixels is larger than 32,768 pixels on a side"},
        FaultRow{"too_many_pixels", true, 22, 4, 32768,
                 "its header promises 2,147,483,648 bytes of pixels (32,768 x 32,768 pixels at 16 bits per pixel), "
                 "more than 64 MiB; the file holds 82 bytes",
                 18, 32768},
        FaultRow{"colours_257", false, 46, 4, 257,
                 "its colour table has 257 entries; at most 256 are supported"},
        FaultRow{"colours_huge", false, 46, 4, 0xFFFFFFFF,
                 "its colour table has 4294967295 entries; at most 256 are supported"},
        FaultRow{"red_mask_empty", true, 54, 4, 0, "its red colour mask has no bits"},
        FaultRow{"green_mask_gaps", true, 58, 4, 0x0F0F,
                 "its green colour mask 0x00000F0F has gaps"},
        FaultRow{"blue_mask_too_wide", true, 62, 4, 0x10000,
                 "its blue colour mask 0x00010000 does not fit in 16 bits per pixel"},
        FaultRow{"header_too_short_for_masks", true, 14, 4, 44,
                 "its info header of 44 bytes is too short to hold its colour masks"}),
    [](const auto& info) { return std::string(info.param.name); });

// Cutting a file short anywhere in its headers fails with the part it ended
// in; cutting it in the pixel rows loads what is there and leaves the rest 0.
struct TruncationRow {
    FormatCase format;
    std::size_t headerEnd;  // where masks (or the table) start
    std::size_t masksEnd;
    // The pixel rows start here.
    std::size_t tableEnd;
};

TEST(BmpReadTest, ShortFilesFailInsideTheirHeadersAndLoadInsideTheirRows) {
    // Two equal bounds mean that the part between them does not exist, and its message is then
    // never expected. The 8-bit row has no masks (54 and 54), the 565 row has no table (66 and
    // 66), and the OS/2 row has a table of 16 * 3 = 48 bytes from 26 on.
    const TruncationRow rows[] = {
        {{"bpp8", 8, false, {}, BmpHeader::Windows, 256}, 54, 54, 54 + 1024},
        {{"565", 16, false, ColourMasks{0xF800, 0x07E0, 0x001F}}, 54, 66, 66},
        {{"os2", 4, false, {}, BmpHeader::Os2, 16}, 26, 26, 26 + 48},
    };
    for (const auto& row : rows) {
        const Image image = test::patternedImage(row.format, 13, 7);
        const Bytes full = encodeBmp(image);
        // Tries every length short of the full file, so each boundary is met from both sides.
        for (std::size_t n = 0; n < full.size(); ++n) {
            const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            const std::string error = decodeError(cut);
            std::string expected;
            // An empty file is no error but an empty image, so no message is expected. The bounds
            // rise down the chain, and the first one above n names the part that was cut.
            if (n == 0) expected = "";
            else if (n < 2) expected = "it has no tileset image";
            else if (n < 14) expected = "it ends inside its BMP file header";
            else if (n < row.headerEnd) expected = "it ends inside its info header";
            else if (n < row.masksEnd) expected = "it ends inside its colour masks";
            else if (n < row.tableEnd) expected = "it ends inside its colour table";
            if (!expected.empty()) expected = "cannot read a tileset: " + expected;
            ASSERT_EQ(error, expected) << row.format.name << " cut at " << n;
            if (n < row.tableEnd) continue;

            const Image loaded = decodeBmp(cut.data(), cut.size());
            Bytes pixels(full.begin() + static_cast<std::ptrdiff_t>(row.tableEnd), full.end());
            // Builds the expected rows from the full file by clearing what the cut took away. For
            // the 8-bit image cut at 1,100 bytes, 22 pixel bytes remain: the first stored row of
            // 16, and 6 bytes of the next.
            std::fill(pixels.begin() + static_cast<std::ptrdiff_t>(n - row.tableEnd), pixels.end(), 0);
            ASSERT_EQ(loaded.bytes(), pixels) << row.format.name << " cut at " << n;
            ASSERT_EQ(loaded.palette, image.palette);
        }
        // A null pointer is allowed as long as the length is 0.
        EXPECT_TRUE(decodeBmp(nullptr, 0).empty());
    }
}

// ---- Run-length encoded images ------------------------------------------

struct RleRow {
    const char* name;
    int bpp;
    int width, height;
    Bytes rle;
    std::vector<std::vector<std::uint32_t>> rows;  // stored order: bottom row first
};

void PrintTo(const RleRow& row, std::ostream* os) { *os << row.name; }

// Lets encodeBmp() write the headers and a black table for an image of this shape, drops its plain
// pixels, and puts the run-length data in their place.
Bytes rleFile(int bpp, int width, int height, const Bytes& rle) {
    Image shape(width, height, bpp);
    Bytes bytes = encodeBmp(shape);
    // Relies on the writer giving a full table to an image without a palette: the pixels start at
    // 54 + 1,024 = 1,078 for 8 bits and at 54 + 64 = 118 for 4 bits.
    const std::size_t pixels = 14 + 40 + 4 * (std::size_t{1} << bpp);
    bytes.resize(pixels);
    // Compression 1 is RLE8 and 2 is RLE4, and each is accepted only at its own depth.
    set32(bytes, 30, bpp == 8 ? 1 : 2);
    set32(bytes, 34, static_cast<std::uint32_t>(rle.size()));
    bytes.insert(bytes.end(), rle.begin(), rle.end());
    return bytes;
}

class RleTest : public ::testing::TestWithParam<RleRow> {};

TEST_P(RleTest, DecodesIntoAnUncompressedImageOfTheSameDepth) {
    const auto& row = GetParam();
    const Bytes file = rleFile(row.bpp, row.width, row.height, row.rle);
    const Image image = decodeBmp(file.data(), file.size());
    ASSERT_EQ(image.bitsPerPixel(), row.bpp);
    ASSERT_EQ(image.width(), row.width);
    ASSERT_EQ(image.height(), row.height);
    for (int r = 0; r < row.height; ++r)
        for (int x = 0; x < row.width; ++x)
            EXPECT_EQ(image.raw(x, row.height - 1 - r), row.rows[r][x]) << "row " << r << " x " << x;

    const Bytes saved = encodeBmp(image);
    // The writer stores the decoded image plain, so the run-length form does not survive a save.
    EXPECT_EQ(get32(saved, 30), 0u);
    EXPECT_EQ(decodeBmp(saved.data(), saved.size()), image);
}

// In the first row, 3, 7 is a run of three 7s; 0, 3 announces three literal bytes 1, 2, 3 and one
// byte of padding; 0, 0 ends the line. The line is 5 wide, so the literal 3 is clipped. In the
// delta row, 0, 2, 2, 1 moves two pixels right and one row up before a single 9 is set; what it
// skips stays 0. In RLE4 a run alternates the two halves of its byte, so 5, 0x12 gives 1, 2, 1, 2,
// 1.
INSTANTIATE_TEST_SUITE_P(
    Runs, RleTest,
    ::testing::Values(
        RleRow{"rle8_runs_absolute_and_end",
               8, 5, 2,
               {3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 5, 4, 5, 6, 7, 8, 0, 0, 1},
               {{7, 7, 7, 1, 2}, {4, 5, 6, 7, 8}}},
        RleRow{"rle8_delta_skips_pixels", 8, 4, 3, {0, 2, 2, 1, 1, 9, 0, 1},
               {{0, 0, 0, 0}, {0, 0, 9, 0}, {0, 0, 0, 0}}},
        RleRow{"rle8_run_past_the_row_is_clipped", 8, 3, 2, {200, 5, 0, 0, 2, 6, 0, 1},
               {{5, 5, 5}, {6, 6, 0}}},
        RleRow{"rle8_absolute_past_the_row_is_clipped", 8, 2, 2,
               {0, 4, 1, 2, 3, 4, 0, 0, 1, 9, 0, 1}, {{1, 2}, {9, 0}}},
        RleRow{"rle8_rows_past_the_image_stop", 8, 2, 1, {2, 1, 0, 0, 2, 2, 0, 2, 0, 200, 2, 3},
               {{1, 1}}},
        RleRow{"rle8_delta_past_the_image_stops", 8, 2, 2, {0, 2, 255, 255, 2, 7}, {{0, 0}, {0, 0}}},
        RleRow{"rle8_ends_without_end_marker", 8, 3, 2, {2, 4, 0}, {{4, 4, 0}, {0, 0, 0}}},
        RleRow{"rle4_runs_alternate_nibbles", 4, 5, 1, {5, 0x12, 0, 1}, {{1, 2, 1, 2, 1}}},
        RleRow{"rle4_absolute_odd_count_is_padded", 4, 6, 2,
               {0, 3, 0xAB, 0xC0, 0, 0, 2, 0x33, 0, 1}, {{0xA, 0xB, 0xC, 0, 0, 0}, {3, 3, 0, 0, 0, 0}}},
        RleRow{"rle4_run_past_the_row_is_clipped", 4, 3, 1, {9, 0x45, 0, 1}, {{4, 5, 4}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Files the system cannot open or write --------------------------------

TEST(BmpFileTest, MissingFileNamesThePathAndTheReason) {
    test::TempDir dir;
    const auto path = dir / "missing.bmp";
    try {
        loadBmp(path);
        FAIL() << "loaded";
    } catch (const KarvellError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("\"" + pathToUtf8(path) + "\""), std::string::npos) << message;
        // Searches for parts of the message only, since the rest of the wording is not what this
        // test fixes.
        EXPECT_NE(message.find("No such file"), std::string::npos) << message;
    }
}

TEST(BmpFileTest, SaveIntoAMissingFolderFailsWithoutLeavingAFile) {
    test::TempDir dir;
    const auto path = dir / "no" / "t.bmp";
    try {
        saveBmp(test::patternedImage({"bpp24", 24}, 3, 3), path);
        FAIL() << "saved";
    } catch (const KarvellError& e) {
        EXPECT_NE(std::string(e.what()).find(pathToUtf8(path)), std::string::npos) << e.what();
    }
    // Lists the parent folder, so this also proves that the save did not create the folder "no".
    EXPECT_TRUE(dir.listing().empty());
}

TEST(BmpFileTest, FailedSaveKeepsTheOldFile) {
    test::TempDir dir;
    const auto path = dir / "t.bmp";
    const Image old = test::patternedImage({"bpp24", 24}, 3, 3, 1);
    saveBmp(old, path);
    const Bytes before = test::readBytes(path);

    // The hook answers false whatever number it is given, so no write gets through.
    const FileFaults fault{.write = [](std::uint64_t) { return false; }};
    // The new picture has another size (270,000 bytes of pixels) and another last argument than
    // the old one, so any of it reaching the old file would change the bytes compared below.
    EXPECT_THROW(saveBmp(test::patternedImage({"bpp24", 24}, 300, 300, 2), path, &fault), KarvellError);

    EXPECT_EQ(test::readBytes(path), before);
    // A file left over from the failed save would appear here next to t.bmp.
    EXPECT_EQ(dir.listing(), std::vector<std::string>{"t.bmp"});
}

}  // namespace
}  // namespace karvell
