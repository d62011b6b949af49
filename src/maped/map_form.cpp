/*
 * Keeps a window of whole map cells drawn in an off-screen bitmap and turns mouse and scroll input
 * into changes of the global grid and view origin. The handlers change that state first and then
 * redraw, one cell or the whole view, through drawCell, which copies pixels from a cached 32-bit
 * picture of the tileset. EditorActive gates the handlers and redraws: showing the window sets it
 * and closing clears it. On showing, the tile cache and the bitmap must be ready before the first
 * full redraw. Saving hands the grid to the level code and reports in the status line.
 */
#include "maped/map_form.h"

#include <QCloseEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QShowEvent>
#include <QStatusBar>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "common/error.h"
#include "main/form1.h"
#include "main/picture_box.h"
#include "main/spin_box.h"
#include "main/ui_support.h"
#include "tileset/tile_grid.h"

karvell::MapGrid MapGrid;
karvell::LevelMetadata MapMetadata;
// ViewLeft and ViewTop name the map cell drawn at the bitmap's top left corner; ViewCols and
// ViewRows count the whole cells that fit the client area.
int ViewLeft = 0, ViewTop = 0, ViewCols = 0, ViewRows = 0;
bool EditorActive = false;
TMapForm* MapForm = nullptr;

namespace {

// Cells are drawn unscaled, so this one size converts pixels to cells and cells back to pixels.
constexpr int kCell = karvell::kTileSize;

// (c * 300000) mod (2^24 - 1), read as 0x00BBGGRR.
QRgb cellColour(std::uint8_t code) {
    // Code 1 gives 300000 = 0x0493E0, so red 224, green 147, blue 4. Code 56 gives 16800000, which
    // wraps to 22785 = 0x5901: red 1, green 89, blue 0. The largest product, 76500000 for code
    // 255, still fits 32 bits.
    const std::uint32_t value = (static_cast<std::uint32_t>(code) * 300000u) % 16777215u;
    return qRgb(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

}  // namespace

TMapForm::TMapForm(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Map editor"));
    // The editor must not keep the program alive once the main window closes.
    setAttribute(Qt::WA_QuitOnClose, false);

    MainMenu1 = menuBar();
    Save1 = MainMenu1->addAction(QStringLiteral("Save"));
    connect(Save1, &QAction::triggered, this, &TMapForm::Save1Click);

    client_ = new QWidget(this);
    QPalette black = client_->palette();
    black.setColor(QPalette::Window, Qt::black);
    client_->setPalette(black);
    client_->setAutoFillBackground(true);
    setCentralWidget(client_);

    MapImg = new PictureBox(client_);
    ScrollBar1 = new QScrollBar(Qt::Horizontal, client_);
    ScrollBar2 = new QScrollBar(Qt::Vertical, client_);
    for (QScrollBar* bar : {ScrollBar1, ScrollBar2}) {
        bar->setRange(0, 1024);
        bar->setSingleStep(1);
        bar->setPageStep(1);
        bar->setValue(512);
    }
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TMapForm::ScrollBar1Change);
    connect(ScrollBar2, &QScrollBar::valueChanged, this, &TMapForm::ScrollBar2Change);
    connect(MapImg, &PictureBox::mousePressed, this, &TMapForm::MapImgMouseDown);
    connect(MapImg, &PictureBox::mouseMoved, this, &TMapForm::MapImgMouseMove);

    status_ = statusBar();
    // The filter watches the client area rather than the window, because the view is sized from
    // client_.
    client_->installEventFilter(this);

    // The menu bar and the status line sit outside the client area, so the
    // window grows by their heights; measure them once the layout has run.
    move(349, 158);
    // The second resize adds whatever the bars took from the first. If the client area comes out
    // 240 high, the window grows by 280 - 240 = 40.
    resize(kClientWidth, kClientHeight);
    layout()->activate();
    resize(width() + kClientWidth - client_->width(), height() + kClientHeight - client_->height());
    layout()->activate();
    // Qt holds back the resize event of a hidden widget until it is shown, so the event filter
    // cannot be relied on to place the children yet.
    layoutControls();
}

QString TMapForm::statusText() const { return status_->currentMessage(); }

void TMapForm::showFromEditMap() {
    if (isVisible()) {
        // Qt counts a minimised window as visible, so it lands in this branch and has to be
        // restored before raising it helps.
        if (isMinimized()) showNormal();
        raise();
        activateWindow();
        return;
    }
    show();
}

// Replaces the cache only. Cells already in the bitmap keep their old pixels until redrawmap runs.
void TMapForm::tilesetChanged() { tiles_ = toQImage(TargetTileset); }

// Without a bitmap the canvas has zero width and height, which makes drawCell return before it
// touches the null pointer. The pointer goes stale when sizeView replaces the picture, so take a
// new canvas for each redraw.
TMapForm::Canvas TMapForm::canvas() {
    QImage& bitmap = MapImg->picture();
    if (bitmap.isNull()) return {};
    // bits() detaches once here, not once per row of every cell.
    return {reinterpret_cast<QRgb*>(bitmap.bits()), bitmap.bytesPerLine() / qsizetype(sizeof(QRgb)),
            bitmap.width(), bitmap.height()};
}

// Clips the cell's square to the canvas and shifts the tile's source area by the same amount, so a
// cell cut by the edge shows the matching part of its tile.
void TMapForm::drawCell(const Canvas& canvas, int x, int y) {
    if (!karvell::MapGrid::inMap(x, y)) return;
    const int left = kCell * (x - ViewLeft);
    const int top = kCell * (y - ViewTop);
    const int x0 = std::max(left, 0), x1 = std::min(left + kCell, canvas.width);
    const int y0 = std::max(top, 0), y1 = std::min(top + kCell, canvas.height);
    if (x0 >= x1 || y0 >= y1) return;

    const std::uint8_t code = MapGrid.at(x, y);
    int sx0 = 0, sx1 = 0, sy0 = 0, sy1 = 0;
    // Code 0, codes above kTileCount and a null tileset leave the source area empty, so the whole
    // square gets the flat colour; for code 0 that is black.
    if (code >= 1 && code <= karvell::kTileCount && !tiles_.isNull()) {
        const karvell::Rect tile = karvell::TileRect(code);
        sx0 = tile.left + (x0 - left);
        sx1 = std::min(tile.left + (x1 - left), tiles_.width());
        sy0 = tile.top + (y0 - top);
        sy1 = std::min(tile.top + (y1 - top), tiles_.height());
    }
    // The fill shows only where the tile picture does not cover the square.
    const bool covered = sx1 - sx0 == x1 - x0 && sy1 - sy0 == y1 - y0;
    // If the tileset picture ends after 10 of a tile's 16 columns, the whole square is filled
    // first and the 10 columns are then copied over it.
    if (!covered) {
        const QRgb colour = cellColour(code);
        for (int row = y0; row < y1; ++row) {
            QRgb* line = canvas.bits + row * canvas.stride;
            std::fill(line + x0, line + x1, colour);
        }
    }
    // The source can be empty or even negative in width when the tile lies beyond the picture.
    // Returning here keeps the byte count below from wrapping to a huge number.
    if (sx0 >= sx1 || sy0 >= sy1) return;
    const auto* source = reinterpret_cast<const QRgb*>(tiles_.constBits());
    const qsizetype sourceStride = tiles_.bytesPerLine() / qsizetype(sizeof(QRgb));
    const std::size_t bytes = static_cast<std::size_t>(sx1 - sx0) * sizeof(QRgb);
    for (int sy = sy0; sy < sy1; ++sy)
        std::memcpy(canvas.bits + (y0 + (sy - sy0)) * canvas.stride + x0,
                    source + sy * sourceStride + sx0, bytes);
}

// The mouse handlers call this for cells outside the map too; the check here drops them.
void TMapForm::redrawtile(int x, int y) {
    if (!EditorActive || !karvell::MapGrid::inMap(x, y)) return;
    drawCell(canvas(), x, y);
    MapImg->update(kCell * (x - ViewLeft), kCell * (y - ViewTop), kCell, kCell);
}

void TMapForm::redrawmap() {
    if (!EditorActive) return;
    const Canvas target = canvas();
    for (int x = ViewLeft; x < ViewLeft + ViewCols; ++x)
        for (int y = ViewTop; y < ViewTop + ViewRows; ++y) drawCell(target, x, y);
    MapImg->update();
}

void TMapForm::sizeView() {
    // Division drops the partial cell: with 16-pixel cells, 306 by 280 gives 19 columns and 17
    // rows, a bitmap of 304 by 272. The scroll bar strips are included, so the last cells can lie
    // partly under them.
    ViewCols = client_->width() / kCell;
    ViewRows = client_->height() / kCell;
    const QSize size(kCell * ViewCols, kCell * ViewRows);
    const QImage& old = MapImg->picture();
    if (old.size() == size) return;
    // Places no cell is drawn on (past column or row 1023) keep what they showed.
    QImage bitmap(size, QImage::Format_RGB32);
    bitmap.fill(Qt::black);
    const int copyWidth = std::min(old.width(), size.width());
    for (int row = 0; row < std::min(old.height(), size.height()); ++row)
        std::memcpy(bitmap.scanLine(row), old.constScanLine(row),
                    static_cast<std::size_t>(copyWidth) * sizeof(QRgb));
    // `old` refers to the picture replaced here, so the rows must be copied before this call.
    MapImg->setPicture(std::move(bitmap));
}

// The horizontal bar takes the full width and the vertical one stops above it, so they do not
// overlap in the corner. At 306 by 280 the picture box gets 291 by 265.
void TMapForm::layoutControls() {
    const int w = client_->width(), h = client_->height();
    const int bar = kScrollBarThickness;
    ScrollBar1->setGeometry(0, h - bar, w, bar);
    ScrollBar2->setGeometry(w - bar, 0, bar, std::max(h - bar, 0));
    MapImg->setGeometry(0, 0, std::max(w - bar, 0), std::max(h - bar, 0));
}

void TMapForm::FormShow() {
    // A cheap safety net: the tileset may have changed while the editor was hidden.
    tilesetChanged();
    // Set before redrawmap, which does nothing while the flag is false; sizeView comes between
    // them because it sets the number of cells to draw.
    EditorActive = true;
    sizeView();
    redrawmap();
}

void TMapForm::FormResize() {
    if (!EditorActive) return;
    sizeView();
    redrawmap();
}

void TMapForm::FormClose() { EditorActive = false; }

void TMapForm::ScrollBar1Change(int) {
    if (!EditorActive) return;
    ViewLeft = ScrollBar1->value();
    redrawmap();
}

void TMapForm::ScrollBar2Change(int) {
    if (!EditorActive) return;
    ViewTop = ScrollBar2->value();
    redrawmap();
}

int TMapForm::paintCode() const {
    // Without a picker the result is 0, the same code the right button writes.
    if (!Form1 || !Form1->DestSpin) return 0;
    // A typed value not yet clamped paints its low 8 bits: 300 gives 44, -1 gives 255.
    return static_cast<int>(static_cast<unsigned long long>(Form1->DestSpin->value()) & 0xFF);
}

void TMapForm::MapImgMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    if (!EditorActive) return;
    // C++ division truncates toward zero: -15..-1 fall in the same cell as 0..15.
    const int cx = x / kCell + ViewLeft;
    // With 16-pixel cells and ViewTop 100, a click at y = 40 gives 40 / 16 + 100 = row 102.
    const int cy = y / kCell + ViewTop;
    if (karvell::MapGrid::inMap(cx, cy))
        MapGrid.set(cx, cy, static_cast<std::uint8_t>(button == Qt::RightButton ? 0 : paintCode()));
    redrawtile(cx, cy);
}

void TMapForm::MapImgMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x, int y) {
    if (!EditorActive) return;
    const int cx = x / kCell + ViewLeft;
    const int cy = y / kCell + ViewTop;
    if (karvell::MapGrid::inMap(cx, cy)) {
        if (buttons & Qt::LeftButton) MapGrid.set(cx, cy, static_cast<std::uint8_t>(paintCode()));
        // With both buttons held this write comes last, so the cell ends up as 0.
        if (buttons & Qt::RightButton) MapGrid.set(cx, cy, 0);
    }
    redrawtile(cx, cy);
}

void TMapForm::Save1Click() {
    const QString target = Form1->Edit2->text();
    if (target.isEmpty()) {
        status_->showMessage(QStringLiteral("Choose a target level first"));
        return;
    }
    // An exception must not escape from a slot into Qt's event loop, so a failure ends as a status
    // message.
    try {
        const karvell::MapSaveResult result =
            karvell::saveMap(MapGrid, SwapTable, TargetTileset, Form1->Edit1->text().toStdString(),
                             target.toStdString(), MapMetadata);
        const QString path =
            result.writtenPath.empty() ? target : QString::fromStdString(result.writtenPath);
        QString text = QStringLiteral("Saved %1 %2 to %3")
                           .arg(withThousands(result.written),
                                result.written == 1 ? QStringLiteral("tile") : QStringLiteral("tiles"),
                                path);
        const std::string metadata = karvell::describeMetadata(result.metadata);
        if (!metadata.empty()) text += QStringLiteral(" (%1)").arg(QString::fromStdString(metadata));
        status_->showMessage(text);
    } catch (const std::exception& e) {
        status_->showMessage(statusSentence(e.what()));
    } catch (...) {
        status_->showMessage(QStringLiteral("The save failed for an unknown reason"));
    }
}

bool TMapForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) {
        layoutControls();
        FormResize();
    }
    // Passing the event on lets client_ handle its own resize as well.
    return QMainWindow::eventFilter(watched, event);
}

void TMapForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Restoring a minimised window is spontaneous; only going from hidden to shown draws.
    if (!event->spontaneous()) FormShow();
}

void TMapForm::closeEvent(QCloseEvent* event) {
    // The window is not set to delete itself on close, so it is only hidden, and the next show()
    // draws it afresh through FormShow.
    FormClose();
    event->accept();
}
