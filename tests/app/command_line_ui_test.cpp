/*
 * Tests what the program's arguments lead to. The first half runs parseCommandLine over rows of
 * arguments and compares the parsed fields. The second half passes a level to openStartLevel and
 * compares the resulting form with a second one whose FileOpen1 action was given the same path, so
 * the dialog's route serves as the expected result.
 */
#include <QCoreApplication>
#include <QLineEdit>

#include <optional>

#include "app/command_line.h"
#include "main_window/form_fixture.h"
#include "widgets/file_open_action.h"

namespace karvell::test {
namespace {

struct ParseRow {
    const char* name;
    QStringList arguments;  // after the program name
    QString level;
    // No value where the arguments are accepted, 0 for help and version, 2 for arguments that are
    // refused.
    std::optional<int> exitStatus;
    // Any message contains the empty string, so a row with "" leaves the message unchecked.
    const char* messagePart;
};

class ParseCommandLineTest : public ::testing::TestWithParam<ParseRow> {};

TEST_P(ParseCommandLineTest, TakesAtMostOneLevel) {
    const ParseRow& row = GetParam();
    const CommandLine line = parseCommandLine(QStringList{"karvell"} + row.arguments);
    EXPECT_EQ(line.level, row.level);
    EXPECT_EQ(line.exitStatus, row.exitStatus);
    EXPECT_TRUE(line.message.contains(row.messagePart)) << line.message.toStdString();
    EXPECT_FALSE(line.quitAfterStart);
}

// Refused arguments leave the level empty, even where two good names were given. After "--" a name
// may start with a dash.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParseCommandLineTest,
    ::testing::Values(
        ParseRow{"None", {}, "", std::nullopt, ""},
        ParseRow{"OneLevel", {"maps/a.lvl"}, "maps/a.lvl", std::nullopt, ""},
        ParseRow{"SpacesKept", {"my maps/a b.lvl"}, "my maps/a b.lvl", std::nullopt, ""},
        ParseRow{"DashNameAfterDoubleDash", {"--", "-a.lvl"}, "-a.lvl", std::nullopt, ""},
        ParseRow{"TwoLevels", {"a.lvl", "b.lvl"}, "", 2, "one level at most, but 2 were given"},
        ParseRow{"EmptyName", {""}, "", 2, "empty"},
        ParseRow{"UnknownOption", {"--bogus"}, "", 2, "bogus"},
        ParseRow{"Help", {"--help"}, "", 0, "[LEVEL]"},
        ParseRow{"Version", {"--version"}, "", 0, "karvell "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseCommandLineHook, QuitAfterStartIsHiddenFromHelp) {
    const CommandLine line = parseCommandLine({"karvell", "--quit-after-start", "a.lvl"});
    EXPECT_TRUE(line.quitAfterStart);
    EXPECT_EQ(line.level, "a.lvl");
    EXPECT_FALSE(parseCommandLine({"karvell", "--help"}).message.contains("quit-after-start"));
}

// The level named at start and the same level confirmed in "Source lvl..."
// must leave two fresh windows alike.
class StartLevelTest : public FormTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StartLevelTest, ActsAsTheSourceLevelDialog) {
    writeTiles(makeTileset());
    const std::string name = GetParam();
    // missing.lvl is not among the shared levels, so nothing is copied and both routes get a path
    // to no file.
    if (std::filesystem::exists(levelsDir() / name)) copyLevel(name);
    const QString absolute = q(dir_ / name);

    // The dialog's form has a session of its own; sharing session_ would make the tileset
    // comparisons below compare a thing with itself.
    karvell::Session dialogSession;
    TForm1 viaDialog(dialogSession);
    viaDialog.ui().FileOpen1->acceptPath(absolute);

    TForm1* f = makeForm();
    openStartLevel(*f, QString::fromStdString(name));  // relative to the working folder

    // A level that cannot be read leaves the box as the dialog leaves it (empty).
    EXPECT_EQ(f->ui().Edit1->text(), viaDialog.ui().Edit1->text());
    if (name != "missing.lvl") EXPECT_EQ(f->ui().Edit1->text(), absolute);
    // Holds for missing.lvl too: acceptPath stores the path before it emits accepted(), whatever
    // the loading then does.
    EXPECT_EQ(f->ui().FileOpen1->lastPath(), absolute);
    EXPECT_EQ(f->statusText(), viaDialog.statusText());
    // Without this, two empty status texts would pass as alike.
    EXPECT_FALSE(f->statusText().isEmpty());
    EXPECT_EQ(session_.translation().sourceTileset(), dialogSession.translation().sourceTileset());
    EXPECT_EQ(session_.translation().targetTileset(), dialogSession.translation().targetTileset());
    EXPECT_TRUE(f->ui().Edit2->text().isEmpty());
}

// A level with a tileset, one without, and one that is not there.
INSTANTIATE_TEST_SUITE_P(Levels, StartLevelTest,
                         ::testing::Values("duelpub.lvl", "smallmap.lvl", "missing.lvl"));

TEST_F(FormTest, NoStartLevelLeavesTheStartUpAsItIs) {
    writeTiles(makeTileset());
    TForm1* f = makeForm();
    const QString before = f->statusText();
    // An empty name stands for no level given.
    openStartLevel(*f, {});
    EXPECT_TRUE(f->ui().Edit1->text().isEmpty());
    EXPECT_TRUE(f->ui().FileOpen1->lastPath().isEmpty());
    EXPECT_EQ(f->statusText(), before);
}

}  // namespace
}  // namespace karvell::test
