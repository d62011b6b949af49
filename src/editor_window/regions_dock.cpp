#include "editor_window/regions_dock.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/text.h"
#include "editor_window/region_dialog.h"

namespace {

enum Column { kName, kTiles, kProperties };

QIcon swatch(std::uint32_t rgb) {
    QPixmap picture(14, 14);
    picture.fill(QColor::fromRgb(rgb));
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, 13, 13);
    return QIcon(picture);
}

std::optional<QString> askWithInputDialog(QWidget* parent, const QString& title, const QString& label,
                                          const QString& text) {
    bool ok = false;
    const QString name = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    if (!ok) return std::nullopt;
    return name;
}

}  // namespace

RegionsDock::RegionsDock(karvell::Session& session, QWidget* parent)
    : QDockWidget(QStringLiteral("Regions"), parent), session_(session), regions_(session.map()),
      askName_(&askWithInputDialog),
      runDialog_([](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; }) {
    setObjectName("RegionsDock");
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetClosable);
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    showAll_ = new QCheckBox(QStringLiteral("Show regions"));
    showAll_->setObjectName("ShowRegions");
    showAll_->setChecked(true);
    layout->addWidget(showAll_);
    list_ = new QTreeWidget;
    list_->setObjectName("RegionList");
    list_->setColumnCount(3);
    list_->setHeaderLabels({QStringLiteral("Region"), QStringLiteral("Tiles"), QStringLiteral("Properties")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->header()->setSectionResizeMode(kName, QHeaderView::ResizeToContents);
    list_->header()->setSectionResizeMode(kTiles, QHeaderView::ResizeToContents);
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    new_ = button("NewRegion", QStringLiteral("New..."));
    rename_ = button("RenameRegion", QStringLiteral("Rename..."));
    delete_ = button("DeleteRegion", QStringLiteral("Delete"));
    properties_ = button("RegionProperties", QStringLiteral("Properties..."));
    layout->addLayout(buttons);
    setWidget(body);

    connect(new_, &QPushButton::clicked, this, &RegionsDock::newRegion);
    connect(rename_, &QPushButton::clicked, this, &RegionsDock::renameRegion);
    connect(delete_, &QPushButton::clicked, this, &RegionsDock::deleteRegion);
    connect(properties_, &QPushButton::clicked, this, &RegionsDock::editProperties);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { editProperties(); });
    connect(showAll_, &QCheckBox::toggled, this, [this](bool shown) {
        regions_.setAllShown(shown);
        tellShown();
    });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (refreshing_) return;
        regions_.choose(item ? item->data(kName, Qt::UserRole).toUInt() : 0);
        updateButtons();
        emit chosenChanged(regions_.chosen());
        tellShown();
    });
    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (refreshing_ || column != kName) return;
        const std::uint32_t key = item->data(kName, Qt::UserRole).toUInt();
        const bool shown = item->checkState(kName) == Qt::Checked;
        if (shown == regions_.shown(key)) return;
        regions_.setShown(key, shown);
        tellShown();
    });
    session_.addObserver(this);
    refresh();
}

RegionsDock::~RegionsDock() { session_.removeObserver(this); }

std::optional<std::size_t> RegionsDock::chosen() const { return regions_.chosenPlace(); }

void RegionsDock::choose(std::size_t region) {
    if (QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(region))) list_->setCurrentItem(item);
}

RegionShow RegionsDock::show() const { return regions_.show(); }

void RegionsDock::setShown(std::size_t region, bool shown) {
    if (QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(region)))
        item->setCheckState(kName, shown ? Qt::Checked : Qt::Unchecked);
}

void RegionsDock::regionsChanged(const karvell::Rect&) { refresh(); }

void RegionsDock::refresh() {
    refreshing_ = true;
    const bool chosenMoved = regions_.regionsChanged();
    list_->clear();
    QTreeWidgetItem* current = nullptr;
    for (const karvell::RegionRow& row : regions_.rows()) {
        auto* item = new QTreeWidgetItem;
        item->setData(kName, Qt::UserRole, row.key);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(kName, row.shown ? Qt::Checked : Qt::Unchecked);
        item->setIcon(kName, swatch(row.colour));
        item->setText(kName, QString::fromStdString(row.name));
        item->setText(kTiles, QString::fromStdString(row.tilesText));
        item->setTextAlignment(kTiles, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(kProperties, QString::fromStdString(row.what));
        for (int c = 0; c < 3; ++c) item->setToolTip(c, QString::fromStdString(row.tip));
        list_->addTopLevelItem(item);
        if (row.chosen) current = item;
    }
    if (current) list_->setCurrentItem(current);
    refreshing_ = false;
    updateButtons();
    if (chosenMoved) emit chosenChanged(regions_.chosen());
    tellShown();
}

void RegionsDock::tellShown() {
    RegionShow now = show();
    if (now.shown == told_.shown && now.onTop == told_.onTop) return;
    told_ = std::move(now);
    emit shownChanged();
}

void RegionsDock::updateButtons() {
    const bool any = chosen().has_value();
    rename_->setEnabled(any);
    delete_->setEnabled(any);
    properties_->setEnabled(any);
}

void RegionsDock::newRegion() {
    const std::optional<QString> name =
        askName_(this, QStringLiteral("New region"), QStringLiteral("Name:"),
                 QString::fromStdString(session_.map().regions().unusedName()));
    if (!name) return;
    const karvell::Report report = session_.map().newRegion(name->toStdString());
    if (report.ok) choose(session_.map().regions().size() - 1);
    emit reported(report);
}

void RegionsDock::renameRegion() {
    const std::optional<std::size_t> region = chosen();
    if (!region) return;
    const QString old = QString::fromStdString(session_.map().regions()[*region].properties.name);
    const std::optional<QString> name = askName_(this, QStringLiteral("Rename region"), QStringLiteral("Name:"), old);
    if (!name || *name == old) return;
    emit reported(session_.map().renameRegion(*region, name->toStdString()));
}

void RegionsDock::deleteRegion() {
    if (const std::optional<std::size_t> region = chosen()) emit reported(session_.map().deleteRegion(*region));
}

void RegionsDock::editProperties() {
    const std::optional<std::size_t> region = chosen();
    if (!region) return;
    RegionDialog dialog(session_.map(), *region, this);
    // OK wrote the fields, or the dialog said why not and stayed open.
    if (!runDialog_(dialog) || !dialog.report()) return;
    emit reported(*dialog.report());
}
