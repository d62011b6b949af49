// TMapForm's wiring of the wall brush: the "Wall tiles" panel and its View
// item (Map > "Walls of the selection" is of the command table).
#include <QDockWidget>
#include <QMenu>

#include "editor_window/map_form.h"
#include "editor_window/wall_sets_panel.h"
#include "widgets/picture_box.h"

void TMapForm::buildWallTools() {
    ui_.WallSets = new WallSetsPanel(session_, tools_, commands_);
    ui_.WallSetsDock = new QDockWidget(QStringLiteral("Wall tiles"), this);
    ui_.WallSetsDock->setObjectName("WallSetsDock");
    ui_.WallSetsDock->setWidget(ui_.WallSets);
    ui_.WallSetsDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                                  QDockWidget::DockWidgetClosable);
    // On the other side from the palette: tiles are dragged across the map to it.
    addDockWidget(Qt::LeftDockWidgetArea, ui_.WallSetsDock);
    ui_.WallSetsDock->hide();
    QAction* shown = ui_.WallSetsDock->toggleViewAction();
    shown->setText(QStringLiteral("&Wall Tiles"));
    shown->setObjectName("WallTiles1");
    shown->setShortcut(QKeySequence(Qt::Key_F4));
    ui_.ViewMenu->addAction(shown);
    connect(shown, &QAction::triggered, this, [this](bool on) {
        if (on) growBy({ui_.WallSetsDock->sizeHint().width(), 0});
    });
    connect(ui_.WallSets, &WallSetsPanel::reported, this,
            [this](const QString& text) { showReport({true, text.toStdString()}); });
    connect(ui_.WallSets, &WallSetsPanel::wallBrushChosen, this, [this] { setTool("wall"); });
}
