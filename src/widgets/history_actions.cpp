/*
 * Copies captions and enabled flags onto both actions; nothing is remembered, so each history
 * change needs another call.
 */
#include "widgets/history_actions.h"

#include <QAction>

void showHistory(QAction* undo, QAction* redo, const karvell::HistoryCaptions& captions) {
    undo->setText(QString::fromStdString(captions.undo));
    undo->setEnabled(captions.canUndo);
    redo->setText(QString::fromStdString(captions.redo));
    redo->setEnabled(captions.canRedo);
}
