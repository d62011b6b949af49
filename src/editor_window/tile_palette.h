#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace karvell {
class Image;
}

// The editor's brushes: every code 0-255 in rows of 16, with the target
// tileset's picture where the code has one and its number where it has none.
// A click chooses the brush; the palette never touches the table.
class TilePalette : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 16;
    static constexpr int kCell = 18;  // a 16 x 16 tile and a one-pixel border

    explicit TilePalette(QWidget* parent = nullptr);

    void setTileset(const karvell::Image& tileset);
    void setBrush(int code);
    int brush() const { return brush_; }
    // The code of the cell at a point of the widget; -1 between or past the cells.
    static int codeAt(QPoint point);
    static QPoint cellOrigin(int code);
    // What a cell's tooltip says ("code 170"); the editor may add to it.
    void setDescriber(std::function<QString(int)> describe) { describe_ = std::move(describe); }
    QSize sizeHint() const override;

signals:
    void brushChosen(int code);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage cells_;
    int brush_ = 1;
    std::function<QString(int)> describe_;
};
