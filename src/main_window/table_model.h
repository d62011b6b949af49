#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QPixmap>
#include <QString>

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "session/session.h"

// The translation table's rows (tableRow) for the table window, with each
// code's picture and its target's, coloured by the entry's state. Editing a
// target stores it as a typed entry (enterTypedTarget), said through `status`.
class TableModel : public QAbstractTableModel {
public:
    TableModel(karvell::Session& session, std::function<void(const QString&)> status,
               std::function<void(int)> edited, QObject* parent);

    // The colours the rows may have, with what each means, for a legend.
    static std::vector<std::pair<QColor, QString>> legend();

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void rowsChanged(int first, int last);
    void sourcePicturesChanged();
    void targetPicturesChanged();
    bool used(int code) const;

private:
    static QVariant pictureOr(const std::array<QPixmap, 256>& pictures, int code);

    karvell::Session& session_;
    std::function<void(const QString&)> status_;
    std::function<void(int)> edited_;
    std::array<QPixmap, 256> sourcePictures_;
    std::array<QPixmap, 256> targetPictures_;
};
