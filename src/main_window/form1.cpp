#include "main_window/form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "common/path_text.h"
#include "editor/table_rows.h"
#include "level/level_file.h"
#include "main_window/guide_window.h"
#include "main_window/recent_levels.h"
#include "main_window/user_guide.h"
#include "tileset/tile_grid.h"
#include "widgets/command_actions.h"
#include "widgets/elided_label.h"
#include "widgets/file_open_action.h"
#include "widgets/messages_window.h"
#include "widgets/picture_box.h"
#include "widgets/qt_image.h"
#include "widgets/spin_box.h"

namespace {

const char* const kCaption = "Karvell v0.5";
const char* const kToggleProperty = "karvellChecked";
const QRgb kFrameColour = qRgb(255, 255, 255);

std::string utf8(const QString& text) { return text.toStdString(); }

// The one-pixel border of the pixels left <= x < right, top <= y < bottom,
// dropping whatever falls outside the picture.
void frameRect(QImage& picture, int left, int top, int right, int bottom) {
    auto plot = [&picture](int x, int y) {
        if (picture.valid(x, y)) picture.setPixel(x, y, kFrameColour);
    };
    for (int x = left; x < right; ++x) {
        plot(x, top);
        plot(x, bottom - 1);
    }
    for (int y = top; y < bottom; ++y) {
        plot(left, y);
        plot(right - 1, y);
    }
}

// The white ring of the pickers: the cell's own border and the ring around it.
// Codes without a cell give frames partly or wholly outside the picture.
void frameCode(PictureBox* box, int code) {
    // The keyboard's highlight follows the chosen tile.
    if (code >= 1 && code <= karvell::kTileCount)
        box->setCursorCell(QPoint((code - 1) % karvell::kTileColumns, (code - 1) / karvell::kTileColumns));
    const karvell::Rect r = karvell::TileRect(code);
    QImage& picture = box->picture();
    frameRect(picture, r.left, r.top, r.right, r.bottom);
    frameRect(picture, r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
    box->update();
}

QPixmap makeCheckPicture() {
    static const char* const pattern[10] = {
        "....GG....", "..GGGGGG..", ".GGGGGGGG.", ".GGGGGGGG.", "GGGGGGGGGG",
        "GGGGGGGGGG", ".GGGGGGGG.", ".GGGGGGGG.", "..GGGGGG..", "....GG....",
    };
    QImage image(10, 10, QImage::Format_RGB888);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            image.setPixel(x, y, pattern[y][x] == 'G' ? qRgb(0, 255, 0) : qRgb(255, 255, 255));
    QPixmap pixmap = QPixmap::fromImage(image);
    // Drawn transparently: the bottom-left pixel's colour lets the menu show through.
    pixmap.setMask(pixmap.createMaskFromColor(image.pixelColor(0, 9), Qt::MaskInColor));
    return pixmap;
}

void setToggle(QAction* item, bool checked, const QIcon& picture) {
    item->setProperty(kToggleProperty, checked);
    item->setIcon(checked ? picture : QIcon());
}

// A menu item bound to an action: its click runs the action. The caption is
// the action's with the item's keyboard mnemonic.
void bindItem(QAction* item, QAction* action, const QString& caption) {
    item->setText(caption);
    QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
}

}  // namespace


TForm1::TForm1(karvell::Session& session, QWidget* parent)
    : QMainWindow(parent), session_(session), commands_(session), openUrl_(&QDesktopServices::openUrl) {
    setObjectName("Form1");
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The layout is measured for an 11-pixel font. Without the original face the
    // system's own family, condensed where it has such a face, keeps the
    // captions inside their controls.
    QFont font(QStringLiteral("MS Sans Serif"));
    if (!QFontDatabase::families().contains(font.family())) {
        font = QApplication::font();
        font.setStretch(QFont::Condensed);
    }
    font.setPixelSize(11);
    setFont(font);

    buildActions();
    buildMenus();
    buildClientArea();

    status_ = statusBar();
    status_->setObjectName("StatusBar");
    status_->setSizeGripEnabled(false);
    // The last report in a label of its own beside the orientation, so that
    // neither hides the other; two lines, and a click opens the whole history.
    ui_.Message1 = new ElidedLabel(status_);
    ui_.Message1->setObjectName("Message1");
    ui_.Message1->setLines(2);
    status_->addWidget(ui_.Message1, 1);
    connect(ui_.Message1, &ElidedLabel::clicked, this, &TForm1::showMessages);
    // What "Swap tiles!" will do to the map's orientation, always in view.
    ui_.Orientation1 = new QLabel(status_);
    ui_.Orientation1->setObjectName("Orientation1");
    // On the first line of the two the message may take.
    ui_.Orientation1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    status_->addPermanentWidget(ui_.Orientation1);
    setToolTips();
    setAcceptDrops(true);

    // The user cannot resize the window: the client area stays 635 x 239.
    setFixedSize(sizeHint());
    move(209, 187);

    session_.addObserver(this);
    // The path boxes and toggles show the session as it stands.
    pathsChanged();
    flagsChanged();
    FormCreate();

    // The table window follows the source picker (src/app connects them).
    connect(ui_.SourceSpin, &SpinBox::changed, this,
            [this] { emit sourceCodeChanged(ui_.SourceSpin->value()); });
}

TForm1::~TForm1() {
    session_.removeObserver(this);
    // A picker box that loses the focus while the children are destroyed fixes
    // its text; by then this window's own members are gone.
    ui_.SourceSpin->disconnect(this);
    ui_.DestSpin->disconnect(this);
}

void TForm1::buildActions() {
    ui_.ActionList1 = new QObject(this);
    ui_.ActionList1->setObjectName("ActionList1");
    ui_.FileOpen1 = new FileOpenAction("Source lvl...", "Subspace map files (*.lvl)", "lvl", ui_.ActionList1);
    ui_.FileOpen2 = new FileOpenAction("Target lvl..", "Subspace map files (*.lvl)", "lvl", ui_.ActionList1);
    ui_.FileOpen3 = new FileOpenAction("Source tiles...", "Subspace tiles (*.lvl *.bmp)", "", ui_.ActionList1);
    ui_.FileOpen4 = new FileOpenAction("Target tiles...", "Subspace tiles (*.lvl *.bmp)", "", ui_.ActionList1);
    ui_.TableOpen1 = new FileOpenAction("Load table...", "Translation tables (*.txt)", "txt", ui_.ActionList1);
    ui_.TableSave1 = new FileOpenAction("Save table...", "Translation tables (*.txt)", "txt", ui_.ActionList1);
    ui_.TableSave1->setSaving(true);
    ui_.FileExit1 = new QAction("E&xit", ui_.ActionList1);
    ui_.FileExit1->setToolTip("Exit");
    ui_.FileExit1->setStatusTip("Quits the application");
    ui_.FileOpen1->setObjectName("FileOpen1");
    ui_.FileOpen2->setObjectName("FileOpen2");
    ui_.FileOpen3->setObjectName("FileOpen3");
    ui_.FileOpen4->setObjectName("FileOpen4");
    ui_.TableOpen1->setObjectName("TableOpen1");
    ui_.TableSave1->setObjectName("TableSave1");
    ui_.FileExit1->setObjectName("FileExit1");
    connect(ui_.FileOpen1, &FileOpenAction::accepted, this, &TForm1::FileOpen1Accept);
    connect(ui_.FileOpen2, &FileOpenAction::accepted, this, &TForm1::FileOpen2Accept);
    connect(ui_.FileOpen3, &FileOpenAction::accepted, this, &TForm1::FileOpen3Accept);
    connect(ui_.FileOpen4, &FileOpenAction::accepted, this, &TForm1::FileOpen4Accept);
    connect(ui_.TableOpen1, &FileOpenAction::accepted, this, &TForm1::TableOpen1Accept);
    connect(ui_.TableSave1, &FileOpenAction::accepted, this, &TForm1::TableSave1Accept);
    connect(ui_.FileExit1, &QAction::triggered, this, &QWidget::close);
}

void TForm1::buildMenus() {
    ui_.MainMenu1 = menuBar();
    ui_.MainMenu1->setObjectName("MainMenu1");
    auto item = [](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    auto submenu = [](QMenu* parent, const char* name, const QString& caption) {
        QMenu* m = parent->addMenu(caption);
        m->setObjectName(name);
        return m;
    };
    auto topMenu = [this](const char* name, const QString& caption) {
        QMenu* m = ui_.MainMenu1->addMenu(caption);
        m->setObjectName(name);
        return m;
    };

    ui_.File1 = topMenu("File1", "&File");
    ui_.Sourcelvl1 = item(ui_.File1, "Sourcelvl1", {});
    ui_.argetlvl1 = item(ui_.File1, "argetlvl1", {});
    ui_.Sourcetiles1 = item(ui_.File1, "Sourcetiles1", {});
    ui_.argettiles1 = item(ui_.File1, "argettiles1", {});
    ui_.RecentLevels1 = submenu(ui_.File1, "RecentLevels1", "&Recent levels");
    connect(ui_.RecentLevels1, &QMenu::aboutToShow, this, &TForm1::fillRecentLevels);
    ui_.Messages1 = item(ui_.File1, "Messages1", "&Messages...");
    connect(ui_.Messages1, &QAction::triggered, this, &TForm1::showMessages);
    ui_.File1->addSeparator();
    ui_.Exit1 = item(ui_.File1, "Exit1", {});
    bindItem(ui_.Sourcelvl1, ui_.FileOpen1, "&Source lvl...");
    bindItem(ui_.argetlvl1, ui_.FileOpen2, "&Target lvl..");
    bindItem(ui_.Sourcetiles1, ui_.FileOpen3, "Source t&iles...");
    bindItem(ui_.argettiles1, ui_.FileOpen4, "Tar&get tiles...");
    bindItem(ui_.Exit1, ui_.FileExit1, ui_.FileExit1->text());

    // The commands the page offers too come from the editor layer's table:
    // Edit (the table's and the tilesets' history; the editor's map has its
    // own), Map and Swap.
    const auto shared = [](std::string_view name) -> const karvell::Menu& {
        for (const karvell::Menu& menu : karvell::mainMenus())
            if (menu.name == name) return menu;
        throw std::logic_error("no menu " + std::string(name));
    };
    ui_.EditMenu1 = addCommandMenu(ui_.MainMenu1, shared("EditMenu1"), actions_);
    ui_.Map1 = addCommandMenu(ui_.MainMenu1, shared("Map1"), actions_);
    ui_.Mirror1 = ui_.Map1->findChild<QMenu*>("Mirror1");
    ui_.Rotate901 = ui_.Map1->findChild<QMenu*>("Rotate901");
    const auto action = [this](const char* id) { return actions_.at(id); };
    ui_.Undo1 = action("undo");
    ui_.Redo1 = action("redo");
    ui_.MUpDown = action("mirrorTopBottom");
    ui_.MLeftRight = action("mirrorLeftRight");
    ui_.MLeft = action("rotateLeft");
    ui_.MRight = action("rotateRight");
    // They show the check picture, not the toolkit's own mark.
    for (QAction* toggle : {ui_.MUpDown, ui_.MLeftRight, ui_.MLeft, ui_.MRight}) toggle->setCheckable(false);
    // Off unless asked for: a turned map keeps its codes, as it always did.
    ui_.RemapTurnedTiles1 = action("remapTurned");
    ui_.EditSourceMap1 = action("editMap");
    connect(ui_.Undo1, &QAction::triggered, this, &TForm1::Undo1Click);
    connect(ui_.Redo1, &QAction::triggered, this, &TForm1::Redo1Click);
    translationHistoryChanged();
    connect(ui_.RemapTurnedTiles1, &QAction::triggered, this, [this] { commands_.run("remapTurned"); });
    connect(ui_.MUpDown, &QAction::triggered, this, &TForm1::MUpDownClick);
    connect(ui_.MLeftRight, &QAction::triggered, this, &TForm1::MLeftRightClick);
    connect(ui_.MLeft, &QAction::triggered, this, &TForm1::MLeftClick);
    connect(ui_.MRight, &QAction::triggered, this, &TForm1::MRightClick);
    connect(ui_.EditSourceMap1, &QAction::triggered, this, &TForm1::EditSourceMap1Click);

    ui_.iles2 = topMenu("iles2", "&Tiles");
    ui_.Mirror2 = submenu(ui_.iles2, "Mirror2", "&Mirror");
    ui_.THorizontal1 = item(ui_.Mirror2, "THorizontal1", "&Horizontally");
    ui_.TVertical1 = item(ui_.Mirror2, "TVertical1", "&Vertically");
    ui_.Rotate902 = submenu(ui_.iles2, "Rotate902", "&Rotate   ");
    ui_.TLeftRot = item(ui_.Rotate902, "TLeftRot", "&Left");
    ui_.TRightRot = item(ui_.Rotate902, "TRightRot", "&Right");
    ui_.CopyfromLefttoRight1 = item(ui_.iles2, "CopyfromLefttoRight1", "&Copy from Left to Right");
    connect(ui_.THorizontal1, &QAction::triggered, this, &TForm1::HorMirClick);
    connect(ui_.TVertical1, &QAction::triggered, this, &TForm1::VertMirClick);
    connect(ui_.TLeftRot, &QAction::triggered, this, &TForm1::TLeftRotClick);
    connect(ui_.TRightRot, &QAction::triggered, this, &TForm1::TRightRotClick);
    connect(ui_.CopyfromLefttoRight1, &QAction::triggered, this, &TForm1::CopyfromLefttoRight1Click);

    ui_.Swap1 = addCommandMenu(ui_.MainMenu1, shared("Swap1"), actions_, [this, &item](QMenu* into, std::string_view slot) {
        if (slot == "table window") ui_.Translationtable1 = item(into, "Translationtable1", "&Translation table...");
    });
    ui_.Reset1 = action("reset");
    ui_.Swaptiles1 = action("swap");
    ui_.Matchtilesbypicture1 = action("match");
    ui_.Loadtable1 = action("loadTable");
    ui_.Savetable1 = action("saveTable");
    connect(ui_.Loadtable1, &QAction::triggered, ui_.TableOpen1, [this] { ui_.TableOpen1->trigger(); });
    connect(ui_.Savetable1, &QAction::triggered, ui_.TableSave1, [this] { ui_.TableSave1->trigger(); });
    connect(ui_.Reset1, &QAction::triggered, this, &TForm1::Reset1Click);
    connect(ui_.Swaptiles1, &QAction::triggered, this, &TForm1::Swaptiles1Click);
    connect(ui_.Translationtable1, &QAction::triggered, this, &TForm1::Translationtable1Click);
    connect(ui_.Matchtilesbypicture1, &QAction::triggered, this, &TForm1::Matchtilesbypicture1Click);

    ui_.Help1 = topMenu("Help1", "&Help");
    ui_.UserGuide1 = item(ui_.Help1, "UserGuide1", "&User guide");
    ui_.UserGuide1->setShortcut(QKeySequence::HelpContents);
    connect(ui_.UserGuide1, &QAction::triggered, this, &TForm1::UserGuide1Click);
    ui_.About1 = item(ui_.Help1, "About1", "&About");
    ui_.Check1 = item(ui_.Help1, "Check1", {});
    ui_.Check1->setIcon(makeCheckPicture());
    ui_.Check1->setVisible(false);
    connect(ui_.About1, &QAction::triggered, this, &TForm1::About1Click);
}

void TForm1::buildClientArea() {
    auto* client = new QWidget(this);
    client->setObjectName("ClientArea");
    client->setFixedSize(635, 239);
    setCentralWidget(client);

    auto place = [](QWidget* w, const char* name, int left, int top, int width, int height) {
        w->setObjectName(name);
        w->setGeometry(left, top, width, height);
    };
    ui_.Edit1 = new QLineEdit(client);
    place(ui_.Edit1, "Edit1", 80, 8, 233, 21);
    ui_.Edit2 = new QLineEdit(client);
    place(ui_.Edit2, "Edit2", 392, 8, 233, 21);
    // What the user types is the session's path text at once.
    connect(ui_.Edit1, &QLineEdit::textChanged, this,
            [this](const QString& text) { session_.setSourcePath(utf8(text)); });
    connect(ui_.Edit2, &QLineEdit::textChanged, this,
            [this](const QString& text) { session_.setTargetPath(utf8(text)); });
    connect(ui_.Edit1, &QLineEdit::returnPressed, this, [this] { acceptTypedPath(ui_.FileOpen1, ui_.Edit1); });
    connect(ui_.Edit2, &QLineEdit::returnPressed, this, [this] { acceptTypedPath(ui_.FileOpen2, ui_.Edit2); });
    ui_.Edit1->installEventFilter(this);
    ui_.Edit2->installEventFilter(this);
    ui_.SrcLvlBtn = new QPushButton(ui_.FileOpen1->text(), client);
    place(ui_.SrcLvlBtn, "SrcLvlBtn", 8, 8, 65, 21);
    connect(ui_.SrcLvlBtn, &QPushButton::clicked, ui_.FileOpen1, [this] { ui_.FileOpen1->trigger(); });
    ui_.Button1 = new QPushButton(ui_.FileOpen2->text(), client);
    place(ui_.Button1, "Button1", 320, 8, 65, 21);
    connect(ui_.Button1, &QPushButton::clicked, ui_.FileOpen2, [this] { ui_.FileOpen2->trigger(); });
    ui_.SourceSpin = new SpinBox(1, 255, 1, client);
    place(ui_.SourceSpin, "SourceSpin", 8, 40, 49, 22);
    ui_.Label1 = new QLabel("Source tile code", client);
    place(ui_.Label1, "Label1", 64, 48, 77, 13);
    ui_.CheckVal = new QCheckBox("Verify Values", client);
    place(ui_.CheckVal, "CheckVal", 264, 48, 89, 17);
    ui_.CheckVal->setChecked(true);
    ui_.Label2 = new QLabel("Target tile code", client);
    place(ui_.Label2, "Label2", 496, 48, 74, 13);
    ui_.DestSpin = new SpinBox(0, 255, 1, client);
    place(ui_.DestSpin, "DestSpin", 576, 40, 49, 22);
    ui_.SourceEd = new PictureBox(client);
    place(ui_.SourceEd, "SourceEd", 8, 72, 304, 160);
    ui_.DestEd = new PictureBox(client);
    place(ui_.DestEd, "DestEd", 320, 72, 304, 160);

    // Connected after the initial values, so that start-up draws no frame.
    connect(ui_.SourceSpin, &SpinBox::changed, this, &TForm1::SourceSpinChange);
    // The target box is also the editor's paint code, whether or not the table
    // takes the number (a map may hold codes "Verify Values" keeps out of the table).
    session_.setPaintCode(ui_.DestSpin->value());
    connect(ui_.DestSpin, &SpinBox::committed, this,
            [this] { session_.setPaintCode(ui_.DestSpin->value()); });
    // The target box stores whole numbers: typing changes nothing until the
    // number is committed, so the table never holds a half-typed code.
    ui_.SourceSpin->lineEdit()->installEventFilter(this);
    ui_.DestSpin->lineEdit()->installEventFilter(this);
    connect(ui_.DestSpin, &SpinBox::clamped, this, [this](long long typed) {
        clampNote_ = QString("Target %1 is outside 0-255: the box made it %2").arg(typed).arg(std::clamp(typed, 0LL, 255LL));
    });
    connect(ui_.DestSpin, &SpinBox::committed, this, &TForm1::DestSpinChange);
    connect(ui_.SourceEd, &PictureBox::mousePressed, this, &TForm1::SourceEdMouseDown);
    connect(ui_.DestEd, &PictureBox::mousePressed, this, &TForm1::DestEdMouseDown);

    setTabOrder(ui_.Edit1, ui_.Edit2);
    setTabOrder(ui_.Edit2, ui_.SourceSpin);
    setTabOrder(ui_.SourceSpin, ui_.DestSpin);
    setTabOrder(ui_.DestSpin, ui_.CheckVal);
    setTabOrder(ui_.CheckVal, ui_.SrcLvlBtn);
    setTabOrder(ui_.SrcLvlBtn, ui_.Button1);
    // The pickers come last: arrows move their highlight, Space or Return picks.
    for (PictureBox* picker : {ui_.SourceEd, ui_.DestEd})
        picker->setCellCursor(karvell::kTileSize, karvell::kTileColumns, karvell::kTileRows);
    setTabOrder(ui_.Button1, ui_.SourceEd);
    setTabOrder(ui_.SourceEd, ui_.DestEd);
}

bool TForm1::toggleChecked(const QAction* item) { return item->property(kToggleProperty).toBool(); }

karvell::OrientationFlags TForm1::orientationFlags() const { return session_.translation().orientationFlags(); }

void TForm1::showStatus(const QString& text) { showReport({true, text.toStdString()}); }

QString TForm1::statusText() const { return ui_.Message1->fullText(); }

void TForm1::showReport(const karvell::Report& report) {
    // The whole list behind a short part of the sentence (every kind change, say).
    QString details;
    for (const std::string& line : report.details) details += (details.isEmpty() ? "" : "\n") + QString::fromStdString(line);
    ui_.Message1->setFullText(QString::fromStdString(report.text), details);
    session_.logMessage("Main window", report);
}

void TForm1::showMessages() {
    if (!messages_) messages_ = new MessagesWindow(session_, this);
    messages_->showHistory();
}

void TForm1::refreshSourceEd() { ui_.SourceEd->setPicture(toQImage(session_.translation().sourceTileset())); }

void TForm1::refreshDestEd() { ui_.DestEd->setPicture(toQImage(session_.translation().targetTileset())); }

void TForm1::sourceTilesetChanged() { refreshSourceEd(); }

void TForm1::targetTilesetChanged() { refreshDestEd(); }

// The target box is the editor's brush too: a Pick or a palette click shows
// here, and stores no table entry until the box itself is committed.
void TForm1::paintCodeChanged() {
    const int code = session_.paintCode();
    if (ui_.DestSpin->value() == code) return;
    ui_.DestSpin->showValue(code);
    refreshDestEd();
    frameCode(ui_.DestEd, code);
}

void TForm1::pathsChanged() {
    const QString source = QString::fromStdString(session_.sourcePath());
    const QString target = QString::fromStdString(session_.targetPath());
    if (ui_.Edit1->text() != source) ui_.Edit1->setText(source);
    if (ui_.Edit2->text() != target) ui_.Edit2->setText(target);
}

void TForm1::flagsChanged() {
    const karvell::OrientationFlags flags = session_.translation().orientationFlags();
    const QIcon picture = ui_.Check1->icon();
    setToggle(ui_.MRight, flags.rotateRight, picture);
    setToggle(ui_.MLeft, flags.rotateLeft, picture);
    setToggle(ui_.MUpDown, flags.mirrorTopBottom, picture);
    setToggle(ui_.MLeftRight, flags.mirrorLeftRight, picture);
    if (ui_.RemapTurnedTiles1) ui_.RemapTurnedTiles1->setChecked(session_.translation().remapTurnedTiles());
    if (ui_.Orientation1) {
        ui_.Orientation1->setText(
            QString::fromStdString(karvell::orientationLabel(flags, session_.translation().remapTurnedTiles())));
    }
}

void TForm1::showEntryOfSource() {
    const int s = ui_.SourceSpin->value();
    if (!karvell::TranslationDocument::acceptsSource(s, ui_.CheckVal->isChecked())) return;
    const int entry = session_.translation().table()[static_cast<std::uint8_t>(s)];
    const QScopedValueRollback<bool> quiet(quietPickers_, true);
    if (ui_.DestSpin->value() != entry) ui_.DestSpin->setValue(entry);
}

void TForm1::FormCreate() {
    const karvell::Report started = session_.translation().start();
    std::error_code ec;
    if (started.ok || std::filesystem::exists("tiles.bmp", ec)) {
        showReport(started);
        return;
    }
    // No default tileset here: a first start, which needs a hint, not an error.
    session_.logMessage("Main window", started);
    showStatus(QString::fromUtf8("Open a source level to begin: Source lvl\u2026 or drop a .lvl here"));
}

void TForm1::FormClose() { session_.translation().releaseTilesets(); }

void TForm1::closeEvent(QCloseEvent* event) {
    if (editsGuard_ && !editsGuard_()) {
        event->ignore();
        return;
    }
    FormClose();
    // The editor window closes with the main window.
    emit closing();
    event->accept();
}

bool TForm1::event(QEvent* event) {
    // Hovering a menu item sends its (empty) status tip, which would wipe the
    // last command's report; the program shows no hints.
    if (event->type() == QEvent::StatusTip) return true;
    return QMainWindow::event(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+Z and Ctrl+Y in a box take back its own typing first; with nothing
    // of its own to undo, the window's Undo and Redo take them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (edit && key->matches(QKeySequence::Undo) && !edit->isUndoAvailable()) return true;
        if (edit && (key->matches(QKeySequence::Redo) || key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::Key_Y)) &&
            !edit->isRedoAvailable())
            return true;
    }
    if ((watched == ui_.Edit1 || watched == ui_.Edit2) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Alt with a key is for the menus: a key no menu took must not type
        // into a path. AltGr (Ctrl+Alt on Windows) still types.
        const Qt::KeyboardModifiers held =
            key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (held == Qt::AltModifier) return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::acceptTypedPath(FileOpenAction* action, const QLineEdit* box) {
    if (box->text().trimmed().isEmpty()) {
        showStatus("Type the path of a level first, or choose one with " + action->text());
        return;
    }
    action->acceptPath(box->text());
}

std::optional<karvell::Session::TilesetChoice> TForm1::askTilesetChoice(bool wouldReplace, const QString& path,
                                                                         const QString& question) {
    using Choice = karvell::Session::TilesetChoice;
    // A tileset the user chose or changed is not replaced unasked.
    if (!wouldReplace) return Choice::UseLevels;
    const QString name = QString::fromStdString(karvell::pathToUtf8(karvell::pathFromText(utf8(path)).filename()));
    switch (asker_(this, Question{question.arg(name), {"Use", "Keep", "Cancel"}})) {
        case 0: return Choice::UseLevels;
        case 1: return Choice::KeepCurrent;
        default:
            // Cancel: the path box goes back to the level already chosen.
            pathsChanged();
            return std::nullopt;
    }
}

void TForm1::FileOpen1Accept(const QString& path) {
    // The level's tileset becomes the target tileset too.
    const auto choice = askTilesetChoice(
        session_.translation().levelWouldReplaceChosenTileset(utf8(path)), path,
        "Use the tileset of %1 as the target tileset too, or keep the current target tileset?");
    if (!choice) return;
    const karvell::Report report = session_.acceptSourceLevel(utf8(path), *choice);
    if (report.ok) RecentLevels().add(path, false);
    showReport(report);
}

void TForm1::FileOpen2Accept(const QString& path) {
    const auto choice = askTilesetChoice(session_.translation().levelWouldReplaceChosenTileset(utf8(path)), path,
                                         "Use the tileset of %1, or keep the current target tileset?");
    if (!choice) return;
    const karvell::Report report = session_.acceptTargetLevel(utf8(path), *choice);
    if (report.ok) RecentLevels().add(path, true);
    showReport(report);
}

void TForm1::fillRecentLevels() {
    ui_.RecentLevels1->clear();
    const QList<RecentLevels::Entry> entries = RecentLevels().entries();
    if (entries.isEmpty()) ui_.RecentLevels1->addAction(QStringLiteral("No levels yet"))->setEnabled(false);
    int number = 0;
    for (const RecentLevels::Entry& entry : entries) {
        const QString caption = QString("&%1 %2: %3")
                                    .arg(++number % 10)
                                    .arg(entry.target ? QStringLiteral("Target") : QStringLiteral("Source"))
                                    .arg(entry.path);
        QAction* action = ui_.RecentLevels1->addAction(caption);
        connect(action, &QAction::triggered, this, [this, entry] {
            if (entry.target)
                FileOpen2Accept(entry.path);
            else
                FileOpen1Accept(entry.path);
        });
    }
}

namespace {

// The first local file a drag carries, when it is a level or a picture.
QString droppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().isEmpty()) return {};
    const QUrl url = data->urls().first();
    if (!url.isLocalFile()) return {};
    const QString path = url.toLocalFile();
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == "lvl" || suffix == "bmp" ? path : QString();
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

// A level becomes the source level, a picture the source tileset; with Shift
// held, the target ones.
void TForm1::dropEvent(QDropEvent* event) {
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    const bool target = event->modifiers() & Qt::ShiftModifier;
    const bool level = QFileInfo(path).suffix().toLower() == "lvl";
    if (level)
        target ? FileOpen2Accept(path) : FileOpen1Accept(path);
    else
        target ? FileOpen4Accept(path) : FileOpen3Accept(path);
}

void TForm1::openLevelForEditing(const QString& path) {
    if (editsGuard_ && !editsGuard_()) {
        showStatus("Edit Map cancelled: the editor keeps its unsaved edits");
        return;
    }
    FileOpen1Accept(path);
    if (session_.sourcePath() != utf8(path)) return;  // the level could not be read, or the user cancelled
    EditSourceMap1Click();
}

void TForm1::setToolTips() {
    ui_.Edit1->setToolTip("The source level: the map to re-tile. Type a path and press Return, or use Source lvl...");
    ui_.Edit2->setToolTip("The target level: Swap tiles! writes the new level here, with the target tileset");
    ui_.SrcLvlBtn->setToolTip("Choose the source level; its tileset becomes both tilesets");
    ui_.Button1->setToolTip("Choose the target level; its tileset, if it has one, becomes the target tileset");
    ui_.SourceSpin->setToolTip("The source tile code: choose the code to translate (or click its tile on the left)");
    ui_.DestSpin->setToolTip("The target tile code: the source code translates to it (0 drops its tiles); "
                             "also the map editor's brush");
    ui_.CheckVal->setToolTip("Verify Values: only codes 1-190, which have a tile picture, can be chosen and "
                             "stored; clear it to use codes up to 255");
    ui_.SourceEd->setToolTip("The source tileset: click a tile to choose its code");
    ui_.DestEd->setToolTip("The target tileset: click a tile to translate the source code to it");
    ui_.Orientation1->setToolTip("What Swap tiles! will do to the map's orientation (Map menu)");
}

void TForm1::FileOpen3Accept(const QString& path) { showReport(session_.translation().loadSourceTileset(utf8(path))); }

void TForm1::FileOpen4Accept(const QString& path) { showReport(session_.translation().loadTargetTileset(utf8(path))); }

// The toggles say nothing here: the status line's right shows what the swap will do.
void TForm1::MUpDownClick() { commands_.run("mirrorTopBottom"); }

void TForm1::MLeftRightClick() { commands_.run("mirrorLeftRight"); }

void TForm1::MRightClick() { commands_.run("rotateRight"); }

void TForm1::MLeftClick() { commands_.run("rotateLeft"); }

void TForm1::About1Click() {
    QMessageBox box(QMessageBox::NoIcon, "About",
                    QString("%1\nRe-tiles Subspace level files. Made by the Karvell map "
                            "makers; free to use and share.")
                        .arg(kCaption),
                    QMessageBox::Ok, this);
    box.setObjectName("AboutBox");
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void TForm1::Reset1Click() { showReport(*commands_.run("reset")); }

void TForm1::Matchtilesbypicture1Click() {
    const karvell::Report report = *commands_.run("match");
    showEntryOfSource();
    showReport(report);
}

void TForm1::TableOpen1Accept(const QString& path) {
    const karvell::Report report = session_.translation().loadTable(utf8(path));
    showEntryOfSource();
    showReport(report);
}

void TForm1::TableSave1Accept(const QString& path) { showReport(session_.translation().saveTable(utf8(path))); }

void TForm1::showPickerMessage(const std::string& text) {
    if (quietPickers_) return;
    if (text.empty()) {
        if (!pickerMessage_.isEmpty() && statusText() == pickerMessage_) showStatus({});
        pickerMessage_.clear();
        return;
    }
    pickerMessage_ = QString::fromStdString(text);
    showStatus(pickerMessage_);
}

void TForm1::Swaptiles1Click() { showReport(*commands_.run("swap")); }

void TForm1::Undo1Click() {
    const karvell::Report report = *commands_.run("undo");
    showEntryOfSource();
    showReport(report);
}

void TForm1::Redo1Click() {
    const karvell::Report report = *commands_.run("redo");
    showEntryOfSource();
    showReport(report);
}

void TForm1::translationHistoryChanged() {
    for (const char* id : {"undo", "redo"}) showCommandState(actions_.at(id), karvell::command(id), commands_.state(id));
}

void TForm1::SourceSpinChange() {
    const int s = ui_.SourceSpin->value();
    const bool verify = ui_.CheckVal->isChecked();
    showPickerMessage(karvell::sourceRefusal(s, verify));
    if (!karvell::TranslationDocument::acceptsSource(s, verify)) return;
    {
        // May run DestSpinChange now, nested; it has finished when this returns.
        const QScopedValueRollback<bool> quiet(quietPickers_, true);
        ui_.DestSpin->setValue(session_.translation().table()[static_cast<std::uint8_t>(s)]);
    }
    refreshSourceEd();
    frameCode(ui_.SourceEd, s);
}

void TForm1::DestSpinChange() {
    const int d = ui_.DestSpin->value();
    const int s = ui_.SourceSpin->value();
    const bool known = s >= 0 && s <= 255;
    const int before = known ? session_.translation().table()[static_cast<std::uint8_t>(s)] : -1;
    const karvell::EntryOutcome outcome = session_.translation().setTableEntry(s, d, ui_.CheckVal->isChecked());
    std::string message = karvell::entryRefusal(outcome, s, d);
    // Every entry the pickers change is said where it happens.
    if (outcome == karvell::EntryOutcome::Stored && before != d) message = karvell::entrySentence(s, before, d);
    // A number out of range the box turned into its nearest code is said with the entry.
    if (!clampNote_.isEmpty()) {
        message = clampNote_.toStdString() + (message.empty() ? "" : "; " + message);
        clampNote_.clear();
    }
    showPickerMessage(message);
    const bool targetRefused = outcome == karvell::EntryOutcome::TargetOutOfRange ||
                               outcome == karvell::EntryOutcome::TargetHasNoPicture;
    // The box shows what the table holds: the entry kept after a refusal, the
    // stored number spelled plainly ("" and "+7" become "0" and "7").
    if (targetRefused && known) ui_.DestSpin->showValue(before);
    if (outcome != karvell::EntryOutcome::Stored) return;
    if (ui_.DestSpin->text() != QString::number(d)) ui_.DestSpin->showValue(d);
    refreshDestEd();
    frameCode(ui_.DestEd, d);
}

void TForm1::SourceEdMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    ui_.SourceSpin->setValue(karvell::TileCodeAt(x, y));
}

void TForm1::DestEdMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    ui_.DestSpin->setValue(karvell::TileCodeAt(x, y));
}

void TForm1::transformTargetTiles(karvell::TileTransform transform) {
    showReport(session_.translation().transformTargetTiles(transform));
}

void TForm1::HorMirClick() { transformTargetTiles(karvell::TileTransform::MirrorTopBottom); }

void TForm1::VertMirClick() { transformTargetTiles(karvell::TileTransform::MirrorLeftRight); }

void TForm1::TLeftRotClick() { transformTargetTiles(karvell::TileTransform::RotateLeft); }

void TForm1::TRightRotClick() { transformTargetTiles(karvell::TileTransform::RotateRight); }

void TForm1::CopyfromLefttoRight1Click() {
    const karvell::CopyReport report =
        session_.translation().copyTile(ui_.SourceSpin->value(), ui_.DestSpin->value());
    // A copy to a code without a cell writes nothing but still refreshes ui_.DestEd.
    if (report.outcome == karvell::TileCopyOutcome::NoTargetCell) refreshDestEd();
    showReport(report);
}

void TForm1::Translationtable1Click() { emit tableWindowRequested(ui_.SourceSpin->value()); }

void TForm1::chooseSource(int code) {
    // Code 0 is no picker value.
    if (code >= 1) ui_.SourceSpin->setValue(code);
}

void TForm1::entryEdited(int code) {
    // An entry typed elsewhere shows in the target box when it is the current
    // source's, as if that source were chosen again.
    if (code == ui_.SourceSpin->value()) showEntryOfSource();
}

void TForm1::EditSourceMap1Click() {
    if (editsGuard_ && !editsGuard_()) {
        showStatus("Edit Map cancelled: the editor keeps its unsaved edits");
        return;
    }
    showReport(session_.editMap());
    // The editor opens whether the load worked or not.
    emit editMapRequested();
}

void TForm1::UserGuide1Click() {
    const QString guide = findUserGuide(QCoreApplication::applicationDirPath(), repositoryUserGuide());
    if (guide.isEmpty()) {
        showStatus(QString("Cannot open the user guide: it is not installed (looked for %1)")
                       .arg(userGuideCandidates(QCoreApplication::applicationDirPath(), {}).first()));
        return;
    }
    // Shown by the program itself: a desktop without a viewer still has the guide.
    if (!guideWindow_) {
        guideWindow_ = new GuideWindow(this);
        guideWindow_->setUrlOpener([this](const QUrl& url) { return openUrl_(url); });
    }
    if (!guideWindow_->showGuide(guide)) {
        showStatus(QString("Cannot read the user guide %1").arg(guide));
        return;
    }
    guideWindow_->show();
    guideWindow_->raise();
    guideWindow_->activateWindow();
    showStatus(QString("Opened the user guide %1").arg(guide));
}
