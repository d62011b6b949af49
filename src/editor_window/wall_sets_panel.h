#pragma once

#include <QImage>
#include <QWidget>

#include <array>
#include <optional>

#include "editor/command_runs.h"
#include "editor/tool_controller.h"
#include "editor_window/tile_palette.h"
#include "session/session.h"
#include "session/session_observer.h"

class QRadioButton;
class QToolButton;
class WallSetView;

// The "Wall tiles" panel: the map's eight wall-tile sets, each a 4 x 4 grid
// of its slots in the layout map makers know, drawn with the target tileset
// as Save writes them. Tiles dropped from the palette set slots (a block sets
// several), "Clear" empties a set, each an undo step of the map. A set's
// button or grid chooses it for the wall brush; the shape buttons choose
// what the brush's drag draws.
class WallSetsPanel : public QWidget, private karvell::SessionObserver {
    Q_OBJECT
public:
    // A set's Clear runs the table's command through `commands`.
    WallSetsPanel(karvell::Session& session, karvell::ToolController& tools, karvell::EditorCommands& commands,
                  QWidget* parent = nullptr);
    ~WallSetsPanel() override;

    WallSetView* setView(int set) const { return views_[static_cast<std::size_t>(set)]; }
    QToolButton* chooseButton(int set) const { return choose_[static_cast<std::size_t>(set)]; }
    QToolButton* clearButton(int set) const { return clear_[static_cast<std::size_t>(set)]; }
    QRadioButton* freehandButton() const { return freehand_; }
    QRadioButton* boxButton() const { return box_; }

    // Chooses a set for the wall brush and shows it chosen.
    void chooseSet(int set);
    // Tiles of a palette block put on set `set` with their top-left tile at
    // the grid's place (column, row); what does not fit is left out.
    void dropBlock(int set, int column, int row, const TileBlock& block);
    // The picture of a code's tile, or a numbered cell; for the views.
    QImage tileImage(std::uint8_t code) const;
    const karvell::Session& session() const { return session_; }
    int chosenSet() const { return tools_.wallSet(); }
    // The tool's state changed elsewhere (a key, the page): show it.
    void showToolState();

signals:
    // A sentence for the status line.
    void reported(const QString& text);
    // The user chose a set or a shape: the wall brush is the tool now.
    void wallBrushChosen();

private:
    void targetTilesetChanged() override;
    void tableChanged(int source) override;
    void gridReloaded() override;
    void gridReplaced() override;
    void contentChanged(const karvell::ContentKind& kind, const karvell::Rect& cells) override;
    void redrawSets();

    karvell::Session& session_;
    karvell::ToolController& tools_;
    karvell::EditorCommands& commands_;
    QImage tileset_;
    std::array<WallSetView*, karvell::kWallSetCount> views_{};
    std::array<QToolButton*, karvell::kWallSetCount> choose_{};
    std::array<QToolButton*, karvell::kWallSetCount> clear_{};
    QRadioButton* freehand_ = nullptr;
    QRadioButton* box_ = nullptr;
};

// One set's 4 x 4 grid: a drop target for palette tiles, a click chooses it.
class WallSetView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCell = 18;
    WallSetView(WallSetsPanel& panel, int set, QWidget* parent = nullptr);

    int set() const { return set_; }
    // The grid's place (column, row) under a point; nothing off the grid.
    static std::optional<QPoint> placeAt(QPoint point);
    QSize sizeHint() const override { return {4 * kCell + 4, 4 * kCell + 4}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    WallSetsPanel& panel_;
    int set_;
    QRect dropArea_;  // the places a block being dragged would fill
};
