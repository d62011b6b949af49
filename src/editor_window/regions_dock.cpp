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

QString shownName(const karvell::MapRegions& regions, std::size_t i) {
    const std::string& name = regions[i].properties.name;
    return QString::fromStdString(name.empty() ? karvell::regionName({}, i + 1) : karvell::printableText(name));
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
    : QDockWidget(QStringLiteral("Regions"), parent), session_(session), askName_(&askWithInputDialog),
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
    connect(showAll_, &QCheckBox::toggled, this, &RegionsDock::tellShown);
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (refreshing_) return;
        chosen_ = item ? item->data(kName, Qt::UserRole).toUInt() : 0;
        updateButtons();
        emit chosenChanged(chosen_);
        tellShown();
    });
    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (refreshing_ || column != kName) return;
        const std::uint32_t key = item->data(kName, Qt::UserRole).toUInt();
        const bool shown = item->checkState(kName) == Qt::Checked;
        if (shown == !hidden_.count(key)) return;
        if (shown)
            hidden_.erase(key);
        else
            hidden_.insert(key);
        tellShown();
    });
    session_.addObserver(this);
    refresh();
}

RegionsDock::~RegionsDock() { session_.removeObserver(this); }

std::optional<std::size_t> RegionsDock::chosen() const { return session_.map().regions().list().indexOf(chosen_); }

void RegionsDock::choose(std::size_t region) {
    if (QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(region))) list_->setCurrentItem(item);
}

RegionShow RegionsDock::show() const {
    const karvell::MapRegions& regions = session_.map().regions().list();
    RegionShow show;
    show.shown.resize(regions.size(), false);
    if (showAll_->isChecked())
        for (std::size_t i = 0; i < regions.size(); ++i) show.shown[i] = !hidden_.count(regions[i].key);
    show.onTop = chosen();
    return show;
}

void RegionsDock::setShown(std::size_t region, bool shown) {
    if (QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(region)))
        item->setCheckState(kName, shown ? Qt::Checked : Qt::Unchecked);
}

void RegionsDock::contentChanged(const karvell::ContentKind& kind, const karvell::Rect&) {
    if (kind == karvell::RegionsContent::kind()) refresh();
}

void RegionsDock::refresh() {
    const karvell::MapRegions& regions = session_.map().regions().list();
    refreshing_ = true;
    // The chosen region stays chosen wherever it moved; gone, its place is taken by its neighbour.
    const int oldRow = list_->currentIndex().row();
    list_->clear();
    QTreeWidgetItem* current = nullptr;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const karvell::MapRegions::Region& region = regions[i];
        auto* item = new QTreeWidgetItem;
        item->setData(kName, Qt::UserRole, region.key);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(kName, hidden_.count(region.key) ? Qt::Unchecked : Qt::Checked);
        item->setIcon(kName, swatch(regions.colour(i)));
        QString name = shownName(regions, i);
        QString what;
        switch (region.state) {
            case karvell::MapRegions::State::Held:
                what = QString::fromStdString(karvell::propertiesInShort(region.properties));
                break;
            case karvell::MapRegions::State::Damaged: what = QStringLiteral("damaged: kept as it is"); break;
            case karvell::MapRegions::State::NotHeld:
                what = QStringLiteral("kept as it is: more regions than the editor holds");
                break;
        }
        item->setText(kName, name);
        item->setText(kTiles, QString::fromStdString(karvell::withThousands(region.count)));
        item->setTextAlignment(kTiles, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(kProperties, what);
        QString tip = name;
        if (!what.isEmpty()) tip += QStringLiteral(": ") + what;
        if (!region.kept.empty()) {
            QString kept;
            for (const std::string& type : region.kept) kept += (kept.isEmpty() ? "" : ", ") + QString::fromStdString(type);
            tip += QStringLiteral("\nKept as they are: ") + kept;
        }
        for (int c = 0; c < 3; ++c) item->setToolTip(c, tip);
        list_->addTopLevelItem(item);
        if (region.key == chosen_) current = item;
    }
    if (!current && list_->topLevelItemCount() > 0 && chosen_ != 0)
        current = list_->topLevelItem(std::clamp(oldRow, 0, list_->topLevelItemCount() - 1));
    if (current) list_->setCurrentItem(current);
    refreshing_ = false;
    const std::uint32_t now = current ? current->data(kName, Qt::UserRole).toUInt() : 0;
    updateButtons();
    if (now != chosen_) {
        chosen_ = now;
        emit chosenChanged(chosen_);
    }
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
                 QString::fromStdString(session_.map().regions().list().unusedName()));
    if (!name) return;
    const karvell::Report report = session_.map().regions().add(name->toStdString());
    if (report.ok) choose(session_.map().regions().list().size() - 1);
    emit reported(report);
}

void RegionsDock::renameRegion() {
    const std::optional<std::size_t> region = chosen();
    if (!region) return;
    const QString old = QString::fromStdString(session_.map().regions().list()[*region].properties.name);
    const std::optional<QString> name = askName_(this, QStringLiteral("Rename region"), QStringLiteral("Name:"), old);
    if (!name || *name == old) return;
    emit reported(session_.map().regions().rename(*region, name->toStdString()));
}

void RegionsDock::deleteRegion() {
    if (const std::optional<std::size_t> region = chosen()) emit reported(session_.map().regions().remove(*region));
}

void RegionsDock::editProperties() {
    const std::optional<std::size_t> region = chosen();
    if (!region) return;
    RegionDialog dialog(session_.map(), *region, this);
    if (!runDialog_(dialog)) return;
    emit reported(session_.map().regions().setProperties(*region, dialog.properties()));
}
