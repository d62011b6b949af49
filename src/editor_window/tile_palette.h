#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QMimeData;

namespace karvell {
class Image;
}

// A block of palette cells as a drag carries it: codes row by row, -1 where
// the block covers a place that holds no code.
struct TileBlock {
    int width = 0, height = 0;
    std::vector<int> codes;
    int at(int column, int row) const { return codes[static_cast<std::size_t>(row) * width + column]; }
    friend bool operator==(const TileBlock&, const TileBlock&) = default;
};

// The editor's brushes: the codes with a picture laid out as the tileset
// draws them (rows of 19), then 0 and the codes without one as numbered
// cells. A click chooses the brush; the palette never touches the table.
// Shift+click or Shift+drag chooses a block of tiles from the brush; a drag
// from a tile carries it (from inside the block, the whole block) to where
// tiles are dropped, such as the wall-tile sets.
class TilePalette : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 19;
    static constexpr int kRows = 14;
    static constexpr int kCell = 18;  // a 16 x 16 tile and a one-pixel border
    // The format of a dragged block.
    static constexpr const char* kMimeType = "application/x-karvell-tiles";

    explicit TilePalette(QWidget* parent = nullptr);

    void setTileset(const karvell::Image& tileset);
    void setBrush(int code);
    int brush() const { return brush_; }
    // The code of the cell at a point of the widget; -1 between or past the cells.
    static int codeAt(QPoint point);
    static QPoint cellOrigin(int code);
    // The code at a place of the layout (column, row); -1 where there is none.
    static int codeAtPlace(int column, int row);
    static QPoint placeOf(int code);
    // The chosen block (places, in columns and rows): one cell, the brush's,
    // unless a block was chosen since the brush.
    QRect blockPlaces() const { return block_; }
    TileBlock block() const;
    // A block as a drag carries it, and back; nothing for data of another kind.
    static QMimeData* mimeData(const TileBlock& block);
    static std::optional<TileBlock> blockFrom(const QMimeData* data);
    // What a cell's tooltip says ("code 170"); the editor may add to it.
    void setDescriber(std::function<QString(int)> describe) { describe_ = std::move(describe); }
    // Runs a drag of the data; by default a real drag and drop (tests take it).
    void setDragStarter(std::function<void(QMimeData*)> start) { startDrag_ = std::move(start); }
    QSize sizeHint() const override;

signals:
    void brushChosen(int code);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void chooseBrush(int code);
    void dragBlock();

    QImage cells_;
    int brush_ = 1;
    QRect block_;
    std::function<QString(int)> describe_;
    std::function<void(QMimeData*)> startDrag_;
    // A press: where, and whether moves choose a block or may start a drag.
    enum class Press { None, Choosing, MayDrag };
    Press press_ = Press::None;
    QPoint pressedAt_;
    int pressedCode_ = -1;
    bool insideBlock_ = false;
};
