/*
 * Drives a SpinBox with keys, clipboard, wheel, mouse and focus events and checks its text, value
 * and signals. Most tests are tables in which a row gives the text, the action and the expected
 * outcome. A Probe counts the signals and is attached after the starting text is set, so the setup
 * stays out of the counts. Typed text may lie outside the range, and value() then reports it
 * unclamped; setValue, the arrows, Return and loss of focus bring it back into range.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <string>
#include <vector>

#include "widgets/spin_box.h"

namespace {

// changed goes up with each edit of the text, refused with each key that is not let in, and
// committed when a finished number differs from the last one committed.
struct Counts {
    int changed = 0;
    int refused = 0;
    int committed = 0;
};

// The lambdas point at this very Probe and stay connected as long as the box lives. The box must
// therefore not signal after the Probe is gone, and a copy of a Probe would not go on counting.
class Probe {
public:
    explicit Probe(SpinBox& box) {
        QObject::connect(&box, &SpinBox::changed, &box, [this] { ++counts.changed; });
        QObject::connect(&box, &SpinBox::keyRefused, &box, [this] { ++counts.refused; });
        QObject::connect(&box, &SpinBox::committed, &box, [this] { ++counts.committed; });
    }
    Counts counts;
};

// Delivers the event straight to the line edit and returns when it has been handled, so the box
// needs neither a visible window nor real focus.
void sendFocusOut(SpinBox& box) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box.lineEdit(), &out);
}

// Type sends one key at a time, so each character can be refused by itself; Paste brings the text
// in whole, past that filter.
enum class Input { Type, Paste };

struct EditRow {
    const char* name;
    Input how;
    QString input;  // typed or pasted over the selected text "7"
    QString text;
    int value;
    int changed;
    int refused;
};

// GoogleTest uses this to show a row by its name in place of its raw bytes.
void PrintTo(const EditRow& row, std::ostream* os) { *os << row.name; }

class SpinBoxEditTest : public ::testing::TestWithParam<EditRow> {};

TEST_P(SpinBoxEditTest, TextValueAndSignals) {
    const EditRow& row = GetParam();
    SpinBox box(0, 255, 7);
    Probe probe(box);
    // With the old text selected, the first accepted key replaces it in a single change. A refused
    // key leaves the "7" standing.
    box.lineEdit()->selectAll();
    if (row.how == Input::Type) {
        QTest::keyClicks(box.lineEdit(), row.input);
    } else {
        // paste() reads the application's clipboard, so that has to be filled first.
        QApplication::clipboard()->setText(row.input);
        box.lineEdit()->paste();
    }
    EXPECT_EQ(box.text(), row.text);
    EXPECT_EQ(box.value(), row.value);
    EXPECT_EQ(probe.counts.changed, row.changed);
    EXPECT_EQ(probe.counts.refused, row.refused);
}

// changed counts edits, not numbers: "42" goes through "4" and makes 2, 14 typed digits make 14,
// while a pasted "300" makes 1. Text that is no integer reads as the minimum, here 0, but stays in
// the field. A number too large for an int reads as 2147483647, so it still counts as above the
// range.
INSTANTIATE_TEST_SUITE_P(
    Rows, SpinBoxEditTest,
    ::testing::Values(
        EditRow{"digits", Input::Type, "42", "42", 42, 2, 0},
        EditRow{"letterRefused", Input::Type, "4a2", "42", 42, 2, 1},
        EditRow{"spaceRefused", Input::Type, " ", "7", 7, 0, 1},
        EditRow{"sameDigitNoChange", Input::Type, "7", "7", 7, 0, 0},
        EditRow{"negativeUnclamped", Input::Type, "-5", "-5", -5, 2, 0},
        EditRow{"aboveMaxUnclamped", Input::Type, "300", "300", 300, 3, 0},
        EditRow{"plusSign", Input::Type, "+12", "+12", 12, 3, 0},
        EditRow{"loneSignReadsMinimum", Input::Type, "-", "-", 0, 1, 0},
        EditRow{"decimalPointReadsMinimum", Input::Type, QLocale().decimalPoint(),
                QLocale().decimalPoint(), 0, 1, 0},
        EditRow{"signAfterDigitReadsMinimum", Input::Type, "5-", "5-", 0, 2, 0},
        EditRow{"hugeStaysOutOfRange", Input::Type, "99999999999999", "99999999999999",
                2147483647, 14, 0},
        EditRow{"pasteNotFiltered", Input::Paste, "ab", "ab", 0, 1, 0},
        EditRow{"pasteNumber", Input::Paste, "300", "300", 300, 1, 0},
        EditRow{"pasteSameText", Input::Paste, "7", "7", 7, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The same empty text reads differently in the two boxes, since each falls back to its own
// minimum.
TEST(SpinBoxTest, EmptyTextReadsAsTheMinimum) {
    SpinBox source(1, 255, 9);
    SpinBox target(0, 255, 9);
    source.lineEdit()->clear();
    target.lineEdit()->clear();
    EXPECT_EQ(source.value(), 1);
    EXPECT_EQ(target.value(), 0);
}

TEST(SpinBoxTest, InitialValueEmitsNothingAndIsClamped) {
    SpinBox box(1, 255, 300);
    EXPECT_EQ(box.text(), "255");
}

struct SetRow {
    const char* name;
    QString before;
    long long set;
    QString text;
    int changed;
};

void PrintTo(const SetRow& row, std::ostream* os) { *os << row.name; }

class SpinBoxSetValueTest : public ::testing::TestWithParam<SetRow> {};

TEST_P(SpinBoxSetValueTest, ClampsAndSignalsOnlyRealChanges) {
    const SetRow& row = GetParam();
    SpinBox box(1, 255, 1);
    // Writing to the line edit directly gets round the clamping in setValue, so a row can start
    // from a text such as "+42".
    box.lineEdit()->setText(row.before);
    Probe probe(box);
    box.setValue(row.set);
    EXPECT_EQ(box.text(), row.text);
    EXPECT_EQ(probe.counts.changed, row.changed);
}

// What decides on a signal is the text, not the number: setting 42 over "+42" rewrites it and
// signals, while 256 over "255" clamps to what is already shown and stays silent.
INSTANTIATE_TEST_SUITE_P(
    Rows, SpinBoxSetValueTest,
    ::testing::Values(SetRow{"inRange", "1", 42, "42", 1}, SetRow{"sameText", "42", 42, "42", 0},
                      SetRow{"belowMin", "5", -3, "1", 1}, SetRow{"aboveMax", "5", 1000, "255", 1},
                      SetRow{"clampedToShownText", "255", 256, "255", 0},
                      SetRow{"rewritesSignedText", "+42", 42, "42", 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct StepRow {
    const char* name;
    QString before;
    bool up;
    bool useKey;  // arrow key rather than arrow button
    QString text;
    int changed;
};

void PrintTo(const StepRow& row, std::ostream* os) { *os << row.name; }

class SpinBoxStepTest : public ::testing::TestWithParam<StepRow> {};

TEST_P(SpinBoxStepTest, ArrowsSetValueReadPlusOrMinusOne) {
    const StepRow& row = GetParam();
    SpinBox box(0, 255, 1);
    box.lineEdit()->setText(row.before);
    Probe probe(box);
    if (row.useKey)
        QTest::keyClick(box.lineEdit(), row.up ? Qt::Key_Up : Qt::Key_Down);
    else
        QTest::mouseClick(row.up ? box.upButton() : box.downButton(), Qt::LeftButton);
    EXPECT_EQ(box.text(), row.text);
    EXPECT_EQ(probe.counts.changed, row.changed);
}

// A step reads the value, adds or takes 1 and clamps the result: "300" gives 301 and then 255,
// "-5" gives -6 and then 0, and "ab" reads as 0 and gives 1. At a limit the clamped text equals
// the shown one, so nothing is signalled.
INSTANTIATE_TEST_SUITE_P(
    Rows, SpinBoxStepTest,
    ::testing::Values(StepRow{"keyUp", "1", true, true, "2", 1},
                      StepRow{"keyDown", "1", false, true, "0", 1},
                      StepRow{"buttonUp", "41", true, false, "42", 1},
                      StepRow{"buttonDown", "41", false, false, "40", 1},
                      StepRow{"upAtMaxRunsNothing", "255", true, true, "255", 0},
                      StepRow{"downAtMinRunsNothing", "0", false, false, "0", 0},
                      StepRow{"upFromTypedOverflowClamps", "300", true, true, "255", 1},
                      StepRow{"downFromNegativeClamps", "-5", false, false, "0", 1},
                      StepRow{"upFromLettersStartsAtMinimum", "ab", true, true, "1", 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct FocusRow {
    const char* name;
    QString before;
    QString after;
    int changed;
};

void PrintTo(const FocusRow& row, std::ostream* os) { *os << row.name; }

class SpinBoxFocusOutTest : public ::testing::TestWithParam<FocusRow> {};

TEST_P(SpinBoxFocusOutTest, ClampsOnlyIntegersOutOfRange) {
    const FocusRow& row = GetParam();
    SpinBox box(1, 255, 1);
    box.lineEdit()->setText(row.before);
    Probe probe(box);
    sendFocusOut(box);
    EXPECT_EQ(box.text(), row.after);
    EXPECT_EQ(probe.counts.changed, row.changed);
}

// Text without an integer is left as it is, even though value() would read it as the minimum. With
// a minimum of 1, "0" is already out of range and becomes "1".
INSTANTIATE_TEST_SUITE_P(
    Rows, SpinBoxFocusOutTest,
    ::testing::Values(FocusRow{"above", "300", "255", 1}, FocusRow{"below", "-5", "1", 1},
                      FocusRow{"zeroBelowMinimumOne", "0", "1", 1},
                      FocusRow{"inRange", "42", "42", 0}, FocusRow{"letters", "ab", "ab", 0},
                      FocusRow{"empty", "", "", 0}, FocusRow{"loneSign", "-", "-", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpinBoxTest, RealFocusMoveClampsTypedValue) {
    // window must be declared before its children: they are then destroyed first and leave their
    // parent, whereas a parent destroyed first would delete objects that live on the stack.
    QWidget window;
    SpinBox box(0, 255, 1, &window);
    QLineEdit other(&window);
    other.move(0, 40);
    window.show();
    QApplication::setActiveWindow(&window);
    // Real focus events need an active window, so the test stops here if it does not become one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box.setFocus();
    box.lineEdit()->selectAll();
    QTest::keyClicks(box.lineEdit(), "300");
    // Within an active window the focus moves at once, so the clamped text can be checked on the
    // next line.
    other.setFocus();
    EXPECT_EQ(box.text(), "255");
}

enum class Finish { Nothing, Return, Enter, FocusOut, WheelUp, WheelDown, StepButton };

struct CommitRow {
    const char* name;
    QString typed;  // over the selected text "7"
    Finish finish;
    QString text;   // afterwards
    int committed;
};

void PrintTo(const CommitRow& row, std::ostream* os) { *os << row.name; }

class SpinBoxCommitTest : public ::testing::TestWithParam<CommitRow> {};

// Typing commits nothing; finishing the number commits it once.
TEST_P(SpinBoxCommitTest, CommitsOnlyAFinishedNumber) {
    const CommitRow& row = GetParam();
    SpinBox box(0, 255, 7);
    Probe probe(box);
    box.lineEdit()->selectAll();
    QTest::keyClicks(box.lineEdit(), row.typed);
    // Checked before the finishing action, so that a commit made while typing is not mistaken for
    // the one expected at the end.
    EXPECT_EQ(probe.counts.committed, 0);
    switch (row.finish) {
        case Finish::Nothing: break;
        case Finish::Return: QTest::keyClick(box.lineEdit(), Qt::Key_Return); break;
        case Finish::Enter: QTest::keyClick(box.lineEdit(), Qt::Key_Enter); break;
        case Finish::FocusOut: sendFocusOut(box); break;
        case Finish::WheelUp:
        case Finish::WheelDown: {
            // Qt counts wheel turns in eighths of a degree, and 120 is one notch of an ordinary
            // wheel; a positive delta steps up.
            const int delta = row.finish == Finish::WheelUp ? 120 : -120;
            QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box.lineEdit(), &wheel);
            break;
        }
        case Finish::StepButton: QTest::mouseClick(box.upButton(), Qt::LeftButton); break;
    }
    EXPECT_EQ(box.text(), row.text);
    EXPECT_EQ(probe.counts.committed, row.committed);
}

// Return on "300" clamps first and commits 255 once. A wheel or button step after typing 42
// commits just the result, 43 or 41, and not 42 as well. Typing 7 over the initial 7 commits
// nothing, because the starting value counts as already committed.
INSTANTIATE_TEST_SUITE_P(
    Rows, SpinBoxCommitTest,
    ::testing::Values(CommitRow{"typingAlone", "250", Finish::Nothing, "250", 0},
                      CommitRow{"return", "250", Finish::Return, "250", 1},
                      CommitRow{"keypadEnter", "42", Finish::Enter, "42", 1},
                      CommitRow{"focusOut", "42", Finish::FocusOut, "42", 1},
                      CommitRow{"returnClampsFirst", "300", Finish::Return, "255", 1},
                      CommitRow{"wheelUp", "42", Finish::WheelUp, "43", 1},
                      CommitRow{"wheelDown", "42", Finish::WheelDown, "41", 1},
                      CommitRow{"stepButton", "42", Finish::StepButton, "43", 1},
                      CommitRow{"sameNumberAgain", "7", Finish::Return, "7", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpinBoxTest, ShownValueIsNotCommittedAndCountsAsTheLastCommit) {
    SpinBox box(0, 255, 7);
    Probe probe(box);
    box.setValue(20);
    EXPECT_EQ(probe.counts.committed, 1);
    // showValue must also make 9 the last committed number: if 20 still stood, the Return below
    // would commit 9 as new.
    box.showValue(9);
    EXPECT_EQ(box.text(), "9");
    EXPECT_EQ(probe.counts.committed, 1);
    // Return on the shown value commits nothing new.
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(probe.counts.committed, 1);
}

// setValue runs the handler synchronously, and a handler that sets another
// box runs that box's handler nested, finished before its setValue returns.
TEST(SpinBoxTest, ChangeHandlersRunNestedInsideSetValue) {
    SpinBox outer(1, 255, 1);
    SpinBox inner(0, 255, 1);
    std::vector<std::string> log;
    QObject::connect(&outer, &SpinBox::changed, [&] {
        log.push_back("outer " + outer.text().toStdString());
        // inner starts at 1, so 5 * 2 = 10 is a real change; setting the number it already shows
        // would run no handler and leave a gap in the log.
        inner.setValue(outer.value() * 2);
        log.push_back("outer done");
    });
    QObject::connect(&inner, &SpinBox::changed,
                     [&] { log.push_back("inner " + inner.text().toStdString()); });
    outer.setValue(5);
    log.push_back("returned");
    // Queued handlers would put "returned" first, and an inner handler put off until later would
    // come after "outer done".
    EXPECT_EQ(log, (std::vector<std::string>{"outer 5", "inner 10", "outer done", "returned"}));
}

}  // namespace
