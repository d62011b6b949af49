/*
 * Draws the 256 tile codes as a fixed grid of cells and turns mouse presses into a brush, a block
 * of places or a drag. placeIndex and codeAtPlace are inverse maps between code and place, and
 * painting, hit tests and blocks rely on both. setTileset renders the cells once into cells_;
 * paintEvent lays frames over that picture. A press sets press_, moves and the release act on it,
 * and dragBlock hands the block as bytes to startDrag_. blockFrom reads those bytes back at the
 * drop target.
 */
#include "editor_window/tile_palette.h"

#include <QApplication>
#include <QDrag>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

#include "tileset/image.h"
#include "tileset/tile_grid.h"
#include "widgets/qt_image.h"

namespace {

// The places after the tileset's: 0 first, then 191-255.
constexpr int kPictureCodes = karvell::kTileCount;
constexpr int kPlaces = 256;

// Codes 1-190 take indexes 0-189, code 0 takes 190 and higher codes keep their own value. With 19
// columns, code 170 has index 169: column 17, row 8. codeAtPlace must stay the exact inverse, or a
// click would pick another tile than the one drawn there.
int placeIndex(int code) { return code == 0 ? kPictureCodes : code <= kPictureCodes ? code - 1 : code; }

}  // namespace

TilePalette::TilePalette(QWidget* parent)
    : QWidget(parent), describe_([](int code) { return QString("code %1").arg(code); }) {
    setObjectName("TilePalette");
    setMinimumSize(sizeHint());
    setTileset(karvell::Image());
    // setBrush returns early for the brush the palette starts with, so the block is set here.
    block_ = QRect(placeOf(brush_), QSize(1, 1));
    startDrag_ = [this](QMimeData* data) {
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const QRect pixels(block_.x() * kCell, block_.y() * kCell, block_.width() * kCell, block_.height() * kCell);
        drag->setPixmap(QPixmap::fromImage(cells_.copy(pixels)));
        drag->exec(Qt::CopyAction);
    };
}

QSize TilePalette::sizeHint() const { return {kColumns * kCell, kRows * kCell}; }

int TilePalette::codeAtPlace(int column, int row) {
    if (column < 0 || row < 0 || column >= kColumns || row >= kRows) return -1;
    const int index = row * kColumns + column;
    // The grid has 19 x 14 = 266 places for 256 codes, so the last 10 hold none.
    if (index >= kPlaces) return -1;
    return index < kPictureCodes ? index + 1 : index == kPictureCodes ? 0 : index;
}

QPoint TilePalette::placeOf(int code) {
    const int index = placeIndex(code);
    return {index % kColumns, index / kColumns};
}

QPoint TilePalette::cellOrigin(int code) { return placeOf(code) * kCell; }

int TilePalette::codeAt(QPoint point) {
    // Division truncates toward zero, so without this check -5 / 18 would give column 0.
    if (point.x() < 0 || point.y() < 0) return -1;
    return codeAtPlace(point.x() / kCell, point.y() / kCell);
}

void TilePalette::setTileset(const karvell::Image& tileset) {
    const QImage pictures = tileset.width() > 0 ? toQImage(tileset) : QImage();
    cells_ = QImage(sizeHint(), QImage::Format_RGB32);
    cells_.fill(QColor(48, 48, 48));
    QPainter painter(&cells_);
    QFont small = painter.font();
    small.setPixelSize(8);
    painter.setFont(small);
    for (int code = 0; code < 256; ++code) {
        const QPoint at = cellOrigin(code) + QPoint(1, 1);
        const QRect tile(at, QSize(karvell::kTileSize, karvell::kTileSize));
        const karvell::Rect r = karvell::TileRect(code);
        // A tileset too small to hold a code's rectangle leaves that code as a numbered cell.
        const bool hasPicture = code >= 1 && code <= karvell::kTileCount && !pictures.isNull() &&
                                r.right <= pictures.width() && r.bottom <= pictures.height();
        if (hasPicture) {
            painter.drawImage(tile, pictures, QRect(r.left, r.top, r.width(), r.height()));
        } else {
            // A code without a picture is a numbered cell.
            painter.fillRect(tile, code == 0 ? Qt::black : QColor(20, 20, 60));
            painter.setPen(QColor(200, 200, 200));
            painter.drawText(tile, Qt::AlignCenter, QString::number(code));
        }
    }
    update();
}

void TilePalette::setBrush(int code) {
    // The same code again leaves a chosen block as it is; chooseBrush resets the block even then.
    if (code == brush_) return;
    brush_ = code;
    block_ = QRect(placeOf(code), QSize(1, 1));
    update();
}

TileBlock TilePalette::block() const {
    TileBlock block{block_.width(), block_.height(), {}};
    // QRect's bottom() and right() are inclusive. From place (0, 9) to (1, 10) the codes are 172,
    // 173, 0, 191.
    for (int row = block_.top(); row <= block_.bottom(); ++row)
        for (int column = block_.left(); column <= block_.right(); ++column)
            block.codes.push_back(codeAtPlace(column, row));
    return block;
}

QMimeData* TilePalette::mimeData(const TileBlock& block) {
    // Width, height, then two bytes a place: whether it holds a code, and the code.
    QByteArray bytes;
    bytes.append(static_cast<char>(block.width));
    bytes.append(static_cast<char>(block.height));
    for (const int code : block.codes) {
        // The flag byte tells code 0 from no code: a 2 x 1 block of 5 and -1 becomes the bytes 2,
        // 1, 1, 5, 0, 0.
        bytes.append(static_cast<char>(code >= 0));
        bytes.append(static_cast<char>(code >= 0 ? code : 0));
    }
    auto* data = new QMimeData;
    data->setData(kMimeType, bytes);
    return data;
}

std::optional<TileBlock> TilePalette::blockFrom(const QMimeData* data) {
    if (!data || !data->hasFormat(kMimeType)) return std::nullopt;
    const QByteArray bytes = data->data(kMimeType);
    if (bytes.size() < 2) return std::nullopt;
    TileBlock block{static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]), {}};
    // The exact size match means codes ends up with width * height entries, which TileBlock::at
    // relies on.
    if (block.width <= 0 || block.height <= 0 || bytes.size() != 2 + 2 * block.width * block.height)
        return std::nullopt;
    // The unsigned cast matters where char is signed: code 200 would otherwise come back as -56.
    for (int i = 0; i < block.width * block.height; ++i)
        block.codes.push_back(bytes[2 + 2 * i] ? static_cast<unsigned char>(bytes[3 + 2 * i]) : -1);
    return block;
}

void TilePalette::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), cells_);
    if (block_.width() * block_.height() > 1) {
        const QRect frame(block_.x() * kCell, block_.y() * kCell, block_.width() * kCell - 1,
                          block_.height() * kCell - 1);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(frame);
        painter.setPen(QPen(Qt::yellow, 1, Qt::DashLine));
        painter.drawRect(frame);
    }
    // The brush: a white frame with a black one inside, seen on any tile.
    const QRect cell(cellOrigin(brush_), QSize(kCell - 1, kCell - 1));
    painter.setPen(Qt::white);
    painter.drawRect(cell);
    painter.setPen(Qt::black);
    painter.drawRect(cell.adjusted(1, 1, -1, -1));
}

// Unlike setBrush, this shrinks the block to one cell even when the code is already the brush, and
// it emits brushChosen.
void TilePalette::chooseBrush(int code) {
    setBrush(code);
    block_ = QRect(placeOf(code), QSize(1, 1));
    update();
    emit brushChosen(code);
}

void TilePalette::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const int code = codeAt(point);
    if (code < 0 || event->button() != Qt::LeftButton) return;
    pressedAt_ = point;
    pressedCode_ = code;
    const QPoint place = placeOf(code);
    if (event->modifiers() & Qt::ShiftModifier) {
        // A block from the brush to here; moves stretch it.
        press_ = Press::Choosing;
        block_ = QRect(placeOf(brush_), place).normalized();
        update();
        return;
    }
    press_ = Press::MayDrag;
    // A press inside the block may drag it whole (a click there takes one
    // tile on release); elsewhere it takes one tile at once.
    insideBlock_ = block_.contains(place) && block_.width() * block_.height() > 1;
    // insideBlock_ is settled before this call, because chooseBrush shrinks block_ to the pressed
    // tile, which a drag then carries.
    if (!insideBlock_) chooseBrush(code);
}

void TilePalette::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint point = event->position().toPoint();
    if (press_ == Press::Choosing) {
        // The pointer can leave the widget while the button is held, so the place is clamped to
        // the grid. The block may still cover the last places of the bottom row, which block()
        // reports as -1.
        const QPoint place(std::clamp(point.x() / kCell, 0, kColumns - 1), std::clamp(point.y() / kCell, 0, kRows - 1));
        const QRect stretched = QRect(placeOf(brush_), place).normalized();
        if (stretched != block_) {
            block_ = stretched;
            update();
        }
        return;
    }
    if (press_ == Press::MayDrag && (point - pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag runs, so that a later release does not also choose a tile.
        press_ = Press::None;
        dragBlock();
    }
}

void TilePalette::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // MayDrag at this point means no drag began, so the press was a click and the block gives way
    // to its tile.
    if (press_ == Press::MayDrag && insideBlock_) chooseBrush(pressedCode_);
    press_ = Press::None;
}

void TilePalette::dragBlock() {
    if (startDrag_) startDrag_(mimeData(block()));
}

bool TilePalette::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int code = codeAt(help->pos());
        if (code >= 0)
            QToolTip::showText(help->globalPos(), describe_(code), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
