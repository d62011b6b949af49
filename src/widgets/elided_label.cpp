/*
 * Keeps one full string and derives the visible text from it. New text, a new line count and each
 * resize all end in elide(), which writes the base label's text and tooltip. The size hints
 * measure the full string rather than the shown one, so cutting the text does not lower the width
 * the label asks for.
 */
#include "widgets/elided_label.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QTextLayout>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setCursor(Qt::PointingHandCursor);
}

void ElidedLabel::setFullText(const QString& text, const QString& details) {
    fullText_ = text;
    details_ = details;
    // sizeHint() depends on the full text, so the layout has to ask again.
    updateGeometry();
    elide();
}

void ElidedLabel::setLines(int lines) {
    lines_ = std::max(1, lines);
    setWordWrap(lines_ > 1);
    setAlignment(lines_ > 1 ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter);
    updateGeometry();
    elide();
}

// The full text is what the label would like; it makes do with any width.
QSize ElidedLabel::minimumSizeHint() const {
    // A width of 0 lets a layout squeeze the label below its text.
    return {0, lines_ * fontMetrics().lineSpacing() + 2 * margin() + contentsMargins().top() +
                   contentsMargins().bottom()};
}

QSize ElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(fullText_) + 2 * margin(), minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void ElidedLabel::elide() {
    const int room = std::max(1, contentsRect().width() - 2 * margin());
    QString shown;
    if (lines_ == 1) {
        shown = fontMetrics().elidedText(fullText_, Qt::ElideMiddle, room);
    } else {
        // The first lines as they wrap; the last one takes the rest, cut at its end.
        QTextLayout layout(fullText_, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The line has no extent until its width is set; textStart() and textLength() are read
            // only after this.
            line.setLineWidth(room);
            const QString part = fullText_.mid(line.textStart(), line.textLength());
            if (++lines == lines_) {
                // Runs from this line's start to the end of the whole text, so an ellipsis appears
                // only if that rest is too wide.
                shown += fontMetrics().elidedText(fullText_.mid(line.textStart()), Qt::ElideRight, room);
                break;
            }
            shown += part.endsWith(' ') ? part.chopped(1) + '\n' : part + '\n';
        }
        layout.endLayout();
        if (shown.endsWith('\n')) shown.chop(1);
        // If only line breaks differ, nothing was cut: the full text goes back in, so that
        // showsAll() holds and the tooltip does not repeat it.
        if (QString(shown).replace('\n', ' ').simplified() == fullText_.simplified()) shown = fullText_;
    }
    setText(shown);
    QString tip = shown == fullText_ ? QString() : fullText_;
    if (!details_.isEmpty()) tip += (tip.isEmpty() ? QString() : QStringLiteral("\n\n")) + details_;
    setToolTip(tip);
}
