/*
 * Checks the map on a worker thread and lists the problems found. mapChanged starts the delay, its
 * timeout calls start, and start hands a copy of the map to the worker. The worker queues finished
 * back to the window's thread, which shows the result. The worker touches none of the flags
 * itself, so they need no lock.
 */
#include "editor_window/problems_panel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QShowEvent>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <utility>

#include "common/text.h"

namespace {

// A pause after the last change before the map is checked: a stroke of the
// brush is a change a cell, and is checked once, when it ends.
constexpr int kDelayMs = 300;

}  // namespace

ProblemsPanel::ProblemsPanel(const karvell::Session& session, const karvell::ArenaChoice& arena,
                           karvell::ProblemList& problems, QWidget* parent)
    : QWidget(parent), session_(session), arena_(arena), problems_(problems) {
    summary_ = new QLabel(QString::fromStdString(problems_.summary()));
    summary_->setWordWrap(true);
    list_ = new QListWidget;
    list_->setObjectName("ProblemsList");
    list_->setWordWrap(true);
    list_->setAlternatingRowColors(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(summary_);
    layout->addWidget(list_, 1);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { emit goTo(list_->row(item)); });
    // Enter goes to the current row, as a double-click does.
    list_->installEventFilter(this);
    // Starting a running QTimer begins its interval again, so changes at 0 and 200 ms lead to one
    // check at 500 ms.
    delay_.setSingleShot(true);
    delay_.setInterval(kDelayMs);
    connect(&delay_, &QTimer::timeout, this, &ProblemsPanel::start);
}

// Destroying a std::thread that is still joinable ends the program, so the destructor waits for
// it.
ProblemsPanel::~ProblemsPanel() {
    // A check under way ends within its own time; what it would post goes with this object.
    if (worker_.joinable()) worker_.join();
}

bool ProblemsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Without a current row the key goes on to the list as usual.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && list_->currentRow() >= 0) {
            emit goTo(list_->currentRow());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ProblemsPanel::mapChanged() {
    // Set even when the dock is hidden, so that showEvent knows a check is owed.
    stale_ = true;
    if (!isVisible()) return;
    if (running_)
        again_ = true;
    else
        delay_.start();
}

void ProblemsPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // stale_ begins as true, so the first showing starts a check without any edit.
    if (stale_ && !running_) delay_.start();
}

void ProblemsPanel::start() {
    if (running_) {
        again_ = true;
        return;
    }
    // Assigning to a joinable std::thread would also end the program.
    if (worker_.joinable()) worker_.join();
    // Cleared before the copy is made, so a change after it marks the result stale again.
    stale_ = false;
    running_ = true;
    summary_->setText(QStringLiteral("Checking the map\u2026"));
    // The copy is made here, on the window's thread, between two edits.
    auto map = std::make_shared<karvell::MapToCheck>(karvell::mapToCheck(session_, arena_.settings()));
    // Taken together with the copy, so the list is described by the settings it was checked with,
    // even if they change meanwhile.
    std::string settings = arena_.described();
    worker_ = std::thread([this, map, settings = std::move(settings)]() mutable {
        std::vector<karvell::Problem> problems;
        std::string failed;
        // An exception that left the thread's function would end the program, so it travels to
        // finished as text. An empty `failed` means success.
        try {
            problems = karvell::checkCopy(*map);
        } catch (const std::exception& e) {
            failed = karvell::statusSentence(e.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, problems = std::move(problems), settings = std::move(settings), failed = std::move(failed)]() mutable {
                finished(std::move(problems), std::move(settings), failed);
            },
            Qt::QueuedConnection);
    });
}

void ProblemsPanel::finished(std::vector<karvell::Problem> problems, std::string settings, const std::string& failed) {
    // Posting this call was the worker's last step, so the wait is short.
    if (worker_.joinable()) worker_.join();
    running_ = false;
    if (failed.empty()) {
        problems_.set(problems, std::move(settings));
        showRows();
    } else {
        // The rows of the previous check stay in the list.
        summary_->setText(QString::fromStdString("The map could not be checked: " + failed));
    }
    // Failed checks count too.
    ++checks_;
    if (again_) {
        again_ = false;
        // The repeat goes through the delay again, so an edit still going on is not checked
        // halfway.
        delay_.start();
    }
}

void ProblemsPanel::showRows() {
    summary_->setText(QString::fromStdString(problems_.summary()));
    list_->clear();
    for (const karvell::ProblemRow& row : problems_.rows()) {
        // Giving the list as parent appends the item, so its row equals its index in
        // problems_.rows(), the number goTo sends.
        auto* item = new QListWidgetItem(QString::fromStdString(row.sentence), list_);
        item->setToolTip(QString::fromStdString(row.kind + (row.place.empty() ? "" : " at " + row.place)));
    }
    // clear() dropped the current row, so the chosen problem is marked again.
    if (const std::optional<std::size_t> chosen = problems_.chosen())
        list_->setCurrentRow(static_cast<int>(*chosen));
}
