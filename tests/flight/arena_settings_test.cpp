/*
 * Checks how arena settings are read, in two stages. First readSettings, or readSettingsText for
 * text in memory, follows the includes and gathers text values, the files read and the warnings;
 * then arenaSettings turns those values into typed numbers, with svs's figures where a value is
 * absent. The tests go from the shared arena's own files to small texts and temporary files, and
 * the last ones skip the parser by passing strings or hand-set values straight to the conversion.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>

#include "common/error.h"
#include "flight/arena_settings.h"
#include "test_support.h"

namespace karvell {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::filesystem::path settingsDir() { return KARVELL_SETTINGS_DIR; }

TEST(ArenaSettingsFile, TheSharedArenaReadsSvsThroughItsIncludesWithItsOwnValuesWinning) {
    const SettingsRead read = readSettings(settingsDir() / "arena.conf");
    // conf/svs/svs.conf is svs/svs.conf beside it, and it includes the ships and misc.
    std::vector<std::string> names;
    for (const auto& file : read.files) names.push_back(file.filename().string());
    // The order matters: a file is listed before the files it includes, and an include that could
    // not be opened is not listed.
    EXPECT_THAT(names, ElementsAre("arena.conf", "svs.conf", "ship-javelin", "ship-lancaster", "ship-leviathan",
                                   "ship-shark", "ship-spider", "ship-terrier", "ship-warbird", "ship-weasel", "misc",
                                   "prizeweights", "cost"));
    EXPECT_EQ(read.values.get("Warbird", "InitialSpeed"), "2010");
    EXPECT_EQ(read.values.get("misc", "bouncefactor"), "22");
    // svs says 1; the arena's own line after the include says 0.
    EXPECT_EQ(read.values.get("Warbird", "XRadarStatus"), "0");
    EXPECT_EQ(read.values.get("Bomb", "BombDamageLevel"), "7500");
    // "[ General ]" and "Map = smallmap.lvl": spaces around the names go.
    EXPECT_EQ(read.values.get("General", "Map"), "smallmap.lvl");
    // A line ending in a backslash goes on in the next.
    EXPECT_THAT(*read.values.get("Modules", "AttachModules"), HasSubstr("points_kill"));
    EXPECT_THAT(*read.values.get("Modules", "AttachModules"), HasSubstr("buy"));
    // The two files it names that the folder lacks, each with the path looked for.
    ASSERT_EQ(read.warnings.size(), 2u);
    EXPECT_THAT(read.warnings[0], HasSubstr("arena.conf, line 41: cannot open arena settings \""));
    EXPECT_THAT(read.warnings[0], HasSubstr(settingsDir().string() + "/flags.conf"));
    EXPECT_THAT(read.warnings[1], HasSubstr(settingsDir().string() + "/balls.conf"));

    const ArenaSettings settings = arenaSettings(read.values);
    // Ties the built-in defaults to the files on disk: a change to a value that ArenaSettings
    // holds, on one side only, fails here.
    EXPECT_EQ(settings, ArenaSettings::svs());
}

TEST(ArenaSettingsFile, ReadsAsAServerDoes) {
    test::TempDir dir;
    // Sets Radius to 20 in its own [Warbird] section. The text below gives 10 before it includes
    // this file, so 20 must win.
    test::writeBytes(dir / "more.conf", {'[', 'W', 'a', 'r', 'b', 'i', 'r', 'd', ']', '\n', 'R', 'a', 'd', 'i', 'u',
                                         's', '=', '2', '0', '\n'});
    const std::string text =
        "; a comment\n"
        "/ another\n"
        "Stray=1\n"
        "[Warbird]\n"
        "Radius = 10\n"
        "  InitialSpeed=1000 ; not a comment here, but a number stops at it\n"
        "Flag\n"
        "Misc:BounceFactor=16\n"
        "Odd\\=Key=a\\=b\n"
        "#define LONG\n"
        "#ifdef LONG\n"
        "MaximumSpeed=5000\n"
        "#else\n"
        "MaximumSpeed=1\n"
        "#endif\n"
        "#ifndef LONG\n"
        "#include missing.conf\n"
        "#endif\n"
        "#include \"more.conf\"\n"
        "[warbird]\n"
        "InitialThrust=30\r\n";
    // The name "test.conf" only labels warnings; no such file is written. The folder is where
    // "more.conf" is looked for.
    const SettingsRead read = readSettingsText(text, "test.conf", dir.path());
    EXPECT_EQ(read.values.get("WARBIRD", "radius"), "20");  // the include came later
    // The text value is kept whole; only the conversion to a number stops at the space and gives
    // 1000.
    EXPECT_EQ(read.values.get("Warbird", "InitialSpeed"), "1000 ; not a comment here, but a number stops at it");
    EXPECT_EQ(read.values.get("Warbird", "Flag"), "");
    // A "Section:Key" line names its own section, so this lands in Misc although [Warbird] is
    // open.
    EXPECT_EQ(read.values.get("Misc", "BounceFactor"), "16");
    // A backslash before "=" makes it part of the name or value, so the split falls at the first
    // bare "=".
    EXPECT_EQ(read.values.get("Warbird", "Odd=Key"), "a=b");
    EXPECT_EQ(read.values.get("Warbird", "MaximumSpeed"), "5000");
    EXPECT_EQ(read.values.get("Warbird", "InitialThrust"), "30");
    ASSERT_EQ(read.warnings.size(), 1u);  // the include inside #ifndef is skipped
    EXPECT_EQ(read.warnings[0], "test.conf, line 3: Stray is in no section: a server leaves it out");

    const ArenaSettings settings = arenaSettings(read.values);
    EXPECT_EQ(settings.ships[0].radius, 20);
    EXPECT_EQ(settings.ships[0].initialSpeed, 1000);
    EXPECT_EQ(settings.ships[0].maximumSpeed, 5000);
    EXPECT_EQ(settings.ships[0].initialThrust, 30);
    EXPECT_EQ(settings.bounceFactor, 16);
    // What the file leaves out is svs's.
    EXPECT_EQ(settings.ships[0].initialRotation, 200);
    EXPECT_EQ(settings.ships[1], ArenaSettings::svs().ships[1]);
}

TEST(ArenaSettingsFile, AFileThatIncludesItselfStopsWithAWarning) {
    test::TempDir dir;
    const std::string self = "[Misc]\nBounceFactor=30\n#include loop.conf\n";
    test::writeBytes(dir / "loop.conf", test::Bytes(self.begin(), self.end()));
    // Each nested pass sets the same 30, so the value holds at whatever depth reading stops, and
    // the limit is reported once.
    const SettingsRead read = readSettings(dir / "loop.conf");
    EXPECT_EQ(read.values.get("Misc", "BounceFactor"), "30");
    ASSERT_EQ(read.warnings.size(), 1u);
    EXPECT_THAT(read.warnings[0], HasSubstr("nests more than 50 files deep"));
}

TEST(ArenaSettingsFile, AFileThatCannotBeReadIsNamed) {
    test::TempDir dir;
    try {
        readSettings(dir / "none.conf");
        // Without this the test would pass if nothing were thrown. A missing top file throws,
        // while a missing include only warns.
        FAIL() << "read a file that is not there";
    } catch (const KarvellError& e) {
        EXPECT_THAT(e.what(), HasSubstr("cannot open arena settings \"" + (dir / "none.conf").string() + "\""));
    }
}

TEST(ArenaSettingsFile, NumbersReadAsStrtolWithBaseZeroDoes) {
    const std::pair<const char*, long long> rows[] = {
        {"2010", 2010}, {"0x10", 16}, {"010", 8},  {"-5", -5}, {" 12abc", 12}, {"08", 0},
        {"yes", 1},     {"Y", 1},     {"no", 0},   {"", 0},    {"0x", 0},      {"+7", 7},
    };
    // "010" is octal 8, and "08" stops at the 8, which is no octal digit, leaving 0. The yes and
    // no words go beyond strtol.
    for (const auto& [text, value] : rows) EXPECT_EQ(settingNumber(text), value) << text;
}

TEST(ArenaSettingsFile, SpawnPlacesAndRadiusZeroReadAsTheClientReadsThem) {
    SettingsValues values;
    values.set("Spawn", "Team0-X", "0");
    values.set("Spawn", "Team0-Y", "300");
    values.set("Spawn", "Team0-Radius", "5");
    values.set("Spawn", "Team2-X", "-24");
    values.set("Spawn", "Team2-Y", "-1");
    values.set("Shark", "Radius", "0");
    values.set("Javelin", "Radius", "300");
    const ArenaSettings settings = arenaSettings(values);
    // An X of 0 becomes 512, and negatives count back from 1024: -24 gives 1000 and -1 gives 1023.
    // Team 1 has no values and so no entry, which is why each place carries its team number.
    EXPECT_THAT(settings.spawns, ElementsAre(SpawnPlace{0, 512, 300, 5}, SpawnPlace{2, 1000, 1023, 0}));
    EXPECT_EQ(settings.ships[7].radius, 14);
    // 300 is held at 255, not wrapped to 44.
    EXPECT_EQ(settings.ships[1].radius, 255);
}

}  // namespace
}  // namespace karvell
