#include "widgets/file_open_action.h"

#include <QFileDialog>

FileOpenAction::FileOpenAction(const QString& caption, const QString& nameFilter,
                               const QString& defaultSuffix, QObject* parent)
    : QAction(caption, parent), nameFilter_(nameFilter), defaultSuffix_(defaultSuffix) {
    connect(this, &QAction::triggered, this, &FileOpenAction::run);
}

FileOpenAction::~FileOpenAction() = default;

QFileDialog* FileOpenAction::dialog() {
    if (!dialog_) {
        dialog_ = std::make_unique<QFileDialog>();
        // Qt's own dialog behaves the same on every platform and has no
        // read-only check box to hide.
        dialog_->setOption(QFileDialog::DontUseNativeDialog);
        dialog_->setAcceptMode(saving_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // A new target level is chosen by typing a name that does not exist yet.
        dialog_->setFileMode(QFileDialog::AnyFile);
        dialog_->setNameFilter(nameFilter_);
        dialog_->setDefaultSuffix(defaultSuffix_);
        dialog_->setSizeGripEnabled(true);
        dialog_->setWindowModality(Qt::ApplicationModal);
    }
    return dialog_.get();
}

void FileOpenAction::setSaving(bool saving) {
    saving_ = saving;
    if (dialog_) dialog_->setAcceptMode(saving_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
}

void FileOpenAction::run() {
    QFileDialog* d = dialog();
    if (!lastPath_.isEmpty()) d->selectFile(lastPath_);
    if (d->exec() != QDialog::Accepted) return;
    const QStringList files = d->selectedFiles();
    if (!files.isEmpty() && !files.first().isEmpty()) acceptPath(files.first());
}

void FileOpenAction::acceptPath(const QString& path) {
    lastPath_ = path;
    emit accepted(path);
}
