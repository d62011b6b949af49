#pragma once

#include <QDialog>

#include <array>
#include <optional>
#include <vector>

#include "level/map_attributes.h"

class QLabel;
class QLineEdit;
class QTableWidget;

// Map > "Properties...": the map's attributes, the standard keys as named
// fields and every other entry as a key and a value. Keys keep the spelling
// the file gives them; one entry a key. OK is refused, with the reason
// shown, while an entry cannot be written.
class MapPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    MapPropertiesDialog(std::vector<karvell::AttributeEntry> read, QWidget* parent = nullptr);

    // The attributes as the fields say, each with the place it was read from.
    std::vector<karvell::AttributeEdit> edits() const;
    QString problem() const;

    // The field of a standard key (kKnownAttributeKeys' order).
    QLineEdit* field(std::size_t known) const { return fields_[known]; }
    QTableWidget* others() const { return others_; }
    // A new row of the other entries.
    void addRow(const QString& key, const QString& value);

    void accept() override;

private:
    std::vector<karvell::AttributeEntry> read_;
    // The entry each standard field was filled from.
    std::array<std::optional<karvell::AttributeEntry>, karvell::kKnownAttributeKeys.size()> known_;
    std::array<QLineEdit*, karvell::kKnownAttributeKeys.size()> fields_{};
    QTableWidget* others_ = nullptr;
    QLabel* error_ = nullptr;
};
