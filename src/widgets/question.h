#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// A question the program asks before work would be lost: a sentence and the
// answers on its buttons, the last one being "Cancel" (what Escape and the
// close box choose).
struct Question {
    QString text;
    QStringList answers;
};

// Asks and returns the index of the answer chosen. Windows hold one of these
// so that tests can answer in place of the user.
using Asker = std::function<int(QWidget* parent, const Question& question)>;

// The toolkit's modal message box, with the answers as its buttons.
int askWithMessageBox(QWidget* parent, const Question& question);
