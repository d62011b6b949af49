#include "main_window/table_model.h"

#include "level/tile_kind.h"
#include "main_window/table_window.h"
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

std::vector<std::pair<QColor, QString>> TableModel::legend() {
    return {{kChangedColour, "changed"},
            {kDroppedColour, "used, dropped (target 0)"},
            {kNoPictureColour, "used, target has no tile"},
            {kKindColour, "target of another kind"}};
}

TableModel::TableModel(karvell::Session& session, std::function<void(const QString&)> status,
                       std::function<void(int)> edited, QObject* parent)
    : QAbstractTableModel(parent), session_(session), status_(std::move(status)), edited_(std::move(edited)) {
    sourcePictures_ = tilePictures(session.translation().sourceTileset());
    targetPictures_ = tilePictures(session.translation().targetTileset());
}

int TableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 256; }

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : TableWindow::ColumnCount;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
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

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == TableWindow::Target) f |= Qt::ItemIsEditable;
    return f;
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int code = index.row();
    const int target = targetOf(code);
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case TableWindow::Code: return code;
                case TableWindow::Count: {
                    const auto& usage = session_.translation().sourceUsage();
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

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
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
    session_.translation().setTableEntry(code, target, false);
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

void TableModel::rowsChanged(int first, int last) {
    emit dataChanged(index(first, 0), index(last, TableWindow::ColumnCount - 1));
}

void TableModel::sourcePicturesChanged() {
    sourcePictures_ = tilePictures(session_.translation().sourceTileset());
    rowsChanged(0, 255);
}

void TableModel::targetPicturesChanged() {
    targetPictures_ = tilePictures(session_.translation().targetTileset());
    rowsChanged(0, 255);
}

bool TableModel::used(int code) const {
    const auto& usage = session_.translation().sourceUsage();
    return usage && (*usage)[static_cast<std::size_t>(code)] > 0;
}

int TableModel::targetOf(int code) const { return session_.translation().table()[static_cast<std::uint8_t>(code)]; }

QVariant TableModel::pictureOr(const std::array<QPixmap, 256>& pictures, int code) {
    const QPixmap& picture = pictures[static_cast<std::size_t>(code)];
    return picture.isNull() ? QVariant() : QVariant(picture);
}

TableModel::State TableModel::state(int code) const {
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

QString TableModel::toolTip(int code) const {
    const int target = targetOf(code);
    const auto& usage = session_.translation().sourceUsage();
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
