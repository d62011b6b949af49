/*
 * Feeds malformed, unusual, empty and missing level files to a Session and checks how its reports
 * describe them. For the parameterised rows, a file is written to a temporary directory, taken as
 * the source level and then swapped into a new level, with sentences and warning kinds checked at
 * both stages. The later tests look at the commands beside that path: loading into the editor,
 * taking a target level, and refusing a source. Those that expect tilesets to stay put copy them
 * before the command runs and compare afterwards. Paths must be set on the session before the swap
 * or edit that uses them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "session/session.h"
#include "test_support.h"

namespace karvell {
namespace {

using ::testing::EndsWith;

// One odd file and what is expected of it. The loaded sentence is compared whole, the swap's only
// by its ending, so a row need not spell out what comes before.
struct OddRow {
    const char* name;
    test::OddInput input;
    // "Source lvl..." and the swap say these after the path ("{p}" stands for it).
    const char* loaded;
    const char* swapEnding;  // how the swap's sentence ends
    // Compared in order. A missing tileset is told in the sentence but has no kind of its own
    // here, which is why the NoTileset row expects an empty list.
    std::vector<WarningKind> loadWarnings;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing row would show up as a dump of the struct's bytes.
void PrintTo(const OddRow& row, std::ostream* os) { *os << row.name; }

// Replaces each "{p}" in turn, three characters at a time. The search starts again from the front
// after a replacement, so the path itself must not contain "{p}".
std::string withPath(std::string text, const std::string& path) {
    for (std::size_t at; (at = text.find("{p}")) != std::string::npos;) text.replace(at, 3, path);
    return text;
}

// Keeps order and duplicates, so comparing the result also checks in which order the warnings were
// given and that none came twice.
std::vector<WarningKind> kindsOf(const Warnings& warnings) {
    std::vector<WarningKind> kinds;
    for (const Warning& warning : warnings) kinds.push_back(warning.kind);
    return kinds;
}

class OddInputs : public ::testing::TestWithParam<OddRow> {};

// The level is still taken and swapped; only the sentences say what is odd about it.
TEST_P(OddInputs, AreNamedWhereTheyAreLoadedAndSwapped) {
    const OddRow& row = GetParam();
    test::TempDir dir;
    const std::string level = (dir / "odd.lvl").string();
    test::writeOddInput(row.input, level);
    Session session;

    // All rows expect ok here, even the text file: oddness is reported through the text and the
    // warnings, not as a failure.
    const Report loaded = session.acceptSourceLevel(level);
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.text, withPath(row.loaded, level));
    EXPECT_EQ(kindsOf(loaded.warnings), row.loadWarnings);

    // The swap needs its target before it runs. The name also shows in the NoTileset row, whose
    // ending begins with "new.lvl".
    session.setTargetPath((dir / "new.lvl").string());
    const Report swapped = session.swap();
    EXPECT_TRUE(swapped.ok) << swapped.text;
    EXPECT_THAT(swapped.text, EndsWith(row.swapEnding));
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits. Compare the two rows with records outside the map: 5 of 6 adds the question "is this a
// level?", while 3 of 13,057 does not.
INSTANTIATE_TEST_SUITE_P(
    Rows, OddInputs,
    ::testing::Values(
        OddRow{"CutTileset", test::OddInput::CutTileset,
               "Loaded the tileset of {p} into both tilesets; its tileset is cut short (30,000 of 49,718 bytes): "
               "the missing rows read as black",
               // The records past the end are named with the metadata, in the swap's parentheses.
               "past the end of the file (30,000 bytes): it has no records)",
               {WarningKind::TilesetCutShort}},
        OddRow{"TextFile", test::OddInput::TextFile,
               "{p} has no tileset: the tilesets stay as they were; 5 of 6 records lie outside the map; "
               "is this a level?; it ends in 2 bytes too few for a record: they are dropped from the new level",
               "(0 dropped); 5 of 6 records lie outside the map; is this a level?; it ends in 2 bytes too few for "
               "a record: they are dropped from the new level",
               {WarningKind::RecordsOutsideMap, WarningKind::StrayBytes}},
        OddRow{"RenamedBmp", test::OddInput::RenamedBmp,
               "Loaded the tileset of {p} into both tilesets; it holds a tileset and no tiles; is this a level?",
               "(0 dropped); it holds a tileset and no tiles; is this a level?", {WarningKind::NoTiles}},
        OddRow{"RecordsOutside", test::OddInput::RecordsOutside,
               "Loaded the tileset of {p} into both tilesets; 3 of 13,057 records lie outside the map",
               "kept); 3 of 13,057 records lie outside the map", {WarningKind::RecordsOutsideMap}},
        OddRow{"StrayBytes", test::OddInput::StrayBytes,
               "Loaded the tileset of {p} into both tilesets; 6 bytes between its tileset and its records are "
               "neither metadata nor tiles: they are dropped from the new level",
               "(0 dropped); 6 bytes between its tileset and its records are neither metadata nor tiles: they are "
               "dropped from the new level",
               {WarningKind::StrayBytes}},
        OddRow{"NoTileset", test::OddInput::NoTileset,
               "{p} has no tileset: the tilesets stay as they were", "new.lvl (0 dropped)",
               {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The file holds 6 records and 5 lie outside the map, so 1 tile is loaded, yet the sentence still
// counts against 6 and not against the 1 that was kept.
TEST(OddInputEditor, RecordsLeftOutOfTheMapAreCountedAgainstAllRecords) {
    test::TempDir dir;
    const std::string level = (dir / "notes.lvl").string();
    test::writeOddInput(test::OddInput::TextFile, level);
    Session session;
    session.setSourcePath(level);

    const Report report = session.editMap();

    EXPECT_TRUE(report.ok);
    EXPECT_EQ(report.text, "Loaded 1 tiles of " + level +
                               " into the editor; 5 of 6 records lie outside the map and were left out; "
                               "is this a level?; it ends in 2 bytes too few for a record: they are dropped "
                               "from the new level");
}

TEST(OddInputTarget, ATargetLevelWithoutTilesetKeepsTheTargetTileset) {
    test::TempDir dir;
    const std::string level = (dir / "small.lvl").string();
    test::writeOddInput(test::OddInput::NoTileset, level);
    Session session;
    // Gives the session a target tileset from a real level first, so that the comparison below
    // would notice if it were cleared or replaced.
    session.acceptSourceLevel((test::levelsDir() / "duelpub.lvl").string());
    const Image before = session.translation().targetTileset();

    const Report report = session.acceptTargetLevel(level);

    EXPECT_TRUE(report.ok);
    EXPECT_EQ(report.text, level + " has no tileset: the target tileset stays as it was");
    EXPECT_EQ(session.translation().targetTileset(), before);
}

// An empty file is neither a tileset nor a level: no command takes it as the
// target tileset or the source level, and nothing it says becomes a step to undo.
TEST(OddInputTarget, AnEmptyFileLeavesTheTilesetsAsTheyWere) {
    test::TempDir dir;
    const std::string empty = (dir / "empty.lvl").string();
    test::writeBytes(empty, {});
    struct Row {
        const char* command;
        std::function<Report(Session&)> run;
        bool ok;
        std::string text;
    };
    // Each row runs one command on a session of its own. Note the differing ok values: the target
    // level command succeeds with a remark, while the other two refuse the file.
    const Row rows[] = {
        {"Target tiles...", [&](Session& s) { return s.translation().loadTargetTileset(empty); }, false,
         "Cannot read a tileset from \"" + empty + "\": the file is empty"},
        {"Target lvl..", [&](Session& s) { return s.acceptTargetLevel(empty); }, true,
         empty + " has no tileset: the target tileset stays as it was; the file is empty"},
        // Refused as the swap and karvell-cli refuse it, in their words: the last source stays.
        {"Source lvl...", [&](Session& s) { return s.acceptSourceLevel(empty); }, false,
         "Cannot read source level \"" + empty + "\": the file ends inside its header"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        Session session;
        session.acceptSourceLevel((test::levelsDir() / "duelpub.lvl").string());
        // Source and target come from different levels, so a command that touched either one, or
        // copied one over the other, would show in the comparisons.
        session.translation().loadTargetTileset((test::levelsDir() / "hockey.lvl").string());
        const Image source = session.translation().sourceTileset(), target = session.translation().targetTileset();
        // The caption names the step that would be undone next; if it stays the same, the command
        // has not put a differently named step on top.
        const std::string undo = session.translation().captions().undo;
        // A target tileset has been chosen by now, but an empty file has none to put in its place,
        // so there is nothing to ask about.
        EXPECT_FALSE(session.translation().levelWouldReplaceChosenTileset(empty));

        const Report report = row.run(session);

        EXPECT_EQ(report.ok, row.ok);
        EXPECT_EQ(report.text, row.text);
        EXPECT_EQ(session.translation().sourceTileset(), source);
        EXPECT_EQ(session.translation().targetTileset(), target);
        EXPECT_EQ(session.translation().captions().undo, undo);
        EXPECT_EQ(session.sourcePath(), (test::levelsDir() / "duelpub.lvl").string());
    }
}

// Telling a level without a tileset from a missing file must not change what
// a missing file says: it names the source level it was meant to be.
TEST(OddInputTarget, AMissingSourceIsNamedAsTheSourceLevel) {
    test::TempDir dir;
    const std::string level = (dir / "gone.lvl").string();
    Session session;

    const Report report = session.acceptSourceLevel(level);

    EXPECT_FALSE(report.ok);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. What follows the colon is left open and printed on failure.
    EXPECT_EQ(report.text.rfind("Cannot open source level \"" + level + "\": ", 0), 0u) << report.text;
}

}  // namespace
}  // namespace karvell
