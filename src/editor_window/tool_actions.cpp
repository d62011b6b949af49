/*
 * Builds the checkable actions for a tool controller's tools and puts the same QAction objects in
 * both a menu and a tool bar, so checking or disabling them shows in both. A user's trigger leaves
 * through chosen with the tool's id; check() brings in a choice made elsewhere.
 */
#include "editor_window/tool_actions.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QToolBar>

ToolActions::ToolActions(const karvell::ToolController& tools, QMenu* menu, QToolBar* bar, QObject* parent)
    : QObject(parent), group_(new QActionGroup(this)) {
    for (const auto& tool : tools.tools()) {
        const karvell::ToolInfo& info = tool->info();
        const QString text = QString::fromStdString(info.caption);
        const QKeySequence key(QString(QChar(info.key)));
        QAction* action = new QAction(text, parent);
        action->setCheckable(true);
        action->setShortcut(key);
        action->setToolTip(QString("%1 (%2)").arg(QString(text).remove('&'), key.toString()));
        action->setChecked(&*tool == &tools.tool());
        group_->addAction(action);
        connect(action, &QAction::triggered, this, [this, id = info.id] { emit chosen(id); });
        actions_.emplace_back(info.id, action);
    }
    menu->addActions(group_->actions());
    bar->addActions(group_->actions());
}

QAction* ToolActions::action(std::string_view id) const {
    for (const auto& [name, action] : actions_)
        if (name == id) return action;
    return nullptr;
}

void ToolActions::check(std::string_view id) {
    // setChecked emits toggled but not triggered, so chosen is not sent back; an unknown id
    // changes nothing.
    if (QAction* chosen = action(id)) chosen->setChecked(true);
}

void ToolActions::setEnabled(bool enabled) { group_->setEnabled(enabled); }
