#pragma once

#include "session/history.h"

class QAction;

// Keeps a window's Undo and Redo actions in step with a history: "Undo Paint"
// or plain "Undo", greyed out when there is nothing to take back.
void showHistory(QAction* undo, QAction* redo, const karvell::HistoryCaptions& captions);
