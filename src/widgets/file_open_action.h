#pragma once

#include <QAction>
#include <QString>

#include <memory>

class QFileDialog;

// An open-file action: owns its own file dialog, which starts with the name last
// chosen in it and may name a file that does not exist yet. A confirmed
// dialog hands the full path to accepted().
class FileOpenAction : public QAction {
    Q_OBJECT
public:
    // nameFilter in the dialog's form, e.g. "Subspace map files (*.lvl)";
    // defaultSuffix without the dot, or empty.
    FileOpenAction(const QString& caption, const QString& nameFilter,
                   const QString& defaultSuffix, QObject* parent = nullptr);
    ~FileOpenAction() override;

    // Made on first use, then kept, so that it remembers its folder and name.
    QFileDialog* dialog();
    // A dialog for saving: its button says so and it asks before replacing a file.
    // Takes effect at once, on a dialog already made too.
    void setSaving(bool saving);
    QString lastPath() const { return lastPath_; }

    // What a confirmed dialog does; tests call it to skip the modal dialog.
    void acceptPath(const QString& path);

signals:
    void accepted(const QString& path);

private:
    void run();

    QString nameFilter_;
    QString defaultSuffix_;
    QString lastPath_;
    bool saving_ = false;
    std::unique_ptr<QFileDialog> dialog_;
};
