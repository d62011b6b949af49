// TMapForm's menus, made from the editor's command table (the page's buttons
// and keys come from the same table), and what each item runs here.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <utility>

#include "editor_window/map_form.h"
#include "widgets/picture_box.h"

// Finds nothing until buildMenus has handed actions_ to addCommandMenu. An id without an action
// gives null, and the callers below do not test for it, so their ids must match the table's.
QAction* TMapForm::command(std::string_view id) const {
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

void TMapForm::buildMenus() {
    ui_.MainMenu1 = menuBar();
    for (const karvell::Menu& menu : karvell::editorMenus()) {
        // The callback fills the slots the table leaves to the window; a slot with any other name
        // adds nothing.
        QMenu* made = addCommandMenu(ui_.MainMenu1, menu, actions_, [this](QMenu* into, std::string_view slot) {
            if (slot == "messages") {
                ui_.Messages1 = into->addAction(QStringLiteral("&Messages..."));
                ui_.Messages1->setObjectName("Messages1");
                connect(ui_.Messages1, &QAction::triggered, this, &TMapForm::messagesRequested);
            } else if (slot == "tools") {
                // Filled with the tool registry's tools (buildTools); View's panels come with them.
                ui_.ToolsMenu = into->addMenu(QStringLiteral("&Tools"));
                ui_.ToolsMenu->setObjectName("ToolsMenu");
            }
        });
        // A pointer to member picks the Ui field to set by the menu's name. A menu with another
        // name is still built, only without a field.
        for (auto [name, field] : {std::pair{"FileMenu", &Ui::FileMenu}, std::pair{"EditMenu", &Ui::EditMenu},
                                   std::pair{"ViewMenu", &Ui::ViewMenu}, std::pair{"MapMenu", &Ui::MapMenu}})
            if (menu.name == name) ui_.*field = made;
    }
    // The lookups wait for the loop above, which makes the actions. Ui and actions_ then point to
    // the same QAction, so a state set through one shows through the other.
    ui_.Save1 = command("map.save");
    ui_.SaveAs1 = command("map.saveAs");
    ui_.Undo1 = command("map.undo");
    ui_.Redo1 = command("map.redo");
    ui_.Cut1 = command("map.cut");
    ui_.Copy1 = command("map.copy");
    ui_.Paste1 = command("map.paste");
    ui_.Delete1 = command("map.delete");
    ui_.SelectAll1 = command("map.selectAll");
    ui_.ZoomIn1 = command("map.zoomIn");
    ui_.ZoomOut1 = command("map.zoomOut");
    ui_.ActualSize1 = command("map.actualSize");
    ui_.WholeMap1 = command("map.wholeMap");
    ui_.Grid1 = command("map.grid");
    ui_.WallsAllTiles1 = command("walls.allTiles");
    ui_.WallsAnySet1 = command("walls.anySet");
    ui_.WallsChosenSet1 = command("walls.chosenSet");
}

// The region and map commands are the Regions dock's (RegionsUi).
void TMapForm::bindCommands() {
    const auto on = [this](std::string_view id, auto handler) {
        connect(command(id), &QAction::triggered, this, handler);
    };
    on("map.save", &TMapForm::Save1Click);
    on("map.saveAs", &TMapForm::SaveAs1Click);
    on("map.undo", &TMapForm::Undo1Click);
    on("map.redo", &TMapForm::Redo1Click);
    on("map.zoomIn", &TMapForm::ZoomIn1Click);
    on("map.zoomOut", &TMapForm::ZoomOut1Click);
    on("map.actualSize", &TMapForm::ActualSize1Click);
    on("map.wholeMap", &TMapForm::WholeMap1Click);
    on("map.paste", &TMapForm::startPaste);
    // Only a repaint is needed, because drawOverlay reads Grid1's checked state each time it
    // paints. It is toggled, not triggered, so a change made by code repaints too.
    connect(ui_.Grid1, &QAction::toggled, ui_.MapImg, qOverload<>(&QWidget::update));
    // Each lambda keeps its own copy of the string_view, which stays valid because it points into
    // a string literal.
    for (const std::string_view id : {"map.cut", "map.copy", "map.delete", "map.selectAll", "region.addSelection",
                                      "region.removeSelection", "walls.allTiles", "walls.anySet", "walls.chosenSet"})
        on(id, [this, id] { runCommand(id); });
}

// A command may have nothing to report, yet the map box repaints either way, since what lies over
// the map may have changed.
void TMapForm::runCommand(std::string_view id) {
    if (const std::optional<karvell::Report> report = commands_.run(id)) showReport(*report);
    ui_.MapImg->update();
}
