#pragma once

#include <QImage>
#include <QMainWindow>

#include "maped/map_grid.h"

class QAction;
class QMenuBar;
class QScrollBar;
class QStatusBar;
class PictureBox;

// Process-wide editor state owned by the map editor's unit.
extern karvell::MapGrid MapGrid;
// The source's metadata that "Edit Map" read with the grid; "Save" writes it.
extern karvell::LevelMetadata MapMetadata;
extern int ViewLeft, ViewTop, ViewCols, ViewRows;
extern bool EditorActive;

class TMapForm;
extern TMapForm* MapForm;

// The map editor window: draws MapGrid with TargetTileset, scrolls, paints
// cells with the target picker's code, and saves into the target level.
class TMapForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMapForm(QWidget* parent = nullptr);

    PictureBox* MapImg = nullptr;
    QScrollBar* ScrollBar1 = nullptr;
    QScrollBar* ScrollBar2 = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QAction* Save1 = nullptr;

    // Shows a hidden window (FormShow draws it) or only raises a shown one.
    void showFromEditMap();
    // TargetTileset changed: rebuild the cached screen copy of its tiles.
    void tilesetChanged();

    void redrawmap();
    void redrawtile(int x, int y);

    // The area the view is sized from: the picture box plus the scroll bar strips.
    QWidget* clientArea() const { return client_; }
    // The status line below the client area; "Save" reports here.
    QString statusText() const;

    // The client area at the design size; the menu bar and status line lie outside it.
    static constexpr int kClientWidth = 306;
    static constexpr int kClientHeight = 280;
    static constexpr int kScrollBarThickness = 15;

public slots:
    void FormShow();
    void FormResize();
    void FormClose();
    void ScrollBar1Change(int position);
    void ScrollBar2Change(int position);
    void MapImgMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MapImgMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void Save1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutControls();
    void sizeView();
    struct Canvas {
        QRgb* bits = nullptr;
        qsizetype stride = 0;  // in pixels
        int width = 0, height = 0;
    };
    Canvas canvas();
    // Draws one cell into the bitmap without asking the picture box to repaint.
    void drawCell(const Canvas& canvas, int x, int y);
    int paintCode() const;

    QWidget* client_ = nullptr;
    QStatusBar* status_ = nullptr;
    // TargetTileset as 32-bit screen pixels, rebuilt only when the tileset changes.
    QImage tiles_;
};
