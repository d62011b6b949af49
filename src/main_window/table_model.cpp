/*
 * Serves the translation table to a Qt view as 256 rows, the row number being the source tile
 * code. Nothing of a row is stored: each call of data works it out afresh from the session's
 * translation. The tile pictures are the exception, cut from the two tilesets once and kept until
 * a picturesChanged method rebuilds them. Edits go through setData into the translation, while
 * rowsChanged is what tells the view to ask again.
 */
#include "main_window/table_model.h"

#include "editor/table_rows.h"
#include "main_window/table_window.h"
#include "tileset/tile_grid.h"
#include "widgets/qt_image.h"

namespace {

// The row backgrounds in data and the legend both take these constants, so a colour changed here
// stays the same in both.
const QColor kChangedColour(0xDD, 0xEB, 0xFF);
const QColor kDroppedColour(0xFF, 0xC8, 0xC8);
const QColor kNoPictureColour(0xFF, 0xE2, 0xA8);
const QColor kKindColour(0xE8, 0xD4, 0xFF);

// The 16 x 16 picture of each code 1-190 whose cell lies wholly inside the
// tileset; a null pixmap for every other code.
std::array<QPixmap, 256> tilePictures(const karvell::Image& tileset) {
    // Indexed by the code itself, with no offset: code 1 is in slot 1, and slot 0 stays null.
    std::array<QPixmap, 256> pictures;
    const QImage image = toQImage(tileset);
    for (int code = 1; code <= karvell::kTileCount; ++code) {
        const karvell::Rect r = karvell::TileRect(code);
        // A cell ending exactly on the image's edge is kept. Without this test QImage::copy would
        // fill the part outside with blank pixels and return a picture that isn't null, so a
        // missing tile would pass for a real one.
        if (r.right > image.width() || r.bottom > image.height()) continue;
        pictures[static_cast<std::size_t>(code)] =
            QPixmap::fromImage(image.copy(r.left, r.top, r.width(), r.height()));
    }
    return pictures;
}

QString legendOf(karvell::EntryState state) { return QString::fromUtf8(karvell::entryStateLegend(state).data()); }

}  // namespace

// Plain has no entry because data gives such rows no colour.
std::vector<std::pair<QColor, QString>> TableModel::legend() {
    using karvell::EntryState;
    return {{kChangedColour, legendOf(EntryState::Changed)},
            {kDroppedColour, legendOf(EntryState::Dropped)},
            {kNoPictureColour, legendOf(EntryState::NoPicture)},
            {kKindColour, legendOf(EntryState::OtherKind)}};
}

// Both callbacks must hold a function: setData calls them without a test, and an empty
// std::function throws.
TableModel::TableModel(karvell::Session& session, std::function<void(const QString&)> status,
                       std::function<void(int)> edited, QObject* parent)
    : QAbstractTableModel(parent), session_(session), status_(std::move(status)), edited_(std::move(edited)) {
    sourcePictures_ = tilePictures(session.translation().sourceTileset());
    targetPictures_ = tilePictures(session.translation().targetTileset());
}

// A valid parent is a cell, and cells of a flat table have no children, hence 0.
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
    const karvell::TableRow row = karvell::tableRow(session_.translation(), index.row());
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case TableWindow::Code: return row.code;
                case TableWindow::Count: return QString::fromStdString(row.count);
                case TableWindow::Arrow: return QStringLiteral("\u2192");
                case TableWindow::Target: return row.target;
                case TableWindow::Kind: return QString::fromStdString(row.kind);
                case TableWindow::TargetKind: return QString::fromStdString(row.targetKind);
                default: return {};
            }
        case Qt::EditRole:
            // Given as text because Qt's default delegate opens a line edit for a string but a
            // spin box for an int; setData reads the value back as text too.
            if (index.column() == TableWindow::Target) return QString::number(row.target);
            return {};
        case Qt::DecorationRole:
            if (index.column() == TableWindow::SourceTile)
                return pictureOr(sourcePictures_, row.code);
            // Looked up by the target, not the row: if code 5 maps to 9, row 5 shows target
            // picture 9, and a new target needs no rebuilt pictures.
            if (index.column() == TableWindow::TargetTile)
                return pictureOr(targetPictures_, row.target);
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == TableWindow::Arrow)
                return int(Qt::AlignCenter);
            if (index.column() == TableWindow::Kind || index.column() == TableWindow::TargetKind)
                return int(Qt::AlignLeft | Qt::AlignVCenter);
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            switch (row.state) {
                case karvell::EntryState::Dropped: return kDroppedColour;
                case karvell::EntryState::NoPicture: return kNoPictureColour;
                case karvell::EntryState::OtherKind: return kKindColour;
                case karvell::EntryState::Changed: return kChangedColour;
                // An invalid value leaves the view's own background in place.
                case karvell::EntryState::Plain: return {};
            }
            return {};
        case Qt::ToolTipRole: return QString::fromStdString(row.tip);
        default: return {};
    }
}

// A refused entry still has its report shown, but edited_ is not called and the view gets false.
bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || index.column() != TableWindow::Target) return false;
    const int code = index.row();
    const karvell::Report report =
        karvell::enterTypedTarget(session_.translation(), code, value.toString().toStdString());
    if (report.ok) edited_(code);
    status_(QString::fromStdString(report.text));
    return report.ok;
}

void TableModel::rowsChanged(int first, int last) {
    // Both ends are inclusive, so rowsChanged(5, 5) refreshes one row. It spans every column
    // because a new target can alter the kind, picture and colour beside it.
    emit dataChanged(index(first, 0), index(last, TableWindow::ColumnCount - 1));
}

void TableModel::sourcePicturesChanged() {
    // The pictures must be replaced before the signal, since a view may call data while handling
    // it.
    sourcePictures_ = tilePictures(session_.translation().sourceTileset());
    rowsChanged(0, 255);
}

void TableModel::targetPicturesChanged() {
    targetPictures_ = tilePictures(session_.translation().targetTileset());
    rowsChanged(0, 255);
}

// False also when there is no usage count at all, so it doesn't prove that a level lacks the code.
bool TableModel::used(int code) const {
    const auto& usage = session_.translation().sourceUsage();
    return usage && (*usage)[static_cast<std::size_t>(code)] > 0;
}

// The code is an unchecked index and must lie in 0-255. A null pixmap becomes an invalid value,
// which tells the view that the cell has no decoration.
QVariant TableModel::pictureOr(const std::array<QPixmap, 256>& pictures, int code) {
    const QPixmap& picture = pictures[static_cast<std::size_t>(code)];
    return picture.isNull() ? QVariant() : QVariant(picture);
}
