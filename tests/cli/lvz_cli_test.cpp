/*
 * Runs the command-line program on sample levels and LVZ files and compares its output with what
 * the LVZ library gives for the same input. The expected side is built in-process: readLvz parses
 * a sample, decodePicture or turnLvzFiles works on the result, and encodeLvz yields the bytes that
 * a written file must match. Runs that write files have a TempDir as their working folder, so
 * relative paths in arguments and messages resolve there and the shared samples stay as they are.
 * The text tests match literal strings instead, so a change of wording or of a sample's contents
 * fails them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <string>

#include "cli_process.h"
#include "lvz/lvz_file.h"
#include "lvz/lvz_picture.h"
#include "lvz/lvz_turn.h"
#include "test_support.h"

namespace karvell::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Copies of the named levels and LVZ files, writable, in a folder of their own.
void copySamples(const TempDir& dir, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        // copy_file without options throws when the target exists, so a name may be listed only
        // once per folder.
        fs::copy_file(levelsDir() / name, dir / name);
        // A copy takes over the permissions of its source, so a read-only sample would otherwise
        // give a copy that --in-place cannot write over.
        fs::permissions(dir / name, fs::perms::owner_write, fs::perm_options::add);
    }
}

// The keys are compared as a whole set, so a key too many in the JSON fails a test just as a
// missing one does.
std::set<std::string> keysOf(const nlohmann::json& object) {
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.insert(key);
    return keys;
}

TEST(LvzInfoJson, EverySampleListsItsFilesPicturesAndObjects) {
    const char* const names[] = {"elim.lvz", "zelda.lvz", "turretd.lvz", "duel.lvz", "jabpub.lvz", "match.lvz"};
    std::vector<std::string> args = {"info", "--json"};
    for (const char* name : names) args.push_back((levelsDir() / name).string());
    const CliRun run = runCli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const nlohmann::json all = nlohmann::json::parse(run.out);
    // The entries are matched to the names by position below, so the output must keep the order of
    // the arguments.
    ASSERT_EQ(all.size(), std::size(names));
    for (std::size_t n = 0; n < std::size(names); ++n) {
        SCOPED_TRACE(names[n]);
        const nlohmann::json& info = all[n];
        const LvzFile file = readLvz(levelsDir() / names[n]).file;
        EXPECT_EQ(keysOf(info), (std::set<std::string>{"files", "images", "objects"}));
        // Counts file sections only. Object sections are skipped, so an index into file.sections
        // can run ahead of the index into "files". A missing entry makes at() throw, and the size
        // check after the loop catches surplus ones.
        std::size_t f = 0;
        for (const LvzSection& section : file.sections) {
            if (section.isObjectSection()) continue;
            const nlohmann::json& entry = info["files"].at(f++);
            EXPECT_EQ(keysOf(entry), (std::set<std::string>{"name", "size", "time", "compressed"}));
            EXPECT_EQ(entry["name"], section.name);
            EXPECT_EQ(entry["size"], section.size());
            EXPECT_EQ(entry["time"], section.time);
            EXPECT_EQ(entry["compressed"], !section.storedPlain());
        }
        EXPECT_EQ(info["files"].size(), f);
        // Both the section pointer and its object list are dereferenced unchecked, so a sample
        // added to the names must hold an object section.
        const LvzObjectList& list = *file.objectSection()->objects;
        ASSERT_EQ(info["images"].size(), list.images.size());
        for (std::size_t i = 0; i < list.images.size(); ++i) {
            const nlohmann::json& image = info["images"][i];
            EXPECT_EQ(keysOf(image), (std::set<std::string>{"file", "framesAcross", "framesDown", "animationTime", "width", "height"}));
            EXPECT_EQ(image["file"], list.images[i].file);
            EXPECT_EQ(image["framesAcross"], list.images[i].framesAcross);
            EXPECT_EQ(image["framesDown"], list.images[i].framesDown);
            EXPECT_EQ(image["animationTime"], list.images[i].animationTime);
            const LvzSection* held = file.findFile(list.images[i].file);
            // An image may name a file that the LVZ does not hold, or one that does not decode.
            // Both cases end in a picture that is not decoded, for which the JSON must give null
            // as width and height rather than 0.
            const LvzPicture picture = held ? decodePicture(held->content()) : LvzPicture{};
            if (picture.decoded()) {
                EXPECT_EQ(image["width"], picture.width);
                EXPECT_EQ(image["height"], picture.height);
            } else {
                EXPECT_TRUE(image["width"].is_null() && image["height"].is_null());
            }
        }
        ASSERT_EQ(info["objects"].size(), list.objects.size());
        for (std::size_t i = 0; i < list.objects.size(); ++i) {
            const LvzObject& o = list.objects[i];
            const nlohmann::json& object = info["objects"][i];
            std::set<std::string> keys = {"id", "map", "x", "y", "image", "layer", "mode", "time"};
            // Only screen objects carry the two reference keys. A map object's coordinates are
            // plain numbers with nothing packed into them.
            if (!o.mapObject) keys.insert({"xReference", "yReference"});
            ASSERT_EQ(keysOf(object), keys);
            EXPECT_EQ(object["id"], o.id);
            EXPECT_EQ(object["map"], o.mapObject);
            // A screen object packs two values into one number: the low four bits are the
            // reference and the rest is the offset. For 515 the offset is 515 >> 4 = 32 and the
            // reference is 515 & 15 = 3.
            EXPECT_EQ(object["x"], o.mapObject ? o.x : o.x >> 4);
            EXPECT_EQ(object["y"], o.mapObject ? o.y : o.y >> 4);
            if (!o.mapObject) {
                EXPECT_EQ(object["xReference"], o.x & 15);
                EXPECT_EQ(object["yReference"], o.y & 15);
            }
            EXPECT_EQ(object["image"], o.image);
            EXPECT_EQ(object["layer"], o.layer);
            EXPECT_EQ(object["mode"], o.mode);
            EXPECT_EQ(object["time"], o.displayTime);
        }
    }
}

TEST(LvzInfoText, NamesFilesPicturesAndObjectsAndWhereTheyLieOnALevel) {
    const CliRun lvz = runCli({"info", (levelsDir() / "elim.lvz").string()});
    ASSERT_EQ(lvz.status, 0) << lvz.err;
    EXPECT_THAT(lvz.out, HasSubstr("credits.gif: 2,831 bytes, stored, 2008-10-17 01:56:40 UTC"));
    EXPECT_THAT(lvz.out, HasSubstr("0: credits.gif, 1 x 1 frames, 238 x 74 pixels"));
    EXPECT_THAT(lvz.out, HasSubstr("1 map object, 2 screen objects"));
    EXPECT_THAT(lvz.out, HasSubstr("map id 0 at 304, 48: picture 0, after tiles, show always"));
    EXPECT_THAT(lvz.out, HasSubstr("screen id 2 at R+0, R-32: picture 1, top most, server controlled"));
    const CliRun jabpub = runCli({"info", (levelsDir() / "jabpub.lvz").string()});
    // The image's frames and animation come from the object section, so they are still printed
    // when the picture file itself is empty and its size cannot be known.
    EXPECT_THAT(jabpub.out, HasSubstr("Ast_64_1.png, 8 x 8 frames, animation 2.64 s, size unknown (it is empty)"));

    const CliRun level = runCli({"info", (levelsDir() / "zelda.lvl").string(), "--lvz", (levelsDir() / "zelda.lvz").string()});
    ASSERT_EQ(level.status, 0) << level.err;
    EXPECT_THAT(level.out, HasSubstr("zelda.lvz: 197 map objects, 0 outside the map, 60 over no tile"));
    const CliRun json = runCli({"info", "--json", (levelsDir() / "turretd.lvl").string(), "--lvz", (levelsDir() / "turretd.lvz").string()});
    // The outer array has one entry per level, and the "lvz" array inside it one per --lvz file,
    // so both indexes are 0 here.
    const nlohmann::json places = nlohmann::json::parse(json.out)[0]["lvz"][0];
    EXPECT_EQ(places["mapObjects"], 1);
    EXPECT_EQ(places["outsideMap"], 0);
}

TEST(LvzInfo, AnObjectPastTheEdgeOrOverNoTileIsCounted) {
    TempDir dir;
    LvzObjectList list;
    list.images = {{1, 1, 0, "missing.png"}};
    // Past the right edge; over empty cells; over the one tile at cell (1, 1).
    list.objects = {{true, 1, 16380, 0, 0, 2, 0, 0}, {true, 2, 160, 160, 0, 2, 0, 0}, {true, 3, 20, 20, 0, 2, 0, 0}};
    LvzFile file;
    file.sections.push_back(LvzSection::file("", 0, encodeObjectSection(list)));
    saveLvz(decodeLvz(encodeLvz(file)).file, dir / "a.lvz");
    // One four-byte record, low byte first: 0x05001001 has x = 1 in its low 12 bits, y = 1 in the
    // next 12 and tile 5 in the top byte.
    writeBytes(dir / "a.lvl", {1, 0x10, 0, 5});
    const CliRun run = runCli({"info", "a.lvl", "--lvz", "a.lvz"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    // Cells are 16 pixels wide. x = 16380 falls in column 1023, the last one, so nothing counts as
    // outside. That object and the one at cell (10, 10) have no tile beneath them, while 20 / 16 =
    // 1 puts the third on the tile.
    EXPECT_THAT(run.out, HasSubstr("a.lvz: 3 map objects, 0 outside the map, 2 over no tile"));
}

TEST(LvzSwap, WritesEachLvzBesideTheNewLevelTurnedWithIt) {
    TempDir dir;
    copySamples(dir, {"zelda.lvl", "zelda.lvz"});
    fs::create_directory(dir / "turned");
    const CliRun run = runCli({"swap", "zelda.lvl", "--lvz", "zelda.lvz", "--rotate", "right", "-o", "turned/zelda.lvl"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    // The time taken differs from run to run, so it is cut from the output itself, and the rest
    // must be this one line with no warning. With an ending such as "0.12 s" and a newline,
    // searching back from size - 4 skips the space before the unit and finds the one before the
    // number.
    EXPECT_EQ(run.err, "Swapped 1 level in " + run.err.substr(run.err.rfind(' ', run.err.size() - 4) + 1));
    LvzFile expected = readLvz(levelsDir() / "zelda.lvz").file;
    // The first flag stands for --rotate right. In the tests below the second goes with --rotate
    // left and the fourth with --mirror left-right.
    turnLvzFiles({&expected}, {true, false, false, false});
    EXPECT_EQ(readBytes(dir / "turned" / "zelda.lvz"), encodeLvz(expected));
    EXPECT_EQ(readBytes(dir / "zelda.lvz"), readBytes(levelsDir() / "zelda.lvz"));

    // Without a turn the file goes across as it is.
    const CliRun copy = runCli({"swap", "zelda.lvl", "--lvz", "zelda.lvz", "-o", "copy/zelda.lvl"}, dir.path());
    EXPECT_EQ(copy.status, 1);  // no such folder: nothing is written
    fs::create_directory(dir / "copy");
    // The same command succeeds once the folder exists: -o does not create the folder it names,
    // whereas --out-dir does in the batch below.
    ASSERT_EQ(runCli({"swap", "zelda.lvl", "--lvz", "zelda.lvz", "-o", "copy/zelda.lvl"}, dir.path()).status, 0);
    EXPECT_EQ(readBytes(dir / "copy" / "zelda.lvz"), readBytes(levelsDir() / "zelda.lvz"));
}

TEST(LvzSwap, ABatchTakesTheLvzOfEachLevelsNameAndInPlaceReplacesThem) {
    TempDir dir;
    // zelda.lvl comes without its LVZ on purpose: --with-lvz must pass over a level that has none,
    // without failing the batch.
    copySamples(dir, {"elim.lvl", "elim.lvz", "turretd.lvl", "turretd.lvz", "zelda.lvl"});
    const CliRun run = runCli({"swap", "elim.lvl", "turretd.lvl", "zelda.lvl", "--with-lvz", "--mirror", "left-right", "--out-dir", "out"},
                              dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    // The new paths are made with the system's separator, as the levels' are.
    EXPECT_THAT(run.err, HasSubstr("karvell-cli: " + (fs::path("out") / "elim.lvz").string() +
                                   ": \"credits.gif\" is turned into \"credits-turned.png\" (PNG): Karvell writes no GIF"));
    // The five copied samples and the folder "out": nothing else may appear beside the sources.
    EXPECT_EQ(dir.listing().size(), 6u);
    for (const char* name : {"elim.lvz", "turretd.lvz"}) {
        LvzFile expected = readLvz(levelsDir() / name).file;
        turnLvzFiles({&expected}, {false, false, false, true});
        EXPECT_EQ(readBytes(dir / "out" / name), encodeLvz(expected)) << name;
    }
    EXPECT_FALSE(fs::exists(dir / "out" / "zelda.lvz"));

    const CliRun inPlace = runCli({"swap", "turretd.lvl", "--with-lvz", "--rotate", "left", "--in-place"}, dir.path());
    ASSERT_EQ(inPlace.status, 0) << inPlace.err;
    // The expected bytes start from the shared sample, because the copy in the folder has just
    // been overwritten with the turned file.
    LvzFile expected = readLvz(levelsDir() / "turretd.lvz").file;
    turnLvzFiles({&expected}, {false, true, false, false});
    EXPECT_EQ(readBytes(dir / "turretd.lvz"), encodeLvz(expected));
}

TEST(LvzSwap, RefusesALineThatWouldLoseAFile) {
    TempDir dir;
    copySamples(dir, {"zelda.lvl", "zelda.lvz", "elim.lvl", "elim.lvz"});
    fs::create_directory(dir / "b");
    // A second file of the same name in another folder, for the row where two LVZ files would land
    // on one output.
    fs::copy_file(dir / "zelda.lvz", dir / "b" / "zelda.lvz");
    const FolderSnapshot before = snapshot(dir);
    struct Row {
        std::vector<std::string> args;
        const char* said;
    };
    for (const Row& row : {
             // Each row is a command line that must be turned down before any work starts. In the
             // second, -o puts the new level in the source's folder, so the LVZ would fall on its
             // own source. In the last, a level passed as an LVZ gets the same output path as the
             // new level.
             Row{{"swap", "zelda.lvl", "elim.lvl", "--lvz", "zelda.lvz", "--out-dir", "out"}, "--lvz goes with one level, but 2 were given"},
             Row{{"swap", "zelda.lvl", "--lvz", "zelda.lvz", "--rotate", "right", "-o", "new.lvl"},
                 "The output \"zelda.lvz\" is the source \"zelda.lvz\": add --in-place to write over it"},
             Row{{"swap", "zelda.lvl", "--lvz", "zelda.lvz", "--lvz", "b/zelda.lvz", "-o", "out/zelda.lvl"},
                 "Two LVZ files are named \"zelda.lvz\""},
             Row{{"swap", "zelda.lvl", "--lvz", "zelda.lvl", "-o", "b/zelda.lvl"},
                 "The outputs \"b/zelda.lvl\" and \"b/zelda.lvl\" are one file"},
         }) {
        const CliRun run = runCli(row.args, dir.path());
        // A command line that cannot be carried out exits with 2, while a run that fails on its
        // files exits with 1 in the other tests.
        EXPECT_EQ(run.status, 2) << row.said;
        EXPECT_THAT(run.err, HasSubstr(row.said));
    }
    EXPECT_EQ(snapshot(dir), before);
}

TEST(LvzSwap, ADamagedLvzIsWrittenWithAWarningAndStrictWritesNothing) {
    TempDir dir;
    copySamples(dir, {"turretd.lvl"});
    std::vector<std::uint8_t> damaged = readBytes(levelsDir() / "turretd.lvz");
    // XOR with 0xFF flips all eight bits, so the byte changes whatever value the sample has there.
    damaged[100] ^= 0xFF;  // inside the PNG's zlib stream
    writeBytes(dir / "turretd.lvz", damaged);
    const CliRun run = runCli({"swap", "turretd.lvl", "--with-lvz", "--rotate", "right", "--out-dir", "out"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("karvell-cli: warning: turretd.lvz: section 1 of 2 (\"turretd_image0.png\") does not inflate"));
    EXPECT_THAT(run.err, HasSubstr("karvell-cli: warning: " + (fs::path("out") / "turretd.lvz").string() +
                                   ": the picture \"turretd_image0.png\" could not be turned"));
    const LvzFile written = readLvz(dir / "out" / "turretd.lvz").file;
    // A section that cannot be inflated cannot be turned either, so its bytes must be carried over
    // exactly as they were read.
    EXPECT_EQ(written.sections[0].encode().bytes, readLvz(dir / "turretd.lvz").file.sections[0].encode().bytes);

    const CliRun strict = runCli({"swap", "turretd.lvl", "--with-lvz", "--rotate", "right", "--out-dir", "strict", "--strict"}, dir.path());
    EXPECT_EQ(strict.status, 1);
    EXPECT_THAT(strict.err, HasSubstr("Did not swap \"turretd.lvl\" (--strict): turretd.lvz: section 1 of 2"));
    // The folder is created before the level fails, and is_empty throws on a path that does not
    // exist, so this needs the folder to be there and to hold nothing.
    EXPECT_TRUE(fs::is_empty(dir / "strict"));

    // "out" is left from the first run, so the missing LVZ is the only reason to fail. The level
    // must not be written without it.
    const CliRun missing = runCli({"swap", "turretd.lvl", "--lvz", "none.lvz", "-o", "out/m.lvl"}, dir.path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr("Cannot open LVZ file \"none.lvz\""));
    EXPECT_FALSE(fs::exists(dir / "out" / "m.lvl"));
}

TEST(LvzRender, DrawsTheMapObjectsAndNamesPicturesItCannotShow) {
    TempDir dir;
    const std::string level = (levelsDir() / "zelda.lvl").string();
    const CliRun plain = runCli({"render", level, "-o", "plain.png"}, dir.path());
    const CliRun with = runCli({"render", level, "--lvz", (levelsDir() / "zelda.lvz").string(), "-o", "with.png"}, dir.path());
    ASSERT_EQ(with.status, 0) << with.err;
    EXPECT_THAT(with.err, HasSubstr("  with 197 map objects\n"));
    EXPECT_NE(readBytes(dir / "plain.png"), readBytes(dir / "with.png"));
    const CliRun jabpub = runCli({"render", level, "--lvz", (levelsDir() / "jabpub.lvz").string(), "-o", "j.png"}, dir.path());
    ASSERT_EQ(jabpub.status, 0) << jabpub.err;
    EXPECT_THAT(jabpub.err, HasSubstr("a picture not drawn as it is: \"Ast_64_1.png\": it is empty"));
    // An empty picture draws nothing, so the image must equal the plain one byte for byte. This
    // relies on equal pixels being encoded to equal PNG bytes.
    EXPECT_EQ(readBytes(dir / "plain.png"), readBytes(dir / "j.png"));
}

}  // namespace
}  // namespace karvell::test
