// TMapForm's flight of the map (Map > "Fly the map"), the arena settings it
// flies and checks with (File > "Open arena settings..."), and the Problems
// dock: the core's FlightMode, ArenaChoice and ProblemList, shown here.
#include <QAction>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include "common/path_text.h"
#include "editor_window/map_form.h"
#include "editor_window/map_pane.h"
#include "editor_window/problems_panel.h"
#include "editor_window/regions_dock.h"
#include "editor_window/regions_ui.h"
#include "editor_window/tool_actions.h"
#include "widgets/picture_box.h"

namespace {

// The flight's keys by the names the core gives them; empty for any other key.
std::string_view flightKeyName(int key) {
    switch (key) {
        case Qt::Key_Up: return "Up";
        case Qt::Key_Down: return "Down";
        case Qt::Key_Left: return "Left";
        case Qt::Key_Right: return "Right";
        case Qt::Key_Shift: return "Shift";
        case Qt::Key_D: return "D";
        case Qt::Key_Escape: return "Esc";
        case Qt::Key_1: return "1";
        case Qt::Key_2: return "2";
        case Qt::Key_3: return "3";
        case Qt::Key_4: return "4";
        case Qt::Key_5: return "5";
        case Qt::Key_6: return "6";
        case Qt::Key_7: return "7";
        case Qt::Key_8: return "8";
        default: return {};
    }
}

}  // namespace

// On the way out, flight_.end() runs before endFlight and its view is passed along; endFlight
// calls end() itself only while flying() still holds.
void TMapForm::FlyTheMap1Click() {
    if (flight_.flying())
        endFlight(flight_.end());
    else
        startFlight();
}

// Milliseconds, from flightClock_ when one is set, else from the elapsed timer: 16,700,000 ns
// gives 16.7. Only differences between two readings are used.
double TMapForm::flightNow() const {
    return flightClock_ ? flightClock_() : static_cast<double>(flightElapsed_.nsecsElapsed()) / 1e6;
}

void TMapForm::startFlight() {
    if (!editorActive() || flight_.flying()) return;
    const std::optional<karvell::CellPoint> pointer = pane_->pointerCell();
    // The flight starts at the cell under the pointer, or at the middle of the view when the
    // pointer is off the map: with 18 columns from column 500, that is column 509.
    const karvell::CellPoint cell =
        pointer ? *pointer : karvell::CellPoint{viewLeft() + viewCols() / 2, viewTop() + viewRows() / 2};
    // The current origin and scale go along so that the end of the flight can give them back to
    // endFlight.
    const karvell::Report report = flight_.start(cell, arena_, {viewLeft(), viewTop(), cellPixels()});
    showReport(report);
    if (!report.ok) return;
    // The timer and the clock are made at the first flight and reused. The clock runs on between
    // flights, which is why lastFrame_ is set anew at each start.
    if (!flightTimer_) {
        flightTimer_ = new QTimer(this);
        flightTimer_->setTimerType(Qt::PreciseTimer);
        connect(flightTimer_, &QTimer::timeout, this, &TMapForm::flightFrame);
        flightElapsed_.start();
    }
    // A frame a refresh of the display the window is on.
    const qreal rate = screen() && screen()->refreshRate() > 1 ? screen()->refreshRate() : 60.0;
    // Whole milliseconds, rounded down: 60 Hz gives 16, 144 Hz gives 6. The lower bound of 1 keeps
    // a very fast display from giving an interval of 0, which would fire as often as the event
    // loop allows.
    flightTimer_->start(std::max(1, static_cast<int>(1000.0 / rate)));
    // Set before control returns to the event loop, so the first timeout already measures from
    // here and not from an earlier flight.
    lastFrame_ = flightNow();
    flightStateChanged();
    showFlight();
    ui_.MapImg->setFocus();
}

// Takes the view to restore, if the caller has one; while the flight still runs, the view from
// flight_.end() replaces it. With no view, the map stays where the flight left it.
void TMapForm::endFlight(std::optional<karvell::EditorView> view) {
    if (flight_.flying()) view = flight_.end();
    if (flightTimer_) flightTimer_->stop();
    // setView and not scrollTo, because the scale has to come back as well as the origin.
    if (view) pane_->setView(view->cellPixels, view->left, view->top);
    flightStateChanged();
    showReport({true, view ? "The flight ended: the view is back where it was" : "The flight ended"});
    showPointer();
}

// Passes on the time really elapsed, not the timer's interval, so a late timeout hands over a
// longer span instead of slowing the flight. Nothing is redrawn when frame() returns 0.
void TMapForm::flightFrame() {
    if (!flight_.flying()) return;
    const double now = flightNow();
    const double elapsed = now - lastFrame_;
    lastFrame_ = now;
    if (flight_.frame(elapsed) > 0) showFlight();
}

void TMapForm::showFlight() {
    const karvell::CellPoint origin = flight_.follow(viewCols(), viewRows());
    // Redraws the map only when the view moves a cell; the ship is drawn over it at every frame.
    scrollTo(origin.x, origin.y);
    ui_.MapImg->update();
    pointer_->setText(QString::fromStdString(flight_.line()));
    for (const std::string& said : flight_.takeSaid()) showReport({true, said});
}

// Returns whether the flight used the key. An auto-repeat of a flight key counts as used but
// changes nothing, so a held arrow reaches the core as one press and one release.
bool TMapForm::flightKey(QKeyEvent* event, bool down) {
    if (!flight_.flying()) return false;
    const std::string_view name = flightKeyName(event->key());
    if (name.empty()) return false;
    // A held key repeats as presses and releases: only the first and the last count.
    if (event->isAutoRepeat()) return true;
    const karvell::FlightKeyOutcome outcome = flight_.key(name, down);
    // Checked first, because endFlight shows its own report and resets the controls; going on to
    // showFlight would draw a flight that is over.
    if (outcome.ended) {
        endFlight(outcome.ended);
        return true;
    }
    if (outcome.report) showReport(*outcome.report);
    if (outcome.taken) showFlight();
    return outcome.taken;
}

// Has to run after flying() has changed, at the start and at the end alike, as all it sets is
// derived from that.
void TMapForm::flightStateChanged() {
    const bool flying = flight_.flying();
    for (const auto& [id, action] : actions_) showCommandState(action, karvell::command(id), commands_.state(id));
    // Comes after the loop, which also goes over the zoom actions, so what is set here has the
    // last word on them.
    updateZoomActions();
    toolActions_->setEnabled(!flying);
    // What the docks would edit (the wall-tile sets, the regions) waits too.
    ui_.WallSetsDock->setEnabled(!flying);
    regions_->dock()->setEnabled(!flying);
    ui_.MapImg->update();
}

// The file dialog is only the default, put in place at first use; a chooser set earlier is kept.
// An empty name cancels and leaves the settings as they are.
void TMapForm::OpenArenaSettings1Click() {
    if (!chooseSettings_)
        chooseSettings_ = [this] {
            return QFileDialog::getOpenFileName(this, QStringLiteral("Open arena settings"), QString(),
                                                QStringLiteral("Arena settings (*.conf *.cfg);;All files (*)"));
        };
    const QString chosen = chooseSettings_();
    if (chosen.isEmpty()) return;
    const std::string text = chosen.toStdString();
    showReport(arena_.open(karvell::pathFromText(text), QFileInfo(chosen).fileName().toStdString()));
    // The map is the same, but its problems also depend on the arena settings, so the panel is
    // told as if the map had changed.
    mapChangedForCheck();
}

// Needs the regions, the overview dock and the View menu to exist, since it tabs beside the first,
// raises the second and adds an item to the third.
void TMapForm::buildProblems() {
    ui_.Problems = new ProblemsPanel(session_, arena_, problemList_);
    connect(ui_.Problems, &ProblemsPanel::goTo, this, &TMapForm::goToProblem);
    ui_.ProblemsDock = new QDockWidget(QStringLiteral("Problems"), this);
    ui_.ProblemsDock->setObjectName("ProblemsDock");
    ui_.ProblemsDock->setWidget(ui_.Problems);
    ui_.ProblemsDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                                  QDockWidget::DockWidgetClosable);
    addDockWidget(Qt::RightDockWidgetArea, ui_.ProblemsDock);
    // A tab beside the regions: it takes no room of its own.
    tabifyDockWidget(regions_->dock(), ui_.ProblemsDock);
    ui_.ProblemsDock->hide();
    ui_.OverviewDock->raise();
    // The dock's own checkable action: Qt keeps it in step when the dock is closed by its button,
    // so no connection is needed.
    QAction* shown = ui_.ProblemsDock->toggleViewAction();
    shown->setText(QStringLiteral("Pro&blems"));
    shown->setObjectName("Problems1");
    shown->setShortcut(QKeySequence(Qt::Key_F6));
    ui_.ViewMenu->addAction(shown);
}

// Does nothing until the panel exists, so changes may be announced before buildProblems.
void TMapForm::mapChangedForCheck() {
    if (ui_.Problems) ui_.Problems->mapChanged();
}

void TMapForm::goToProblem(int row) {
    // The negative test comes before the cast, which would turn -1 into a huge index.
    if (row < 0 || static_cast<std::size_t>(row) >= problemList_.rows().size()) return;
    const std::optional<karvell::CellPoint> centre = problemList_.choose(static_cast<std::size_t>(row));
    const karvell::ProblemRow& problem = problemList_.rows()[static_cast<std::size_t>(row)];
    // Puts the problem's centre in the middle of the view: column 512 with 30 columns gives a left
    // edge of 497. In flight the view follows the ship, so only the choice and its sentence are
    // shown.
    if (centre && !flight_.flying()) scrollTo(centre->x - viewCols() / 2, centre->y - viewRows() / 2);
    ui_.MapImg->update();
    showReport({true, problem.sentence});
}
