/*
 * Builds the window that lists the 256 codes one per row and keeps it in step with the session.
 * User actions go out as signals: a newly chosen row as sourceChosen, a target stored by the model
 * as entryEdited. Session changes come in through the observer calls, which refresh the model's
 * rows or pictures and, for new usage counts, the row filter. Row number and code are the same
 * number throughout, and showing_ keeps a selection made by the program from being announced.
 */
#include "main_window/table_window.h"

#include "main_window/table_model.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QTableView>
#include <QVBoxLayout>

#include <array>
#include <functional>

#include "level/tile_kind.h"
#include "tileset/tile_grid.h"
#include "widgets/qt_image.h"

TableWindow::TableWindow(karvell::Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session) {
    setObjectName("TableWindow");
    setWindowTitle("Translation table");

    usedOnly_ = new QCheckBox("&Only codes the source level uses", this);
    usedOnly_->setObjectName("UsedOnly");

    auto legend = new QHBoxLayout;
    for (const auto& [colour, text] : TableModel::legend()) {
        auto* label = new QLabel(text, this);
        // A label does not fill its own background by default, so without this the legend colour
        // set below would not show.
        label->setAutoFillBackground(true);
        label->setMargin(2);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, colour);
        label->setPalette(palette);
        legend->addWidget(label);
    }
    legend->addStretch();

    // The model reports through these two callbacks. showStatus uses status_, which is created
    // further down, so the model must not send a status text before then.
    model_ = new TableModel(
        session_, [this](const QString& text) { showStatus(text); },
        [this](int code) { emit entryEdited(code); }, this);
    view_ = new QTableView(this);
    view_->setObjectName("TableView");
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    view_->installEventFilter(this);
    // The chosen row stays marked while the main window has the focus.
    QPalette viewPalette = view_->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        viewPalette.setColor(QPalette::Inactive, role, viewPalette.color(QPalette::Active, role));
    view_->setPalette(viewPalette);
    view_->setIconSize(QSize(karvell::kTileSize, karvell::kTileSize));
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(karvell::kTileSize + 4);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view_->horizontalHeader()->setStretchLastSection(true);

    status_ = new QLabel(this);
    status_->setObjectName("TableStatus");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(usedOnly_);
    layout->addLayout(legend);
    layout->addWidget(view_);
    layout->addWidget(status_);
    resize(420, 560);

    connect(usedOnly_, &QCheckBox::toggled, this, &TableWindow::applyFilter);
    // currentRowChanged stays silent when only the column changes, so eventFilter's move to the
    // Target column does not announce the row again. The selection model exists only since
    // setModel, so this has to follow it.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!showing_ && current.isValid()) emit sourceChosen(current.row());
            });

    // Registered last, because the observer calls use the widgets and the model made above. The
    // session must outlive the window, whose destructor calls it again.
    session_.addObserver(this);
    applyFilter();
}

TableWindow::~TableWindow() { session_.removeObserver(this); }

QAbstractItemModel* TableWindow::model() const { return model_; }

QString TableWindow::statusText() const { return status_->text(); }

void TableWindow::showStatus(const QString& text) { status_->setText(text); }

void TableWindow::open(int code) {
    showSource(code);
    show();
    raise();
    activateWindow();
}

void TableWindow::showSource(int code) {
    // A code outside 0 to 255 has no row and is ignored. The row signal is sent inside
    // setCurrentIndex, so holding showing_ during that call is enough to keep sourceChosen quiet.
    if (code < 0 || code > 255) return;
    showing_ = true;
    // The target is the current cell: typing a number edits it.
    view_->setCurrentIndex(model_->index(code, Target));
    // setCurrentIndex changes nothing when the cell is current already, so a row scrolled out of
    // sight needs this call to come back.
    view_->scrollTo(model_->index(code, Target));
    showing_ = false;
}

bool TableWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        // A digit typed anywhere on a row edits that row's target.
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        const QModelIndex current = view_->currentIndex();
        // (While a target is edited the keys go to its editor, not here.)
        if (typed.size() == 1 && typed[0].isDigit() && current.isValid() && current.column() != Target)
            view_->setCurrentIndex(model_->index(current.row(), Target));
    }
    // The base class returns false, so the key still reaches the view. A 7 typed on row 12 first
    // makes row 12's target current here, then opens the editor there through the AnyKeyPressed
    // trigger.
    return QWidget::eventFilter(watched, event);
}

void TableWindow::applyFilter() {
    const bool haveCounts = session_.translation().sourceUsage().has_value();
    usedOnly_->setEnabled(haveCounts);
    usedOnly_->setToolTip(haveCounts ? QString() : QString("Choose a source level first"));
    // Without counts the filter is off whatever the box says, but the tick is kept, so it takes
    // effect again once counts arrive.
    const bool filter = haveCounts && usedOnly_->isChecked();
    for (int code = 0; code < 256; ++code) view_->setRowHidden(code, filter && !model_->used(code));
    // The chosen row stays in view when the rows around it come and go.
    const QModelIndex current = view_->currentIndex();
    if (current.isValid() && !view_->isRowHidden(current.row()))
        view_->scrollTo(current, QAbstractItemView::PositionAtCenter);
}

void TableWindow::sourceTilesetChanged() { model_->sourcePicturesChanged(); }

void TableWindow::targetTilesetChanged() { model_->targetPicturesChanged(); }

void TableWindow::tableChanged(int source) {
    if (source == SessionObserver::kWholeTable) {
        model_->rowsChanged(0, 255);
        // A Reset, a table file, a match or an undo changed every row at once: say where it stands.
        int changed = 0;
        // Counts the entries that differ from their own code: with only 3 and 7 exchanged,
        // table[3] is 7 and table[7] is 3, so changed is 2.
        for (int code = 0; code < 256; ++code)
            changed += session_.translation().table()[static_cast<std::uint8_t>(code)] != code;
        if (changed == 0)
            showStatus("Every code translates to itself again");
        else
            showStatus(QString("The table changed as a whole: %1 now %2 to another code")
                           .arg(QString::fromStdString(
                               karvell::countOf(static_cast<std::size_t>(changed), "code", "codes")))
                           .arg(changed == 1 ? "translates" : "translate"));
    } else
        model_->rowsChanged(source, source);
}

void TableWindow::usageChanged() {
    model_->rowsChanged(0, 255);
    applyFilter();
}
