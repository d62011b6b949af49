#pragma once

#include <QImage>

#include <functional>
#include <optional>
#include <vector>

#include "editor_window/regions_dock.h"
#include "map/map_render.h"
#include "map/region_overlay.h"
#include "session/session.h"

class PictureBox;
class QPainter;

// The regions drawn over one picture box (the map view, the overview) as
// translucent colour and edges, over its picture and never into it. The
// overlay is kept for the view it was drawn for and drawn again only where
// regions changed, or whole when the view or the choice of shown regions did.
class RegionLayer : private karvell::SessionObserver {
public:
    RegionLayer(karvell::Session& session, PictureBox* box, std::function<karvell::MapView()> view,
                std::function<RegionShow()> show);
    ~RegionLayer();
    RegionLayer(const RegionLayer&) = delete;
    RegionLayer& operator=(const RegionLayer&) = delete;

    // Draws the overlay over the box's picture, in the box's paint.
    void paint(QPainter& painter);
    // The shown regions changed: everything is drawn again.
    void showChanged();
    // The overlay as it stands (premultiplied), for tests.
    const QImage& overlay() const { return overlay_; }

private:
    void contentChanged(const karvell::ContentKind& kind, const karvell::Rect& cells) override;
    void gridReloaded() override { showChanged(); }

    karvell::Session& session_;
    PictureBox* box_;
    std::function<karvell::MapView()> view_;
    std::function<RegionShow()> show_;
    QImage overlay_;
    karvell::MapView drawnFor_{-1, -1, 0};
    bool all_ = true;
    std::optional<karvell::Rect> dirty_;
    // The cells of each map row that may show a region: only they are laid over the picture.
    std::vector<karvell::RowSpan> spans_ = std::vector<karvell::RowSpan>(karvell::MapGrid::kMapSize);
};
