#pragma once

#include <QImage>
#include <QMainWindow>

#include <functional>

#include "session/session.h"

class QAction;
class QMenuBar;
class QScrollBar;
class QStatusBar;
class PictureBox;

// The map editor window: draws the session's MapGrid with its TargetTileset,
// scrolls, paints cells with the paint code, and saves into the target level.
class TMapForm : public QMainWindow, private karvell::SessionObserver {
    Q_OBJECT
public:
    explicit TMapForm(karvell::Session& session, QWidget* parent = nullptr);
    ~TMapForm() override;

    PictureBox* MapImg = nullptr;
    QScrollBar* ScrollBar1 = nullptr;
    QScrollBar* ScrollBar2 = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QAction* Save1 = nullptr;

    // The view: whole 16-pixel columns and rows of the client area, and
    // whether the window is open (while it is not, drawing, scrolling and
    // painting do nothing).
    int ViewCols = 0;
    int ViewRows = 0;
    bool EditorActive = false;

    // Where the code to paint with comes from: the main window's target picker.
    // Called at every press and every move that paints, as typed (unclamped).
    void setPaintCode(std::function<int()> paintCode) { paintCode_ = std::move(paintCode); }

    // Shows a hidden window (FormShow draws it) or only raises a shown one.
    void showFromEditMap();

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
    std::uint8_t paintCode() const;
    void paint(int x, int y, std::uint8_t code);

    void targetTilesetChanged() override;
    void cellChanged(int x, int y) override;

    karvell::Session& session_;
    std::function<int()> paintCode_;
    QWidget* client_ = nullptr;
    QStatusBar* status_ = nullptr;
    // TargetTileset as 32-bit screen pixels, rebuilt only when the tileset changes.
    QImage tiles_;
};
