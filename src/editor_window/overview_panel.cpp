/*
 * Shows the whole map as a picture with one pixel a cell, so mouse positions serve directly as
 * cells. redraw renders the session's grid into the picture's image, while the regions and the
 * view's rectangle are an overlay on top. A click only emits moveViewTo; the rectangle itself
 * moves when follow is called with the new view.
 */
#include "editor_window/overview_panel.h"

#include <QPainter>

#include <algorithm>

#include "widgets/picture_box.h"

namespace {

constexpr int kMapSize = karvell::MapGrid::kMapSize;

}  // namespace

OverviewPanel::OverviewPanel(const karvell::Session& session, const karvell::MapTiles& tiles, QWidget* parent)
    : QScrollArea(parent), session_(session), tiles_(tiles) {
    picture_ = new PictureBox;
    picture_->setObjectName("Overview");
    picture_->setFixedSize(kMapSize, kMapSize);
    picture_->setPicture(QImage(kMapSize, kMapSize, QImage::Format_RGB32));
    picture_->setOverlay([this](QPainter& painter) {
        // The regions come first so that the yellow rectangle stays on top. Calling an empty
        // std::function would throw, hence the test.
        if (regionOverlay_) regionOverlay_(painter);
        painter.setPen(QPen(Qt::yellow, 1));
        painter.drawRect(frame_.adjusted(0, 0, -1, -1));
    });
    connect(picture_, &PictureBox::mousePressed, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) { pressed(button, x, y); });
    connect(picture_, &PictureBox::mouseMoved, this,
            [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x, int y) {
                if (buttons & Qt::LeftButton) pressed(Qt::LeftButton, x, y);
            });
    setWidget(picture_);
    setMinimumSize(160, 160);
    // A new QImage has undefined pixels until this fills them.
    redrawAll();
}

void OverviewPanel::redraw(const karvell::Rect& cells) {
    QImage& image = picture_->picture();
    // The canvas writes straight into the image's memory and takes its row length in pixels, so
    // bytesPerLine is divided by 4.
    const karvell::PixelCanvas canvas{reinterpret_cast<std::uint32_t*>(image.bits()),
                                      image.bytesPerLine() / qsizetype(sizeof(QRgb)), image.width(), image.height()};
    karvell::drawMap(canvas, session_.map().grid(), tiles_, {0, 0, 1}, cells, &session_.translation().table());
    picture_->update(cells.left, cells.top, cells.width(), cells.height());
}

void OverviewPanel::redrawAll() { redraw({0, 0, kMapSize, kMapSize}); }

void OverviewPanel::follow(const karvell::Viewport& view) {
    // A view without a whole cell still gets a rectangle of one pixel.
    const QRect frame(view.left(), view.top(), std::max(1, view.cols()), std::max(1, view.rows()));
    if (frame != frame_) {
        // The old place must be repainted before frame_ is overwritten, or its outline would stay
        // on screen.
        picture_->update(frame_.adjusted(-1, -1, 1, 1));
        frame_ = frame;
    }
    // Scroll only when the view's rectangle has left (its middle, when it is the larger).
    const QSize port = viewport()->size();
    // The picture's position is the negated scroll offset: at (-300, -200) a port 160 by 160 shows
    // cells from 300, 200 to 459, 359.
    const QRect shown(-picture_->pos(), port);
    const bool fits = frame.width() <= port.width() && frame.height() <= port.height();
    if (fits ? !shown.contains(frame) : !shown.contains(frame.center())) {
        constexpr int kAround = 8;
        // The margin is capped at half the port. A frame 100 wide asks for 58 pixels on each side
        // of its middle.
        ensureVisible(frame.center().x(), frame.center().y(), std::min(frame.width() / 2 + kAround, port.width() / 2),
                      std::min(frame.height() / 2 + kAround, port.height() / 2));
    }
    picture_->update(frame_.adjusted(-1, -1, 1, 1));
}

void OverviewPanel::pressed(Qt::MouseButton button, int x, int y) {
    if (button != Qt::LeftButton) return;
    emit moveViewTo(x, y);
}
