#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <vector>

#include "form_fixture.h"
#include "widgets/picture_box.h"
#include "widgets/spin_box.h"

namespace karvell::test {
namespace {

// What the white frames of a code leave visible on a 304 x 160 picture,
// worked out by hand from the two frame rectangles.
WhitePixels frameOf(int code) {
    switch (code) {
        case 0: return {17, QRect(0, 0, 1, 17)};        // the left edge, rows 0-16
        case 1: return {93, QRect(0, 0, 17, 17)};       // outer ring cut at top and left
        case 2: return {110, QRect(15, 0, 18, 17)};     // cut at the top
        case 20: return {110, QRect(0, 15, 17, 18)};    // cut at the left
        case 30: return {128, QRect(159, 15, 18, 18)};
        case 42: return {128, QRect(47, 31, 18, 18)};
        case 191: return {17, QRect(0, 159, 17, 1)};    // bottom row only
        case 200: return {18, QRect(143, 159, 18, 1)};
        case 230: case 255: return {0, QRect()};        // wholly outside
    }
    ADD_FAILURE() << "no frame worked out for " << code;
    return {};
}

void expectFrame(const PictureBox* box, int code) {
    const WhitePixels seen = whitePixels(box->picture());
    const WhitePixels expected = frameOf(code);
    EXPECT_EQ(seen.count, expected.count) << box->objectName().toStdString() << " code " << code;
    EXPECT_EQ(seen.bounds, expected.bounds) << box->objectName().toStdString() << " code " << code;
}

void expectNoFrame(const PictureBox* box) {
    EXPECT_EQ(whitePixels(box->picture()).count, 0) << box->objectName().toStdString();
}

class PickerTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        showActiveForm();
    }
    // Typed over the box's selected text; an empty text clears the box.
    static void retype(SpinBox* box, const QString& text) {
        box->setFocus();
        box->lineEdit()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
        else
            QTest::keyClicks(box->lineEdit(), text);
    }
    static void enter(SpinBox* box, const QString& text) {
        retype(box, text);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    }
    static void clickTile(PictureBox* box, int column, int row) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(16 * column + 5, 16 * row + 7));
    }
    static karvell::SwapTable identity() { return {}; }
};

TEST_F(PickerTest, ArrowingTheSourceShowsItsEntryAndFramesBothPictures) {
    QTest::keyClick(form_->ui().SourceSpin->lineEdit(), Qt::Key_Up);
    EXPECT_EQ(form_->ui().SourceSpin->text(), "2");
    EXPECT_EQ(form_->ui().DestSpin->text(), "2");
    EXPECT_EQ(session_.translation().table(), identity());
    expectFrame(form_->ui().SourceEd, 2);
    expectFrame(form_->ui().DestEd, 2);
    // The frames live in the pictures only.
    EXPECT_EQ(session_.translation().sourceTileset(), makeTileset());
    EXPECT_EQ(session_.translation().targetTileset(), makeTileset());
}

TEST_F(PickerTest, ClickingATargetTileStoresItForTheSource) {
    clickTile(form_->ui().DestEd, 3, 2);
    EXPECT_EQ(form_->ui().DestSpin->text(), "42");
    karvell::SwapTable expected;
    expected.set(1, 42);
    EXPECT_EQ(session_.translation().table(), expected);
    expectFrame(form_->ui().DestEd, 42);
    expectNoFrame(form_->ui().SourceEd);

    // Choosing source 42 shows its own entry, which leaves the table alone.
    clickTile(form_->ui().SourceEd, 3, 2);
    EXPECT_EQ(form_->ui().SourceSpin->text(), "42");
    EXPECT_EQ(form_->ui().DestSpin->text(), "42");
    EXPECT_EQ(session_.translation().table(), expected);
    expectFrame(form_->ui().SourceEd, 42);
}

TEST_F(PickerTest, ClickingTheChosenTileAgainDoesNothing) {
    clickTile(form_->ui().DestEd, 3, 2);
    session_.translation().setTableEntry(1, 9, false);
    form_->ui().DestEd->picture().setPixel(100, 100, qRgb(1, 2, 3));
    clickTile(form_->ui().DestEd, 3, 2);
    EXPECT_EQ(session_.translation().table()[1], 9);
    EXPECT_EQ(form_->ui().DestEd->picture().pixel(100, 100), qRgb(1, 2, 3));
}

enum class Finish { Nothing, Return, FocusOut };

struct TypedRow {
    const char* name;
    bool verify;
    QString typed;
    Finish finish;
    QString shown;  // the box's text afterwards
    int stored;     // SwapTable[1] afterwards
    int framed;     // what DestEd frames; -1: nothing, the picture is not redrawn
};

void PrintTo(const TypedRow& row, std::ostream* os) { *os << row.name; }

class TypedTargetTest : public PickerTest, public ::testing::WithParamInterface<TypedRow> {};

// Typing stores nothing; the finished number is stored or refused, and then
// the box shows what the table holds.
TEST_P(TypedTargetTest, TheFinishedNumberIsStoredOrRefused) {
    const TypedRow& row = GetParam();
    form_->ui().CheckVal->setChecked(row.verify);
    retype(form_->ui().DestSpin, row.typed);
    EXPECT_EQ(session_.translation().table(), identity()) << "while typing";
    if (row.finish == Finish::Return)
        QTest::keyClick(form_->ui().DestSpin->lineEdit(), Qt::Key_Return);
    else if (row.finish == Finish::FocusOut)
        form_->ui().Edit1->setFocus();
    EXPECT_EQ(form_->ui().DestSpin->text(), row.shown);
    EXPECT_EQ(session_.translation().table()[1], row.stored);
    for (int c = 2; c < 256; ++c) ASSERT_EQ(session_.translation().table()[c], c);
    if (row.framed < 0)
        expectNoFrame(form_->ui().DestEd);
    else
        expectFrame(form_->ui().DestEd, row.framed);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TypedTargetTest,
    ::testing::Values(
        TypedRow{"typingAloneStoresNothing", false, "42", Finish::Nothing, "42", 1, -1},
        TypedRow{"verified250RefusedBoxShowsTheEntry", true, "250", Finish::Return, "1", 1, -1},
        TypedRow{"verified200RefusedOnLeaving", true, "200", Finish::FocusOut, "1", 1, -1},
        TypedRow{"unverified200", false, "200", Finish::Return, "200", 200, 200},
        TypedRow{"verified300ClampedThenRefused", true, "300", Finish::Return, "1", 1, -1},
        TypedRow{"unverified300Clamped", false, "300", Finish::Return, "255", 255, 255},
        TypedRow{"unverified230FramesNothing", false, "230", Finish::Return, "230", 230, 230},
        TypedRow{"zero", false, "0", Finish::Return, "0", 0, 0},
        TypedRow{"clearedStoresZero", true, "", Finish::Return, "0", 0, 0},
        TypedRow{"plusSignSpelledPlainly", true, "+42", Finish::FocusOut, "42", 42, 42},
        TypedRow{"tile42", true, "42", Finish::Return, "42", 42, 42}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PickerTest, ARefusalSaysWhyAndAStoredNumberSaysWhatChanged) {
    retype(form_->ui().DestSpin, "250");
    QTest::keyClick(form_->ui().DestSpin->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(form_->statusText().startsWith("Target 250 ")) << form_->statusText().toStdString();
    retype(form_->ui().DestSpin, "86");
    QTest::keyClick(form_->ui().DestSpin->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(form_->statusText(), "Code 1 now translates to 86");
    // One finished number is one undo step.
    EXPECT_EQ(form_->ui().Undo1->text(), QString("Undo Code 1 \u2192 86"));
    // An entry that changes what the tiles do in the game says so at once.
    form_->ui().SourceSpin->setValue(171);
    retype(form_->ui().DestSpin, "2");
    QTest::keyClick(form_->ui().DestSpin->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(form_->statusText(), "Code 171 now translates to 2: safe-zone tiles become wall tiles");
}

TEST_F(PickerTest, VerifiedSourceAbove190ChangesNothing) {
    form_->ui().SourceSpin->setValue(190);
    const QImage source = form_->ui().SourceEd->picture();
    const QImage dest = form_->ui().DestEd->picture();
    QTest::keyClick(form_->ui().SourceSpin->lineEdit(), Qt::Key_Up);
    EXPECT_EQ(form_->ui().SourceSpin->text(), "191");
    EXPECT_EQ(form_->ui().DestSpin->text(), "190");
    EXPECT_EQ(form_->ui().SourceEd->picture(), source);
    EXPECT_EQ(form_->ui().DestEd->picture(), dest);
    // A target chosen meanwhile is not stored.
    clickTile(form_->ui().DestEd, 3, 2);
    EXPECT_EQ(form_->ui().DestSpin->text(), "42");
    EXPECT_EQ(session_.translation().table(), identity());
    EXPECT_EQ(form_->ui().DestEd->picture(), dest);
}

TEST_F(PickerTest, UnverifiedCodesAbove190AreFramedAtTheBottomEdge) {
    form_->ui().CheckVal->setChecked(false);
    form_->ui().SourceSpin->setValue(191);
    expectFrame(form_->ui().SourceEd, 191);
    EXPECT_EQ(form_->ui().DestSpin->text(), "191");
    expectFrame(form_->ui().DestEd, 191);
}

TEST_F(PickerTest, StoredEntryAbove190IsShownButNotFramedWhenVerified) {
    form_->ui().CheckVal->setChecked(false);
    form_->ui().SourceSpin->setValue(5);
    form_->ui().DestSpin->setValue(200);
    form_->ui().SourceSpin->setValue(2);
    expectFrame(form_->ui().DestEd, 2);
    form_->ui().CheckVal->setChecked(true);
    form_->ui().SourceSpin->setValue(5);
    EXPECT_EQ(form_->ui().DestSpin->text(), "200");
    expectFrame(form_->ui().DestEd, 2);
}

// A source typed out of range, the focus still in its box, then a click on
// DestEd: the target box changes and no table entry is touched.
TEST_F(PickerTest, TypedSourceOutOfRangeNeverReachesTheTable) {
    for (const bool verify : {true, false}) {
        for (const QString typed : {"-5", "300"}) {
            SCOPED_TRACE(typed.toStdString() + (verify ? " verified" : ""));
            session_.translation().resetTable();
            form_->ui().DestSpin->setValue(1);
            form_->ui().CheckVal->setChecked(verify);
            retype(form_->ui().SourceSpin, typed);
            const QImage dest = form_->ui().DestEd->picture();
            clickTile(form_->ui().DestEd, 3, 2);
            EXPECT_TRUE(form_->ui().SourceSpin->lineEdit()->hasFocus());
            EXPECT_EQ(form_->ui().SourceSpin->text(), typed);
            EXPECT_EQ(form_->ui().DestSpin->text(), "42");
            EXPECT_EQ(session_.translation().table(), identity());
            EXPECT_EQ(form_->ui().DestEd->picture(), dest);
        }
    }
}

TEST_F(PickerTest, TypedSourceZeroWritesEntryZero) {
    retype(form_->ui().SourceSpin, "0");
    clickTile(form_->ui().DestEd, 3, 2);
    karvell::SwapTable expected;
    expected.set(0, 42);
    EXPECT_EQ(session_.translation().table(), expected);
}

TEST_F(PickerTest, ClearedSourceSelectsCodeOne) {
    form_->ui().CheckVal->setChecked(false);
    session_.translation().setTableEntry(1, 77, false);
    form_->ui().SourceSpin->setValue(5);
    retype(form_->ui().SourceSpin, "");
    EXPECT_EQ(form_->ui().DestSpin->text(), "77");
    expectFrame(form_->ui().SourceEd, 1);
}

TEST_F(PickerTest, TileCommandRemovesTheFrameUntilTheTargetChanges) {
    clickTile(form_->ui().DestEd, 3, 2);
    form_->ui().THorizontal1->trigger();
    expectNoFrame(form_->ui().DestEd);
    clickTile(form_->ui().DestEd, 0, 0);
    expectFrame(form_->ui().DestEd, 1);
}

// A refusal says why and how to allow it; the next accepted choice takes the
// words away, and a target the program itself shows is never called refused.
TEST_F(PickerTest, RefusalsSayWhyInTheStatusLine) {
    const QString allow = " has no tile picture; clear Verify Values to use codes above 190";
    enter(form_->ui().DestSpin, "200");
    EXPECT_EQ(form_->statusText(), "Target 200" + allow);
    enter(form_->ui().DestSpin, "20");
    EXPECT_EQ(form_->statusText(), "Code 1 now translates to 20");

    form_->ui().SourceSpin->setValue(190);
    QTest::keyClick(form_->ui().SourceSpin->lineEdit(), Qt::Key_Up);
    EXPECT_EQ(form_->statusText(), "Source 191" + allow);
    clickTile(form_->ui().DestEd, 3, 2);
    EXPECT_EQ(form_->statusText(), "Source 191" + allow);

    form_->ui().CheckVal->setChecked(false);
    // A finished 300 is clamped as the box is left, said, then stored.
    enter(form_->ui().DestSpin, "300");
    EXPECT_EQ(form_->statusText(), "Target 300 is outside 0-255: the box made it 255; Code 191 now translates to 255");
    retype(form_->ui().SourceSpin, "-5");
    EXPECT_EQ(form_->statusText(), "Source -5 is outside 1-255; leaving the box makes it 1");
    clickTile(form_->ui().DestEd, 3, 2);
    EXPECT_EQ(form_->statusText(), "Target 42 is not stored: source -5 is outside 0-255");

    // An entry above 190 shown for a chosen source, with the rule checked, is no refusal.
    form_->ui().SourceSpin->setValue(5);
    form_->ui().DestSpin->setValue(200);
    form_->ui().SourceSpin->setValue(6);
    form_->ui().CheckVal->setChecked(true);
    form_->ui().SourceSpin->setValue(5);
    EXPECT_EQ(form_->ui().DestSpin->text(), "200");
    EXPECT_EQ(form_->statusText(), "");
}

// The pickers work without a mouse: arrows move the highlight, which changes
// nothing; Space or Return picks the highlighted tile as a click would.
TEST_F(PickerTest, KeyboardMovesTheHighlightAndPicks) {
    PictureBox* dest = form_->ui().DestEd;
    dest->setFocus();
    ASSERT_EQ(dest->cursorCell(), QPoint(0, 0));  // on code 1, the target's entry
    QTest::keyClick(dest, Qt::Key_Right);
    QTest::keyClick(dest, Qt::Key_Right);
    QTest::keyClick(dest, Qt::Key_Down);
    QTest::keyClick(dest, Qt::Key_Left);
    EXPECT_EQ(dest->cursorCell(), QPoint(1, 1));
    EXPECT_EQ(session_.translation().table(), identity());
    QTest::keyClick(dest, Qt::Key_Space);
    EXPECT_EQ(session_.translation().table()[1], 21);
    EXPECT_EQ(form_->statusText(), "Code 1 now translates to 21");

    // The highlight stays on the grid, and the source picker picks the same way.
    PictureBox* source = form_->ui().SourceEd;
    source->setFocus();
    for (int i = 0; i < 3; ++i) QTest::keyClick(source, Qt::Key_Up);
    QTest::keyClick(source, Qt::Key_Left);
    EXPECT_EQ(source->cursorCell(), QPoint(0, 0));
    QTest::keyClick(source, Qt::Key_Down);
    QTest::keyClick(source, Qt::Key_Return);
    EXPECT_EQ(form_->ui().SourceSpin->text(), "20");
    EXPECT_EQ(form_->ui().DestSpin->text(), "20");
    // Choosing a source moves the target's highlight to its entry.
    EXPECT_EQ(dest->cursorCell(), QPoint(0, 1));
}

}  // namespace
}  // namespace karvell::test
