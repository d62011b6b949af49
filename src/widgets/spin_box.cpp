/*
 * Pairs a line edit with two step buttons and tells two kinds of change apart by remembering two
 * texts. shownText_ filters the edit's own signal down to changed(), while committedText_ decides
 * whether commit() has anything new to announce. Arrow keys, wheel and buttons go through stepBy()
 * to setValue(); Return and loss of focus go through commitTyped(). The keys, wheel and focus loss
 * are caught by an event filter on the line edit, before it handles them itself.
 */
#include "widgets/spin_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QLocale>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <climits>

namespace {
constexpr int kButtonWidth = 13;
}

SpinBox::SpinBox(int minimum, int maximum, int value, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), edit_(new QLineEdit(this)),
      up_(new QToolButton(this)), down_(new QToolButton(this)) {
    edit_->setText(QString::number(std::clamp(value, minimum, maximum)));
    edit_->installEventFilter(this);
    setFocusProxy(edit_);
    setFocusPolicy(Qt::StrongFocus);

    for (QToolButton* button : {up_, down_}) {
        // Clicking a step button must not take the focus from the edit, or the FocusOut branch
        // would commit the typing before the step.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    connect(up_, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(down_, &QToolButton::clicked, this, [this] { stepBy(-1); });

    // Connected last so that the initial text above runs nothing. The line edit
    // also reports a selection typed over by the same text; only real changes count.
    shownText_ = edit_->text();
    // Starting out equal means that leaving an untouched box announces nothing.
    committedText_ = shownText_;
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text == shownText_) return;
        shownText_ = text;
        emit changed();
    }, Qt::DirectConnection);
}

std::optional<long long> SpinBox::parseInteger(const QString& text) {
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Empty text and a lone sign both end here.
    if (i == text.size()) return std::nullopt;
    // The cap of LLONG_MAX / 20 also guards the arithmetic: ten times it plus a digit is about
    // half of LLONG_MAX, so no length of input overflows.
    long long magnitude = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9') return std::nullopt;
        // Saturate well outside any range a box can have.
        magnitude = std::min<long long>(magnitude * 10 + (c.unicode() - u'0'), LLONG_MAX / 20);
    }
    return negative ? -magnitude : magnitude;
}

int SpinBox::value() const {
    const std::optional<long long> v = parseInteger(edit_->text());
    if (!v) return minimum_;
    // Limited to what an int holds, not to the box's range: "300" in a box of 0 to 255 reads as
    // 300 until it is committed.
    return static_cast<int>(std::clamp<long long>(*v, INT_MIN, INT_MAX));
}

void SpinBox::setValue(long long value) {
    const QString text = QString::number(std::clamp<long long>(value, minimum_, maximum_));
    // A differing text emits changed() from inside setText(), so it comes before committed().
    if (text != edit_->text()) edit_->setText(text);
    commit();
}

void SpinBox::showValue(long long value) {
    const QString text = QString::number(std::clamp<long long>(value, minimum_, maximum_));
    if (text != edit_->text()) edit_->setText(text);
    // Marks the shown text as already committed, so a later loss of focus does not announce it.
    committedText_ = edit_->text();
}

void SpinBox::commit() {
    if (edit_->text() == committedText_) return;
    // Recorded before the signal, so a handler that sets the same value again does not cause a
    // second committed().
    committedText_ = edit_->text();
    // The typing is the owner's step now: the box's own undo starts afresh,
    // so that Ctrl+Z reaches the owner's Undo (setText clears the history).
    if (edit_->isUndoAvailable() || edit_->isRedoAvailable()) {
        // setText() moves the cursor to the end, so its place is saved and put back.
        const int cursor = edit_->cursorPosition();
        const QSignalBlocker quiet(edit_);
        edit_->setText(edit_->text());
        edit_->setCursorPosition(cursor);
    }
    emit committed();
}

// Widened before adding, so a step up from INT_MAX does not overflow.
void SpinBox::stepBy(int steps) { setValue(static_cast<long long>(value()) + steps); }

QString SpinBox::text() const { return edit_->text(); }

bool SpinBox::acceptsTyped(const QString& text) const {
    const QString decimalPoint = locale().decimalPoint();
    // Checks characters singly, not the number they form: "+-1" passes here, yet parseInteger()
    // gives nothing for it.
    for (const QChar c : text) {
        const bool ok = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' ||
                        decimalPoint.contains(c);
        if (!ok) return false;
    }
    return true;
}

bool SpinBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            stepBy(key->key() == Qt::Key_Up ? 1 : -1);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            commitTyped();
            return true;
        }
        // Shortcuts (paste, cut, select all) carry control characters or modifiers;
        // only plain typed characters are filtered.
        const QString typed = key->text();
        const bool shortcut =
            key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const bool printable = !typed.isEmpty() && std::all_of(typed.begin(), typed.end(),
                                                               [](QChar c) { return c.isPrint(); });
        if (!shortcut && printable && !acceptsTyped(typed)) {
            QApplication::beep();
            emit keyRefused();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Not consumed: the line edit still gets the event and handles its own loss of focus.
        commitTyped();
    } else if (event->type() == QEvent::Wheel) {
        // One step per wheel event, whatever the size of the turn; a purely sideways turn is
        // swallowed without a step.
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta != 0) stepBy(delta > 0 ? 1 : -1);
        return true;
    }
    return false;
}

void SpinBox::commitTyped() {
    // A number out of range is clamped first, as the toolkit's boxes do.
    const std::optional<long long> v = parseInteger(edit_->text());
    // In a box of 0 to 255, typing 300 emits clamped(300), then setValue() writes "255" and
    // commits. If 255 was the last committed text, committed() stays silent. Text that spells no
    // integer is committed as it stands.
    if (v && (*v < minimum_ || *v > maximum_)) {
        emit clamped(*v);
        setValue(*v);
    }
    else
        commit();
}

void SpinBox::resizeEvent(QResizeEvent*) {
    const int w = width();
    const int h = height();
    // In a box narrower than the buttons they take the whole width, leaving the edit 0 rather than
    // a negative width.
    const int bw = std::min(kButtonWidth, w);
    edit_->setGeometry(0, 0, w - bw, h);
    up_->setGeometry(w - bw, 0, bw, h / 2);
    // Takes the odd pixel: a height of 21 splits into 10 and 11.
    down_->setGeometry(w - bw, h / 2, bw, h - h / 2);
}
