/*
 * Edits one region of the map in a dialog. form_ reads the region, the constructor fills the
 * widgets from it, and fields() gathers them again. Nothing is written to the map until accept
 * passes those fields to form_.apply. A refusal keeps the dialog open with its reason shown, and
 * success stores the report and closes it.
 */
#include "editor_window/region_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/text.h"
#include "editor_window/dialog_parts.h"

namespace {

// A line on what a choice does in the game, under its box.
QLabel* effectLine(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    QFont font = label->font();
    // Relative to the label's own font, so it follows the size the user has set.
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    label->setContentsMargins(22, 0, 0, 4);
    // A palette role rather than a fixed colour keeps the text dimmed in light and dark themes.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QSpinBox* coordinateBox(int shown) {
    auto* box = new QSpinBox;
    // The range must come before the value, because a new QSpinBox stops at 99 and would cut 512
    // down to that.
    box->setRange(0, 1024);
    // Qt shows this text in place of the minimum, so a stored 0 reads as the ship's own position.
    box->setSpecialValueText(QStringLiteral("where the ship is"));
    box->setValue(shown);
    return box;
}

}  // namespace

RegionDialog::RegionDialog(karvell::MapDocument& map, std::size_t region, QWidget* parent)
    : QDialog(parent), map_(map), form_(map.regions().list(), region) {
    // A reference into form_, which is a member and so outlives the constructor.
    const karvell::RegionFields& read = form_.fields();
    setWindowTitle(QString::fromStdString(form_.title()));
    auto* layout = new QVBoxLayout(this);

    auto* form = new QFormLayout;
    name_ = new QLineEdit(QString::fromStdString(read.name));
    name_->setObjectName("RegionName");
    form->addRow(QStringLiteral("&Name:"), name_);
    layout->addLayout(form);

    auto* game = new QGroupBox(QStringLiteral("In the game"));
    auto* gameLayout = new QVBoxLayout(game);
    gameLayout->setSpacing(0);
    for (std::size_t i = 0; i < std::size(karvell::kRegionFlags); ++i) {
        const karvell::RegionFlag flag = karvell::kRegionFlags[i];
        auto* box = new QCheckBox(QString::fromUtf8(karvell::flagCaption(flag)));
        box->setObjectName(karvell::flagChunk(flag));
        box->setChecked(read.flags[i]);
        box->setToolTip(QString::fromUtf8(karvell::flagChunk(flag)));
        // The box is stored by the flag's value but was filled by its position i, and fields()
        // reads back by position. kRegionFlags must therefore list the flags in the order of their
        // values.
        flags_[static_cast<std::size_t>(flag)] = box;
        gameLayout->addWidget(box);
        gameLayout->addWidget(effectLine(QString::fromUtf8(karvell::flagEffect(flag))));
    }
    warp_ = new QCheckBox(QStringLiteral("Auto-warp"));
    warp_->setObjectName("rAWP");
    warp_->setChecked(read.autoWarp);
    gameLayout->addWidget(warp_);
    auto* warpRow = new QHBoxLayout;
    warpRow->setContentsMargins(22, 0, 0, 0);
    warpX_ = coordinateBox(read.warpX);
    warpY_ = coordinateBox(read.warpY);
    arena_ = new QLineEdit(QString::fromStdString(read.arena));
    arena_->setMaxLength(karvell::AutoWarp::kLongestArena);
    arena_->setPlaceholderText(QStringLiteral("this arena"));
    warpRow->addWidget(new QLabel(QStringLiteral("x")));
    warpRow->addWidget(warpX_);
    warpRow->addWidget(new QLabel(QStringLiteral("y")));
    warpRow->addWidget(warpY_);
    warpRow->addWidget(new QLabel(QStringLiteral("arena")));
    warpRow->addWidget(arena_, 1);
    gameLayout->addLayout(warpRow);
    gameLayout->addWidget(effectLine(QStringLiteral(
        "Entering the region warps the ship to x, y (from 1 to 1024, or where it is); with an arena name, "
        "into that arena.")));
    // Switching the warp off only disables the boxes. They keep their contents, and fields() still
    // reports them next to autoWarp.
    const auto enableWarp = [this](bool on) {
        warpX_->setEnabled(on);
        warpY_->setEnabled(on);
        arena_->setEnabled(on);
    };
    // toggled is emitted only on a change, and the box was set before the connection, so the first
    // state is applied by hand.
    enableWarp(warp_->isChecked());
    connect(warp_, &QCheckBox::toggled, this, enableWarp);
    layout->addWidget(game);

    auto* colourRow = new QHBoxLayout;
    colourButton_ = new QPushButton;
    colourButton_->setObjectName("RegionColour");
    // Otherwise Enter in a field could press this button instead of OK, since push buttons in a
    // dialog are auto-default.
    colourButton_->setAutoDefault(false);
    // Only the shown colour is set here. colour_ is written by setColour alone, which keeps a
    // colour that was merely displayed apart from one that was picked.
    shownColour_ = form_.colour();
    showColour();
    connect(colourButton_, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(QColor::fromRgb(shownColour_), this, QStringLiteral("Region colour"));
        // Cancelling the colour dialog returns an invalid colour and changes nothing. The mask
        // drops the alpha byte: 0xFF3366CC becomes 0x3366CC.
        if (chosen.isValid()) setColour(chosen.rgb() & 0xFFFFFFu);
    });
    colourRow->addWidget(new QLabel(QStringLiteral("Colour:")));
    colourRow->addWidget(colourButton_);
    colourRow->addStretch(1);
    layout->addLayout(colourRow);
    layout->addWidget(effectLine(QStringLiteral("How the editors show the region (rCOL); the game does not use it.")));

    kept_ = new QLabel(QString::fromStdString(form_.kept()));
    kept_->setObjectName("KeptParts");
    kept_->setWordWrap(true);
    layout->addWidget(kept_);

    error_ = addErrorLine(layout, QStringLiteral("RegionError"));

    addOkCancel(this, layout);
}

void RegionDialog::setColour(std::uint32_t rgb) {
    // Masked here as well, so that a caller may pass a value with alpha; showColour prints six
    // digits and relies on it.
    colour_ = rgb & 0xFFFFFFu;
    shownColour_ = *colour_;
    showColour();
}

void RegionDialog::showColour() {
    QPixmap swatch(40, 14);
    swatch.fill(QColor::fromRgb(shownColour_));
    colourButton_->setIcon(QIcon(swatch));
    colourButton_->setIconSize(swatch.size());
    // Padded with zeros to six digits, so 0x00ff00 shows as #00ff00.
    colourButton_->setText(QString::asprintf("#%06x", shownColour_));
}

// Reads the widgets as they stand and checks nothing; whether the values are acceptable is settled
// by form_.apply in accept.
karvell::RegionFields RegionDialog::fields() const {
    karvell::RegionFields fields;
    fields.name = name_->text().toStdString();
    for (std::size_t i = 0; i < flags_.size(); ++i) fields.flags[i] = flags_[i]->isChecked();
    fields.autoWarp = warp_->isChecked();
    fields.warpX = warpX_->value();
    fields.warpY = warpY_->value();
    fields.arena = arena_->text().toStdString();
    fields.colour = colour_;
    return fields;
}

void RegionDialog::accept() {
    karvell::Report report = form_.apply(map_, fields());
    if (!report.ok) {
        error_->setText(QString::fromStdString(report.text));
        error_->show();
        // Returning without QDialog::accept leaves the dialog open with everything typed still in
        // place.
        return;
    }
    // Stored before the dialog closes, because QDialog::accept emits its signals at once and a
    // listener may ask for the report.
    report_ = std::move(report);
    QDialog::accept();
}
