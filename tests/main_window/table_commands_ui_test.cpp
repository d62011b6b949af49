/*
 * Works the main form's table commands and path boxes as a user would, through spin boxes,
 * triggered actions and keystrokes. The outcome is then read from the session's translation, the
 * form's widgets and its status line. Paths go in through acceptPath or are typed into a path box;
 * only the save test runs a real modal dialog.
 */
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "form_fixture.h"
#include "level/table_file.h"
#include "widgets/file_open_action.h"
#include "widgets/spin_box.h"

namespace karvell::test {
namespace {

class TableCommandTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        showActiveForm();
    }
    std::string status() const { return form_->statusText().toStdString(); }
};

TEST_F(TableCommandTest, TableDialogsOpenAndSaveTextFiles) {
    struct Row {
        FileOpenAction* action;
        QFileDialog::AcceptMode mode;
    };
    for (const Row& row : {Row{form_->ui().TableOpen1, QFileDialog::AcceptOpen},
                           Row{form_->ui().TableSave1, QFileDialog::AcceptSave}}) {
        QFileDialog* d = row.action->dialog();
        EXPECT_EQ(d->nameFilters(), QStringList{"Translation tables (*.txt)"});
        EXPECT_EQ(d->defaultSuffix(), "txt");
        EXPECT_EQ(d->acceptMode(), row.mode);
    }
}

// Through the real save dialog: a typed name gets ".txt"; loading it later
// brings the table back and the target box shows the current source's entry.
TEST_F(TableCommandTest, ATableSavedAndLoadedLaterComesBackWhole) {
    form_->ui().CheckVal->setChecked(false);
    // The source is set before the target because the target box writes to the code the source box
    // holds: 5 becomes 9, then 200 becomes 0, two changed codes.
    form_->ui().SourceSpin->setValue(5);
    form_->ui().DestSpin->setValue(9);
    form_->ui().SourceSpin->setValue(200);
    form_->ui().DestSpin->setValue(0);
    const SwapTable made = session_.translation().table();

    // Queued before the trigger because the modal dialog runs its own event loop inside it; the
    // timer fires there and closes the dialog, and only then does trigger return.
    QTimer::singleShot(0, [this] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->setDirectory(q(dir_.path()));
        d->selectFile("mine");
        // accept is protected in QFileDialog but public in QDialog; the call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(d)->accept();
    });
    form_->ui().Savetable1->trigger();
    const std::filesystem::path saved = dir_ / "mine.txt";
    EXPECT_EQ(status(), "Saved the translation table to " + saved.string() + " (2 changed codes)");
    EXPECT_EQ(loadTable(saved), made);

    form_->ui().Reset1->trigger();
    form_->ui().SourceSpin->setValue(5);
    ASSERT_EQ(form_->ui().DestSpin->text(), "5");
    form_->ui().TableOpen1->acceptPath(q(saved));
    EXPECT_EQ(session_.translation().table(), made);
    EXPECT_EQ(form_->ui().DestSpin->text(), "9");
    EXPECT_EQ(status(), "Loaded the translation table from " + saved.string() +
                            " (2 changed codes)");

    // A bad file is refused whole, and the status line says where and why.
    test::writeBytes(dir_ / "bad.txt", {'5', ' ', '7', '\n', '6', '\n'});
    // The first line, 5 7, is valid by itself, yet code 5 must keep its 9: no entry of a refused
    // file reaches the table.
    form_->ui().TableOpen1->acceptPath(q(dir_ / "bad.txt"));
    EXPECT_EQ(session_.translation().table(), made);
    EXPECT_EQ(status(), "The table stays as it was: " + (dir_ / "bad.txt").string() +
                            ", line 2: 6 has no target code after it");
}

TEST_F(TableCommandTest, MatchingFillsTheTableAndTheTargetBoxFollows) {
    form_->ui().FileOpen1->acceptPath(q(copyLevel("pandora.lvl")));
    // A source level can fill both tilesets, as the path box test below shows, so the target level
    // is opened second to give the two sides different pictures.
    form_->ui().FileOpen4->acceptPath(q(levelsDir() / "bugbat.lvl"));
    form_->ui().SourceSpin->setValue(11);
    ASSERT_EQ(form_->ui().DestSpin->text(), "11");
    form_->ui().Matchtilesbypicture1->trigger();
    // The four groups add up to 9 + 70 + 96 + 15 = 190 codes; the 13 are part of the 96.
    EXPECT_EQ(status(),
              "Matched 9 tiles exactly and 70 nearly; 96 left as they were, 13 of them used by "
              "the source level; 15 kept: their picture matches only tiles of another kind");
    EXPECT_EQ(session_.translation().table()[11], 1);
    EXPECT_EQ(form_->ui().DestSpin->text(), "1");
    form_->ui().Reset1->trigger();
    EXPECT_EQ(session_.translation().table(), SwapTable{});
}

TEST_F(TableCommandTest, ControlReturnSwapsFromAnywhere) {
    form_->ui().Edit2->setFocus();
    QTest::keyClick(form_->ui().Edit2, Qt::Key_Return, Qt::ControlModifier);
    // With no source level chosen the swap stops at this message, which is enough to show that the
    // shortcut reached it past the focused path box.
    EXPECT_EQ(status(), "Choose a source level first");
    EXPECT_EQ(form_->ui().Swaptiles1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
}

TEST_F(TableCommandTest, ReturnInAPathBoxAcceptsThePathAsItsDialogWould) {
    const std::filesystem::path level = copyLevel("duelpub.lvl");
    form_->ui().Edit1->setFocus();
    QTest::keyClicks(form_->ui().Edit1, q(level));
    ASSERT_TRUE(session_.translation().sourceTileset() == makeTileset());
    QTest::keyClick(form_->ui().Edit1, Qt::Key_Return);
    EXPECT_EQ(session_.translation().sourceTileset(), loadBmp(level));
    EXPECT_EQ(session_.translation().targetTileset(), loadBmp(level));
    EXPECT_EQ(status(), "Loaded the tileset of " + level.string() + " into both tilesets");
    // The dialog starts with the path next time.
    EXPECT_EQ(form_->ui().FileOpen1->lastPath(), q(level));

    form_->ui().Edit2->setFocus();
    QTest::keyClicks(form_->ui().Edit2, "new.lvl");
    QTest::keyClick(form_->ui().Edit2, Qt::Key_Return);
    EXPECT_EQ(status(), "New target level new.lvl: Swap tiles! will create it");

    form_->ui().Edit2->clear();
    QTest::keyClick(form_->ui().Edit2, Qt::Key_Return);
    EXPECT_EQ(status(), "Type the path of a level first, or choose one with Target lvl..");
}

TEST_F(TableCommandTest, AltLettersOpenMenusAndNeverTypeIntoAPathBox) {
    form_->ui().Edit1->setFocus();
    QTest::keyClicks(form_->ui().Edit1, "maps");
    // Q stands for a letter without a menu: it must not be typed either. Its cast gives the three
    // pairs one type, which the braced list needs.
    for (const auto& [key, menu] : {std::pair{Qt::Key_F, form_->ui().File1},
                                    std::pair{Qt::Key_S, form_->ui().Swap1},
                                    std::pair{Qt::Key_Q, static_cast<QMenu*>(nullptr)}}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        form_->ui().Edit1->setFocus();
        QTest::keyClick(form_->ui().Edit1, key, Qt::AltModifier);
        EXPECT_EQ(form_->ui().Edit1->text(), "maps");
        if (menu) {
            // The menu may open only after more events have run, so the check polls; it is closed
            // again because an open menu would take the next round's keys.
            QTRY_VERIFY(menu->isVisible());
            menu->close();
        }
    }
}

}  // namespace
}  // namespace karvell::test
