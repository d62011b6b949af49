#include "main_window/table_window.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QTableView>
#include <QVBoxLayout>

#include <array>
#include <functional>

#include "level/tile_kind.h"
#include "tileset/tile_grid.h"
#include "widgets/qt_image.h"

namespace {

const QColor kChangedColour(0xDD, 0xEB, 0xFF);
const QColor kDroppedColour(0xFF, 0xC8, 0xC8);
const QColor kNoPictureColour(0xFF, 0xE2, 0xA8);
const QColor kKindColour(0xE8, 0xD4, 0xFF);

QString kindOf(int code) { return QString::fromUtf8(karvell::kindName(static_cast<std::uint8_t>(code))); }

// The 16 x 16 picture of each code 1-190 whose cell lies wholly inside the
// tileset; a null pixmap for every other code.
std::array<QPixmap, 256> tilePictures(const karvell::Image& tileset) {
    std::array<QPixmap, 256> pictures;
    const QImage image = toQImage(tileset);
    for (int code = 1; code <= karvell::kTileCount; ++code) {
        const karvell::Rect r = karvell::TileRect(code);
        if (r.right > image.width() || r.bottom > image.height()) continue;
        pictures[static_cast<std::size_t>(code)] =
            QPixmap::fromImage(image.copy(r.left, r.top, r.width(), r.height()));
    }
    return pictures;
}

QString thousands(std::uint64_t n) { return QString::fromStdString(karvell::withThousands(n)); }

}  // namespace

class TableModel : public QAbstractTableModel {
public:
    TableModel(karvell::Session& session, std::function<void(const QString&)> status,
               std::function<void(int)> edited, QObject* parent)
        : QAbstractTableModel(parent),
          session_(session),
          status_(std::move(status)),
          edited_(std::move(edited)) {
        sourcePictures_ = tilePictures(session.sourceTileset());
        targetPictures_ = tilePictures(session.targetTileset());
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 256; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : TableWindow::ColumnCount;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        switch (section) {
            case TableWindow::SourceTile: return "Tile";
            case TableWindow::Code: return "Code";
            case TableWindow::Count: return "In level";
            case TableWindow::Kind: return "Kind";
            case TableWindow::TargetKind: return "Target kind";
            case TableWindow::Target: return "Target";
            case TableWindow::TargetTile: return "Tile";
            default: return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == TableWindow::Target) f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const int code = index.row();
        const int target = targetOf(code);
        switch (role) {
            case Qt::DisplayRole:
                switch (index.column()) {
                    case TableWindow::Code: return code;
                    case TableWindow::Count: {
                        const auto& usage = session_.sourceUsage();
                        return usage ? thousands((*usage)[static_cast<std::size_t>(code)])
                                     : QString();
                    }
                    case TableWindow::Arrow: return QStringLiteral("\u2192");
                    case TableWindow::Target: return target;
                    case TableWindow::Kind: return kindOf(code);
                    case TableWindow::TargetKind: return kindOf(target);
                    default: return {};
                }
            case Qt::EditRole:
                if (index.column() == TableWindow::Target) return QString::number(target);
                return {};
            case Qt::DecorationRole:
                if (index.column() == TableWindow::SourceTile)
                    return pictureOr(sourcePictures_, code);
                if (index.column() == TableWindow::TargetTile)
                    return pictureOr(targetPictures_, target);
                return {};
            case Qt::TextAlignmentRole:
                if (index.column() == TableWindow::Arrow)
                    return int(Qt::AlignCenter);
                if (index.column() == TableWindow::Kind || index.column() == TableWindow::TargetKind)
                    return int(Qt::AlignLeft | Qt::AlignVCenter);
                return int(Qt::AlignRight | Qt::AlignVCenter);
            case Qt::BackgroundRole:
                switch (state(code)) {
                    case State::Dropped: return kDroppedColour;
                    case State::NoPicture: return kNoPictureColour;
                    case State::OtherKind: return kKindColour;
                    case State::Changed: return kChangedColour;
                    case State::Plain: return {};
                }
                return {};
            case Qt::ToolTipRole: return toolTip(code);
            default: return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || index.column() != TableWindow::Target) return false;
        const int code = index.row();
        const QString text = value.toString().trimmed();
        bool isNumber = false;
        const int target = text.toInt(&isNumber);
        if (!isNumber || target < 0 || target > 255) {
            status_(QString("%1 is not a tile code (0-255); code %2 still translates to %3")
                        .arg(text.isEmpty() ? "An empty text" : "\"" + text + "\"")
                        .arg(code)
                        .arg(targetOf(code)));
            return false;
        }
        session_.setTableEntry(code, target, false);
        edited_(code);
        if (target == 0)
            status_(QString("Code %1 now translates to 0: its tiles are dropped").arg(code));
        else {
            const std::string note =
                karvell::kindChangeNote(static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(target));
            status_(QString("Code %1 now translates to %2").arg(code).arg(target) +
                    (note.empty() ? QString() : ": " + QString::fromStdString(note)));
        }
        return true;
    }

    void rowsChanged(int first, int last) {
        emit dataChanged(index(first, 0), index(last, TableWindow::ColumnCount - 1));
    }
    void sourcePicturesChanged() {
        sourcePictures_ = tilePictures(session_.sourceTileset());
        rowsChanged(0, 255);
    }
    void targetPicturesChanged() {
        targetPictures_ = tilePictures(session_.targetTileset());
        rowsChanged(0, 255);
    }

    bool used(int code) const {
        const auto& usage = session_.sourceUsage();
        return usage && (*usage)[static_cast<std::size_t>(code)] > 0;
    }

private:
    enum class State { Plain, Changed, Dropped, NoPicture, OtherKind };

    int targetOf(int code) const { return session_.table()[static_cast<std::uint8_t>(code)]; }

    static QVariant pictureOr(const std::array<QPixmap, 256>& pictures, int code) {
        const QPixmap& picture = pictures[static_cast<std::size_t>(code)];
        return picture.isNull() ? QVariant() : QVariant(picture);
    }

    State state(int code) const {
        const int target = targetOf(code);
        if (used(code)) {
            if (target == 0) return State::Dropped;
            if (targetPictures_[static_cast<std::size_t>(target)].isNull()) return State::NoPicture;
        }
        // A flag made a wall plays differently, used or not yet.
        if (target != 0 && karvell::changesKind(static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(target)))
            return State::OtherKind;
        return target != code ? State::Changed : State::Plain;
    }

    QString toolTip(int code) const {
        const int target = targetOf(code);
        const auto& usage = session_.sourceUsage();
        const QString tiles =
            usage ? QString::fromStdString(karvell::countOf(
                        (*usage)[static_cast<std::size_t>(code)], "tile", "tiles"))
                  : QString();
        switch (state(code)) {
            case State::Dropped:
                return QString("The source level's %1 of code %2 are dropped: the target is 0")
                    .arg(tiles)
                    .arg(code);
            case State::NoPicture:
                return QString("The source level's %1 of code %2 become %3, which has no picture "
                               "in the target tileset")
                    .arg(tiles)
                    .arg(code)
                    .arg(target);
            case State::OtherKind:
                return QString("Code %1 (%2) translates to %3 (%4): another kind of tile in the game")
                    .arg(code)
                    .arg(kindOf(code))
                    .arg(target)
                    .arg(kindOf(target));
            case State::Changed: return QString("Code %1 translates to %2").arg(code).arg(target);
            case State::Plain: return QString("Code %1 translates to itself").arg(code);
        }
        return {};
    }

    karvell::Session& session_;
    std::function<void(const QString&)> status_;
    std::function<void(int)> edited_;
    std::array<QPixmap, 256> sourcePictures_;
    std::array<QPixmap, 256> targetPictures_;
};

TableWindow::TableWindow(karvell::Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session) {
    setObjectName("TableWindow");
    setWindowTitle("Translation table");

    usedOnly_ = new QCheckBox("&Only codes the source level uses", this);
    usedOnly_->setObjectName("UsedOnly");

    auto legend = new QHBoxLayout;
    for (const auto& [colour, text] : {std::pair{kChangedColour, "changed"},
                                       std::pair{kDroppedColour, "used, dropped (target 0)"},
                                       std::pair{kNoPictureColour, "used, target has no tile"},
                                       std::pair{kKindColour, "target of another kind"}}) {
        auto* label = new QLabel(text, this);
        label->setAutoFillBackground(true);
        label->setMargin(2);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, colour);
        label->setPalette(palette);
        legend->addWidget(label);
    }
    legend->addStretch();

    model_ = new TableModel(
        session_, [this](const QString& text) { showStatus(text); },
        [this](int code) { emit entryEdited(code); }, this);
    view_ = new QTableView(this);
    view_->setObjectName("TableView");
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    view_->installEventFilter(this);
    // The chosen row stays marked while the main window has the focus.
    QPalette viewPalette = view_->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        viewPalette.setColor(QPalette::Inactive, role, viewPalette.color(QPalette::Active, role));
    view_->setPalette(viewPalette);
    view_->setIconSize(QSize(karvell::kTileSize, karvell::kTileSize));
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(karvell::kTileSize + 4);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view_->horizontalHeader()->setStretchLastSection(true);

    status_ = new QLabel(this);
    status_->setObjectName("TableStatus");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(usedOnly_);
    layout->addLayout(legend);
    layout->addWidget(view_);
    layout->addWidget(status_);
    resize(420, 560);

    connect(usedOnly_, &QCheckBox::toggled, this, &TableWindow::applyFilter);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!showing_ && current.isValid()) emit sourceChosen(current.row());
            });

    session_.addObserver(this);
    applyFilter();
}

TableWindow::~TableWindow() { session_.removeObserver(this); }

QAbstractItemModel* TableWindow::model() const { return model_; }

QString TableWindow::statusText() const { return status_->text(); }

void TableWindow::showStatus(const QString& text) { status_->setText(text); }

void TableWindow::open(int code) {
    showSource(code);
    show();
    raise();
    activateWindow();
}

void TableWindow::showSource(int code) {
    if (code < 0 || code > 255) return;
    showing_ = true;
    // The target is the current cell: typing a number edits it.
    view_->setCurrentIndex(model_->index(code, Target));
    view_->scrollTo(model_->index(code, Target));
    showing_ = false;
}

bool TableWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        // A digit typed anywhere on a row edits that row's target.
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        const QModelIndex current = view_->currentIndex();
        // (While a target is edited the keys go to its editor, not here.)
        if (typed.size() == 1 && typed[0].isDigit() && current.isValid() && current.column() != Target)
            view_->setCurrentIndex(model_->index(current.row(), Target));
    }
    return QWidget::eventFilter(watched, event);
}

void TableWindow::applyFilter() {
    const bool haveCounts = session_.sourceUsage().has_value();
    usedOnly_->setEnabled(haveCounts);
    usedOnly_->setToolTip(haveCounts ? QString() : QString("Choose a source level first"));
    const bool filter = haveCounts && usedOnly_->isChecked();
    for (int code = 0; code < 256; ++code) view_->setRowHidden(code, filter && !model_->used(code));
    // The chosen row stays in view when the rows around it come and go.
    const QModelIndex current = view_->currentIndex();
    if (current.isValid() && !view_->isRowHidden(current.row()))
        view_->scrollTo(current, QAbstractItemView::PositionAtCenter);
}

void TableWindow::sourceTilesetChanged() { model_->sourcePicturesChanged(); }

void TableWindow::targetTilesetChanged() { model_->targetPicturesChanged(); }

void TableWindow::tableChanged(int source) {
    if (source == SessionObserver::kWholeTable) {
        model_->rowsChanged(0, 255);
        // A Reset, a table file, a match or an undo changed every row at once: say where it stands.
        int changed = 0;
        for (int code = 0; code < 256; ++code)
            changed += session_.table()[static_cast<std::uint8_t>(code)] != code;
        if (changed == 0)
            showStatus("Every code translates to itself again");
        else
            showStatus(QString("The table changed as a whole: %1 now %2 to another code")
                           .arg(QString::fromStdString(
                               karvell::countOf(static_cast<std::size_t>(changed), "code", "codes")))
                           .arg(changed == 1 ? "translates" : "translate"));
    } else
        model_->rowsChanged(source, source);
}

void TableWindow::usageChanged() {
    model_->rowsChanged(0, 255);
    applyFilter();
}
