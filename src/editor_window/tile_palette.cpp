#include "editor_window/tile_palette.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "tileset/image.h"
#include "tileset/tile_grid.h"
#include "widgets/qt_image.h"

namespace {
constexpr int kRows = 256 / TilePalette::kColumns;
}

TilePalette::TilePalette(QWidget* parent)
    : QWidget(parent), describe_([](int code) { return QString("code %1").arg(code); }) {
    setObjectName("TilePalette");
    setMinimumSize(sizeHint());
    setTileset(karvell::Image());
}

QSize TilePalette::sizeHint() const { return {kColumns * kCell, kRows * kCell}; }

QPoint TilePalette::cellOrigin(int code) { return {(code % kColumns) * kCell, (code / kColumns) * kCell}; }

int TilePalette::codeAt(QPoint point) {
    if (point.x() < 0 || point.y() < 0) return -1;
    const int column = point.x() / kCell, row = point.y() / kCell;
    if (column >= kColumns || row >= kRows) return -1;
    return row * kColumns + column;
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
    if (code == brush_) return;
    brush_ = code;
    update();
}

void TilePalette::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), cells_);
    // The brush: a white frame with a black one inside, seen on any tile.
    const QRect cell(cellOrigin(brush_), QSize(kCell - 1, kCell - 1));
    painter.setPen(Qt::white);
    painter.drawRect(cell);
    painter.setPen(Qt::black);
    painter.drawRect(cell.adjusted(1, 1, -1, -1));
}

void TilePalette::mousePressEvent(QMouseEvent* event) {
    const int code = codeAt(event->position().toPoint());
    if (code < 0 || event->button() != Qt::LeftButton) return;
    setBrush(code);
    emit brushChosen(code);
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
