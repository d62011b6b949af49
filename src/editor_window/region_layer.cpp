/*
 * Keeps a transparent image of the regions, as large as the box's picture, and lays it over that
 * picture when the box paints. Notices from the session only mark cells, or everything, as stale
 * and ask for a repaint; the drawing itself waits for paint, so several changes between two paints
 * cost one redraw. That redraw is also handed the row spans, which then limit how much of the
 * image is laid over the picture.
 */
#include "editor_window/region_layer.h"

#include <QPainter>

#include <algorithm>

#include "widgets/picture_box.h"

RegionLayer::RegionLayer(karvell::Session& session, PictureBox* box, std::function<karvell::MapView()> view,
                         std::function<RegionShow()> show)
    : session_(session), box_(box), view_(std::move(view)), show_(std::move(show)) {
    session_.addObserver(this);
}

RegionLayer::~RegionLayer() { session_.removeObserver(this); }

void RegionLayer::showChanged() {
    all_ = true;
    dirty_.reset();
    box_->update();
}

void RegionLayer::contentChanged(const karvell::ContentKind& kind, const karvell::Rect& cells) {
    if (kind != karvell::RegionsContent::kind()) return;
    // Changes since the last paint gather in one rectangle. Once everything is stale there is
    // nothing left to gather.
    if (!all_) dirty_ = dirty_ ? karvell::unite(*dirty_, cells) : cells;
    box_->update();
}

void RegionLayer::paint(QPainter& painter) {
    const karvell::MapRegions& regions = session_.map().regions().list();
    const RegionShow show = show_();
    const QSize size = box_->picture().size();
    if (regions.empty() || !show.any() || size.isEmpty()) {
        // Nothing to draw; whatever is drawn next starts afresh.
        all_ = true;
        dirty_.reset();
        return;
    }
    const karvell::MapView view = view_();
    // A new size or view: what lay past the map may lie elsewhere now.
    bool fresh = false;
    if (overlay_.size() != size) {
        overlay_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        fresh = true;
    }
    if (view.left != drawnFor_.left || view.top != drawnFor_.top || view.cellPixels != drawnFor_.cellPixels)
        fresh = true;
    if (fresh) all_ = true;
    if (all_ || dirty_) {
        const karvell::Rect whole{0, 0, karvell::MapGrid::kMapSize, karvell::MapGrid::kMapSize};
        if (fresh) {
            // Cells past the map are never drawn: they stay clear.
            overlay_.fill(Qt::transparent);
            std::fill(spans_.begin(), spans_.end(), karvell::RowSpan{});
        }
        // The row stride is given in pixels, not bytes: 2048 bytes a row make 512.
        const karvell::PixelCanvas canvas{reinterpret_cast<std::uint32_t*>(overlay_.bits()),
                                          overlay_.bytesPerLine() / qsizetype(sizeof(QRgb)), overlay_.width(),
                                          overlay_.height()};
        const karvell::RegionPaint look(regions, show.shown, show.onTop);
        // A changed cell's neighbours show its edge too.
        karvell::Rect cells = all_ ? whole : *dirty_;
        cells = {cells.left - 1, cells.top - 1, cells.right + 1, cells.bottom + 1};
        karvell::drawRegionOverlay(canvas, regions.coverage(), look, view, cells, &spans_);
        drawnFor_ = view;
        all_ = false;
        dirty_.reset();
    }
    // Laid over the picture in bands of rows, each as wide as its regions reach.
    constexpr int kBand = 16;
    const int p = view.cellPixels;
    // kMapSize has to be a multiple of kBand, since the inner loop reads a full band of spans_
    // each time.
    for (int y = 0; y < karvell::MapGrid::kMapSize; y += kBand) {
        int leftCell = karvell::MapGrid::kMapSize, rightCell = 0;
        for (int k = y; k < y + kBand; ++k) {
            leftCell = std::min(leftCell, spans_[static_cast<std::size_t>(k)].left);
            rightCell = std::max(rightCell, spans_[static_cast<std::size_t>(k)].right);
        }
        if (leftCell >= rightCell) continue;
        // With 16-pixel cells and the view at column 10, row 40, cells 12 to 20 of the band at row
        // 32 give x 32, width 128, y -128 and height 256. The intersection then cuts off the 128
        // pixel rows above the picture.
        const QRect band((leftCell - view.left) * p, (y - view.top) * p, (rightCell - leftCell) * p, kBand * p);
        const QRect inside = band.intersected(overlay_.rect());
        if (!inside.isEmpty()) painter.drawImage(inside.topLeft(), overlay_, inside);
    }
}
