// The main window's Edit menu, its status sentences for table entries, and
// the orientation the next swap applies.

#include <QAction>
#include <QLabel>
#include <QTest>

#include "form_fixture.h"
#include "widgets/picture_box.h"
#include "widgets/spin_box.h"

namespace karvell::test {
namespace {

using MainWindowHistoryTest = FormTest;

TEST_F(MainWindowHistoryTest, APickerClickIsSaidAndUndoneFromTheEditMenu) {
    showActiveForm();
    // The tile at column 4, row 1 of the target picture is code 24.
    QTest::mouseClick(form_->ui().DestEd, Qt::LeftButton, Qt::NoModifier, {4 * 16 + 3, 16 + 3});
    EXPECT_EQ(session_.table()[1], 24);
    EXPECT_EQ(form_->statusText(), "Code 1 now translates to 24");
    EXPECT_EQ(form_->ui().Undo1->text(), QString("Undo Code 1 \u2192 24"));
    ASSERT_TRUE(form_->ui().Undo1->isEnabled());

    QTest::keyClick(form_, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(session_.table()[1], 1);
    EXPECT_EQ(form_->ui().DestSpin->value(), 1);  // the box shows the entry again
    EXPECT_EQ(form_->statusText(), QString("Undid Code 1 \u2192 24"));
    EXPECT_EQ(form_->ui().Redo1->text(), QString("Redo Code 1 \u2192 24"));

    form_->ui().Redo1->trigger();
    EXPECT_EQ(session_.table()[1], 24);
    EXPECT_EQ(form_->ui().DestSpin->value(), 24);

    form_->ui().THorizontal1->trigger();
    EXPECT_EQ(form_->ui().Undo1->text(), "Undo Mirror tiles top to bottom");
    const Image mirrored = session_.targetTileset();
    form_->ui().Undo1->trigger();
    EXPECT_FALSE(session_.targetTileset() == mirrored);
    EXPECT_TRUE(session_.targetTileset() == session_.sourceTileset());
}

TEST_F(MainWindowHistoryTest, TheOrientationOfTheNextSwapIsAlwaysInView) {
    makeForm();
    EXPECT_EQ(form_->ui().Orientation1->text(), "No turn or mirror");
    form_->ui().MRight->trigger();
    form_->ui().MUpDown->trigger();
    EXPECT_EQ(form_->ui().Orientation1->text(), QString("Turn right \u00B7 Mirror top to bottom"));
    form_->ui().MLeft->trigger();  // the rotations exclude each other
    form_->ui().MLeftRight->trigger();
    EXPECT_EQ(form_->ui().Orientation1->text(),
              QString("Turn left \u00B7 Mirror top to bottom \u00B7 Mirror left to right"));
}

}  // namespace
}  // namespace karvell::test
