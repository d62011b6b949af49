#pragma once

#include <QLabel>

// A label for a status line: text longer than the label's lines is cut with
// an ellipsis (in the middle on one line, at the end of the last of several,
// the rest wrapped at word breaks), and the whole text becomes the tooltip, so
// that a long message stays readable without widening its window. A click
// asks for the whole story (the window opens its message history).
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // `details`, the list behind a short part of the sentence, joins the tooltip.
    void setFullText(const QString& text, const QString& details = {});
    const QString& fullText() const { return fullText_; }
    // How many lines the text may take (1 at first).
    void setLines(int lines);
    // Whether the label shows its whole text.
    bool showsAll() const { return text() == fullText_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void elide();
    QString fullText_;
    QString details_;
    int lines_ = 1;
};
