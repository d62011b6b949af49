/*
 * Shows the wall-tile sets as small grids and turns clicks and tile drops into calls on the tool
 * controller, the command runner and the session's map. A view works out which place lies under
 * the mouse and hands the choice or the dropped block to the panel, which makes the change and
 * reports its result. Repainting after a change in the session comes back through the observer
 * callbacks. The views keep no copy of the slots: they read the sets and the translation table
 * anew at each paint.
 */
#include "editor_window/wall_sets_panel.h"

#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <utility>
#include <vector>

#include "editor/commands.h"
#include "map/wall_sets.h"
#include "tileset/tile_grid.h"
#include "widgets/qt_image.h"

namespace {

constexpr int kCell = WallSetView::kCell;
constexpr int kMargin = 2;  // room for the chosen set's frame

QString setTitle(int set) { return QString("Set %1").arg(set + 1); }

}  // namespace

WallSetsPanel::WallSetsPanel(karvell::Session& session, karvell::ToolController& tools,
                             karvell::EditorCommands& commands, QWidget* parent)
    : QWidget(parent), session_(session), tools_(tools), commands_(commands) {
    const karvell::Command& clearing = karvell::command("walls.clear");
    setObjectName("WallSets");
    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    auto* group = new QButtonGroup(this);
    for (int set = 0; set < karvell::kWallSetCount; ++set) {
        auto* choose = new QToolButton;
        choose->setText(setTitle(set));
        choose->setCheckable(true);
        choose->setAutoRaise(true);
        choose->setToolTip(QString("Draw with set %1 (W)").arg(set + 1));
        group->addButton(choose, set);
        auto* clear = new QToolButton;
        // The length is passed so that the conversion does not depend on a terminating zero.
        clear->setText(QString::fromUtf8(clearing.buttonCaption().data(), static_cast<qsizetype>(clearing.buttonCaption().size())));
        clear->setToolTip(QString::fromUtf8(clearing.tip.data(), static_cast<qsizetype>(clearing.tip.size())).arg(set + 1));
        connect(clear, &QToolButton::clicked, this, [this, set] {
            karvell::CommandInput input;
            input.set = set;
            emit reported(QString::fromStdString(commands_.run("walls.clear", input)->text));
        });
        // clicked follows a click, not setChecked, so showToolState can check the buttons without
        // choosing the wall brush; the shape buttons below rely on the same.
        connect(choose, &QToolButton::clicked, this, [this, set] {
            chooseSet(set);
            emit wallBrushChosen();
        });
        auto* head = new QHBoxLayout;
        head->setContentsMargins(0, 0, 0, 0);
        head->addWidget(choose);
        head->addStretch();
        head->addWidget(clear);
        auto* view = new WallSetView(*this, set);
        auto* box = new QVBoxLayout;
        box->setSpacing(1);
        box->addLayout(head);
        box->addWidget(view, 0, Qt::AlignHCenter);
        // Two sets a row: set 5, titled "Set 6", lands in row 2, column 1.
        grid->addLayout(box, set / 2, set % 2);
        views_[static_cast<std::size_t>(set)] = view;
        choose_[static_cast<std::size_t>(set)] = choose;
        clear_[static_cast<std::size_t>(set)] = clear;
    }
    freehand_ = new QRadioButton(QStringLiteral("Freehand"));
    box_ = new QRadioButton(QStringLiteral("Box outline"));
    freehand_->setToolTip(QStringLiteral("Drag to draw walls; the right button takes them out"));
    box_->setToolTip(QStringLiteral("Drag a box outline; the right button empties a rectangle"));
    connect(freehand_, &QRadioButton::clicked, this, [this] {
        tools_.setWallShape(karvell::WallShape::Freehand);
        emit wallBrushChosen();
    });
    connect(box_, &QRadioButton::clicked, this, [this] {
        tools_.setWallShape(karvell::WallShape::Box);
        emit wallBrushChosen();
    });
    auto* shapes = new QHBoxLayout;
    shapes->addWidget(freehand_);
    shapes->addWidget(box_);
    auto* hint = new QLabel(QStringLiteral("Drop a tile from the palette on a slot, or a block of tiles (Shift+drag in the palette chooses one)."));
    hint->setWordWrap(true);
    // The widgets above were made without a parent. Adding their layouts to this one, which is
    // installed on the panel, makes them the panel's children, so it shows and deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(grid);
    layout->addLayout(shapes);
    layout->addWidget(hint);
    layout->addStretch();

    tileset_ = toQImage(session_.translation().targetTileset());
    showToolState();
    // Registered last, when the views, buttons and tileset that the callbacks use exist.
    session_.addObserver(this);
}

WallSetsPanel::~WallSetsPanel() { session_.removeObserver(this); }

// Does not emit wallBrushChosen itself; the click handlers emit it afterwards, when the tool
// already has the set.
void WallSetsPanel::chooseSet(int set) {
    tools_.setWallSet(set);
    showToolState();
}

void WallSetsPanel::showToolState() {
    // The buttons form an exclusive group, where Qt ignores setChecked(false) on the checked
    // button. Going from set 2 to set 5, the call for 2 does nothing and checking 5 then unchecks
    // 2, so the loop works in either direction.
    const int chosen = tools_.wallSet();
    for (int set = 0; set < karvell::kWallSetCount; ++set)
        choose_[static_cast<std::size_t>(set)]->setChecked(set == chosen);
    (tools_.wallShape() == karvell::WallShape::Box ? box_ : freehand_)->setChecked(true);
    // The white frame is drawn from chosenSet() at paint time, so both the old and the new set's
    // view need a repaint.
    redrawSets();
}

// Collects slot and code pairs first, then sets them together. A block 3 wide and 2 high dropped
// at column 3, row 1 keeps only its left column, at rows 1 and 2; the tiles for columns 4 and 5
// are left out.
void WallSetsPanel::dropBlock(int set, int column, int row, const TileBlock& block) {
    std::vector<std::pair<int, std::uint8_t>> codes;
    for (int dy = 0; dy < block.height; ++dy)
        for (int dx = 0; dx < block.width; ++dx) {
            const int c = column + dx, r = row + dy, code = block.at(dx, dy);
            // The bounds are tested before kWallLayout is indexed, and a negative code must not
            // reach the cast to an unsigned byte.
            if (c < 0 || r < 0 || c >= 4 || r >= 4 || code < 0) continue;
            codes.emplace_back(karvell::kWallLayout[r][c], static_cast<std::uint8_t>(code));
        }
    // With nothing on the grid the map is not touched and no report is sent.
    if (codes.empty()) return;
    // One call for the whole block gives one report, however many slots it fills.
    const karvell::Report report = session_.map().walls().setSlots(set, codes, session_.translation().table());
    emit reported(QString::fromStdString(report.text));
}

QImage WallSetsPanel::tileImage(std::uint8_t code) const {
    QImage tile(karvell::kTileSize, karvell::kTileSize, QImage::Format_RGB32);
    const karvell::Rect r = karvell::TileRect(code);
    // The picture is cut out only when the code is a tile's number and its rectangle lies inside
    // the loaded image. A missing or too small tileset falls through to the numbered cell.
    if (code >= 1 && code <= karvell::kTileCount && !tileset_.isNull() && r.right <= tileset_.width() &&
        r.bottom <= tileset_.height())
        return tileset_.copy(r.left, r.top, r.width(), r.height());
    // As the palette shows a code without a picture.
    tile.fill(QColor(20, 20, 60));
    QPainter painter(&tile);
    QFont small = painter.font();
    small.setPixelSize(8);
    painter.setFont(small);
    painter.setPen(QColor(200, 200, 200));
    painter.drawText(tile.rect(), Qt::AlignCenter, QString::number(code));
    return tile;
}

void WallSetsPanel::redrawSets() {
    // update() only schedules a paint, so several notices in a row can end in a single repaint.
    for (WallSetView* view : views_) view->update();
}

void WallSetsPanel::targetTilesetChanged() {
    tileset_ = toQImage(session_.translation().targetTileset());
    redrawSets();
}

// savedCode takes the translation table, so a new table can change the pictures while the sets
// stay the same.
void WallSetsPanel::tableChanged(int) { redrawSets(); }
void WallSetsPanel::gridReloaded() { redrawSets(); }
void WallSetsPanel::gridReplaced() { redrawSets(); }
void WallSetsPanel::contentChanged(const karvell::ContentKind& kind, const karvell::Rect&) {
    if (kind == karvell::WallSetsContent::kind()) redrawSets();
}

WallSetView::WallSetView(WallSetsPanel& panel, int set, QWidget* parent)
    : QWidget(parent), panel_(panel), set_(set) {
    setObjectName(QString("WallSet%1").arg(set + 1));
    setAcceptDrops(true);
    // Four cells of 18 pixels and two margins of 2 make 76 each way. The size is fixed because the
    // painting and placeAt both count cells from the top left corner.
    setFixedSize(sizeHint());
}

std::optional<QPoint> WallSetView::placeAt(QPoint point) {
    const QPoint inside = point - QPoint(kMargin, kMargin);
    // Tested before dividing, since integer division rounds towards zero: a point 1 pixel left of
    // the cells would give -1 / 18 = 0 and pass for column 0. The point (20, 40) is (18, 38)
    // inside the margin, so column 1, row 2.
    if (inside.x() < 0 || inside.y() < 0 || inside.x() >= 4 * kCell || inside.y() >= 4 * kCell) return std::nullopt;
    return QPoint(inside.x() / kCell, inside.y() / kCell);
}

void WallSetView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(48, 48, 48));
    const karvell::WallSet& set = panel_.session().map().walls().sets()[static_cast<std::size_t>(set_)];
    QFont small = painter.font();
    small.setPixelSize(8);
    painter.setFont(small);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            const int slot = karvell::kWallLayout[row][column];
            const std::uint8_t code = set.savedCode(slot, panel_.session().translation().table());
            // The extra pixel leaves a gap between neighbouring tiles: column 2 starts at 2 + 36 +
            // 1 = 39.
            const QRect tile(kMargin + column * kCell + 1, kMargin + row * kCell + 1, karvell::kTileSize,
                             karvell::kTileSize);
            if (code != 0) {
                painter.drawImage(tile.topLeft(), panel_.tileImage(code));
            } else {
                // An unused slot: its number, faint, on black.
                painter.fillRect(tile, Qt::black);
                painter.setPen(QColor(110, 110, 110));
                painter.drawText(tile, Qt::AlignCenter, QString::number(slot));
            }
        }
    if (dropArea_.isValid()) {
        painter.setPen(QPen(Qt::cyan, 1, Qt::DashLine));
        // drawRect paints one pixel more than the width it is given, hence the -1. Two places from
        // column 1 start at x = 20 and take 35, so the outline covers pixels 20 to 55, exactly two
        // cells.
        painter.drawRect(kMargin + dropArea_.x() * kCell, kMargin + dropArea_.y() * kCell,
                         dropArea_.width() * kCell - 1, dropArea_.height() * kCell - 1);
    }
    if (panel_.chosenSet() == set_) {
        painter.setPen(QPen(Qt::white, 2));
        // A pen 2 wide centred on this rectangle fills the two outermost pixels on each side,
        // which is the margin, so the frame covers no tile.
        painter.drawRect(QRect(1, 1, width() - 2, height() - 2));
    }
}

void WallSetView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    panel_.chooseSet(set_);
    emit panel_.wallBrushChosen();
}

void WallSetView::dragEnterEvent(QDragEnterEvent* event) {
    // Without acceptance here Qt sends this view no move or drop events for the drag.
    if (!TilePalette::blockFrom(event->mimeData())) return;
    event->acceptProposedAction();
}

void WallSetView::dragMoveEvent(QDragMoveEvent* event) {
    const auto block = TilePalette::blockFrom(event->mimeData());
    const auto place = placeAt(event->position().toPoint());
    if (!block || !place) {
        dropArea_ = {};
        update();
        event->ignore();
        return;
    }
    // Cut to the grid as dropBlock cuts the block, so the outline shows just the places a drop
    // could fill.
    dropArea_ = QRect(*place, QSize(block->width, block->height)).intersected(QRect(0, 0, 4, 4));
    update();
    event->acceptProposedAction();
}

void WallSetView::dragLeaveEvent(QDragLeaveEvent*) {
    dropArea_ = {};
    update();
}

void WallSetView::dropEvent(QDropEvent* event) {
    // Qt sends no leave event after a drop, so the outline has to be cleared here, even when the
    // drop is then refused.
    dropArea_ = {};
    update();
    const auto block = TilePalette::blockFrom(event->mimeData());
    const auto place = placeAt(event->position().toPoint());
    if (!block || !place) return;
    event->acceptProposedAction();
    panel_.dropBlock(set_, place->x(), place->y(), *block);
}

bool WallSetView::event(QEvent* event) {
    // Answered here because the text depends on the slot under the mouse, not on the widget as a
    // whole.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto place = placeAt(help->pos());
        if (!place) {
            QToolTip::hideText();
            return true;
        }
        // The layout is indexed by row, then column, so y comes first.
        const int slot = karvell::kWallLayout[place->y()][place->x()];
        const karvell::WallSet& set = panel_.session().map().walls().sets()[static_cast<std::size_t>(set_)];
        // The same lookup as in paintEvent, so the text and the picture agree; code 0 means an
        // unused slot in both.
        const std::uint8_t code = set.savedCode(slot, panel_.session().translation().table());
        QToolTip::showText(help->globalPos(),
                           QString("slot %1 \u00B7 %2 \u00B7 %3")
                               .arg(slot)
                               .arg(karvell::wallSlotName(slot))
                               .arg(code == 0 ? QStringLiteral("unused") : QString("code %1").arg(code)),
                           this);
        return true;
    }
    return QWidget::event(event);
}
