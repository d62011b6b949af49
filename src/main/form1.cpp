/*
 * Builds the main window of the tile swapper and turns its menus, buttons, pickers and typed paths
 * into calls on the karvell core. The two tilesets and the translation table are globals that the
 * handlers change in place, while the level paths live in the edit boxes and the orientation in
 * properties of the menu items. Choosing a source code loads its table entry into the target box,
 * and a change of the target box writes that entry back. Swapping and map editing gather all this
 * state only at the moment of the click. Work that can fail runs through guarded, so an exception
 * ends as a status message.
 */
#include "main/form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <system_error>

#include "common/error.h"
#include "level/swap.h"
#include "main/file_open_action.h"
#include "main/picture_box.h"
#include "main/spin_box.h"
#include "main/ui_support.h"
#include "maped/map_form.h"
#include "maped/map_grid.h"
#include "tileset/bmp.h"
#include "tileset/tile_grid.h"
#include "tileset/tile_ops.h"
#include "tileset/tileset_pair.h"

// Entry s is the target code for source code s. DestSpinChange writes single entries, and
// Swaptiles1Click hands the whole table to the core.
karvell::SwapTable SwapTable;
karvell::Image SourceTileset;
// Swaptiles1Click passes this image as it stands in memory, so tile transforms and copies made
// since loading go into the swap.
karvell::Image TargetTileset;
TForm1* Form1 = nullptr;

namespace {

const char* const kCaption = "Karvell v0.5";
// Key of the dynamic property that holds a toggle's state. The items are not checkable QActions,
// so isChecked() says nothing about them.
const char* const kToggleProperty = "karvellChecked";
const QRgb kFrameColour = qRgb(255, 255, 255);

std::string utf8(const QString& text) { return text.toStdString(); }

// The one-pixel border of the pixels left <= x < right, top <= y < bottom,
// dropping whatever falls outside the picture.
void frameRect(QImage& picture, int left, int top, int right, int bottom) {
    // The ring of an edge cell lies partly outside the image, and QImage::setPixel must not be
    // given such coordinates.
    auto plot = [&picture](int x, int y) {
        if (picture.valid(x, y)) picture.setPixel(x, y, kFrameColour);
    };
    // right and bottom are exclusive, hence the -1: a cell from 0 to 16 gets its lines at 0 and
    // 15.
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
    // The ring is painted into the box's own picture, not into the tileset. Callers therefore
    // refresh the picture first, which removes the ring of the previous code, and frame
    // afterwards.
    const karvell::Rect r = karvell::TileRect(code);
    QImage& picture = box->picture();
    frameRect(picture, r.left, r.top, r.right, r.bottom);
    frameRect(picture, r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
    box->update();
}

// Draws the green dot that marks a toggle as on. The bottom-left character of the pattern has to
// stay a '.', because its colour is the one masked out: a G there would make the dot itself
// transparent.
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

// Changes the state and its visible sign together. Setting the property alone would leave the menu
// showing the old state, since the icon is the only mark the user sees.
void setToggle(QAction* item, bool checked, const QIcon& picture) {
    item->setProperty(kToggleProperty, checked);
    item->setIcon(checked ? picture : QIcon());
}

// A menu item or button bound to an action: caption and click come from it.
void bindItem(QAction* item, QAction* action) {
    // The caption is copied once, so a later change of the action's text does not reach the item.
    item->setText(action->text());
    QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
}

// Runs a command body and reports whatever it throws, because an exception must not travel from a
// slot into Qt's event loop. Nothing is rolled back: what the body changed before the throw stays
// changed.
template <class Body>
void guarded(TForm1* form, Body body) {
    try {
        body();
    } catch (const std::exception& e) {
        form->showStatus(statusSentence(e.what()));
    } catch (...) {
        form->showStatus(QStringLiteral("The command failed for an unknown reason"));
    }
}

}  // namespace

// Builds the window in dependency order: actions first, since menu items and buttons copy their
// captions, then menus, controls and status bar. FormCreate comes last because it draws into the
// pickers and writes to the status bar.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Form1");
    setWindowTitle(kCaption);
    // CustomizeWindowHint switches off the default title bar buttons, so only the hints listed
    // here apply and there is no maximize button.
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
    // Set after the choice of face, because assigning the application font above replaces the
    // whole font, size included.
    font.setPixelSize(11);
    setFont(font);

    ActionList1 = new QObject(this);
    ActionList1->setObjectName("ActionList1");
    FileOpen1 = new FileOpenAction("Source lvl...", "Subspace map files (*.lvl)", "lvl", ActionList1);
    FileOpen2 = new FileOpenAction("Target lvl..", "Subspace map files (*.lvl)", "lvl", ActionList1);
    FileOpen3 = new FileOpenAction("Source tiles...", "Subspace tiles (*.lvl *.bmp)", "", ActionList1);
    FileOpen4 = new FileOpenAction("Target tiles...", "Subspace tiles (*.lvl *.bmp)", "", ActionList1);
    FileExit1 = new QAction("E&xit", ActionList1);
    FileExit1->setToolTip("Exit");
    FileExit1->setStatusTip("Quits the application");
    FileOpen1->setObjectName("FileOpen1");
    FileOpen2->setObjectName("FileOpen2");
    FileOpen3->setObjectName("FileOpen3");
    FileOpen4->setObjectName("FileOpen4");
    FileExit1->setObjectName("FileExit1");
    connect(FileOpen1, &FileOpenAction::accepted, this, &TForm1::FileOpen1Accept);
    connect(FileOpen2, &FileOpenAction::accepted, this, &TForm1::FileOpen2Accept);
    connect(FileOpen3, &FileOpenAction::accepted, this, &TForm1::FileOpen3Accept);
    connect(FileOpen4, &FileOpenAction::accepted, this, &TForm1::FileOpen4Accept);
    connect(FileExit1, &QAction::triggered, this, &QWidget::close);

    MainMenu1 = menuBar();
    MainMenu1->setObjectName("MainMenu1");
    auto item = [this](QMenu* menu, const char* name, const QString& caption) {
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

    File1 = topMenu("File1", "File");
    // These items start without a caption; bindItem below fills it in from the matching action.
    Sourcelvl1 = item(File1, "Sourcelvl1", {});
    argetlvl1 = item(File1, "argetlvl1", {});
    Sourcetiles1 = item(File1, "Sourcetiles1", {});
    argettiles1 = item(File1, "argettiles1", {});
    Exit1 = item(File1, "Exit1", {});
    bindItem(Sourcelvl1, FileOpen1);
    bindItem(argetlvl1, FileOpen2);
    bindItem(Sourcetiles1, FileOpen3);
    bindItem(argettiles1, FileOpen4);
    bindItem(Exit1, FileExit1);

    Map1 = topMenu("Map1", "Map");
    Mirror1 = submenu(Map1, "Mirror1", "Mirror");
    // In both menus "Horizontally" means top to bottom: this item sets mirrorUpDown, and its
    // namesake under Tiles reports a top to bottom mirror. "Vertically" is left to right.
    MUpDown = item(Mirror1, "MUpDown", "Horizontally");
    MLeftRight = item(Mirror1, "MLeftRight", "Vertically");
    Rotate901 = submenu(Map1, "Rotate901", "Rotate   ");
    MLeft = item(Rotate901, "MLeft", "Left");
    MRight = item(Rotate901, "MRight", "Right");
    EditSourceMap1 = item(Map1, "EditSourceMap1", "Edit Map");
    for (QAction* toggle : {MUpDown, MLeftRight, MLeft, MRight}) toggle->setProperty(kToggleProperty, false);
    connect(MUpDown, &QAction::triggered, this, &TForm1::MUpDownClick);
    connect(MLeftRight, &QAction::triggered, this, &TForm1::MLeftRightClick);
    connect(MLeft, &QAction::triggered, this, &TForm1::MLeftClick);
    connect(MRight, &QAction::triggered, this, &TForm1::MRightClick);
    connect(EditSourceMap1, &QAction::triggered, this, &TForm1::EditSourceMap1Click);

    // The mirror and rotate commands here change the target tileset at once. Those in the Map menu
    // only set flags, which are read at the next swap or Edit Map.
    iles2 = topMenu("iles2", "Tiles");
    Mirror2 = submenu(iles2, "Mirror2", "Mirror");
    THorizontal1 = item(Mirror2, "THorizontal1", "Horizontally");
    TVertical1 = item(Mirror2, "TVertical1", "Vertically");
    Rotate902 = submenu(iles2, "Rotate902", "Rotate   ");
    TLeftRot = item(Rotate902, "TLeftRot", "Left");
    TRightRot = item(Rotate902, "TRightRot", "Right");
    CopyfromLefttoRight1 = item(iles2, "CopyfromLefttoRight1", "Copy from Left to Right");
    connect(THorizontal1, &QAction::triggered, this, &TForm1::HorMirClick);
    connect(TVertical1, &QAction::triggered, this, &TForm1::VertMirClick);
    connect(TLeftRot, &QAction::triggered, this, &TForm1::TLeftRotClick);
    connect(TRightRot, &QAction::triggered, this, &TForm1::TRightRotClick);
    connect(CopyfromLefttoRight1, &QAction::triggered, this, &TForm1::CopyfromLefttoRight1Click);

    Swap1 = topMenu("Swap1", "Swap");
    Reset1 = item(Swap1, "Reset1", "Reset");
    Swaptiles1 = item(Swap1, "Swaptiles1", "Swap tiles!");
    connect(Reset1, &QAction::triggered, this, &TForm1::Reset1Click);
    connect(Swaptiles1, &QAction::triggered, this, &TForm1::Swaptiles1Click);

    Help1 = topMenu("Help1", "Help");
    About1 = item(Help1, "About1", "About");
    // Never shown: the item only stores the check picture, which the toggle handlers fetch with
    // Check1->icon().
    Check1 = item(Help1, "Check1", {});
    Check1->setIcon(makeCheckPicture());
    Check1->setVisible(false);
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);

    auto* client = new QWidget(this);
    client->setObjectName("ClientArea");
    client->setFixedSize(635, 239);
    setCentralWidget(client);

    // Positions are absolute pixels in the fixed client area; no layout moves the controls, so a
    // longer caption needs its numbers changed by hand.
    auto place = [](QWidget* w, const char* name, int left, int top, int width, int height) {
        w->setObjectName(name);
        w->setGeometry(left, top, width, height);
    };
    Edit1 = new QLineEdit(client);
    place(Edit1, "Edit1", 80, 8, 233, 21);
    Edit2 = new QLineEdit(client);
    place(Edit2, "Edit2", 392, 8, 233, 21);
    SrcLvlBtn = new QPushButton(FileOpen1->text(), client);
    place(SrcLvlBtn, "SrcLvlBtn", 8, 8, 65, 21);
    // The button triggers the same action as the menu item, so both end in the same accept
    // handler.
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
    // 304 x 160 pixels hold 19 columns and 10 rows of 16-pixel cells, the grid the mouse handlers
    // count in. Resizing a picker means changing their arithmetic too.
    place(SourceEd, "SourceEd", 8, 72, 304, 160);
    DestEd = new PictureBox(client);
    place(DestEd, "DestEd", 320, 72, 304, 160);

    // Connected after the initial values, so that start-up draws no frame.
    connect(SourceSpin, &SpinBox::changed, this, &TForm1::SourceSpinChange);
    connect(DestSpin, &SpinBox::changed, this, &TForm1::DestSpinChange);
    connect(SourceEd, &PictureBox::mousePressed, this, &TForm1::SourceEdMouseDown);
    connect(DestEd, &PictureBox::mousePressed, this, &TForm1::DestEdMouseDown);

    // Each call puts its second widget right after its first, so the pairs have to follow one
    // another as a chain.
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, SourceSpin);
    setTabOrder(SourceSpin, DestSpin);
    setTabOrder(DestSpin, CheckVal);
    setTabOrder(CheckVal, SrcLvlBtn);
    setTabOrder(SrcLvlBtn, Button1);

    status_ = statusBar();
    status_->setObjectName("StatusBar");
    status_->setSizeGripEnabled(false);

    // The user cannot resize the window: the client area stays 635 x 239.
    setFixedSize(sizeHint());
    move(209, 187);

    // main creates MapForm only after this constructor returns, so the load started here has no
    // editor to notify.
    FormCreate();
}

// main deletes the form without clearing the global, so it is cleared here. The comparison keeps
// the pointer intact when some other instance is destroyed.
TForm1::~TForm1() {
    if (Form1 == this) Form1 = nullptr;
}

bool TForm1::toggleChecked(const QAction* item) { return item->property(kToggleProperty).toBool(); }

// Takes a snapshot of the four menu toggles. rotateLeft and rotateRight are never both set,
// because MLeftClick and MRightClick switch each other off; the two mirrors are independent of
// them and of each other.
karvell::OrientationFlags TForm1::orientationFlags() const {
    karvell::OrientationFlags flags;
    flags.rotateRight = toggleChecked(MRight);
    flags.rotateLeft = toggleChecked(MLeft);
    flags.mirrorUpDown = toggleChecked(MUpDown);
    flags.mirrorLeftRight = toggleChecked(MLeftRight);
    return flags;
}

// Without a timeout the message stays until the next one replaces it.
void TForm1::showStatus(const QString& text) { status_->showMessage(text); }

QString TForm1::statusText() const { return status_->currentMessage(); }

// Installs a fresh copy of the tileset, which also wipes any ring drawn by frameCode.
void TForm1::refreshSourceEd() { SourceEd->setPicture(toQImage(SourceTileset)); }

void TForm1::refreshDestEd() { DestEd->setPicture(toQImage(TargetTileset)); }

// For changes to the target pixels or a replaced tileset, which the map editor must hear about
// too. Where only the ring has to go, refreshDestEd is enough.
void TForm1::targetTilesetChanged() {
    refreshDestEd();
    if (MapForm) MapForm->tilesetChanged();
}

// Sets up the starting state: empty tilesets, a table that maps each code to itself, then the
// default picture. The name is relative, so it is looked up in the working directory. If loading
// fails, the window still opens and the status line gives the reason.
void TForm1::FormCreate() {
    SourceTileset = karvell::Image();
    TargetTileset = karvell::Image();
    SwapTable.reset();
    guarded(this, [this] {
        karvell::loadTilesetPair(
            SourceTileset, TargetTileset, "tiles.bmp", [this] { refreshSourceEd(); },
            [this] { targetTilesetChanged(); });
        showStatus("Loaded tiles.bmp into both tilesets");
    });
}

void TForm1::FormClose() {
    SourceTileset = karvell::Image();
    TargetTileset = karvell::Image();
}

// Also reached from the Exit command, which is connected to close(). The editor is only hidden
// here; main deletes it after the event loop ends.
void TForm1::closeEvent(QCloseEvent* event) {
    FormClose();
    // The editor window closes with the main window.
    if (MapForm) MapForm->hide();
    event->accept();
}

bool TForm1::event(QEvent* event) {
    // Hovering a menu item sends its (empty) status tip, which would wipe the
    // last command's report; the program shows no hints.
    if (event->type() == QEvent::StatusTip) return true;
    return QMainWindow::event(event);
}

void TForm1::FileOpen1Accept(const QString& path) {
    // Set before the load and outside guarded, so the path stays in the box even when its tileset
    // cannot be read.
    Edit1->setText(path);
    guarded(this, [this, &path] {
        // One load replaces both tilesets, so transforms and copies made in the target tileset are
        // gone afterwards. Each callback redraws the view of its own image.
        karvell::loadTilesetPair(
            SourceTileset, TargetTileset, karvell::pathFromUtf8(utf8(path)),
            [this] { refreshSourceEd(); }, [this] { targetTilesetChanged(); });
        showStatus(QString("Loaded the tileset of %1 into both tilesets").arg(path));
    });
}

void TForm1::FileOpen2Accept(const QString& path) {
    Edit2->setText(path);
    guarded(this, [this, &path] {
        const std::filesystem::path file = karvell::pathFromUtf8(utf8(path));
        std::error_code ec;
        // A missing file is a normal case, since the target level may be one that the swap is to
        // create; the target tileset then stays as it is. The error_code form returns false on
        // failure instead of throwing.
        if (!std::filesystem::exists(file, ec)) {
            showStatus(QString("New target level %1: Swap tiles! will create it").arg(path));
            return;
        }
        // If loadBmp throws, the assignment never happens: the old tileset stays and the views are
        // not told of a change.
        TargetTileset = karvell::loadBmp(file);
        targetTilesetChanged();
        showStatus(QString("Loaded the target tileset from %1").arg(path));
    });
}

// Replaces only the source tileset; the level path in Edit1 and the target side are untouched.
void TForm1::FileOpen3Accept(const QString& path) {
    guarded(this, [this, &path] {
        SourceTileset = karvell::loadBmp(karvell::pathFromUtf8(utf8(path)));
        refreshSourceEd();
        showStatus(QString("Loaded the source tileset from %1").arg(path));
    });
}

// Leaves Edit2 alone: the pictures may come from one file while the swap writes to another.
void TForm1::FileOpen4Accept(const QString& path) {
    guarded(this, [this, &path] {
        TargetTileset = karvell::loadBmp(karvell::pathFromUtf8(utf8(path)));
        targetTilesetChanged();
        showStatus(QString("Loaded the target tileset from %1").arg(path));
    });
}

void TForm1::MUpDownClick() {
    setToggle(MUpDown, !toggleChecked(MUpDown), Check1->icon());
}

void TForm1::MLeftRightClick() {
    setToggle(MLeftRight, !toggleChecked(MLeftRight), Check1->icon());
}

// The two rotations exclude each other. With left on, a click here sets right to true and left to
// false; a second click clears right and leaves left off, so the map is not turned at all.
void TForm1::MRightClick() {
    const bool right = !toggleChecked(MRight);
    setToggle(MRight, right, Check1->icon());
    setToggle(MLeft, right ? false : toggleChecked(MLeft), Check1->icon());
}

void TForm1::MLeftClick() {
    const bool left = !toggleChecked(MLeft);
    setToggle(MLeft, left, Check1->icon());
    setToggle(MRight, left ? false : toggleChecked(MRight), Check1->icon());
}

void TForm1::About1Click() {
    QMessageBox box(QMessageBox::NoIcon, "About",
                    QString("%1\nRe-tiles Subspace level files. Made by the Karvell map "
                            "makers; free to use and share.")
                        .arg(kCaption),
                    QMessageBox::Ok, this);
    box.setObjectName("AboutBox");
    box.setWindowModality(Qt::ApplicationModal);
    // Blocks until the box is closed, which is why the box can live on the stack.
    box.exec();
}

void TForm1::Reset1Click() {
    SwapTable.reset();
    showStatus("Every tile code translates to itself again");
}

// Takes the paths from the edit boxes, not from the last file dialog, so a typed path counts as
// well. Both checks come before the core is called, and an empty box only gives a hint.
void TForm1::Swaptiles1Click() {
    guarded(this, [this] {
        const QString source = Edit1->text();
        const QString target = Edit2->text();
        if (source.isEmpty()) {
            showStatus("Choose a source level first");
            return;
        }
        if (target.isEmpty()) {
            showStatus("Choose a target level first");
            return;
        }
        const karvell::SwapResult result = karvell::swapLevel(
            {utf8(source), utf8(target), TargetTileset, SwapTable, orientationFlags()});
        // The core may report the path it wrote to; the text of the target box stands in when it
        // reports none.
        const QString written =
            result.writtenPath.empty() ? target : QString::fromStdString(result.writtenPath);
        const std::string metadata = karvell::describeMetadata(result.metadata);
        // The arguments go in with a single arg call, so a path that itself contains "%3" is not
        // taken for a placeholder. With 8876 written, none dropped and no metadata, the text ends
        // in "(0 dropped)" after "Swapped 8,876 tiles into" and the path.
        showStatus(QString("Swapped %1 tiles into %2 (%3 dropped%4)")
                       .arg(withThousands(result.written), written, withThousands(result.dropped),
                            metadata.empty() ? QString() : "; " + QString::fromStdString(metadata)));
    });
}

// Shows the entry of the chosen source code in the target box. With entry 5 at 9, choosing 5 puts
// 9 in the box; if DestSpinChange then runs, SourceSpin already reads 5, so it stores the same 9
// in the same entry.
void TForm1::SourceSpinChange() {
    guarded(this, [this] {
        const int s = SourceSpin->value();
        if (s > 255 || s < 1) return;
        // With the check on, a code beyond the picture cells changes nothing: the target box and
        // both pictures keep the previous choice.
        if (CheckVal->isChecked() && s > karvell::kTileCount) return;
        // May run DestSpinChange now, nested; it has finished when this returns.
        DestSpin->setValue(SwapTable[static_cast<std::uint8_t>(s)]);
        // The refresh has to come before the frame, or the ring of the previous code would remain.
        refreshSourceEd();
        frameCode(SourceEd, s);
    });
}

// Stores the target box's number as the entry of the current source code. It runs for typed
// numbers, for clicks in the target picker and for values set by SourceSpinChange. Every early
// return leaves the table and the picture as they were.
void TForm1::DestSpinChange() {
    guarded(this, [this] {
        const int d = DestSpin->value();
        // 0 is a valid target here, while SourceSpinChange refuses it as a source.
        if (d > 255 || d < 0) return;
        // The source is tested as well, because SourceSpinChange ignores such a code and the
        // target box then still shows another code's entry, which must not be stored under this
        // one.
        if (CheckVal->isChecked() && SourceSpin->value() > karvell::kTileCount) return;
        if (CheckVal->isChecked() && d > karvell::kTileCount) return;
        // The source may be out of range while it is being typed; never index with it.
        const int s = SourceSpin->value();
        if (s < 0 || s > 255) return;
        SwapTable.set(s, d);
        // Only the ring moves and the tileset is unchanged, so the editor is not notified.
        refreshDestEd();
        frameCode(DestEd, d);
    });
}

void TForm1::SourceEdMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    // Turns a pixel into a code, counting row by row from 1: x = 40, y = 20 is column 2 of row 1,
    // so 2 + 19 * 1 + 1 = 22. The last pixel, 303 and 159, gives 18 + 171 + 1 = 190.
    SourceSpin->setValue(x / 16 + 19 * (y / 16) + 1);
}

// Same arithmetic as the source picker, but the new value goes on to DestSpinChange, so a click
// here also changes the table entry of the current source code.
void TForm1::DestEdMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    DestSpin->setValue(x / 16 + 19 * (y / 16) + 1);
}

// Shared by the four Tiles commands. The success text comes last, so it appears only if neither
// the transform nor the redraw threw. Capturing by reference is fine because guarded runs the body
// before returning.
void TForm1::transformTargetTiles(karvell::TileTransform transform, const QString& done) {
    guarded(this, [&] {
        karvell::transformTiles(TargetTileset, transform);
        targetTilesetChanged();
        showStatus(done);
    });
}

void TForm1::HorMirClick() {
    transformTargetTiles(karvell::TileTransform::MirrorHorizontally,
                         "Mirrored every tile of the target tileset top to bottom");
}

void TForm1::VertMirClick() {
    transformTargetTiles(karvell::TileTransform::MirrorVertically,
                         "Mirrored every tile of the target tileset left to right");
}

void TForm1::TLeftRotClick() {
    transformTargetTiles(karvell::TileTransform::RotateLeft,
                         "Turned every tile of the target tileset to the left");
}

void TForm1::TRightRotClick() {
    transformTargetTiles(karvell::TileTransform::RotateRight,
                         "Turned every tile of the target tileset to the right");
}

// Copies the picture of the source box's code over that of the target box's code. Only the target
// tileset can change; the translation table is not involved.
void TForm1::CopyfromLefttoRight1Click() {
    guarded(this, [this] {
        const int s = SourceSpin->value();
        const int t = DestSpin->value();
        switch (karvell::copyTile(SourceTileset, s, TargetTileset, t)) {
            case karvell::TileCopyOutcome::Refused:
                showStatus(QString("Cannot copy tile %1 to tile %2: only tiles 1 to 190 have a "
                                   "picture")
                               .arg(s)
                               .arg(t));
                return;
            // Nothing was written, so the picker is redrawn without its ring and the editor is not
            // told.
            case karvell::TileCopyOutcome::NoTargetCell:
                refreshDestEd();
                showStatus(QString("Tile %1 has no picture: nothing copied").arg(t));
                return;
            case karvell::TileCopyOutcome::Copied:
                targetTilesetChanged();
                showStatus(QString("Copied tile %1 to tile %2").arg(s).arg(t));
                return;
        }
    });
}

// Loads the level named in Edit1 into the editor's grid, with the Map toggles applied by the load.
// The view position is set before the load, so it is the same whether the load works or fails.
void TForm1::EditSourceMap1Click() {
    ViewLeft = 512;
    ViewTop = 512;
    guarded(this, [this] {
        const QString source = Edit1->text();
        // Cleared first, so that after a failed load the metadata of the previous map does not
        // stay with the empty one.
        MapMetadata = {};
        // This inner handler exists to add the note about the empty map. Exceptions not derived
        // from std::exception still reach guarded.
        try {
            const karvell::MapLoadResult result =
                karvell::loadMap(MapGrid, utf8(source), orientationFlags());
            MapMetadata = result.metadata;
            QString text = QString("Loaded %1 tiles of %2 into the editor")
                               .arg(withThousands(result.stored), source);
            // read counts more than stored when records fall outside the map: with 1500 read and
            // 1488 stored, the text adds "(12 outside the map left out)".
            if (result.read > result.stored)
                text += QString(" (%1 outside the map left out)")
                            .arg(withThousands(result.read - result.stored));
            showStatus(text);
        } catch (const std::exception& e) {
            showStatus(statusSentence(e.what()) + "; the editor shows an empty map");
        }
    });
    // The editor opens whether the load worked or not.
    if (MapForm) MapForm->showFromEditMap();
}
