/*
 * Sorts a map's attributes into fields for the standard keys and table rows for the rest, then
 * reads the widgets back as a list of edits. Each edit carries the place its entry was read from,
 * or none if it is new; an entry read earlier and absent from the list is one to be removed.
 * problem() checks that list against the entries as read, and accept() closes the dialog only when
 * it finds nothing. The dialog itself changes no map: edits() is its whole result.
 */
#include "editor_window/map_properties_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include "editor_window/dialog_parts.h"

namespace {

// Captions and hints are matched to kKnownAttributeKeys by position. A key added there needs an
// entry at the same index in both arrays, or the constructor's loop reads past their end.
constexpr const char* kCaptions[] = {"&Name:", "&Version:", "&Zone:", "&Map creator:", "&Tileset creator:",
                                     "&Program:"};
constexpr const char* kHints[] = {"the map's title", "", "the zone it is meant for", "name <email>", "name <email>",
                                  "the program that wrote it"};

// Each row of the other entries keeps the place it was read from; new rows have none.
constexpr int kPlaceRole = Qt::UserRole;
// Negative, so it cannot be mistaken for a place, which is an index counted from 0.
constexpr int kNewRow = -1;

}  // namespace

MapPropertiesDialog::MapPropertiesDialog(std::vector<karvell::AttributeEntry> read, QWidget* parent)
    : QDialog(parent), read_(std::move(read)) {
    setWindowTitle(QStringLiteral("Map properties"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (std::size_t k = 0; k < karvell::kKnownAttributeKeys.size(); ++k) {
        fields_[k] = new QLineEdit;
        fields_[k]->setObjectName(karvell::kKnownAttributeKeys[k]);
        fields_[k]->setPlaceholderText(QString::fromUtf8(kHints[k]));
        form->addRow(QString::fromUtf8(kCaptions[k]), fields_[k]);
    }
    layout->addLayout(form);

    others_ = new QTableWidget(0, 2);
    others_->setObjectName("OtherAttributes");
    others_->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Value")});
    others_->horizontalHeader()->setStretchLastSection(true);
    others_->verticalHeader()->hide();
    // The first entry of a standard key fills its field; the rest are rows.
    for (const karvell::AttributeEntry& entry : read_) {
        // The size of the key list, one past the last index, stands for "no field".
        std::size_t known = karvell::kKnownAttributeKeys.size();
        for (std::size_t k = 0; k < karvell::kKnownAttributeKeys.size(); ++k)
            if (!known_[k] && karvell::sameAttributeKey(entry.attribute.key, karvell::kKnownAttributeKeys[k])) known = k;
        if (known < karvell::kKnownAttributeKeys.size()) {
            // The whole entry is kept, not just its value, because edits() needs its place and its
            // own spelling of the key. A filled slot also sends a second entry with the same key
            // to the table, where it stays visible.
            known_[known] = entry;
            fields_[known]->setText(QString::fromStdString(entry.attribute.value));
            fields_[known]->setToolTip(QStringLiteral("Written as %1").arg(QString::fromStdString(entry.attribute.key)));
            continue;
        }
        addRow(QString::fromStdString(entry.attribute.key), QString::fromStdString(entry.attribute.value));
        // addRow() marks every row as new, so the place must be set after it. The row just added
        // is the last one.
        others_->item(others_->rowCount() - 1, 0)->setData(kPlaceRole, static_cast<int>(entry.place));
    }
    layout->addWidget(new QLabel(QStringLiteral("Other entries:")));
    layout->addWidget(others_, 1);
    auto* rowButtons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("&Add"));
    add->setObjectName("AddAttribute");
    auto* remove = new QPushButton(QStringLiteral("&Remove"));
    remove->setObjectName("RemoveAttribute");
    // Otherwise Enter in one of the line edits could press Add or Remove, as QDialog lets
    // auto-default buttons take that key.
    for (QPushButton* b : {add, remove}) b->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, [this] {
        addRow({}, {});
        others_->editItem(others_->item(others_->rowCount() - 1, 0));
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // Removing the row is all it takes to delete an entry, since edits() lists only what is in
        // the table. currentRow() is -1 when no cell is current.
        if (others_->currentRow() >= 0) others_->removeRow(others_->currentRow());
    });
    rowButtons->addWidget(add);
    rowButtons->addWidget(remove);
    rowButtons->addStretch(1);
    layout->addLayout(rowButtons);

    error_ = addErrorLine(layout, QStringLiteral("AttributeError"));
    addOkCancel(this, layout);
    resize(440, 420);
}

// The key's item carries the place, so it must be there even for an empty key.
void MapPropertiesDialog::addRow(const QString& key, const QString& value) {
    const int row = others_->rowCount();
    others_->insertRow(row);
    auto* keyItem = new QTableWidgetItem(key);
    keyItem->setData(kPlaceRole, kNewRow);
    others_->setItem(row, 0, keyItem);
    others_->setItem(row, 1, new QTableWidgetItem(value));
}

// Standard fields come first in their fixed order, then the table's rows from top to bottom.
std::vector<karvell::AttributeEdit> MapPropertiesDialog::edits() const {
    std::vector<karvell::AttributeEdit> edits;
    for (std::size_t k = 0; k < karvell::kKnownAttributeKeys.size(); ++k) {
        const std::string value = fields_[k]->text().toStdString();
        // A field read as "Ann" and then cleared adds nothing, which removes the entry; one read
        // empty and left empty is kept under its place. A field with no entry behind it adds a new
        // one once it has text.
        if (known_[k]) {
            // An emptied field removes the entry, unless it was empty already.
            if (!value.empty() || known_[k]->attribute.value.empty())
                edits.push_back({known_[k]->place, {known_[k]->attribute.key, value}});
        } else if (!value.empty()) {
            edits.push_back({std::nullopt, {karvell::kKnownAttributeKeys[k], value}});
        }
    }
    for (int row = 0; row < others_->rowCount(); ++row) {
        const QTableWidgetItem* key = others_->item(row, 0);
        const QTableWidgetItem* value = others_->item(row, 1);
        // item() returns null for a cell without an item; such a cell counts as empty, and a
        // missing key as a new row.
        const int place = key ? key->data(kPlaceRole).toInt() : kNewRow;
        const std::string keyText = key ? key->text().toStdString() : std::string();
        const std::string valueText = value ? value->text().toStdString() : std::string();
        // A new row left blank is no entry.
        if (place == kNewRow && keyText.empty() && valueText.empty()) continue;
        karvell::AttributeEdit edit{std::nullopt, {keyText, valueText}};
        // A row that was read keeps its place even with its key or value changed, so it counts as
        // an edit of that entry and not as a new one. If blanked it is still listed, and
        // attributeEditProblem() gets to judge it.
        if (place != kNewRow) edit.place = static_cast<std::size_t>(place);
        edits.push_back(edit);
    }
    return edits;
}

QString MapPropertiesDialog::problem() const {
    return QString::fromStdString(karvell::attributeEditProblem(edits(), read_));
}

void MapPropertiesDialog::accept() {
    // Checked afresh at each OK, so a message from an earlier try is replaced by the current one.
    const QString why = problem();
    if (!why.isEmpty()) {
        error_->setText(why);
        error_->show();
        return;
    }
    QDialog::accept();
}
