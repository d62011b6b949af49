#include "main_window/form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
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

#include <cstdint>

#include "main_window/table_window.h"
#include "main_window/user_guide.h"
#include "tileset/tile_grid.h"
#include "widgets/file_open_action.h"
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
    : QMainWindow(parent), session_(session), openUrl_(&QDesktopServices::openUrl) {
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

    // The user cannot resize the window: the client area stays 635 x 239.
    setFixedSize(sizeHint());
    move(209, 187);

    session_.addObserver(this);
    // The path boxes and toggles show the session as it stands.
    pathsChanged();
    flagsChanged();
    FormCreate();

    TableWindow1 = new TableWindow(session_, this);
    // Choosing a row picks its code as the source; code 0 is no picker value.
    connect(TableWindow1, &TableWindow::sourceChosen, this, [this](int code) {
        if (code >= 1) SourceSpin->setValue(code);
    });
    connect(SourceSpin, &SpinBox::changed, TableWindow1,
            [this] { TableWindow1->showSource(SourceSpin->value()); });
    // An entry typed in the table shows in the target box when it is the
    // current source's, as if that source were chosen again.
    connect(TableWindow1, &TableWindow::entryEdited, this, [this](int code) {
        if (code == SourceSpin->value()) showEntryOfSource();
    });
}

TForm1::~TForm1() {
    session_.removeObserver(this);
    // A picker box that loses the focus while the children are destroyed fixes
    // its text; by then this window's own members are gone.
    SourceSpin->disconnect(this);
    SourceSpin->disconnect(TableWindow1);
    DestSpin->disconnect(this);
}

void TForm1::buildActions() {
    ActionList1 = new QObject(this);
    ActionList1->setObjectName("ActionList1");
    FileOpen1 = new FileOpenAction("Source lvl...", "Subspace map files (*.lvl)", "lvl", ActionList1);
    FileOpen2 = new FileOpenAction("Target lvl..", "Subspace map files (*.lvl)", "lvl", ActionList1);
    FileOpen3 = new FileOpenAction("Source tiles...", "Subspace tiles (*.lvl *.bmp)", "", ActionList1);
    FileOpen4 = new FileOpenAction("Target tiles...", "Subspace tiles (*.lvl *.bmp)", "", ActionList1);
    TableOpen1 = new FileOpenAction("Load table...", "Translation tables (*.txt)", "txt", ActionList1);
    TableSave1 = new FileOpenAction("Save table...", "Translation tables (*.txt)", "txt", ActionList1);
    TableSave1->setSaving(true);
    FileExit1 = new QAction("E&xit", ActionList1);
    FileExit1->setToolTip("Exit");
    FileExit1->setStatusTip("Quits the application");
    FileOpen1->setObjectName("FileOpen1");
    FileOpen2->setObjectName("FileOpen2");
    FileOpen3->setObjectName("FileOpen3");
    FileOpen4->setObjectName("FileOpen4");
    TableOpen1->setObjectName("TableOpen1");
    TableSave1->setObjectName("TableSave1");
    FileExit1->setObjectName("FileExit1");
    connect(FileOpen1, &FileOpenAction::accepted, this, &TForm1::FileOpen1Accept);
    connect(FileOpen2, &FileOpenAction::accepted, this, &TForm1::FileOpen2Accept);
    connect(FileOpen3, &FileOpenAction::accepted, this, &TForm1::FileOpen3Accept);
    connect(FileOpen4, &FileOpenAction::accepted, this, &TForm1::FileOpen4Accept);
    connect(TableOpen1, &FileOpenAction::accepted, this, &TForm1::TableOpen1Accept);
    connect(TableSave1, &FileOpenAction::accepted, this, &TForm1::TableSave1Accept);
    connect(FileExit1, &QAction::triggered, this, &QWidget::close);
}

void TForm1::buildMenus() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName("MainMenu1");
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
        QMenu* m = MainMenu1->addMenu(caption);
        m->setObjectName(name);
        return m;
    };

    File1 = topMenu("File1", "&File");
    Sourcelvl1 = item(File1, "Sourcelvl1", {});
    argetlvl1 = item(File1, "argetlvl1", {});
    Sourcetiles1 = item(File1, "Sourcetiles1", {});
    argettiles1 = item(File1, "argettiles1", {});
    Exit1 = item(File1, "Exit1", {});
    bindItem(Sourcelvl1, FileOpen1, "&Source lvl...");
    bindItem(argetlvl1, FileOpen2, "&Target lvl..");
    bindItem(Sourcetiles1, FileOpen3, "Source t&iles...");
    bindItem(argettiles1, FileOpen4, "Tar&get tiles...");
    bindItem(Exit1, FileExit1, FileExit1->text());

    Map1 = topMenu("Map1", "&Map");
    Mirror1 = submenu(Map1, "Mirror1", "&Mirror");
    MUpDown = item(Mirror1, "MUpDown", "&Horizontally");
    MLeftRight = item(Mirror1, "MLeftRight", "&Vertically");
    Rotate901 = submenu(Map1, "Rotate901", "&Rotate   ");
    MLeft = item(Rotate901, "MLeft", "&Left");
    MRight = item(Rotate901, "MRight", "&Right");
    EditSourceMap1 = item(Map1, "EditSourceMap1", "&Edit Map");
    connect(MUpDown, &QAction::triggered, this, &TForm1::MUpDownClick);
    connect(MLeftRight, &QAction::triggered, this, &TForm1::MLeftRightClick);
    connect(MLeft, &QAction::triggered, this, &TForm1::MLeftClick);
    connect(MRight, &QAction::triggered, this, &TForm1::MRightClick);
    connect(EditSourceMap1, &QAction::triggered, this, &TForm1::EditSourceMap1Click);

    iles2 = topMenu("iles2", "&Tiles");
    Mirror2 = submenu(iles2, "Mirror2", "&Mirror");
    THorizontal1 = item(Mirror2, "THorizontal1", "&Horizontally");
    TVertical1 = item(Mirror2, "TVertical1", "&Vertically");
    Rotate902 = submenu(iles2, "Rotate902", "&Rotate   ");
    TLeftRot = item(Rotate902, "TLeftRot", "&Left");
    TRightRot = item(Rotate902, "TRightRot", "&Right");
    CopyfromLefttoRight1 = item(iles2, "CopyfromLefttoRight1", "&Copy from Left to Right");
    connect(THorizontal1, &QAction::triggered, this, &TForm1::HorMirClick);
    connect(TVertical1, &QAction::triggered, this, &TForm1::VertMirClick);
    connect(TLeftRot, &QAction::triggered, this, &TForm1::TLeftRotClick);
    connect(TRightRot, &QAction::triggered, this, &TForm1::TRightRotClick);
    connect(CopyfromLefttoRight1, &QAction::triggered, this, &TForm1::CopyfromLefttoRight1Click);

    Swap1 = topMenu("Swap1", "&Swap");
    Reset1 = item(Swap1, "Reset1", "&Reset");
    Swaptiles1 = item(Swap1, "Swaptiles1", "&Swap tiles!");
    Swaptiles1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return),
                              QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    Swap1->addSeparator();
    Translationtable1 = item(Swap1, "Translationtable1", "&Translation table...");
    Matchtilesbypicture1 = item(Swap1, "Matchtilesbypicture1", "&Match tiles by picture");
    Loadtable1 = item(Swap1, "Loadtable1", {});
    Savetable1 = item(Swap1, "Savetable1", {});
    bindItem(Loadtable1, TableOpen1, "&Load table...");
    bindItem(Savetable1, TableSave1, "Sa&ve table...");
    connect(Reset1, &QAction::triggered, this, &TForm1::Reset1Click);
    connect(Swaptiles1, &QAction::triggered, this, &TForm1::Swaptiles1Click);
    connect(Translationtable1, &QAction::triggered, this, &TForm1::Translationtable1Click);
    connect(Matchtilesbypicture1, &QAction::triggered, this, &TForm1::Matchtilesbypicture1Click);

    Help1 = topMenu("Help1", "&Help");
    UserGuide1 = item(Help1, "UserGuide1", "&User guide");
    UserGuide1->setShortcut(QKeySequence::HelpContents);
    connect(UserGuide1, &QAction::triggered, this, &TForm1::UserGuide1Click);
    About1 = item(Help1, "About1", "&About");
    Check1 = item(Help1, "Check1", {});
    Check1->setIcon(makeCheckPicture());
    Check1->setVisible(false);
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);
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
    Edit1 = new QLineEdit(client);
    place(Edit1, "Edit1", 80, 8, 233, 21);
    Edit2 = new QLineEdit(client);
    place(Edit2, "Edit2", 392, 8, 233, 21);
    // What the user types is the session's path text at once.
    connect(Edit1, &QLineEdit::textChanged, this,
            [this](const QString& text) { session_.setSourcePath(utf8(text)); });
    connect(Edit2, &QLineEdit::textChanged, this,
            [this](const QString& text) { session_.setTargetPath(utf8(text)); });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { acceptTypedPath(FileOpen1, Edit1); });
    connect(Edit2, &QLineEdit::returnPressed, this, [this] { acceptTypedPath(FileOpen2, Edit2); });
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    SrcLvlBtn = new QPushButton(FileOpen1->text(), client);
    place(SrcLvlBtn, "SrcLvlBtn", 8, 8, 65, 21);
    connect(SrcLvlBtn, &QPushButton::clicked, FileOpen1, [this] { FileOpen1->trigger(); });
    Button1 = new QPushButton(FileOpen2->text(), client);
    place(Button1, "Button1", 320, 8, 65, 21);
    connect(Button1, &QPushButton::clicked, FileOpen2, [this] { FileOpen2->trigger(); });
    SourceSpin = new SpinBox(1, 255, 1, client);
    place(SourceSpin, "SourceSpin", 8, 40, 49, 22);
    Label1 = new QLabel("Source tile code", client);
    place(Label1, "Label1", 64, 48, 77, 13);
    CheckVal = new QCheckBox("Verify Values", client);
    place(CheckVal, "CheckVal", 264, 48, 89, 17);
    CheckVal->setChecked(true);
    Label2 = new QLabel("Target tile code", client);
    place(Label2, "Label2", 496, 48, 74, 13);
    DestSpin = new SpinBox(0, 255, 1, client);
    place(DestSpin, "DestSpin", 576, 40, 49, 22);
    SourceEd = new PictureBox(client);
    place(SourceEd, "SourceEd", 8, 72, 304, 160);
    DestEd = new PictureBox(client);
    place(DestEd, "DestEd", 320, 72, 304, 160);

    // Connected after the initial values, so that start-up draws no frame.
    connect(SourceSpin, &SpinBox::changed, this, &TForm1::SourceSpinChange);
    connect(DestSpin, &SpinBox::changed, this, &TForm1::DestSpinChange);
    connect(SourceEd, &PictureBox::mousePressed, this, &TForm1::SourceEdMouseDown);
    connect(DestEd, &PictureBox::mousePressed, this, &TForm1::DestEdMouseDown);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, SourceSpin);
    setTabOrder(SourceSpin, DestSpin);
    setTabOrder(DestSpin, CheckVal);
    setTabOrder(CheckVal, SrcLvlBtn);
    setTabOrder(SrcLvlBtn, Button1);
}

bool TForm1::toggleChecked(const QAction* item) { return item->property(kToggleProperty).toBool(); }

karvell::OrientationFlags TForm1::orientationFlags() const { return session_.orientationFlags(); }

void TForm1::showStatus(const QString& text) { status_->showMessage(text); }

QString TForm1::statusText() const { return status_->currentMessage(); }

void TForm1::showReport(const karvell::Report& report) {
    showStatus(QString::fromStdString(report.text));
}

void TForm1::refreshSourceEd() { SourceEd->setPicture(toQImage(session_.sourceTileset())); }

void TForm1::refreshDestEd() { DestEd->setPicture(toQImage(session_.targetTileset())); }

void TForm1::sourceTilesetChanged() { refreshSourceEd(); }

void TForm1::targetTilesetChanged() { refreshDestEd(); }

void TForm1::pathsChanged() {
    const QString source = QString::fromStdString(session_.sourcePath());
    const QString target = QString::fromStdString(session_.targetPath());
    if (Edit1->text() != source) Edit1->setText(source);
    if (Edit2->text() != target) Edit2->setText(target);
}

void TForm1::flagsChanged() {
    const karvell::OrientationFlags flags = session_.orientationFlags();
    const QIcon picture = Check1->icon();
    setToggle(MRight, flags.rotateRight, picture);
    setToggle(MLeft, flags.rotateLeft, picture);
    setToggle(MUpDown, flags.mirrorUpDown, picture);
    setToggle(MLeftRight, flags.mirrorLeftRight, picture);
}

void TForm1::showEntryOfSource() {
    const int s = SourceSpin->value();
    if (!karvell::Session::acceptsSource(s, CheckVal->isChecked())) return;
    const int entry = session_.table()[static_cast<std::uint8_t>(s)];
    const QScopedValueRollback<bool> quiet(quietPickers_, true);
    if (DestSpin->value() != entry) DestSpin->setValue(entry);
}

void TForm1::FormCreate() { showReport(session_.start()); }

void TForm1::FormClose() { session_.releaseTilesets(); }

void TForm1::closeEvent(QCloseEvent* event) {
    TableWindow1->close();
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
    if ((watched == Edit1 || watched == Edit2) && event->type() == QEvent::KeyPress) {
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

void TForm1::FileOpen1Accept(const QString& path) { showReport(session_.acceptSourceLevel(utf8(path))); }

void TForm1::FileOpen2Accept(const QString& path) { showReport(session_.acceptTargetLevel(utf8(path))); }

void TForm1::FileOpen3Accept(const QString& path) { showReport(session_.loadSourceTileset(utf8(path))); }

void TForm1::FileOpen4Accept(const QString& path) { showReport(session_.loadTargetTileset(utf8(path))); }

void TForm1::MUpDownClick() { session_.toggleMirrorUpDown(); }

void TForm1::MLeftRightClick() { session_.toggleMirrorLeftRight(); }

void TForm1::MRightClick() { session_.toggleRotateRight(); }

void TForm1::MLeftClick() { session_.toggleRotateLeft(); }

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

void TForm1::Reset1Click() { showReport(session_.resetTable()); }

void TForm1::Matchtilesbypicture1Click() {
    const karvell::Report report = session_.matchTiles();
    showEntryOfSource();
    showReport(report);
}

void TForm1::TableOpen1Accept(const QString& path) {
    const karvell::Report report = session_.loadTable(utf8(path));
    showEntryOfSource();
    showReport(report);
}

void TForm1::TableSave1Accept(const QString& path) { showReport(session_.saveTable(utf8(path))); }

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

void TForm1::Swaptiles1Click() { showReport(session_.swap()); }

void TForm1::SourceSpinChange() {
    const int s = SourceSpin->value();
    const bool verify = CheckVal->isChecked();
    showPickerMessage(karvell::sourceRefusal(s, verify));
    if (!karvell::Session::acceptsSource(s, verify)) return;
    {
        // May run DestSpinChange now, nested; it has finished when this returns.
        const QScopedValueRollback<bool> quiet(quietPickers_, true);
        DestSpin->setValue(session_.table()[static_cast<std::uint8_t>(s)]);
    }
    refreshSourceEd();
    frameCode(SourceEd, s);
}

void TForm1::DestSpinChange() {
    const int d = DestSpin->value();
    const int s = SourceSpin->value();
    const karvell::EntryOutcome outcome = session_.setTableEntry(s, d, CheckVal->isChecked());
    showPickerMessage(karvell::entryRefusal(outcome, s, d));
    if (outcome != karvell::EntryOutcome::Stored) return;
    refreshDestEd();
    frameCode(DestEd, d);
}

void TForm1::SourceEdMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    SourceSpin->setValue(karvell::TileCodeAt(x, y));
}

void TForm1::DestEdMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    DestSpin->setValue(karvell::TileCodeAt(x, y));
}

void TForm1::transformTargetTiles(karvell::TileTransform transform) {
    showReport(session_.transformTargetTiles(transform));
}

void TForm1::HorMirClick() { transformTargetTiles(karvell::TileTransform::MirrorHorizontally); }

void TForm1::VertMirClick() { transformTargetTiles(karvell::TileTransform::MirrorVertically); }

void TForm1::TLeftRotClick() { transformTargetTiles(karvell::TileTransform::RotateLeft); }

void TForm1::TRightRotClick() { transformTargetTiles(karvell::TileTransform::RotateRight); }

void TForm1::CopyfromLefttoRight1Click() {
    const karvell::CopyReport report =
        session_.copyTile(SourceSpin->value(), DestSpin->value());
    // A copy to a code without a cell writes nothing but still refreshes DestEd.
    if (report.outcome == karvell::TileCopyOutcome::NoTargetCell) refreshDestEd();
    showReport(report);
}

void TForm1::Translationtable1Click() {
    TableWindow1->showSource(SourceSpin->value());
    TableWindow1->show();
    TableWindow1->raise();
    TableWindow1->activateWindow();
}

void TForm1::EditSourceMap1Click() {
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
    if (!openUrl_(QUrl::fromLocalFile(guide))) {
        showStatus(QString("Cannot open the user guide %1: no program to show it was found").arg(guide));
        return;
    }
    showStatus(QString("Opened the user guide %1").arg(guide));
}
