#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "check/map_check.h"
#include "editor/arena_choice.h"
#include "editor/map_problems.h"
#include "session/session.h"

class QLabel;
class QListWidget;

// The editor's Problems dock: what a server and a ship would trip on in the
// map (checkMap with the arena's settings), a row a problem with its
// sentence; a double-click (or Enter) on a row goes to its place. The check
// runs a moment after the map or the settings last changed, on a copy of the
// map and off the window's thread, so that it never holds up an edit; a
// change while it runs makes it run again once it is done. It only reads.
class ProblemsPanel : public QWidget {
    Q_OBJECT
public:
    ProblemsPanel(const karvell::Session& session, const karvell::ArenaChoice& arena, karvell::ProblemList& problems,
                  QWidget* parent = nullptr);
    ~ProblemsPanel() override;

    // The map, the table or the settings changed: checked again a moment later.
    void mapChanged();
    // Whether a check is under way or waits to start.
    bool busy() const { return running_ || delay_.isActive(); }
    // Checks finished since the dock was made (tests wait on it).
    std::uint64_t checks() const { return checks_; }
    QListWidget* list() const { return list_; }
    QLabel* summary() const { return summary_; }

signals:
    // A row was double-clicked or chosen with Enter.
    void goTo(int row);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();
    void finished(std::vector<karvell::Problem> problems, std::string settings, const std::string& failed);
    void showRows();

    const karvell::Session& session_;
    const karvell::ArenaChoice& arena_;
    karvell::ProblemList& problems_;
    QLabel* summary_ = nullptr;
    QListWidget* list_ = nullptr;
    QTimer delay_;
    std::thread worker_;
    bool running_ = false;
    bool again_ = false;  // a change came while the check ran
    bool stale_ = true;   // a change came while the dock was hidden
    std::uint64_t checks_ = 0;
};
