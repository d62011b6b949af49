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
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    label->setContentsMargins(22, 0, 0, 4);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// What a coordinate box shows for a stored value: 0 stands for the ship's
// own coordinate, which the file keeps as -1.
int shownCoordinate(std::int16_t value) { return value < 0 ? 0 : std::min<int>(value, 1024); }

QSpinBox* coordinateBox(std::int16_t value) {
    auto* box = new QSpinBox;
    box->setRange(0, 1024);
    box->setSpecialValueText(QStringLiteral("where the ship is"));
    box->setValue(shownCoordinate(value));
    return box;
}

}  // namespace

RegionDialog::RegionDialog(const karvell::MapDocument& map, std::size_t region, QWidget* parent)
    : QDialog(parent), map_(map), region_(region) {
    const karvell::MapRegions& regions = map.regions().list();
    read_ = regions[region].properties;
    const QString title = QString::fromStdString(karvell::regionName(karvell::printableText(read_.name), region + 1));
    setWindowTitle(QStringLiteral("Properties of %1").arg(title));
    auto* layout = new QVBoxLayout(this);

    auto* form = new QFormLayout;
    name_ = new QLineEdit(QString::fromStdString(read_.name));
    name_->setObjectName("RegionName");
    form->addRow(QStringLiteral("&Name:"), name_);
    layout->addLayout(form);

    auto* game = new QGroupBox(QStringLiteral("In the game"));
    auto* gameLayout = new QVBoxLayout(game);
    gameLayout->setSpacing(0);
    for (const karvell::RegionFlag flag : karvell::kRegionFlags) {
        auto* box = new QCheckBox(QString::fromUtf8(karvell::flagCaption(flag)));
        box->setObjectName(karvell::flagChunk(flag));
        box->setChecked(karvell::flagOf(read_, flag));
        box->setToolTip(QString::fromUtf8(karvell::flagChunk(flag)));
        flags_[static_cast<std::size_t>(flag)] = box;
        gameLayout->addWidget(box);
        gameLayout->addWidget(effectLine(QString::fromUtf8(karvell::flagEffect(flag))));
    }
    warp_ = new QCheckBox(QStringLiteral("Auto-warp"));
    warp_->setObjectName("rAWP");
    warp_->setChecked(read_.autoWarp.has_value());
    gameLayout->addWidget(warp_);
    auto* warpRow = new QHBoxLayout;
    warpRow->setContentsMargins(22, 0, 0, 0);
    const karvell::AutoWarp warp = read_.autoWarp.value_or(karvell::AutoWarp{});
    warpX_ = coordinateBox(warp.x);
    warpY_ = coordinateBox(warp.y);
    arena_ = new QLineEdit(QString::fromStdString(warp.arena.value_or("")));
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
    const auto enableWarp = [this](bool on) {
        warpX_->setEnabled(on);
        warpY_->setEnabled(on);
        arena_->setEnabled(on);
    };
    enableWarp(warp_->isChecked());
    connect(warp_, &QCheckBox::toggled, this, enableWarp);
    layout->addWidget(game);

    auto* colourRow = new QHBoxLayout;
    colourButton_ = new QPushButton;
    colourButton_->setObjectName("RegionColour");
    colourButton_->setAutoDefault(false);
    shownColour_ = regions.colour(region);
    showColour();
    connect(colourButton_, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(QColor::fromRgb(shownColour_), this, QStringLiteral("Region colour"));
        if (chosen.isValid()) setColour(chosen.rgb() & 0xFFFFFFu);
    });
    colourRow->addWidget(new QLabel(QStringLiteral("Colour:")));
    colourRow->addWidget(colourButton_);
    colourRow->addStretch(1);
    layout->addLayout(colourRow);
    layout->addWidget(effectLine(QStringLiteral("How the editors show the region (rCOL); the game does not use it.")));

    QString kept;
    for (const std::string& type : regions[region].kept) kept += (kept.isEmpty() ? "" : ", ") + QString::fromStdString(type);
    kept_ = new QLabel(kept.isEmpty() ? QStringLiteral("Nothing else is stored with it.")
                                      : QStringLiteral("Kept as they are: %1").arg(kept));
    kept_->setObjectName("KeptParts");
    kept_->setWordWrap(true);
    layout->addWidget(kept_);

    error_ = addErrorLine(layout, QStringLiteral("RegionError"));

    addOkCancel(this, layout);
}

void RegionDialog::setColour(std::uint32_t rgb) {
    colour_ = rgb & 0xFFFFFFu;
    shownColour_ = *colour_;
    showColour();
}

void RegionDialog::showColour() {
    QPixmap swatch(40, 14);
    swatch.fill(QColor::fromRgb(shownColour_));
    colourButton_->setIcon(QIcon(swatch));
    colourButton_->setIconSize(swatch.size());
    colourButton_->setText(QString::asprintf("#%06x", shownColour_));
}

karvell::RegionProperties RegionDialog::properties() const {
    karvell::RegionProperties p = read_;
    p.name = name_->text().toStdString();
    for (const karvell::RegionFlag flag : karvell::kRegionFlags)
        karvell::flagOf(p, flag) = flags_[static_cast<std::size_t>(flag)]->isChecked();
    if (!warp_->isChecked()) {
        p.autoWarp.reset();
    } else {
        karvell::AutoWarp warp;
        warp.x = static_cast<std::int16_t>(warpX_->value() == 0 ? karvell::AutoWarp::kShipsOwn : warpX_->value());
        warp.y = static_cast<std::int16_t>(warpY_->value() == 0 ? karvell::AutoWarp::kShipsOwn : warpY_->value());
        if (!arena_->text().isEmpty()) warp.arena = arena_->text().toStdString();
        // A warp the fields show as it was read stays as it was written.
        const karvell::AutoWarp was = read_.autoWarp.value_or(karvell::AutoWarp{});
        const bool untouched = read_.autoWarp && warpX_->value() == shownCoordinate(was.x) &&
                               warpY_->value() == shownCoordinate(was.y) &&
                               arena_->text().toStdString() == was.arena.value_or("");
        p.autoWarp = untouched ? read_.autoWarp : warp;
    }
    if (colour_) p.colour = colour_;
    return p;
}

QString RegionDialog::problem() const {
    const karvell::RegionProperties p = properties();
    if (p.name != read_.name)
        if (std::string problem = map_.regions().nameProblem(p.name, region_); !problem.empty())
            return QString::fromStdString(problem);
    if (p.autoWarp && p.autoWarp->arena)
        if (std::string problem = karvell::arenaNameProblem(*p.autoWarp->arena); !problem.empty())
            return QString::fromStdString(problem);
    return {};
}

void RegionDialog::accept() {
    const QString why = problem();
    if (!why.isEmpty()) {
        error_->setText(why);
        error_->show();
        return;
    }
    QDialog::accept();
}
