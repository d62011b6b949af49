#pragma once

#include <QWidget>

#include "session/session.h"

class QPlainTextEdit;

// The message history: everything this run's windows said, newest first,
// each with its time, its window and the whole list behind it, to read in
// full what a status line had to cut short.
class MessagesWindow : public QWidget, private karvell::SessionObserver {
    Q_OBJECT
public:
    explicit MessagesWindow(karvell::Session& session, QWidget* parent = nullptr);
    ~MessagesWindow() override;

    // What the window shows, as plain text.
    QString text() const;
    // Shows the window, raised, the newest message at the top.
    void showHistory();

private:
    void messageLogged() override;
    void refresh();

    karvell::Session& session_;
    QPlainTextEdit* view_ = nullptr;
};
