#pragma once

#include <QWidget>

#include "session/session.h"

class QAbstractItemModel;
class QCheckBox;
class QLabel;
class QTableView;
class TableModel;

// The translation table as a list of all 256 source codes: the source tile,
// the code, how many tiles of it the source level holds, the target code
// (edited in place) and the target tile. A view of the session: edits go
// through it, and every change it announces is shown at once.
class TableWindow : public QWidget, private karvell::SessionObserver {
    Q_OBJECT
public:
    enum Column { SourceTile, Code, Count, Kind, Arrow, Target, TargetTile, TargetKind, ColumnCount };

    explicit TableWindow(karvell::Session& session, QWidget* parent = nullptr);
    ~TableWindow() override;

    QTableView* view() const { return view_; }
    QAbstractItemModel* model() const;
    // "Only codes the source level uses".
    QCheckBox* usedOnly() const { return usedOnly_; }
    QString statusText() const;

    // Selects the row of a code, as when the pickers' source changed, without
    // announcing it back.
    void showSource(int code);
    // Swap > "Translation table...": shows the window on the row of this code.
    void open(int code);

signals:
    // The user selected the row of this code.
    void sourceChosen(int code);
    // The user stored a new target for this code in place.
    void entryEdited(int code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFilter();
    void showStatus(const QString& text);

    void sourceTilesetChanged() override;
    void targetTilesetChanged() override;
    void tableChanged(int source) override;
    void usageChanged() override;

    karvell::Session& session_;
    TableModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QCheckBox* usedOnly_ = nullptr;
    QLabel* status_ = nullptr;
    bool showing_ = false;
};
