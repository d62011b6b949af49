// The main window's Edit menu, its status sentences for table entries, the
// orientation the next swap applies, and the question before a chosen target
// tileset is replaced.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "form_fixture.h"
#include "widgets/file_open_action.h"
#include "widgets/picture_box.h"
#include "widgets/spin_box.h"

namespace karvell::test {
namespace {

using MainWindowHistoryTest = FormTest;

// The click names only a target. The entry it fills is the one for the selected source, which is
// code 1 in a fresh window, so table()[1] goes from 1 to 24 and back.
TEST_F(MainWindowHistoryTest, APickerClickIsSaidAndUndoneFromTheEditMenu) {
    showActiveForm();
    // The tile at column 4, row 1 of the target picture is code 24.
    QTest::mouseClick(form_->ui().DestEd, Qt::LeftButton, Qt::NoModifier, {4 * 16 + 3, 16 + 3});
    EXPECT_EQ(session_.translation().table()[1], 24);
    EXPECT_EQ(form_->statusText(), "Code 1 now translates to 24");
    EXPECT_EQ(form_->ui().Undo1->text(), QString("Undo Code 1 \u2192 24"));
    ASSERT_TRUE(form_->ui().Undo1->isEnabled());

    // The shortcut is sent to the form as a key press, so it needs the active window that
    // showActiveForm waits for; the redo below triggers its action directly.
    QTest::keyClick(form_, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(session_.translation().table()[1], 1);
    EXPECT_EQ(form_->ui().DestSpin->value(), 1);  // the box shows the entry again
    EXPECT_EQ(form_->statusText(), QString("Undid Code 1 \u2192 24"));
    EXPECT_EQ(form_->ui().Redo1->text(), QString("Redo Code 1 \u2192 24"));

    form_->ui().Redo1->trigger();
    EXPECT_EQ(session_.translation().table()[1], 24);
    EXPECT_EQ(form_->ui().DestSpin->value(), 24);

    form_->ui().THorizontal1->trigger();
    EXPECT_EQ(form_->ui().Undo1->text(), "Undo Mirror tiles top to bottom");
    // A copy, because the undo changes the session's own tileset.
    const Image mirrored = session_.translation().targetTileset();
    form_->ui().Undo1->trigger();
    // Checked against both images: the undo must change the mirrored picture, and must bring back
    // the one that still equals the source.
    EXPECT_FALSE(session_.translation().targetTileset() == mirrored);
    EXPECT_TRUE(session_.translation().targetTileset() == session_.translation().sourceTileset());
}

// The actions are triggered directly, so the window is neither shown nor given a tileset here.
TEST_F(MainWindowHistoryTest, TheOrientationOfTheNextSwapIsAlwaysInView) {
    makeForm();
    EXPECT_EQ(form_->ui().Orientation1->text(), "No turn or mirror");
    form_->ui().MRight->trigger();
    form_->ui().MUpDown->trigger();
    EXPECT_EQ(form_->ui().Orientation1->text(), QString("Turn right \u00B7 Mirror top to bottom"));
    form_->ui().MLeft->trigger();  // the rotations exclude each other
    // Unlike the turns, the two mirrors combine, and the earlier top to bottom one survives the
    // change of turn.
    form_->ui().MLeftRight->trigger();
    EXPECT_EQ(form_->ui().Orientation1->text(),
              QString("Turn left \u00B7 Mirror top to bottom \u00B7 Mirror left to right"));
}

// What happens to the target tileset before the level is picked: nothing, another bitmap loaded
// over it, or a mirror applied in place.
enum class Before { Nothing, TargetTiles, TilesCommand };

// An answer is an index: 0 uses the level's tileset, 1 keeps the current one, 2 cancels. Keep and
// cancel both leave the tiles alone and differ only in pathTaken.
struct ReplaceRow {
    const char* name;
    Before before;
    int answer;      // -1: no question is expected
    bool levelsTileset;  // the target tileset afterwards is the level's
    bool pathTaken;      // the target path is the level's afterwards
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReplaceRow.
void PrintTo(const ReplaceRow& row, std::ostream* os) { *os << row.name; }

class ReplaceChosenTilesetTest : public FormTest, public ::testing::WithParamInterface<ReplaceRow> {};

// "Target lvl.." asks before it replaces a tileset the user chose or changed;
// whatever it does can be undone.
TEST_P(ReplaceChosenTilesetTest, AsksBeforeReplacingAChosenTargetTileset) {
    const ReplaceRow& row = GetParam();
    showActiveForm();
    const std::filesystem::path level = copyLevel("hockey.lvl");
    Image chosen = makeTileset();
    // makeTileset gives this pixel the value 1 (0 + 0 + code 1), so writing 7 makes the chosen
    // bitmap differ from tiles.bmp.
    chosen.setRaw(0, 0, 7);
    saveBmp(chosen, dir_ / "new-tiles.bmp");
    if (row.before == Before::TargetTiles) form_->ui().FileOpen4->acceptPath(q(dir_ / "new-tiles.bmp"));
    if (row.before == Before::TilesCommand) form_->ui().THorizontal1->trigger();
    // Taken after the preparation, so the comparisons below see only what picking the level did.
    const Image beforeLevel = session_.translation().targetTileset();
    // Must be in place before acceptPath, which is where the question gets asked.
    if (row.answer >= 0) answers = {row.answer};

    form_->ui().FileOpen2->acceptPath(q(level));

    // An ASSERT, since asked[0] below would read past the end of an empty vector.
    ASSERT_EQ(asked.size(), row.answer >= 0 ? 1u : 0u);
    if (row.answer >= 0) {
        EXPECT_EQ(asked[0], "Use the tileset of hockey.lvl, or keep the current target tileset?");
    }
    EXPECT_EQ(session_.translation().targetTileset() == beforeLevel, !row.levelsTileset);
    EXPECT_EQ(session_.targetPath() == q(level).toStdString(), row.pathTaken);
    EXPECT_EQ(form_->ui().Edit2->text() == q(level), row.pathTaken);
    // Where the tileset was kept there is no replacement to undo.
    if (row.levelsTileset) {
        form_->ui().Undo1->trigger();
        EXPECT_TRUE(session_.translation().targetTileset() == beforeLevel);
    }
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReplaceChosenTilesetTest,
    ::testing::Values(ReplaceRow{"nothingChosenLoadsUnasked", Before::Nothing, -1, true, true},
                      ReplaceRow{"chosenThenUse", Before::TargetTiles, 0, true, true},
                      ReplaceRow{"chosenThenKeep", Before::TargetTiles, 1, false, true},
                      ReplaceRow{"chosenThenCancel", Before::TargetTiles, 2, false, false},
                      ReplaceRow{"mirroredThenKeep", Before::TilesCommand, 1, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowHistoryTest, ANewTargetLevelAsksNothing) {
    showActiveForm();
    form_->ui().THorizontal1->trigger();
    const Image mirrored = session_.translation().targetTileset();
    // The test never creates new.lvl, so the path names a level that does not exist yet. The
    // mirrored tileset would bring up the question if an existing level such as hockey.lvl were
    // picked.
    form_->ui().FileOpen2->acceptPath(q(dir_ / "new.lvl"));
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(session_.translation().targetTileset() == mirrored);
}

TEST_F(MainWindowHistoryTest, RemapTurnedTilesIsAToggleOfTheMapMenuAndShowsWithTheTurn) {
    makeForm();
    EXPECT_FALSE(session_.translation().remapTurnedTiles());
    EXPECT_FALSE(form_->ui().RemapTurnedTiles1->isChecked());
    form_->ui().RemapTurnedTiles1->trigger();
    EXPECT_TRUE(session_.translation().remapTurnedTiles());
    EXPECT_TRUE(form_->ui().RemapTurnedTiles1->isChecked());
    // Said only where there is a turn to remap for.
    EXPECT_EQ(form_->ui().Orientation1->text(), "No turn or mirror");
    // The option was set before the turn, and its words appear as soon as there is one.
    form_->ui().MRight->trigger();
    EXPECT_EQ(form_->ui().Orientation1->text(), QString("Turn right \u00B7 Remap turned tiles"));
}

}  // namespace
}  // namespace karvell::test
