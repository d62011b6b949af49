/*
 * Builds a modal box with one button per answer and turns the clicked button back into an index,
 * relying on the buttons being listed in the order of the answers.
 */
#include "widgets/question.h"

#include <QMessageBox>
#include <QPushButton>

int askWithMessageBox(QWidget* parent, const Question& question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Karvell"), question.text,
                    QMessageBox::NoButton, parent);
    box.setObjectName("QuestionBox");
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < question.answers.size(); ++i) {
        const bool last = i + 1 == question.answers.size();
        buttons.append(box.addButton(question.answers[i],
                                     last ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
    }
    if (!buttons.isEmpty()) {
        box.setDefaultButton(static_cast<QPushButton*>(buttons.first()));
        box.setEscapeButton(buttons.last());
    }
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    // A button not in the list gives -1, which becomes the last answer; with three answers that is
    // 2.
    const int chosen = static_cast<int>(buttons.indexOf(box.clickedButton()));
    return chosen < 0 ? static_cast<int>(question.answers.size()) - 1 : chosen;
}
