#pragma once

#include <QDockWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/command_runs.h"
#include "editor/region_list.h"
#include "session/report.h"
#include "session/session.h"

class QCheckBox;
class QDialog;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

using RegionShow = karvell::RegionShow;

// The "Regions" dock: the region list (RegionList's rows: colour, name, tile
// count and properties in short) with a check box each and one for all to
// show or hide them, and the buttons that make, rename, delete and set up
// regions. The chosen region is the one the region tool paints.
class RegionsDock : public QDockWidget, private karvell::SessionObserver {
    Q_OBJECT
public:
    // Asks for a region's name: the dialog's title, its label and the text it
    // starts with; nothing when the user cancelled. Tests answer in its place.
    using NameAsker = std::function<std::optional<QString>(QWidget*, const QString&, const QString&, const QString&)>;
    // Runs a dialog modally; true when it was accepted. Tests fill it in instead.
    using DialogRunner = std::function<bool(QDialog&)>;

    // The rows and the chosen region are `regions`'; the buttons run `commands`.
    RegionsDock(karvell::Session& session, karvell::RegionList& regions, karvell::EditorCommands& commands,
                QWidget* parent = nullptr);
    ~RegionsDock() override;

    QTreeWidget* list() const { return list_; }
    QCheckBox* showAll() const { return showAll_; }
    // The chosen region: its key, and its place in the list (none when none is chosen).
    std::uint32_t chosenKey() const { return regions_.chosen(); }
    std::optional<std::size_t> chosen() const;
    void choose(std::size_t region);
    RegionShow show() const;
    // Shows or hides one region (by place) as its check box does.
    void setShown(std::size_t region, bool shown);

    void setNameAsker(NameAsker ask) { askName_ = std::move(ask); }
    void setDialogRunner(DialogRunner run) { runDialog_ = std::move(run); }
    // Runs one of the editor's dialogs as the runner says.
    bool run(QDialog& dialog) { return runDialog_(dialog); }

    // The commands, on the chosen region where they need one.
    void newRegion();
    void renameRegion();
    void deleteRegion();
    void editProperties();

signals:
    void chosenChanged(std::uint32_t key);
    void shownChanged();
    // What a command did, for the status line.
    void reported(const karvell::Report& report);

private:
    void refresh();
    // Says shownChanged when what the views draw changed.
    void tellShown();
    void contentChanged(const karvell::ContentKind& kind, const karvell::Rect& cells) override;
    void updateButtons();
    // After a command chose another region: the list's current row follows.
    void showChosen();

    karvell::Session& session_;
    karvell::RegionList& regions_;
    karvell::EditorCommands& commands_;
    QCheckBox* showAll_ = nullptr;
    QTreeWidget* list_ = nullptr;
    // The row of buttons of the table's "regions" bar, by command id.
    std::vector<std::pair<std::string_view, QPushButton*>> buttons_;
    bool refreshing_ = false;
    RegionShow told_;
    NameAsker askName_;
    DialogRunner runDialog_;
};
