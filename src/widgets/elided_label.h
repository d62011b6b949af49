#pragma once

#include <QLabel>

// A one-line label for a status line: text wider than the label is elided in
// the middle, and the whole text becomes the label's tooltip, so that a long
// message stays readable without widening its window.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString fullText_;
};
