// TMapForm's wiring of the wall brush: the "Wall tiles" panel, its View
// item, and Map > "Walls of the selection".
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>

#include "editor_window/map_form.h"
#include "editor_window/wall_sets_panel.h"
#include "widgets/picture_box.h"

void TMapForm::buildWallTools() {
    ui_.WallSets = new WallSetsPanel(session_, tools_);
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

    ui_.MapMenu->addSeparator();
    QMenu* walls = ui_.MapMenu->addMenu(QStringLiteral("&Walls of the selection"));
    walls->menuAction()->setObjectName("WallsOfTheSelection1");
    auto convert = [&](const char* name, const QString& text, karvell::WallConvert which) {
        QAction* action = walls->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [this, which] {
            showReport(tools_.convertSelection(which));
            ui_.MapImg->update();
        });
        return action;
    };
    ui_.WallsAllTiles1 = convert("WallsAllTiles1", QStringLiteral("&All tiles"), karvell::WallConvert::AllTiles);
    ui_.WallsAnySet1 = convert("WallsAnySet1", QStringLiteral("Tiles of any &set"), karvell::WallConvert::AnySet);
    ui_.WallsChosenSet1 =
        convert("WallsChosenSet1", QStringLiteral("Tiles of the &chosen set (redraw)"), karvell::WallConvert::ChosenSet);
}
