#pragma once

#include <QObject>
#include <QPointer>

#include "editor_window/map_form.h"
#include "main_window/form1.h"
#include "widgets/spin_box.h"

// The two windows meet only here: "Edit Map" shows the editor, closing the
// main window closes the editor, and the editor paints with the target picker's code.
inline void connectWindows(TForm1& form, TMapForm& editor) {
    QObject::connect(&form, &TForm1::editMapRequested, &editor, &TMapForm::showFromEditMap);
    QObject::connect(&form, &TForm1::closing, &editor, &QWidget::hide);
    editor.setPaintCode([picker = QPointer<SpinBox>(form.DestSpin)] {
        return picker ? picker->value() : 0;
    });
}
