#pragma once

#include <QObject>
#include <QPointer>

#include "editor_window/map_form.h"
#include "main_window/form1.h"
#include "main_window/table_window.h"

// The windows meet only here. The table window follows the source picker and
// hands chosen rows and typed entries back to the main window.
inline void connectTableWindow(TForm1& form, TableWindow& table) {
    QObject::connect(&form, &TForm1::tableWindowRequested, &table, &TableWindow::open);
    QObject::connect(&form, &TForm1::sourceCodeChanged, &table, &TableWindow::showSource);
    QObject::connect(&form, &TForm1::closing, &table, &QWidget::close);
    QObject::connect(&table, &TableWindow::sourceChosen, &form, &TForm1::chooseSource);
    QObject::connect(&table, &TableWindow::entryEdited, &form, &TForm1::entryEdited);
}

// "Edit Map" shows the editor; closing the main window closes the editor. The
// editor is asked first whether its unsaved edits may go.
inline void connectEditor(TForm1& form, TMapForm& editor) {
    QObject::connect(&form, &TForm1::editMapRequested, &editor, &TMapForm::showFromEditMap);
    QObject::connect(&form, &TForm1::closing, &editor, &QWidget::hide);
    form.setEditsGuard([editor = QPointer<TMapForm>(&editor)] { return !editor || editor->offerToSave(); });
    QObject::connect(&editor, &TMapForm::messagesRequested, &form, &TForm1::showMessages);
    QObject::connect(&editor, &TMapForm::levelDropped, &form, &TForm1::openLevelForEditing);
}

inline void connectWindows(TForm1& form, TableWindow& table, TMapForm& editor) {
    connectTableWindow(form, table);
    connectEditor(form, editor);
}
