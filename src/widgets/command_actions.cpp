/*
 * Builds Qt menus and actions from the command table and later shows a command's state on them.
 * addCommandMenu makes a menu in the bar and hands its items to addCommandItems, which calls
 * itself for submenus, so one CommandActions map gathers the actions of the whole tree.
 * showCommandState then works on a single action, which the caller picks.
 */
#include "widgets/command_actions.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// A string_view need not end in a null character, so its length goes along.
QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QKeySequence::StandardKey standardKey(karvell::StandardKey key) {
    switch (key) {
        case karvell::StandardKey::Save: return QKeySequence::Save;
        case karvell::StandardKey::Undo: return QKeySequence::Undo;
        case karvell::StandardKey::Cut: return QKeySequence::Cut;
        case karvell::StandardKey::Copy: return QKeySequence::Copy;
        case karvell::StandardKey::Paste: return QKeySequence::Paste;
        case karvell::StandardKey::Delete: return QKeySequence::Delete;
        case karvell::StandardKey::SelectAll: return QKeySequence::SelectAll;
        case karvell::StandardKey::None: break;
    }
    return QKeySequence::UnknownKey;
}

}  // namespace

QList<QKeySequence> commandShortcuts(const karvell::Command& command) {
    // A standard key wins: keys listed beside it are not read.
    if (command.standard != karvell::StandardKey::None) return {QKeySequence(standardKey(command.standard))};
    QList<QKeySequence> keys;
    for (const std::string& key : command.keys)
        keys.append(QKeySequence::fromString(QString::fromStdString(key), QKeySequence::PortableText));
    return keys;
}

void addCommandItems(QMenu* menu, const std::vector<karvell::MenuItem>& items, CommandActions& actions,
                     const SlotFiller& fill) {
    using Kind = karvell::MenuItem::Kind;
    for (const karvell::MenuItem& item : items) {
        switch (item.kind) {
            case Kind::Command: {
                const karvell::Command& command = karvell::command(item.id);
                QAction* action = menu->addAction(text(command.caption));
                action->setObjectName(text(command.name));
                action->setShortcuts(commandShortcuts(command));
                action->setCheckable(command.toggle);
                // emplace keeps an entry already there: a command placed in two menus gets an
                // action in both, but the map still points to the first.
                actions.emplace(std::string(command.id), action);
                break;
            }
            case Kind::Separator: menu->addSeparator(); break;
            case Kind::Submenu: {
                QMenu* sub = menu->addMenu(text(item.caption));
                sub->setObjectName(text(item.name));
                // The entry in the parent menu is an object of its own, so it needs the name too.
                sub->menuAction()->setObjectName(text(item.name));
                addCommandItems(sub, item.items, actions, fill);
                break;
            }
            case Kind::Slot:
                // The default SlotFiller is empty, and calling an empty std::function throws.
                if (fill) fill(menu, item.id);
                break;
        }
    }
}

QMenu* addCommandMenu(QMenuBar* bar, const karvell::Menu& menu, CommandActions& actions, const SlotFiller& fill) {
    QMenu* shown = bar->addMenu(text(menu.caption));
    shown->setObjectName(text(menu.name));
    addCommandItems(shown, menu.items, actions, fill);
    return shown;
}

void showCommandState(QAction* action, const karvell::Command& command, const karvell::CommandState& state) {
    action->setEnabled(state.enabled);
    // A state without a caption falls back to the table's, which also clears an earlier one such
    // as "Undo Paint".
    action->setText(state.caption.empty() ? text(command.caption) : QString::fromStdString(state.caption));
    if (state.checked && action->isCheckable()) action->setChecked(*state.checked);
}
