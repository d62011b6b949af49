/*
 * Runs the fly and check commands through runCli and judges them by exit status, standard output
 * and standard error. A test puts the files it needs (keys, settings, edited levels) in a TempDir
 * of its own and reads the shipped levels from levelsDir() without writing there. Where a test
 * needs a level with known defects or a known warp, editedHockey loads hockey.lvl, changes it in
 * memory and saves the result under the temporary folder. JSON output is parsed only after the
 * status has been asserted, since a failed command may print nothing that parses.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>

#include "cli_process.h"
#include "level/level_file.h"
#include "level/metadata.h"
#include "level/region_chunk.h"
#include "map/map_grid.h"
#include "test_support.h"

namespace karvell::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string kSettings = (fs::path(KARVELL_SETTINGS_DIR) / "arena.conf").string();

// The text goes into the bytes as it stands, line ends included; the keys test relies on this to
// hand over a line that ends in "\r\n".
void writeText(const fs::path& path, const std::string& text) { writeBytes(path, Bytes(text.begin(), text.end())); }

// hockey.lvl with its cells changed by `edit` and its region "freq0goal"
// given an auto-warp to (600, 470), saved as the map editor saves it.
template <class Edit>
fs::path editedHockey(const TempDir& dir, Edit edit) {
    const fs::path hockey = levelsDir() / "hockey.lvl";
    MapGrid grid;
    MapLoadResult loaded = loadMapFile(grid, hockey, {});
    // The loop takes each chunk by reference, so a change made here is in loaded.metadata when
    // saveMap writes it out. The section is used without a test, so hockey.lvl has to hold one.
    for (MetadataChunk& chunk : loaded.metadata.section->chunks) {
        if (chunk.type != "REGN") continue;
        const std::optional<RegionChunk> region = readRegionChunk(chunk.data);
        // A chunk that does not parse as a region, or has another name, is saved as it was read.
        // Were no region named "freq0goal", the level would be saved without a warp and the flight
        // test would fail where it asks for one.
        if (!region || region->properties.name != "freq0goal") continue;
        RegionProperties properties = region->properties;
        // The place is in tiles, while a flight reports pixels: the ship is expected at the middle
        // of the tile, 600 * 16 + 8 = 9608 and 470 * 16 + 8 = 7528.
        properties.autoWarp = AutoWarp{600, 470, std::nullopt};
        // The region is encoded from all the parts that were read, with only the properties
        // replaced, so what else the chunk holds is passed along too.
        chunk.data = ChunkBytes(encodeChunks(withProperties(region->parts, properties)));
    }
    // The edit has to come between the load, which fills the grid, and the save, which writes it.
    edit(grid);
    const fs::path out = dir / "hockey.lvl";
    saveMap(grid, SwapTable{}, levelTileset(hockey), out.string(), loaded.metadata);
    return out;
}

TEST(FlyCommand, AWarbirdFromTheCentreIntoTheGoalIsWarpedByTheRegionGivenAnAutoWarp) {
    TempDir dir;
    const fs::path level = editedHockey(dir, [](MapGrid&) {});
    // The two lines give 1200 ticks of thrust and 100 without a key, which is where the 1300
    // points of the track come from; the comment line adds none.
    writeText(dir / "keys.txt", "# straight left, down the middle of the rink\n1200 up\n100\n");
    const CliRun run = runCli({"fly", level.string(), "--ship", "1", "--at", "8200,8200", "--heading", "270",
                               "--settings", kSettings, "--keys", (dir / "keys.txt").string(), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The shared arena names two files its folder lacks: said, and the flight goes on.
    EXPECT_THAT(run.err, HasSubstr("flags.conf\": No such file or directory"));
    const nlohmann::json flight = nlohmann::json::parse(run.out);
    EXPECT_EQ(flight["ship"], 1);
    EXPECT_EQ(flight["radius"], 14);
    ASSERT_EQ(flight["track"].size(), 1300u);
    for (std::size_t i = 0; i < flight["track"].size(); ++i) {
        const nlohmann::json& point = flight["track"][i];
        // Ticks count from 1 and the array from 0, so the point of tick t is track[t - 1]. The
        // lookup of the warp below depends on this.
        ASSERT_EQ(point["tick"], i + 1);
        ASSERT_EQ(point.size(), 5u);
    }
    // Stays empty when no warp happens, which the assertion below tells apart from a warp at some
    // tick. With several warps the last one is kept.
    std::optional<std::size_t> warpedAt;
    std::vector<std::string> entered;
    for (const nlohmann::json& event : flight["events"]) {
        ASSERT_EQ(event.size(), 5u) << event.dump();
        if (event["kind"] == "enter") entered.push_back(event["region"]);
        if (event["kind"] == "warp") {
            EXPECT_EQ(event["region"], "freq0goal");
            EXPECT_EQ(event["x"], 600 * 16 + 8);
            EXPECT_EQ(event["y"], 470 * 16 + 8);
            warpedAt = event["tick"];
        }
    }
    // The flight may cross other regions as well, so only these two are required, in whatever
    // order.
    EXPECT_THAT(entered, ::testing::IsSupersetOf({"freq0safe", "freq0goal"}));
    ASSERT_TRUE(warpedAt);
    const nlohmann::json& after = flight["track"][*warpedAt - 1];
    EXPECT_EQ(after["x"], 600 * 16 + 8);
    // The warp takes the ship's speed away: after flying left it has no sideways speed at the tick
    // of the warp.
    EXPECT_EQ(after["vx"], 0);
    // From there it thrusts on the way it pointed.
    EXPECT_LT(flight["track"].back()["x"], 600 * 16 + 8);
}

// No heading and no settings are given, so this also pins the default heading of 0 degrees and
// that a flight without settings warns of nothing. The first row shows the units: at a speed of
// -1.5 the ship moves 0.015 pixels in a tick, so speeds are in pixels per 100 ticks.
TEST(FlyCommand, PrintsALineATickAndWhatHappenedUnderIt) {
    TempDir dir;
    writeText(dir / "keys.txt", "30 up left\n10\n");
    const CliRun run = runCli({"fly", (levelsDir() / "hockey.lvl").string(), "--ship", "3", "--at", "8200,8200",
                               "--keys", (dir / "keys.txt").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_THAT(run.out, StartsWith("Spider (radius 14) from (8200, 8200), heading 0 degrees: 40 ticks, 3 events\n"
                                    "    tick          x          y         vx         vy\n"
                                    "       1       8200   8199.985          0       -1.5\n"
                                    "         Enters region \"focircle\"\n"));
    // The tick column is eight characters wide, so the last row starts with six blanks before 40;
    // the numbers after it are left unchecked.
    EXPECT_THAT(run.out, HasSubstr("\n      40 "));
}

TEST(FlyCommand, AStartInAWallMovesToTheNearestPlaceAndSaysSo) {
    TempDir dir;
    writeText(dir / "keys.txt", "1\n");
    // Cell (0, 0) of hockey is open, but the map's edge is a wall to the ship's square.
    const CliRun run = runCli({"fly", (levelsDir() / "hockey.lvl").string(), "--ship", "1", "--at", "0,0", "--keys",
                               (dir / "keys.txt").string(), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole of standard error is compared, so the warning has to be the only message. A moved
    // start is no failure: the status stays 0.
    EXPECT_EQ(run.err,
              "karvell-cli: warning: a Warbird (radius 14) does not fit at (0, 0): it starts at (16, 16), the nearest "
              "place where it fits\n");
}

struct Refusal {
    const char* name;
    std::vector<std::string> args;
    // 2 where the command line itself is wrong, 1 where it reads well but a file it names is
    // missing or cannot be parsed.
    int status;
    const char* message;
};

class FlyAndCheckRefuse : public ::testing::TestWithParam<Refusal> {};

TEST_P(FlyAndCheckRefuse, WithTheReasonAndTheStatus) {
    const Refusal& row = GetParam();
    TempDir dir;
    writeText(dir / "keys.txt", "10 up\n");
    writeText(dir / "bad-keys.txt", "10 up\n5 up jump\n");
    std::vector<std::string> args;
    for (std::string arg : row.args) {
        // The rows are made before the test's folder exists, so they hold placeholders. "LEVEL"
        // has to be the whole argument; "DIR/" is a prefix of four characters, so "DIR/keys.txt"
        // becomes keys.txt in the temporary folder.
        if (arg == "LEVEL") arg = (levelsDir() / "hockey.lvl").string();
        if (arg.rfind("DIR/", 0) == 0) arg = (dir / arg.substr(4)).string();
        args.push_back(arg);
    }
    const CliRun run = runCli(args);
    EXPECT_EQ(run.status, row.status) << run.err;
    EXPECT_THAT(run.err, HasSubstr(row.message));
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, FlyAndCheckRefuse,
    ::testing::Values(
        Refusal{"NoSuchShip", {"fly", "LEVEL", "--ship", "9", "--at", "1,1", "--keys", "DIR/keys.txt"}, 2, "--ship"},
        Refusal{"NoPlace", {"fly", "LEVEL", "--ship", "1", "--at", "8200", "--keys", "DIR/keys.txt"}, 2,
                "--at 8200 is not X,Y in pixels of the map"},
        Refusal{"OffTheMap", {"fly", "LEVEL", "--ship", "1", "--at", "20000,5", "--keys", "DIR/keys.txt"}, 2,
                "--at 20000,5 lies outside the map"},
        Refusal{"NoKeys", {"fly", "LEVEL", "--ship", "1", "--at", "1,1"}, 2, "--keys is required"},
        Refusal{"MissingKeysFile", {"fly", "LEVEL", "--ship", "1", "--at", "1,1", "--keys", "DIR/none.txt"}, 1,
                "Cannot open keys file \""},
        Refusal{"BadKeysLine", {"fly", "LEVEL", "--ship", "1", "--at", "1,1", "--keys", "DIR/bad-keys.txt"}, 1,
                "bad-keys.txt, line 2: \"jump\" is no key: the keys are up, down, left, right and shift"},
        Refusal{"MissingSettings",
                {"fly", "LEVEL", "--ship", "1", "--at", "1,1", "--keys", "DIR/keys.txt", "--settings", "DIR/no.conf"},
                1, "Cannot open arena settings \""},
        Refusal{"MissingLevel", {"check", "DIR/none.lvl"}, 1, "none.lvl"},
        Refusal{"UnknownOption", {"check", "LEVEL", "--stric"}, 2, "the closest option to --stric is --strict"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeysFile, LinesOfTicksAndKeys) {
    TempDir dir;
    // The limits are tried from both sides: 0 and 400000 fall outside a line's range, the twenty
    // nines do not fit in 64 bits and must still be quoted as written, and two lines of 200000 are
    // each allowed but add up to 400000, over the limit for a flight.
    const std::pair<const char*, const char*> bad[] = {
        {"up 10\n", "line 1: \"up\" is not a tick count"},
        {"0 up\n", "line 1: 0 ticks: a line holds 1 to 360,000 ticks (an hour)"},
        {"400000 up\n", "line 1: 400000 ticks: a line holds 1 to 360,000 ticks (an hour)"},
        {"99999999999999999999 up\n", "line 1: 99999999999999999999 ticks: a line holds 1 to 360,000 ticks"},
        {"200000\n200000\n", "line 2: the flight would last more than 360,000 ticks (an hour)"},
    };
    for (const auto& [text, message] : bad) {
        writeText(dir / "k.txt", text);
        const CliRun run = runCli({"fly", (levelsDir() / "hockey.lvl").string(), "--ship", "1", "--at", "1,1",
                                   "--keys", (dir / "k.txt").string()});
        EXPECT_EQ(run.status, 1) << text;
        EXPECT_THAT(run.err, HasSubstr(message)) << text;
    }
    // Case, blanks, comments and a line without keys.
    writeText(dir / "k.txt", "  3 UP\tShift # burn\n\n2\r\n");
    const CliRun run = runCli({"fly", (levelsDir() / "hockey.lvl").string(), "--ship", "1", "--at", "8200,8200",
                               "--keys", (dir / "k.txt").string(), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json track = nlohmann::json::parse(run.out)["track"];
    // 3 ticks and 2 ticks: the blank line and the comment add none.
    ASSERT_EQ(track.size(), 5u);
    EXPECT_EQ(track[2]["vy"], -5.1);  // 3 ticks of the afterburner's 17
    // The last two ticks hold no key, and the ship coasts on at the speed it had.
    EXPECT_EQ(track[4]["vy"], -5.1);
}

TEST(CheckCommand, FindsASpawnMadeSolidAndAPocketWalledOffOnPurpose) {
    TempDir dir;
    const fs::path level = editedHockey(dir, [](MapGrid& grid) {
        // The same tile that the settings below name as Team 0's spawn place.
        grid.paint(512, 512, 1);
        // A room in the rink, closed all round.
        for (int x = 429; x <= 451; ++x) grid.paint(x, 499, 1), grid.paint(x, 511, 1);
        for (int y = 499; y <= 511; ++y) grid.paint(429, y, 1), grid.paint(451, y, 1);
    });
    writeText(dir / "arena.conf", "[Spawn]\nTeam0-X=512\nTeam0-Y=512\nTeam0-Radius=3\n");
    // With --strict the problems found make the status 1, yet standard error stays empty and the
    // report is still printed in full. The LVZ test leaves the option out and gets 0 with problems
    // listed.
    const CliRun run =
        runCli({"check", level.string(), "--settings", (dir / "arena.conf").string(), "--json", "--strict"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "");
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["level"], level.string());
    bool spawn = false, pocket = false;
    for (const nlohmann::json& problem : report["problems"]) {
        if (problem["kind"] == "spawn-in-wall") {
            spawn = true;
            EXPECT_EQ(problem["place"], (nlohmann::json{{"x", 512}, {"y", 512}, {"width", 1}, {"height", 1}}));
            EXPECT_EQ(problem["sentence"], "Team 0's spawn place (512, 512) is a wall tile");
        }
        // Other areas may be reported too, so the room is picked by its inner corner. Its walls
        // stand at x 429 and 451 and y 499 and 511, which leaves 430 to 450, 21 tiles wide, and
        // 500 to 510, 11 high.
        if (problem["kind"] == "unreachable-area" && problem["place"]["x"] == 430 && problem["place"]["y"] == 500) {
            pocket = true;
            EXPECT_EQ(problem["place"]["width"], 21);
            EXPECT_EQ(problem["place"]["height"], 11);
            EXPECT_THAT(std::string(problem["sentence"]), HasSubstr("that no ship can reach from the spawn places"));
        }
    }
    EXPECT_TRUE(spawn) << run.out;
    EXPECT_TRUE(pocket) << run.out;
    const CliRun plain = runCli({"check", (levelsDir() / "afterburner.lvl").string(), "--strict"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, (levelsDir() / "afterburner.lvl").string() + ": no problems found\n");
}

// The arena's LVZ files as a server sends them: a name past the map packet's
// 16 characters, and pictures that only an empty file of their name stands
// for (jabpub.lvz keeps its pictures in another of its arena's files).
TEST(CheckCommand, NamesWhatTheArenasLvzFilesWouldTripOn) {
    TempDir dir;
    fs::copy_file(levelsDir() / "zelda.lvz", dir / "a-name-past-sixteen.lvz");
    const CliRun run = runCli({"check", (levelsDir() / "zelda.lvl").string(), "--lvz",
                               (dir / "a-name-past-sixteen.lvz").string(), "--lvz",
                               (levelsDir() / "jabpub.lvz").string(), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    std::map<std::string, int> kinds;
    std::string named, missing;
    for (const nlohmann::json& problem : report["problems"]) {
        // Indexing the map makes a missing kind 0, which is also how the check for
        // "map-object-off-map" below passes when none was reported.
        ++kinds[problem["kind"].get<std::string>()];
        if (problem["kind"] == "lvz-name-too-long") named = problem["sentence"];
        // Only the first of the 11 sentences is kept, as a sample for the wording.
        if (problem["kind"] == "lvz-picture-missing" && missing.empty()) missing = problem["sentence"];
    }
    EXPECT_EQ(kinds["lvz-name-too-long"], 1);
    EXPECT_EQ(kinds["lvz-picture-missing"], 11);
    EXPECT_EQ(kinds["map-object-off-map"], 0);
    EXPECT_EQ(named, "The LVZ file name \"a-name-past-sixteen.lvz\" has 23 characters: the map packet holds 16, so "
                     "the name clients are sent is cut short");
    EXPECT_THAT(missing, HasSubstr("map objects of \"jabpub.lvz\" show is empty in the open LVZ files"));
    // zelda.lvz alone holds every picture its objects show.
    const CliRun alone = runCli({"check", (levelsDir() / "zelda.lvl").string(), "--lvz",
                                 (levelsDir() / "zelda.lvz").string(), "--json"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    // Searching the raw text for the prefix rules out both LVZ kinds at once.
    EXPECT_EQ(alone.out.find("lvz-"), std::string::npos);
    const CliRun none = runCli({"check", (levelsDir() / "zelda.lvl").string(), "--lvz", (dir / "none.lvz").string()});
    // An LVZ file that cannot be opened fails the command, even without --strict; it is not listed
    // as one more problem of the level.
    EXPECT_EQ(none.status, 1);
    EXPECT_THAT(none.err, HasSubstr("none.lvz\": No such file or directory"));
}

}  // namespace
}  // namespace karvell::test
