#pragma once

#include <QWidget>

#include <optional>

class QLineEdit;
class QToolButton;

// A spin box whose value is whatever integer its text spells, unclamped while
// the user types; changed() runs synchronously on every real text change.
// committed() runs once the user has finished a number: Return, leaving the
// box, an arrow key, the wheel, a step button, or setValue() from the program.
// Built on a line edit because the toolkit's own spin box clamps and fixes
// its text on every keystroke, which the pickers must not see.
class SpinBox : public QWidget {
    Q_OBJECT
public:
    // The initial value is written without emitting changed().
    SpinBox(int minimum, int maximum, int value, QWidget* parent = nullptr);

    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    // Optional sign then digits; anything else reads as the minimum. Huge
    // numbers saturate, which keeps them out of range.
    int value() const;
    // Clamps, writes the decimal text; emits changed() only if the text differs.
    void setValue(long long value);
    // Sets value() + steps, clamped: what the arrows and arrow keys do.
    void stepBy(int steps);
    // Shows a value without emitting committed(), for a box put back to what
    // its owner holds after a refusal.
    void showValue(long long value);

    QString text() const;
    QLineEdit* lineEdit() const { return edit_; }
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

    // The integer that text spells, or nothing.
    static std::optional<long long> parseInteger(const QString& text);

signals:
    void changed();
    void committed();
    // A typed character was refused (the box has beeped).
    void keyRefused();
    // A typed number out of range was turned into the nearest allowed value
    // (emitted before the value is committed).
    void clamped(long long typed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool acceptsTyped(const QString& text) const;
    // Emits committed() if the text differs from the last committed text.
    void commit();
    // Return or leaving the box: clamps a number out of range, then commits.
    void commitTyped();

    int minimum_;
    int maximum_;
    QLineEdit* edit_;
    QToolButton* up_;
    QToolButton* down_;
    QString shownText_;
    QString committedText_;
};
