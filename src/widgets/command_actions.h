#pragma once

#include <QKeySequence>
#include <QList>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "editor/command_runs.h"
#include "editor/commands.h"

class QAction;
class QMenu;
class QMenuBar;

// A window's actions made from the command table, by command id.
using CommandActions = std::map<std::string, QAction*, std::less<>>;
// Puts a window's own items where a menu of the table has a slot for them.
using SlotFiller = std::function<void(QMenu* menu, std::string_view slot)>;

// A command's shortcuts: the toolkit's own chord for a standard key (Cmd+X
// on a Mac), else its keys.
QList<QKeySequence> commandShortcuts(const karvell::Command& command);

// A menu of the table in the menu bar, with an action a command (its caption,
// shortcuts, and a check where it is a toggle), named as the table names it,
// kept in `actions`; a submenu named the same way; `fill` for each slot.
QMenu* addCommandMenu(QMenuBar* bar, const karvell::Menu& menu, CommandActions& actions, const SlotFiller& fill = {});
void addCommandItems(QMenu* menu, const std::vector<karvell::MenuItem>& items, CommandActions& actions,
                     const SlotFiller& fill = {});

// Shows what a command can do now: greyed when it can do nothing, and the
// caption that follows its state ("Undo Paint"). A menu item that only waits
// for something stays as it is: run, it says what is missing.
void showCommandState(QAction* action, const karvell::Command& command, const karvell::CommandState& state);
