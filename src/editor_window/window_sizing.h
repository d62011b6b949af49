#pragma once

#include <QSize>

#include <vector>

class QDockWidget;
class QMainWindow;
class QToolBar;
class QWidget;

// How the editor's window makes room: for its client area at a size, for a
// view that needs more than it has, and for the panels beside the map, never
// beyond the screen it is on.

// Resizes the window for `client` to be `size`; the menu bar and the status
// line lie outside it, so they are measured once the layout has run.
void sizeClientTo(QMainWindow& window, QWidget* client, QSize size);

// Grows the window for `client` to be at least `need`, as far as the screen
// allows, and moves it back onto the screen where it grew past an edge.
void growClientTo(QMainWindow& window, QWidget* client, QSize need);

// Whether the dock takes room beside the map: shown, and not floating.
bool dockedBeside(const QDockWidget* dock);

// What the tool bar (above the map) and the dock area (beside it) add to the
// window, measured from the panels' own sizes: a window not yet on the screen
// has not laid them out.
QSize panelRoom(const QMainWindow& window, const QToolBar* bar, const std::vector<const QDockWidget*>& docks,
                bool toolBar, bool dockArea);

// Grows the window by `room` (as far as the screen allows) for the map view
// to keep its size; `dock` keeps the width it asks for, the rest goes to the map.
void growBy(QMainWindow& window, QSize room, QDockWidget* dock);
