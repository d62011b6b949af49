/*
 * Checks the table window, which lists the 256 codes as rows of a model beside the main form.
 * Entries are changed from both ends: typed into the view, they must reach the session's
 * translation and the pickers; set on the session, they must come back as redrawn cells. The
 * source level's path feeds the counts, and those feed the filter and help to colour the rows.
 * Cells are read through the model, while hidden rows, the current row and scrolling are read from
 * the view.
 */
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPixmap>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "form_fixture.h"
#include "level/code_usage.h"
#include "main_window/table_window.h"
#include "tileset/tile_grid.h"
#include "widgets/file_open_action.h"
#include "widgets/picture_box.h"
#include "widgets/qt_image.h"
#include "widgets/spin_box.h"

namespace karvell::test {
namespace {

class TableWindowTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        // The tiles are written before the form is built, since the picture test expects it to
        // start with them; the window pointer is taken after that, so it goes with the new form.
        writeTiles(makeTileset());
        makeForm();
        form_->show();
        window_ = table_;
        form_->ui().Translationtable1->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    }
    // Row number and code are the same thing, filtered or not: the filter hides rows of the view
    // and leaves the model's rows in place.
    QVariant cell(int code, int column, int role = Qt::DisplayRole) const {
        return window_->model()->data(window_->model()->index(code, column), role);
    }
    // Types over the target code of a row in place, as a user would.
    void typeTarget(int code, const QString& text) {
        QTableView* view = window_->view();
        const QModelIndex index = view->model()->index(code, TableWindow::Target);
        view->scrollTo(index);
        view->setCurrentIndex(index);
        view->edit(index);
        // The view doesn't hand out its editor, but an opened editor takes the focus and is found
        // there.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "no editor for row " << code;
        editor->selectAll();
        // The old text is selected, so the first key replaces it. An empty string would send no
        // key and leave the old number, hence the Backspace.
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Backspace);
        else
            QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view commits what was typed from its event queue.
        QCoreApplication::processEvents();
    }
    std::vector<int> visibleRows() const {
        std::vector<int> rows;
        for (int code = 0; code < 256; ++code)
            if (!window_->view()->isRowHidden(code)) rows.push_back(code);
        return rows;
    }
    TableWindow* window_ = nullptr;
};

TEST_F(TableWindowTest, OpensBesideTheMainWindowWithARowForEveryCode) {
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(window_->isModal());
    EXPECT_EQ(window_->model()->rowCount(), 256);
    // Code and target cells hold numbers, while count cells hold text that is blank without a
    // level; the tests compare them accordingly.
    EXPECT_EQ(cell(0, TableWindow::Code), 0);
    EXPECT_EQ(cell(255, TableWindow::Target), 255);
    // No source level yet: no counts, and nothing to filter by.
    for (int code = 0; code < 256; ++code) ASSERT_EQ(cell(code, TableWindow::Count), QString());
    EXPECT_FALSE(window_->usedOnly()->isEnabled());

    form_->close();
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(TableWindowTest, PicturesComeFromTheTilesetsAndOnlyForCodesWithACell) {
    session_.translation().setTableEntry(5, 9, true);
    const QImage tiles = toQImage(makeTileset());
    // QImage equality also compares the pixel format, and a pixmap may hand back another one, so
    // the picture is brought to RGB32 first.
    auto pictureIn = [&](int code, int column) {
        return cell(code, column, Qt::DecorationRole).value<QPixmap>().toImage().convertToFormat(
            QImage::Format_RGB32);
    };
    auto tile = [&](int code) {
        const Rect r = TileRect(code);
        return tiles.copy(r.left, r.top, 16, 16);
    };
    EXPECT_EQ(pictureIn(5, TableWindow::SourceTile), tile(5));
    EXPECT_EQ(pictureIn(5, TableWindow::TargetTile), tile(9));
    EXPECT_EQ(pictureIn(190, TableWindow::SourceTile), tile(190));
    // The cells run up to code 190, so 191 is the first code past them; 0 has no cell either.
    for (const int code : {0, 191, 255}) {
        EXPECT_FALSE(cell(code, TableWindow::SourceTile, Qt::DecorationRole).isValid()) << code;
        EXPECT_FALSE(cell(code, TableWindow::TargetTile, Qt::DecorationRole).isValid()) << code;
    }
    // A smaller target tileset has no picture for the cells it cuts off.
    session_.translation().setTargetTileset(Image(160, 160, 24));
    // 160 pixels hold 160 / 16 = 10 cells side by side: code 10 falls inside, code 11 outside.
    EXPECT_TRUE(cell(10, TableWindow::TargetTile, Qt::DecorationRole).isValid());
    EXPECT_FALSE(cell(11, TableWindow::TargetTile, Qt::DecorationRole).isValid());
}

TEST_F(TableWindowTest, CountsTheSourceLevelsTiles) {
    form_->ui().FileOpen1->acceptPath(q(copyLevel("duelpub.lvl")));
    EXPECT_EQ(cell(171, TableWindow::Count), "676");
    // Commas are removed before adding because toULongLong gives 0 for a text it can't parse, so
    // 1,234 would vanish from the sum.
    std::uint64_t total = 0;
    for (int code = 0; code < 256; ++code)
        total += cell(code, TableWindow::Count).toString().remove(',').toULongLong();
    EXPECT_EQ(total, 8876u);
    EXPECT_TRUE(window_->usedOnly()->isEnabled());

    // A path typed by hand that names no level leaves the column blank.
    form_->ui().Edit1->setText("no such level");
    EXPECT_EQ(cell(171, TableWindow::Count), QString());
}

TEST_F(TableWindowTest, TheFilterShowsOnlyTheCodesTheSourceLevelUses) {
    const std::filesystem::path level = copyLevel("duelpub.lvl");
    form_->ui().FileOpen1->acceptPath(q(level));
    EXPECT_EQ(visibleRows().size(), 256u);
    window_->usedOnly()->setChecked(true);
    std::vector<int> used;
    // Counted straight from the file, apart from the window, and listed in the same ascending
    // order as visibleRows, so the two lists can be compared whole.
    const CodeCounts counts = countCodes(level);
    for (int code = 0; code < 256; ++code)
        if (counts[static_cast<std::size_t>(code)] > 0) used.push_back(code);
    ASSERT_FALSE(used.empty());
    EXPECT_EQ(visibleRows(), used);

    // Without a source level there is nothing to filter by: every row shows.
    form_->ui().Edit1->clear();
    // The box is still ticked here; being disabled, it must not hide rows.
    EXPECT_FALSE(window_->usedOnly()->isEnabled());
    EXPECT_EQ(visibleRows().size(), 256u);
    // Unticked while there is no level, so the level's return must not bring the old filter back.
    window_->usedOnly()->setChecked(false);
    form_->ui().Edit1->setText(q(level));
    EXPECT_EQ(visibleRows().size(), 256u);
}

TEST_F(TableWindowTest, AnEditInPlaceReachesTheTableAndThePickers) {
    form_->ui().SourceSpin->setValue(5);
    typeTarget(5, "33");
    EXPECT_EQ(session_.translation().table()[5], 33);
    EXPECT_EQ(form_->ui().DestSpin->text(), "33");
    EXPECT_EQ(cell(5, TableWindow::Target), 33);
    EXPECT_EQ(window_->statusText(), "Code 5 now translates to 33");

    // Editing a row selects it, so its code becomes the pickers' source.
    typeTarget(7, "0");
    EXPECT_EQ(session_.translation().table()[7], 0);
    EXPECT_EQ(form_->ui().SourceSpin->text(), "7");
    EXPECT_EQ(form_->ui().DestSpin->text(), "0");
    EXPECT_EQ(window_->statusText(), "Code 7 now translates to 0: its tiles are dropped");
    typeTarget(170, "12");
    EXPECT_EQ(window_->statusText(), "Code 170 now translates to 12: flags become wall tiles");
    // Brings the pickers back from 170 to 7 with target 0, the state the next check starts from.
    typeTarget(7, "0");

    // The table changed by other means leaves the target box as the pickers left it.
    session_.translation().setTableEntry(7, 9, true);
    EXPECT_EQ(form_->ui().DestSpin->text(), "0");
    EXPECT_EQ(cell(7, TableWindow::Target), 9);

    // Codes above 190 are allowed here; a text that is no code is refused and said so.
    typeTarget(5, "200");
    EXPECT_EQ(session_.translation().table()[5], 200);
    // One text is out of range, one is not a number and one is empty. The empty one comes last, so
    // the status line checked after the loop speaks of it.
    for (const QString& typed : {QString("300"), QString("x1"), QString()}) {
        typeTarget(5, typed);
        EXPECT_EQ(session_.translation().table()[5], 200) << typed.toStdString();
    }
    EXPECT_EQ(window_->statusText(),
              "An empty text is not a tile code (0-255); code 5 still translates to 200");
}

TEST_F(TableWindowTest, SelectingARowChoosesTheSourceAndTheSourceSelectsItsRow) {
    session_.translation().setTableEntry(42, 7, true);
    QTableView* view = window_->view();
    const QModelIndex row42 = view->model()->index(42, TableWindow::Code);
    // visualRect gives viewport coordinates, so the row is scrolled into view first and the click
    // goes to the viewport, not the view.
    view->scrollTo(row42);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row42).center());
    EXPECT_EQ(form_->ui().SourceSpin->text(), "42");
    EXPECT_EQ(form_->ui().DestSpin->text(), "7");
    EXPECT_EQ(session_.translation().table()[42], 7);

    form_->ui().SourceSpin->setValue(77);
    EXPECT_EQ(view->currentIndex().row(), 77);
    EXPECT_EQ(form_->ui().SourceSpin->text(), "77");
}

TEST_F(TableWindowTest, RowsThatMatterStandOut) {
    form_->ui().FileOpen1->acceptPath(q(copyLevel("duelpub.lvl")));
    ASSERT_EQ(cell(171, TableWindow::Count), "676");
    ASSERT_EQ(cell(250, TableWindow::Count), "0");
    session_.translation().setTableEntry(171, 0, true);   // used, dropped
    session_.translation().setTableEntry(250, 0, false);  // unused, changed
    auto background = [&](int code) { return cell(code, TableWindow::Code, Qt::BackgroundRole); };
    const QVariant dropped = background(171);
    const QVariant changed = background(250);
    EXPECT_TRUE(dropped.isValid());
    EXPECT_TRUE(changed.isValid());
    EXPECT_NE(dropped, changed);
    EXPECT_FALSE(background(1).isValid());
    EXPECT_TRUE(cell(171, TableWindow::Code, Qt::ToolTipRole).toString().contains("dropped"));

    // 200 lies above 190, the last code with a picture, so the 676 used tiles would have nothing
    // to show; this case gets a third colour.
    session_.translation().setTableEntry(171, 200, false);  // used, no target picture
    const QVariant noPicture = background(171);
    EXPECT_TRUE(noPicture.isValid());
    EXPECT_NE(noPicture, dropped);
    EXPECT_NE(noPicture, changed);
    EXPECT_EQ(cell(171, TableWindow::Code, Qt::ToolTipRole).toString(),
              "The source level's 676 tiles of code 171 become 200, which has no picture in the "
              "target tileset");
}

TEST_F(TableWindowTest, EveryChangeTheSessionAnnouncesRedrawsItsRows) {
    QSignalSpy spy(window_->model(), &QAbstractItemModel::dataChanged);
    session_.translation().setTableEntry(9, 3, true);
    // Asserted, not expected, because spy.at(0) below needs an entry. The signal's first two
    // arguments are the top-left and bottom-right cells, so equal rows mean that row 9 alone is
    // redrawn.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toModelIndex().row(), 9);
    EXPECT_EQ(spy.at(0).at(1).toModelIndex().row(), 9);
    EXPECT_EQ(cell(9, TableWindow::Target), 3);

    spy.clear();
    session_.translation().resetTable();
    // The reset and the tile turn can each touch many rows, so each is announced as one change
    // over rows 0 to 255.
    session_.translation().transformTargetTiles(TileTransform::RotateLeft);
    ASSERT_EQ(spy.count(), 2);
    for (const QList<QVariant>& change : spy) {
        EXPECT_EQ(change.at(0).toModelIndex().row(), 0);
        EXPECT_EQ(change.at(1).toModelIndex().row(), 255);
    }
    EXPECT_EQ(cell(9, TableWindow::Target), 9);
}

// The table window without a mouse: a digit edits the chosen row's target,
// the filter keeps the chosen row in view, and a Reset is said.
TEST_F(TableWindowTest, KeyboardEditsTheChosenRowAndTheRowStaysInView) {
    QTableView* view = window_->view();
    form_->ui().SourceSpin->setValue(5);
    // A click on the row's code cell leaves the code column current.
    const QModelIndex code5 = view->model()->index(5, TableWindow::Code);
    view->setCurrentIndex(code5);
    view->setFocus();
    // The digit both opens the editor and becomes its first character, though the current cell is
    // in the code column: 4, then 2, gives 42.
    QTest::keyClicks(view, "4");
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "typing a digit opens no editor";
    QTest::keyClicks(editor, "2");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(session_.translation().table()[5], 42);

    form_->ui().FileOpen1->acceptPath(q(copyLevel("duelpub.lvl")));
    form_->ui().SourceSpin->setValue(171);  // used, far down the list
    // Moves the view away from row 171, so ticking the filter has to bring it back.
    view->scrollToTop();
    window_->usedOnly()->setChecked(true);
    const QRect shown = view->visualRect(view->currentIndex());
    EXPECT_EQ(view->currentIndex().row(), 171);
    EXPECT_TRUE(view->viewport()->rect().intersects(shown)) << "the chosen row is out of view";

    form_->ui().Reset1->trigger();
    EXPECT_EQ(window_->statusText(), "Every code translates to itself again");
}

// What each code is in the game stands beside it, and a target of another
// kind stands out.
TEST_F(TableWindowTest, KindsAreShownAndAKindChangeStandsOut) {
    // No source level is open here, so these colours and tips rest on the entries alone, not on
    // counts.
    session_.translation().setTableEntry(170, 12, false);  // a flag made a wall
    session_.translation().setTableEntry(5, 9, false);     // a wall made another wall
    EXPECT_EQ(cell(170, TableWindow::Kind).toString(), "flag");
    EXPECT_EQ(cell(170, TableWindow::TargetKind).toString(), "wall tile");
    EXPECT_EQ(cell(216, TableWindow::Kind).toString(), "small asteroid");
    auto background = [&](int code) { return cell(code, TableWindow::Code, Qt::BackgroundRole); };
    EXPECT_TRUE(background(170).isValid());
    EXPECT_NE(background(170), background(5));
    EXPECT_TRUE(cell(170, TableWindow::Code, Qt::ToolTipRole).toString().contains("another kind"));
    EXPECT_FALSE(cell(5, TableWindow::Code, Qt::ToolTipRole).toString().contains("another kind"));
}

}  // namespace
}  // namespace karvell::test
