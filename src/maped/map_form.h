#pragma once

#include <QMainWindow>

#include "maped/map_grid.h"

class QAction;
class QMenuBar;
class QScrollBar;
class PictureBox;

// Process-wide editor state owned by the map editor's unit.
extern karvell::MapGrid MapGrid;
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

public slots:
    void FormShow();
    void FormResize();
    void FormClose();
    void ScrollBar1Change(int position);
    void ScrollBar2Change(int position);
    void MapImgMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MapImgMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void Save1Click();
};
