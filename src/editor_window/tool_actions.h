#pragma once

#include <QObject>

#include <string>
#include <string_view>
#include <vector>

#include "editor/tool_controller.h"

class QAction;
class QActionGroup;
class QMenu;
class QToolBar;

// The editor's tools as the window offers them: one checkable action a tool
// of the core's registry, in its order, in the Tools menu and on the tool
// bar, with the tool's key as its shortcut and in its tooltip.
class ToolActions : public QObject {
    Q_OBJECT
public:
    ToolActions(const karvell::ToolController& tools, QMenu* menu, QToolBar* bar, QObject* parent);

    // The action of the tool with that id; none for an id no tool has.
    QAction* action(std::string_view id) const;
    // Checks the tool's action, as a choice made elsewhere (the wall sets' panel) shows.
    void check(std::string_view id);
    // Greys the tools (while the map flies) or brings them back.
    void setEnabled(bool enabled);

signals:
    void chosen(const std::string& id);

private:
    QActionGroup* group_ = nullptr;
    std::vector<std::pair<std::string, QAction*>> actions_;
};
