/*
 * Checks how turning or mirroring a level changes its LVZ files: map objects move with the map,
 * their pictures are turned to match, and screen objects stay as they are. The tests build or read
 * a file, pass it with the others of its arena to turnLvzFiles, which changes it in place and
 * reports warnings and notes per file, and often send the result through encodeLvz and decodeLvz
 * before looking at it. Positions are in pixels on a map 16384 wide and high, so a right turn
 * takes a w x h box at (x, y) to (16384 - y - h, x).
 */
#include "lvz/lvz_turn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "lvz/lvz_picture.h"
#include "lvz_fixtures.h"
#include "lvz_pictures.h"
#include "test_support.h"

namespace karvell {
namespace {

using testing::HasSubstr;

constexpr OrientationFlags kRight{true, false, false, false};

std::filesystem::path sample(const std::string& name) {
    return std::filesystem::path(KARVELL_LEVELS_DIR) / (name + ".lvz");
}

// Through the file's bytes, as a swap writes it and the game reads it.
LvzFile rewritten(const LvzFile& file) { return decodeLvz(encodeLvz(file)).file; }

// Puts the object section after the files and reads the whole back, so a test starts from what
// decodeLvz gives.
LvzFile withObjects(LvzObjectList list, std::vector<LvzSection> files) {
    LvzFile file;
    file.sections = std::move(files);
    file.sections.push_back(LvzSection::file("", 0, encodeObjectSection(list)));
    return rewritten(file);
}

// What a map object shows: where, and the pixels of its first frame.
struct Shown {
    // The image index is left out on purpose: a turn may point an object at another definition
    // that shows the same thing.
    std::int16_t x, y;
    int width, height;
    std::vector<std::uint32_t> pixels;
    friend bool operator==(const Shown&, const Shown&) = default;
};

std::vector<Shown> shownObjects(const LvzFile& file) {
    std::vector<Shown> shown;
    const LvzObjectList& list = *file.objectSection()->objects;
    // The arena is this file alone, which is why the section index found below can be used on it
    // directly.
    const std::vector<const LvzFile*> arena = {&file};
    for (const LvzObject& object : list.objects) {
        if (!object.mapObject) continue;
        const LvzImage& image = list.images.at(object.image);
        Shown s{object.x, object.y, 0, 0, {}};
        // When the picture is not in this file, size and pixels stay empty, and the object is
        // compared by its position alone.
        if (const auto where = findArenaFile(arena, 0, image.file)) {
            const LvzPicture picture = decodePicture(file.sections[where->section].content());
            // The picture is a grid of frames, across by down, so this gives the size of one
            // frame; the loop below then copies the top-left one. A picture that cannot be decoded
            // adds no pixels.
            s.width = picture.width / image.across();
            s.height = picture.height / image.down();
            for (int v = 0; v < s.height && picture.decoded(); ++v)
                for (int u = 0; u < s.width; ++u) s.pixels.push_back(picture.argb[std::size_t(v) * picture.width + u]);
        }
        shown.push_back(std::move(s));
    }
    return shown;
}

class SampleTurn : public testing::TestWithParam<std::string> {};

TEST_P(SampleTurn, FourRightTurnsGiveBackEveryObjectAndPicture) {
    const LvzFile original = readLvz(sample(GetParam())).file;
    LvzFile file = original;
    // A 48 x 16 box at (100, 200) goes to (16168, 100), (16236, 16168), (200, 16236) and back to
    // (100, 200). Each turn starts from rewritten bytes, so a loss in writing would add up and
    // show.
    for (int turn = 0; turn < 4; ++turn) {
        const LvzTurnReport report = turnLvzFiles({&file}, kRight);
        ASSERT_EQ(report.warnings.size(), 1u);
        // jabpub's pictures are in another of its arena's files.
        if (GetParam() != "jabpub") EXPECT_TRUE(report.warnings[0].empty()) << report.warnings[0][0].text;
        file = rewritten(file);
    }
    EXPECT_EQ(shownObjects(file), shownObjects(original));
    // Screen objects never move, and every field but the picture stays.
    const auto& before = original.objectSection()->objects->objects;
    const auto& after = file.objectSection()->objects->objects;
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        LvzObject a = after[i];
        // Turning may give map objects a new definition, so the index is set back before the rest
        // is compared.
        a.image = before[i].image;
        EXPECT_EQ(a, before[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleTurn, testing::Values("elim", "zelda", "turretd", "duel", "jabpub", "match"));

TEST(LvzTurn, MovesEachObjectOntoTheAreaTheTurnedMapPutsUnderIt) {
    // A 48 x 16 picture at (100, 200): cells 6-8 of row 12.
    LvzObjectList list;
    list.objects = {{true, 1, 100, 200, 0, 2, 0, 0}};
    list.images = {{1, 1, 0, "wide.bmp"}};
    const LvzFile file = withObjects(list, {LvzSection::file("wide.bmp", 1, test::bmpPicture(48, 16))});
    struct Row {
        OrientationFlags flags;
        int x, y, width, height;
    };
    // The flags are, in order, turn right, turn left, mirror top to bottom and mirror left to
    // right. The last row shows that the turn comes before the mirror: right gives x = 16384 - 200
    // - 16, and mirroring that 16 pixel wide box gives x = 200.
    for (const Row& row : {Row{{true, false, false, false}, 16384 - 200 - 16, 100, 16, 48},
                           Row{{false, true, false, false}, 200, 16384 - 100 - 48, 16, 48},
                           Row{{false, false, true, false}, 100, 16384 - 200 - 16, 48, 16},
                           Row{{false, false, false, true}, 16384 - 100 - 48, 200, 48, 16},
                           Row{{true, false, false, true}, 200, 100, 16, 48}}) {
        // Each row turns a fresh copy, so the turns do not add up.
        LvzFile turned = file;
        turnLvzFiles({&turned}, row.flags);
        const std::vector<Shown> shown = shownObjects(rewritten(turned));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].x, row.x);
        EXPECT_EQ(shown[0].y, row.y);
        EXPECT_EQ(shown[0].width, row.width);
        EXPECT_EQ(shown[0].height, row.height);
        // Pixel (u, v) of the picture lands where the map pixel under it goes.
        for (int v = 0; v < 16; ++v)
            for (int u = 0; u < 48; ++u) {
                std::int64_t x = 100 + u, y = 200 + v;
                // Moves x and y in place, for an area of one pixel. On a right turn (100, 200)
                // becomes (16183, 100), which is (15, 0) within the object: the first pixel ends
                // at the top right.
                turnMapArea(x, y, 1, 1, row.flags);
                const int du = static_cast<int>(x - row.x), dv = static_cast<int>(y - row.y);
                ASSERT_EQ(shown[0].pixels[std::size_t(dv) * row.width + du], test::telltale(u, v)) << u << ", " << v;
            }
    }
}

TEST(LvzTurn, AnAnimationKeepsEachFrameInItsPlace) {
    // 3 x 2 frames of 4 x 2 pixels, in a PNG; every pixel tells its frame and place.
    const auto colour = [](int x, int y) { return 0xFF000000u | std::uint32_t(x / 4 + 3 * (y / 2)) << 16 | std::uint32_t(x % 4) << 8 | std::uint32_t(1 + y % 2); };
    LvzObjectList list;
    list.objects = {{true, 1, 0, 0, 0, 2, 0, 0}};
    list.images = {{3, 2, 50, "anim.png"}};
    LvzFile file = withObjects(list, {LvzSection::file("anim.png", 1, test::pngPicture(12, 4, colour))});
    turnLvzFiles({&file}, kRight);
    file = rewritten(file);
    // The grid stays 3 x 2 because each frame is turned in its own cell. Turning the sheet as a
    // whole would make it 2 x 3 and change the order in which the frames play.
    EXPECT_EQ(file.objectSection()->objects->images[0], (LvzImage{3, 2, 50, "anim.png"}));
    const LvzPicture picture = decodePicture(file.findFile("anim.png")->content());
    ASSERT_EQ(picture.width, 3 * 2);
    ASSERT_EQ(picture.height, 2 * 4);
    for (int frame = 0; frame < 6; ++frame)
        for (int v = 0; v < 2; ++v)
            for (int u = 0; u < 4; ++u) {
                // A quarter turn right: frame pixel (u, v) of a 4 x 2 frame goes to (1 - v, u) of a 2 x 4 one.
                const int x = (frame % 3) * 2 + (1 - v), y = (frame / 3) * 4 + u;
                // Frame 4, pixel (3, 0) is at (7, 2) in the old sheet and at (3, 7) in the new
                // one, which is 6 pixels wide.
                EXPECT_EQ(picture.argb[std::size_t(y) * 6 + x], colour((frame % 3) * 4 + u, (frame / 3) * 2 + v))
                    << frame << ": " << u << ", " << v;
            }
    // The object still covers its place: at the top right, 2 x 4 pixels.
    EXPECT_EQ(file.objectSection()->objects->objects[0].x, 16384 - 0 - 2);
}

TEST(LvzTurn, APictureScreenObjectsShowTooStaysForThemAndTheMapGetsACopy) {
    const std::vector<std::uint8_t> sign = test::bmpPicture(32, 16);
    LvzObjectList list;
    // A definition both kinds use, and one the map object alone uses, of the same file.
    list.objects = {{true, 1, 64, 32, 0, 2, 0, 0}, {false, 2, 0x0010, 0x0020, 0, 7, 0, 0}, {true, 3, 640, 320, 1, 3, 0, 0}};
    list.images = {{1, 1, 100, "sign.bmp"}, {1, 1, 200, "sign.bmp"}};
    LvzFile file = withObjects(list, {LvzSection::file("sign.bmp", 77, sign)});
    const LvzTurnReport report = turnLvzFiles({&file}, kRight);
    EXPECT_TRUE(report.warnings[0].empty());
    // One note, although two definitions of the file are affected: the turned copy is made once
    // and shared.
    ASSERT_EQ(report.notes[0].size(), 1u);
    EXPECT_THAT(report.notes[0][0], HasSubstr("\"sign-turned.bmp\", for the map objects: screen objects show it too"));
    file = rewritten(file);
    EXPECT_EQ(file.findFile("sign.bmp")->content(), sign);
    ASSERT_NE(file.findFile("sign-turned.bmp"), nullptr);
    EXPECT_EQ(file.findFile("sign-turned.bmp")->time, 77u);
    const LvzObjectList& turned = *file.objectSection()->objects;
    // Definition 0 stays for the screen object. Definition 1 is used by a map object alone, so it
    // is pointed at the copy where it stands. Definition 2 is new, a twin of 0 with the turned
    // file, and the first map object moves to it.
    ASSERT_EQ(turned.images.size(), 3u);
    EXPECT_EQ(turned.images[0].file, "sign.bmp");
    EXPECT_EQ(turned.images[1].file, "sign-turned.bmp");
    EXPECT_EQ(turned.images[2], (LvzImage{1, 1, 100, "sign-turned.bmp"}));
    EXPECT_EQ(turned.objects[0].image, 2);
    EXPECT_EQ(turned.objects[1], list.objects[1]);
    EXPECT_EQ(turned.objects[2].image, 1);
    EXPECT_EQ(turned.objects[0].x, 16384 - 32 - 16);
    EXPECT_EQ(turned.objects[0].y, 64);
    const LvzPicture copy = decodePicture(file.findFile("sign-turned.bmp")->content());
    EXPECT_EQ(copy.width, 16);
    EXPECT_EQ(copy.height, 32);
}

TEST(LvzTurn, AGifBecomesAPngUnderItsNewName) {
    LvzFile file = readLvz(sample("elim")).file;
    const LvzTurnReport report = turnLvzFiles({&file}, kRight);
    ASSERT_EQ(report.notes[0].size(), 1u);
    EXPECT_EQ(report.notes[0][0], "\"credits.gif\" is turned into \"credits-turned.png\" (PNG): Karvell writes no GIF");
    file = rewritten(file);
    // The old name is gone because the file was replaced, not copied as in the test above.
    EXPECT_EQ(file.findFile("credits.gif"), nullptr);
    EXPECT_EQ(pictureFormat(file.findFile("credits-turned.png")->content()), PictureFormat::Png);
    // The screen objects' GIFs stay GIFs.
    EXPECT_EQ(pictureFormat(file.findFile("casuallogo.gif")->content()), PictureFormat::Gif);
}

TEST(LvzTurn, APictureItCannotTurnKeepsItsObjectsCentreAndIsNamed) {
    // A BMP header of 40 x 20 pixels and no pixels after it; and a picture no file holds.
    std::vector<std::uint8_t> broken = test::bmpPicture(40, 20);
    // The cut falls inside the 54 bytes of BMP headers but after the width and height (bytes 18 to
    // 25), so the size can still be read.
    broken.resize(40);
    broken[28] = 3;  // 3 bits a pixel: no image it can hold
    LvzObjectList list;
    list.objects = {{true, 1, 1000, 2000, 0, 2, 0, 0}, {true, 2, 300, 400, 1, 2, 0, 0}};
    list.images = {{1, 1, 0, "broken.bmp"}, {1, 1, 0, "elsewhere.png"}};
    LvzFile file = withObjects(list, {LvzSection::file("broken.bmp", 1, broken)});
    const LvzTurnReport report = turnLvzFiles({&file}, kRight);
    ASSERT_EQ(report.warnings[0].size(), 2u);
    EXPECT_THAT(report.warnings[0][0].text, HasSubstr("the picture \"broken.bmp\" could not be turned"));
    EXPECT_THAT(report.warnings[0][0].text, HasSubstr("its map objects keep their centres"));
    EXPECT_THAT(report.warnings[0][1].text, HasSubstr("(\"elsewhere.png\"): they are moved by their top-left corners"));
    const auto& objects = file.objectSection()->objects->objects;
    // Centre (1020, 2010) goes to (16384 - 2010, 1020); the 40 x 20 box around it.
    EXPECT_EQ(objects[0].x, 16384 - 2010 - 20);
    EXPECT_EQ(objects[0].y, 1020 - 10);
    // With no picture there is no size to work with, so the corner is turned as a bare point and
    // no height is taken off.
    EXPECT_EQ(objects[1].x, 16384 - 400);
    EXPECT_EQ(objects[1].y, 300);
    EXPECT_EQ(file.findFile("broken.bmp")->content(), broken);
}

TEST(LvzTurn, PicturesAreFoundInTheOtherFilesOfTheArena) {
    // The objects in one file, their picture in another (as jabpub's are).
    LvzObjectList list;
    list.objects = {{true, 1, 16, 16, 0, 2, 0, 0}};
    list.images = {{1, 1, 0, "shared.png"}};
    // This file has a section of the right name with no content. It must not be taken for the
    // picture, which is in the other file.
    LvzFile objects = withObjects(list, {LvzSection::file("shared.png", 1, std::vector<std::uint8_t>{})});
    LvzFile pictures;
    pictures.sections.push_back(LvzSection::file("shared.png", 1, test::pngPicture(64, 32)));
    pictures = rewritten(pictures);
    const LvzTurnReport report = turnLvzFiles({&objects, &pictures}, {false, false, true, false});
    EXPECT_TRUE(report.warnings[0].empty() && report.warnings[1].empty());
    // The 32 is the height of the picture in the other file; had it not been found, the corner
    // alone would give 16384 - 16.
    EXPECT_EQ(objects.objectSection()->objects->objects[0].y, 16384 - 16 - 32);
    // Mirrored top to bottom, the 32 rows change places, so the first pixel now comes from row 31.
    EXPECT_EQ(decodePicture(pictures.findFile("shared.png")->content()).argb[0], test::telltale(0, 31));
    EXPECT_TRUE(objects.findFile("shared.png")->content().empty());
}

}  // namespace
}  // namespace karvell
