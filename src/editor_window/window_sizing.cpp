/*
 * Works out window sizes from the sizes of the parts inside. Resizing acts on the whole window, so
 * the client's size is reached by adding the difference between the wanted and the measured size.
 * Where growth is held to the screen, the title bar and borders are subtracted first, because
 * size() leaves them out.
 */
#include "editor_window/window_sizing.h"

#include <QDockWidget>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

#include <algorithm>

void sizeClientTo(QMainWindow& window, QWidget* client, QSize size) {
    window.resize(size);
    window.layout()->activate();
    // Wanting 800 x 600 and finding the client 800 x 550 after the first pass, the window becomes
    // 800 x 650.
    window.resize(window.size() + size - client->size());
    window.layout()->activate();
}

void growClientTo(QMainWindow& window, QWidget* client, QSize need) {
    const QSize shown = client->size();
    need = need.expandedTo(shown);
    if (need == shown) return;
    QSize outer = window.size() + (need - shown);
    const QRect screenArea = window.screen() ? window.screen()->availableGeometry() : QRect();
    if (screenArea.isValid()) {
        const QSize frame = window.frameGeometry().size() - window.size();
        outer = outer.boundedTo(screenArea.size() - frame);
    }
    window.resize(outer);
    if (screenArea.isValid()) {
        QRect frame = window.frameGeometry();
        frame.moveRight(std::min(frame.right(), screenArea.right()));
        frame.moveBottom(std::min(frame.bottom(), screenArea.bottom()));
        // Left and top are corrected last, so they win if the frame is still larger than the
        // screen.
        frame.moveLeft(std::max(frame.left(), screenArea.left()));
        frame.moveTop(std::max(frame.top(), screenArea.top()));
        window.move(frame.topLeft());
    }
}

bool dockedBeside(const QDockWidget* dock) { return !dock->isHidden() && !dock->isFloating(); }

QSize panelRoom(const QMainWindow& window, const QToolBar* bar, const std::vector<const QDockWidget*>& docks,
                bool toolBar, bool dockArea) {
    const int separator = window.style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, &window);
    int dockWidth = 0;
    // The widest dock counts, not the sum: widths 200 and 260 give 260 plus the separator.
    for (const QDockWidget* dock : docks) dockWidth = std::max(dockWidth, dock->sizeHint().width());
    return {dockArea ? dockWidth + separator : 0, toolBar ? bar->sizeHint().height() : 0};
}

void growBy(QMainWindow& window, QSize room, QDockWidget* dock) {
    QSize outer = (window.size() + room).expandedTo(window.minimumSizeHint());
    if (const QScreen* s = window.screen()) {
        const QSize frame = window.frameGeometry().size() - window.size();
        outer = outer.boundedTo(s->availableGeometry().size() - frame);
    }
    window.resize(outer);
    window.resizeDocks({dock}, {dock->sizeHint().width()}, Qt::Horizontal);
}
