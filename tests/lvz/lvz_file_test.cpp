/*
 * Checks that LVZ data survives being read, edited and written: bytes go through readLvz or
 * decodeLvz into an LvzFile, may be changed through its object list, and come out of encodeLvz to
 * be compared with the input or decoded again. The sample files are held to a table of counts and
 * must come back byte for byte. Damaged files are built in memory with LvzBuilder; they must be
 * named in a warning and still be written back unchanged. Edits return ObjectEdit records, which
 * are undone in reverse order and redone in the order they were made.
 */
#include "lvz/lvz_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/error.h"
#include "lvz_fixtures.h"
#include "test_support.h"

namespace karvell {
namespace {

using test::LvzBuilder;
using testing::HasSubstr;

std::filesystem::path sample(const std::string& name) {
    return std::filesystem::path(KARVELL_LEVELS_DIR) / (name + ".lvz");
}

// Copies the characters without a terminating zero, so bytesOf("CONT") is exactly 4 bytes.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// One map object and one screen object, both showing image 0. A screen coordinate keeps its
// reference point in the low 4 bits and the offset above them: 0x1230 is offset 0x123 from
// reference 0, and -0x4F (0xFFB1) is offset -5 from reference 1.
LvzObjectList twoObjects() {
    LvzObjectList list;
    list.objects = {{true, 7, 304, 48, 0, 2, 0, 0}, {false, 2, 0x1230, -0x4F, 0, 7, 5, 4095}};
    list.images = {{1, 1, 100, "a.png"}};
    return list;
}

// What the sample READMEs say each file holds.
struct SampleRow {
    const char* name;
    const char* magic;
    // The object section counts as a section too, and images counts definitions rather than
    // picture files: "match" has 139 definitions in a file of 138 sections.
    std::size_t sections, mapObjects, screenObjects, images;
};

class SampleLvz : public testing::TestWithParam<SampleRow> {};

TEST_P(SampleLvz, ReadsWhatItHoldsAndWritesItBackByteForByte) {
    const SampleRow& row = GetParam();
    const std::vector<std::uint8_t> bytes = test::readBytes(sample(row.name));
    const LvzRead read = readLvz(sample(row.name));
    // The message after << is evaluated when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(read.warnings.empty()) << read.warnings.front().text;
    EXPECT_EQ(read.file.sections.size(), row.sections);
    const LvzSection* objects = read.file.objectSection();
    ASSERT_NE(objects, nullptr);
    // The magic is four characters with no terminating zero, so the length has to be given.
    EXPECT_EQ(std::string(objects->objects->magic.data(), 4), row.magic);
    std::size_t onMap = 0, onScreen = 0;
    for (const LvzObject& object : objects->objects->objects) (object.mapObject ? onMap : onScreen)++;
    EXPECT_EQ(onMap, row.mapObjects);
    EXPECT_EQ(onScreen, row.screenObjects);
    EXPECT_EQ(objects->objects->images.size(), row.images);
    EXPECT_EQ(encodeLvz(read.file), bytes);

    // Through the file layer too, and once more from what it wrote.
    test::TempDir dir;
    saveLvz(read.file, dir / "copy.lvz");
    EXPECT_EQ(test::readBytes(dir / "copy.lvz"), bytes);
    // Encoding what was read from the copy shows that saving and reading again is stable, not just
    // right the first time.
    EXPECT_EQ(encodeLvz(readLvz(dir / "copy.lvz").file), bytes);
}

// The last argument names each test after its row. GoogleTest wants these names unique and made of
// letters, digits and underscores, which a new row's name must respect.
INSTANTIATE_TEST_SUITE_P(Samples, SampleLvz,
                         testing::Values(SampleRow{"elim", "CLV2", 4, 1, 2, 3},
                                         SampleRow{"zelda", "CLV1", 24, 197, 0, 19},
                                         SampleRow{"turretd", "CLV2", 2, 1, 0, 1},
                                         SampleRow{"duel", "CLV1", 11, 1520, 0, 10},
                                         SampleRow{"jabpub", "CLV1", 169, 3229, 0, 156},
                                         SampleRow{"match", "CLV2", 138, 0, 991, 139}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LvzFile, SampleFieldsReadAsTheFileHoldsThem) {
    const LvzRead elim = readLvz(sample("elim"));
    const LvzObjectList& list = *elim.file.objectSection()->objects;
    const LvzObject& sign = list.objects[0];
    EXPECT_TRUE(sign.mapObject);
    EXPECT_EQ(sign.x, 304);
    EXPECT_EQ(sign.y, 48);
    EXPECT_EQ(sign.layer, 2);
    // The screen objects keep their stored fields: a reference point and an offset.
    const LvzObject& screen = list.objects[1];
    EXPECT_FALSE(screen.mapObject);
    EXPECT_EQ(screen.layer, 7);
    EXPECT_EQ(screen.mode, 5);
    // Its pictures are stored as they are, the object section compressed.
    EXPECT_TRUE(elim.file.findFile("CREDITS.GIF")->storedPlain());
    EXPECT_FALSE(elim.file.objectSection()->storedPlain());
    // jabpub's empty files are 8-byte streams of nothing, kept so.
    const LvzRead jabpub = readLvz(sample("jabpub"));
    EXPECT_EQ(jabpub.file.sections[0].size(), 0u);
    // An empty zlib stream is 2 bytes of header, 2 bytes for an empty final block and 4 bytes of
    // checksum, so the stored size is 8 while the content size is 0.
    EXPECT_EQ(jabpub.file.sections[0].storedSize(), 8u);
    // turretd's bytes after its last section stay.
    EXPECT_EQ(readLvz(sample("turretd")).file.tail.size(), 1310u);
}

TEST(LvzFile, AChangedObjectIsWrittenCompressedAndReadsBack) {
    LvzRead read = readLvz(sample("zelda"));
    // A reference into read.file, so that the edit below reaches what encodeLvz writes. The object
    // itself is copied, and the copy has no effect until setObject puts it back.
    LvzSection& section = *read.file.objectSection();
    LvzObject moved = section.objects->objects[5];
    moved.x = -12;
    moved.y = 16383;
    moved.layer = 7;
    moved.mode = 3;
    moved.displayTime = 4095;
    // The edit is made on the list alone. encodeLvz has to notice it, or the section would go back
    // with its old bytes and the comparison with the original below would fail.
    setObject(*section.objects, 5, moved);
    const std::vector<std::uint8_t> written = encodeLvz(read.file);
    const std::vector<std::uint8_t> original = test::readBytes(sample("zelda"));
    EXPECT_NE(written, original);

    const LvzRead again = decodeLvz(written);
    EXPECT_TRUE(again.warnings.empty());
    EXPECT_EQ(again.file.objectSection()->objects->objects[5], moved);
    EXPECT_EQ(again.file.objectSection()->objects->objects, section.objects->objects);
    EXPECT_FALSE(again.file.objectSection()->storedPlain());
    // Every picture went back as it stood.
    for (std::size_t i = 0; i < read.file.sections.size(); ++i)
        if (!read.file.sections[i].isObjectSection())
            EXPECT_EQ(again.file.sections[i].content(), read.file.sections[i].content()) << i;
}

TEST(LvzFile, AStoredObjectSectionIsWrittenCompressedOnceChanged) {
    const LvzObjectList list = twoObjects();
    const std::vector<std::uint8_t> content = encodeObjectSection(list);
    // The header gives the content's length both as the size after decompression and as the stored
    // length, which is what a plainly stored section looks like.
    const std::vector<std::uint8_t> bytes =
        LvzBuilder(1).section("", 0, static_cast<std::uint32_t>(content.size()), content).bytes();
    LvzRead read = decodeLvz(bytes);
    ASSERT_TRUE(read.file.objectSection());
    EXPECT_TRUE(read.file.objectSection()->storedPlain());
    EXPECT_EQ(encodeLvz(read.file), bytes);
    // Until here the section went back plain, byte for byte. Once an object is removed the section
    // is encoded anew, and then it is compressed.
    removeObject(*read.file.objectSection()->objects, 0);
    const LvzRead again = decodeLvz(encodeLvz(read.file));
    EXPECT_FALSE(again.file.objectSection()->storedPlain());
    EXPECT_EQ(again.file.objectSection()->objects->objects.size(), 1u);
}

TEST(LvzFile, ScreenObjectFieldsSurviveBitForBit) {
    // Every bit pattern of the packed fields, in both versions.
    for (const char* magic : {"CLV1", "CLV2"}) {
        LvzObjectList list;
        // Copies four characters and leaves out the literal's terminating zero, for which the
        // magic has no place.
        std::copy(magic, magic + 4, list.magic.begin());
        // The values start at the edges of their ranges and stay inside them for all 64 objects:
        // the second field falls from 32767 (15 bits), the mode runs through 0 to 15 four times,
        // and the last field falls from 4095 (12 bits) to 252. The coordinates cross zero, so both
        // signs are covered.
        for (int i = 0; i < 64; ++i)
            list.objects.push_back({i % 2 == 0, static_cast<std::uint16_t>(32767 - i), static_cast<std::int16_t>(-32768 + 977 * i),
                                    static_cast<std::int16_t>(32767 - 1013 * i), static_cast<std::uint8_t>(255 - i),
                                    static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i % 16),
                                    static_cast<std::uint16_t>(4095 - 61 * i)});
        const ObjectSectionRead read = decodeObjectSection(encodeObjectSection(list));
        ASSERT_TRUE(read.list);
        EXPECT_TRUE(read.damage.empty());
        EXPECT_EQ(*read.list, list);
    }
    // 0xFFF2 is -14 as a signed number: its low 4 bits are 2, and the rest, shifted down with its
    // sign, is -1. A shift without the sign would give 4095.
    EXPECT_EQ(screenReference(static_cast<std::int16_t>(0xFFF2)), 2);
    EXPECT_EQ(screenOffset(static_cast<std::int16_t>(0xFFF2)), -1);
    EXPECT_EQ(screenOffset(0x1230), 0x123);
}

TEST(LvzFile, EditsSayWhatChangedAndUndo) {
    LvzObjectList list = twoObjects();
    const LvzObjectList before = list;
    LvzObject added{true, 9, 1, 2, 0, 0, 0, 0};
    // With A and B as the first two objects and N as the added one, the list goes from A B to A N
    // B, then N N B, then N N. An insertion has no earlier object to remember, so its before is
    // empty.
    const ObjectEdit insert = insertObject(list, 1, added);
    EXPECT_EQ(insert.index, 1u);
    EXPECT_FALSE(insert.before);
    const ObjectEdit set = setObject(list, 0, added);
    EXPECT_EQ(set.before, before.objects[0]);
    const ObjectEdit remove = removeObject(list, 2);
    EXPECT_EQ(remove.before, before.objects[1]);
    EXPECT_EQ(list.objects, (std::vector<LvzObject>{added, added}));
    // Each index holds for the list as it stood at that edit, so undoing runs from the last edit
    // to the first and redoing from the first to the last.
    for (const ObjectEdit* edit : {&remove, &set, &insert}) undoEdit(list, *edit);
    EXPECT_EQ(list, before);
    for (const ObjectEdit* edit : {&insert, &set, &remove}) redoEdit(list, *edit);
    EXPECT_EQ(list.objects, (std::vector<LvzObject>{added, added}));
    // The list holds two objects, so index 2 is one past the last; it must throw instead of being
    // ignored.
    EXPECT_THROW(removeObject(list, 2), std::out_of_range);
}

// Each damaged shape is named with what was kept, and an unchanged write
// gives the same bytes back; a changed one keeps what could not be read.
struct DamageRow {
    const char* name;
    std::vector<std::uint8_t> bytes;
    // Text that the first warning must contain; the warning may say more around it.
    const char* said;
    std::size_t sectionsRead;
};

// Each row puts an intact or partly readable object section first, because the test changes object
// 0 and then compares the sections from index 1 on. A new row has to keep that order.
std::vector<DamageRow> damageRows() {
    const std::vector<std::uint8_t> picture = bytesOf("a picture's bytes, a picture's bytes, a picture's bytes");
    const std::vector<std::uint8_t> objects = encodeObjectSection(twoObjects());
    std::vector<std::uint8_t> badZlib = deflateZlib(picture);
    // A zlib header takes 2 bytes, so byte 2 opens the first deflate block. 0xFF there sets the
    // block type to the reserved value 3, which makes inflating fail at once, whatever the flipped
    // bits in the middle do.
    badZlib[badZlib.size() / 2] ^= 0x55;
    badZlib[2] = 0xFF;
    // The stream is whole. The damage is in the header of its row, which claims 1,000 bytes where
    // the stream inflates to 55.
    std::vector<std::uint8_t> cut = deflateZlib(picture);
    // In the first row the raw section is 4 bytes of magic, 12 of numbers, 2 of name and 3 of
    // data: the 21 bytes the warning speaks of. In the second, the list has two objects, yet 3 are
    // found, because the bytes of the image definition behind them fill one more 10-byte entry.
    return {
        {"SectionPastTheEnd",
         LvzBuilder(3).compressed("", 0, objects).compressed("a.png", 5, picture).raw({'C', 'O', 'N', 'T', 9, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0, 0, 0, 'b', 0, 1, 2, 3}).bytes(),
         "section 3 of 3 (\"b\") runs past the end of the file (255 stored bytes, 3 left): it is kept as it stands (21 bytes), unread", 2},
        {"ObjectCountLargerThanTheBytes",
         LvzBuilder(2).compressed("", 0, test::objectSectionBytes(twoObjects(), 1520)).compressed("a.png", 5, picture).bytes(),
         "its object section claims 1,520 objects but holds 3: those are kept", 2},
        {"BadZlibStream",
         LvzBuilder(2).compressed("", 0, objects).section("a.png", 5, static_cast<std::uint32_t>(picture.size()), badZlib).bytes(),
         "section 2 of 2 (\"a.png\") does not inflate: its zlib data is damaged", 2},
        {"StreamShorterThanItsHeader",
         LvzBuilder(2).compressed("", 0, objects).section("a.png", 5, 1000, cut).bytes(),
         "it inflates to 55 bytes, not the 1,000 its header says", 2},
        {"FewerSectionsThanCounted", LvzBuilder(4).compressed("", 0, objects).bytes(),
         "the file ends after 1 section of the 4 its header counts", 1},
        {"GarbageInsteadOfASection", LvzBuilder(2).compressed("", 0, objects).raw(bytesOf("garbage bytes here")).bytes(),
         "section 2 of 2 does not start with \"CONT\"", 1},
    };
}

class DamagedLvz : public testing::TestWithParam<DamageRow> {};

TEST_P(DamagedLvz, IsNamedAndLosesNothing) {
    const DamageRow& row = GetParam();
    LvzRead read = decodeLvz(row.bytes);
    ASSERT_FALSE(read.warnings.empty());
    EXPECT_THAT(read.warnings[0].text, HasSubstr(row.said));
    EXPECT_EQ(read.warnings[0].kind, WarningKind::Lvz);
    EXPECT_EQ(read.file.sections.size(), row.sectionsRead);
    // Holds for the wrong counts as well: the section count in the header goes back as it was
    // declared, not as the number of sections read.
    EXPECT_EQ(encodeLvz(read.file), row.bytes);

    // A changed object: the damaged part still goes back as it stood.
    LvzSection* objects = read.file.objectSection();
    ASSERT_NE(objects, nullptr);
    LvzObject moved = objects->objects->objects[0];
    moved.x = 1000;
    setObject(*objects->objects, 0, moved);
    const std::vector<std::uint8_t> written = encodeLvz(read.file);
    const LvzRead again = decodeLvz(written);
    EXPECT_EQ(again.file.objectSection()->objects->objects[0].x, 1000);
    EXPECT_EQ(again.file.tail, read.file.tail);
    ASSERT_EQ(again.file.sections.size(), read.file.sections.size());
    // Section 0 is the object section that was just changed, so its bytes may differ. Where no
    // other section was read, the loop does nothing and the comparison of the tails covers the
    // damaged part.
    for (std::size_t i = 1; i < read.file.sections.size(); ++i) {
        EXPECT_EQ(again.file.sections[i].readable(), read.file.sections[i].readable());
        EXPECT_EQ(again.file.sections[i].encode().bytes, read.file.sections[i].encode().bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, DamagedLvz, testing::ValuesIn(damageRows()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LvzFile, RefusesWhatIsNoLvzFile) {
    // The first input does not start with "CONT"; the second does, but ends before the section
    // count. Both are refused with an exception, unlike damage further in, which gives warnings.
    EXPECT_THROW(decodeLvz(bytesOf("BM not an LVZ")), KarvellError);
    EXPECT_THROW(decodeLvz(bytesOf("CONT")), KarvellError);
    test::TempDir dir;
    test::writeBytes(dir / "x.lvz", bytesOf("hello there"));
    // EXPECT_THROW would not show the message, and here it has to name the file as well as the
    // reason.
    try {
        readLvz(dir / "x.lvz");
        FAIL();
    } catch (const KarvellError& e) {
        EXPECT_THAT(e.what(), HasSubstr("x.lvz"));
        EXPECT_THAT(e.what(), HasSubstr("no LVZ file"));
    }
}

TEST(LvzFile, ANewFileIsCompressedUnlessThatSavesNothing) {
    LvzFile file;
    file.sections.push_back(LvzSection::file("big.bmp", 42, std::vector<std::uint8_t>(5000, 7)));
    // The header and checksum of a zlib stream alone take 6 bytes, so compressing a single byte
    // cannot save anything.
    file.sections.push_back(LvzSection::file("tiny", 43, {1}));
    const LvzRead read = decodeLvz(encodeLvz(file));
    ASSERT_EQ(read.file.sections.size(), 2u);
    EXPECT_FALSE(read.file.sections[0].storedPlain());
    EXPECT_EQ(read.file.sections[0].content(), std::vector<std::uint8_t>(5000, 7));
    EXPECT_EQ(read.file.sections[0].time, 42u);
    EXPECT_EQ(read.file.sections[1].content(), std::vector<std::uint8_t>{1});
}

}  // namespace
}  // namespace karvell

namespace karvell {
namespace {

TEST(LvzFile, AnObjectSectionWhoseStreamIsAsLongAsItsBytesStaysCompressed) {
    // turretd's object section, once its object is turned twice, deflates to its own length.
    LvzRead read = readLvz(sample("turretd"));
    // A reference again, so the edit lands in read.file, which is encoded below.
    LvzObjectList& list = *read.file.objectSection()->objects;
    LvzObject moved = list.objects[0];
    moved.x = static_cast<std::int16_t>(16384 - 32 - 500);
    moved.y = moved.x;
    setObject(list, 0, moved);
    // This is the premise of the test. A section's header holds no mark for compression, and equal
    // lengths are also what a plain section shows, so a stream written with them could be taken
    // for plain content. If the lengths ever differ, the test stops here instead of passing
    // without trying the case.
    ASSERT_EQ(deflateZlib(encodeObjectSection(list)).size(), encodeObjectSection(list).size());
    const LvzRead again = decodeLvz(encodeLvz(read.file));
    EXPECT_TRUE(again.warnings.empty());
    ASSERT_NE(again.file.objectSection(), nullptr);
    EXPECT_EQ(again.file.objectSection()->objects->objects[0], moved);
}

}  // namespace
}  // namespace karvell
