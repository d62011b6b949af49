/*
 * Shows the region list as a tree of rows and turns clicks into calls on the shared RegionList or
 * into editor commands. The choice and the shown state live in RegionList, so the tree is only a
 * copy, rebuilt by refresh whenever the session says the regions changed. Code that chooses or
 * shows a region does so through the tree's items, whose signals carry the change into RegionList
 * and on to the dock's own signals. While refresh rebuilds the rows, refreshing_ holds those
 * handlers back.
 */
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
#include "editor/commands.h"
#include "editor_window/region_dialog.h"

namespace {

enum Column { kName, kTiles, kProperties };

// The outline runs from pixel 0 to pixel 13 on both axes, just inside the 14 x 14 picture. fromRgb
// ignores any alpha in the value, so the swatch is opaque.
QIcon swatch(std::uint32_t rgb) {
    QPixmap picture(14, 14);
    picture.fill(QColor::fromRgb(rgb));
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, 13, 13);
    return QIcon(picture);
}

// Cancel gives nothing, while OK on an empty field gives an empty string, which callers pass on to
// the command like any other name.
std::optional<QString> askWithInputDialog(QWidget* parent, const QString& title, const QString& label,
                                          const QString& text) {
    bool ok = false;
    const QString name = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    if (!ok) return std::nullopt;
    return name;
}

}  // namespace

RegionsDock::RegionsDock(karvell::Session& session, karvell::RegionList& regions, karvell::EditorCommands& commands,
                         QWidget* parent)
    : QDockWidget(QStringLiteral("Regions"), parent), session_(session), regions_(regions), commands_(commands),
      askName_(&askWithInputDialog),
      runDialog_([](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; }) {
    setObjectName("RegionsDock");
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetClosable);
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    showAll_ = new QCheckBox(QStringLiteral("Show regions"));
    showAll_->setObjectName("ShowRegions");
    // Set before toggled is connected below, so this first tick does not reach the region list.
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
    // The bar's table decides which buttons exist and in what order; this one only ties a command
    // id to the method that runs it. A new command in the bar needs an entry here too, or its
    // button does nothing when clicked.
    const std::pair<std::string_view, void (RegionsDock::*)()> runs[] = {
        {"region.new", &RegionsDock::newRegion},
        {"region.rename", &RegionsDock::renameRegion},
        {"region.delete", &RegionsDock::deleteRegion},
        {"region.properties", &RegionsDock::editProperties},
    };
    for (const karvell::MenuItem& item : karvell::bar("regions")) {
        const karvell::Command& command = karvell::command(item.id);
        const std::string_view caption = command.buttonCaption();
        auto* b = new QPushButton(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
        // Named as its menu item is, without the number: "NewRegion".
        QString name = QString::fromUtf8(command.name.data(), static_cast<qsizetype>(command.name.size()));
        if (name.endsWith('1')) name.chop(1);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        for (const auto& [id, run] : runs)
            if (id == item.id) connect(b, &QPushButton::clicked, this, run);
        buttons_.emplace_back(command.id, b);
    }
    layout->addLayout(buttons);
    setWidget(body);

    // The first press of a double click already makes the row current and so chooses it, which is
    // why editProperties needs no row passed to it.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { editProperties(); });
    connect(showAll_, &QCheckBox::toggled, this, [this](bool shown) {
        regions_.setAllShown(shown);
        tellShown();
    });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Rebuilding the list drops the current row and sets it again. Without this check the drop
        // would choose key 0 and lose the user's choice.
        if (refreshing_) return;
        // The row carries the region's key, not its place, so the choice does not depend on the
        // order of rows. Key 0 stands for no current row.
        regions_.choose(item ? item->data(kName, Qt::UserRole).toUInt() : 0);
        updateButtons();
        emit chosenChanged(regions_.chosen());
        tellShown();
    });
    // This signal comes for a change to any part of an item, not just its check box, so a state
    // that RegionList already holds is passed over.
    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (refreshing_ || column != kName) return;
        const std::uint32_t key = item->data(kName, Qt::UserRole).toUInt();
        const bool shown = item->checkState(kName) == Qt::Checked;
        if (shown == regions_.shown(key)) return;
        regions_.setShown(key, shown);
        tellShown();
    });
    // Observing starts once the widgets exist, since a notice leads straight to refresh, which
    // uses the list and the buttons.
    session_.addObserver(this);
    refresh();
}

RegionsDock::~RegionsDock() { session_.removeObserver(this); }

std::optional<std::size_t> RegionsDock::chosen() const { return regions_.chosenPlace(); }

// A place past the end has no item and is ignored. Otherwise the currentItemChanged handler does
// the actual choosing, as for a click.
void RegionsDock::choose(std::size_t region) {
    if (QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(region))) list_->setCurrentItem(item);
}

RegionShow RegionsDock::show() const { return regions_.show(); }

void RegionsDock::setShown(std::size_t region, bool shown) {
    if (QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(region)))
        item->setCheckState(kName, shown ? Qt::Checked : Qt::Unchecked);
}

void RegionsDock::contentChanged(const karvell::ContentKind& kind, const karvell::Rect&) {
    if (kind == karvell::RegionsContent::kind()) refresh();
}

// RegionList catches up with the map first, so that the rows read afterwards are current. The
// signals go out last, when the list is whole again and refreshing_ is off, so a listener that
// calls back into the dock finds it in order.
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
    // The handler is still held back here: RegionList already knows this choice, and only the tree
    // has to follow.
    if (current) list_->setCurrentItem(current);
    refreshing_ = false;
    updateButtons();
    if (chosenMoved) emit chosenChanged(regions_.chosen());
    tellShown();
}

// Compares what is shown now with what was last announced, so callers may call it after any change
// that might matter. told_ is updated before the signal; a listener that leads back here then
// finds no difference and the signal does not repeat.
void RegionsDock::tellShown() {
    RegionShow now = show();
    if (now.shown == told_.shown && now.onTop == told_.onTop) return;
    told_ = std::move(now);
    emit shownChanged();
}

// A button waits, greyed, for what its command needs (a chosen region).
void RegionsDock::updateButtons() {
    for (const auto& [id, button] : buttons_) button->setEnabled(commands_.state(id).ready());
}

void RegionsDock::showChosen() {
    const std::optional<std::size_t> place = regions_.chosenPlace();
    // With no current row the index is -1, which differs from every place, so the chosen row is
    // then set.
    if (place && list_->currentIndex().row() != static_cast<int>(*place)) choose(*place);
}

void RegionsDock::newRegion() {
    const std::optional<QString> name =
        askName_(this, QStringLiteral("New region"), QStringLiteral("Name:"),
                 QString::fromStdString(session_.map().regions().list().unusedName()));
    if (!name) return;
    const std::optional<karvell::Report> report = commands_.run("region.new", {{}, name->toStdString()});
    // The list follows the new choice before the report goes out.
    showChosen();
    if (report) emit reported(*report);
}

void RegionsDock::renameRegion() {
    const std::optional<std::size_t> region = chosen();
    if (!region) return;
    // The place from chosen() indexes the map's own list, so RegionList and the map have to agree
    // on the order of regions.
    const QString old = QString::fromStdString(session_.map().regions().list()[*region].properties.name);
    const std::optional<QString> name = askName_(this, QStringLiteral("Rename region"), QStringLiteral("Name:"), old);
    if (!name) return;
    if (const std::optional<karvell::Report> report = commands_.run("region.rename", {{}, name->toStdString()}))
        emit reported(*report);
}

void RegionsDock::deleteRegion() {
    if (const std::optional<karvell::Report> report = commands_.run("region.delete")) emit reported(*report);
}

void RegionsDock::editProperties() {
    const std::optional<std::size_t> region = chosen();
    if (!region) return;
    RegionDialog dialog(session_.map(), *region, this);
    // OK wrote the fields, or the dialog said why not and stayed open.
    if (!runDialog_(dialog) || !dialog.report()) return;
    emit reported(*dialog.report());
}
