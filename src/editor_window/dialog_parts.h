#pragma once

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>

// Pieces the editor's property dialogs share.

// A dark red line under the fields, hidden until there is something wrong.
inline QLabel* addErrorLine(QBoxLayout* layout, const QString& objectName) {
    auto* error = new QLabel;
    error->setObjectName(objectName);
    error->setWordWrap(true);
    QPalette red = error->palette();
    red.setColor(QPalette::WindowText, Qt::darkRed);
    error->setPalette(red);
    error->hide();
    layout->addWidget(error);
    return error;
}

// OK and Cancel, wired to the dialog's accept and reject.
inline void addOkCancel(QDialog* dialog, QBoxLayout* layout) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
}
