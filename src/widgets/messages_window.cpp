/*
 * Rebuilds the whole text from the session's message log rather than appending to it. The window
 * observes the session from construction to destruction, but a logged message causes a rebuild
 * only while the window is visible. showHistory() rebuilds before showing, which catches up on
 * what arrived while it was hidden.
 */
#include "widgets/messages_window.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QVBoxLayout>

#include <chrono>

MessagesWindow::MessagesWindow(karvell::Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session) {
    setObjectName("MessagesWindow");
    setWindowTitle(QStringLiteral("Messages"));
    view_ = new QPlainTextEdit(this);
    view_->setObjectName("MessageHistory");
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(view_);
    resize(640, 360);
    new QShortcut(QKeySequence::Cancel, this, this, &QWidget::close);
    // Registered once view_ exists, since a notification can lead to refresh(), which writes to
    // it.
    session_.addObserver(this);
    refresh();
}

// The session is held by reference and used here, so it must outlive the window.
MessagesWindow::~MessagesWindow() { session_.removeObserver(this); }

QString MessagesWindow::text() const { return view_->toPlainText(); }

void MessagesWindow::showHistory() {
    refresh();
    show();
    raise();
    activateWindow();
}

void MessagesWindow::messageLogged() {
    if (isVisible()) refresh();
}

void MessagesWindow::refresh() {
    QString text;
    const auto& entries = session_.messages().entries();
    // Walks the log from its end, which puts the last entry at the top.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(entry->at.time_since_epoch()).count();
        const QString time = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"));
        text += time + QStringLiteral("  ") + QString::fromStdString(entry->where) +
                (entry->failed ? QStringLiteral(" \u00B7 failed") : QString()) + QStringLiteral("\n    ") +
                QString::fromStdString(entry->text) + '\n';
        for (const std::string& line : entry->details) text += QStringLiteral("      ") + QString::fromStdString(line) + '\n';
        text += '\n';
    }
    if (text.isEmpty()) text = QStringLiteral("No messages yet.");
    view_->setPlainText(text);
    view_->moveCursor(QTextCursor::Start);
}
