/*
 * Drives the main window the way a user would, through its path boxes, pickers, menu actions,
 * dialogs, drops and key presses, and checks the result in the translation state of session_, in
 * the pictures and boxes on the form, and in the status sentence. A test prepares files in dir_,
 * calls makeForm(), acts, then compares. The order matters: the window picks up tiles.bmp while it
 * is being created, so writeTiles() has to come before makeForm(). Derived fixtures put the window
 * into a known state first, and queue replies in answers where a load would ask a question.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QUrl>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <vector>

#include "form_fixture.h"
#include "level/level_file.h"
#include "level/tile_record.h"
#include "main_window/recent_levels.h"
#include "widgets/elided_label.h"
#include "widgets/messages_window.h"
#include "widgets/file_open_action.h"
#include "widgets/picture_box.h"
#include "widgets/spin_box.h"
#include "app/connect_windows.h"
#include "editor_window/map_form.h"
#include "tileset/tile_grid.h"

namespace karvell::test {
namespace {

// Gives the expected content of a picture box for a tileset drawn without frames. The format is
// part of QImage equality, so it has to be the one the picture boxes use, or equal pixels would
// still compare as different.
QImage pictureOf(const Image& image) {
    const std::vector<std::uint32_t> argb = toArgb32(image);
    QImage out(image.width(), image.height(), QImage::Format_RGB32);
    // The colours lie row by row from the top, so in a picture 304 wide the pixel (2, 1) is
    // element 1 * 304 + 2 = 306. The cast makes the product a size_t before the index is formed.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.setPixel(x, y, argb[static_cast<std::size_t>(y) * image.width() + x]);
    return out;
}

using MainWindowTest = FormTest;

// The leftover table entry 5 -> 9 is set before the window exists, so finding the plain table
// afterwards shows that creating the window resets the shared session and doesn't merely start
// from a new one.
TEST_F(MainWindowTest, StartsWithTilesBmpInBothTilesetsAndPictures) {
    const Image tiles = makeTileset();
    writeTiles(tiles);
    session_.translation().setTableEntry(5, 9, false);  // left over from an earlier window: FormCreate resets it
    TForm1* f = makeForm();
    EXPECT_EQ(session_.translation().sourceTileset(), tiles);
    EXPECT_EQ(session_.translation().targetTileset(), tiles);
    // A default SwapTable is the identity, where every code translates to itself; the Reset test
    // below relies on the same equality.
    EXPECT_EQ(session_.translation().table(), karvell::SwapTable{});
    // The pictures are copies without any frame: the initial values ran no handler.
    EXPECT_EQ(f->ui().SourceEd->picture(), pictureOf(tiles));
    EXPECT_EQ(f->ui().DestEd->picture(), pictureOf(tiles));
    // The pickers show 1 although no frame is drawn for tile 1, which is why the pictures above
    // can be compared with the bare tileset.
    EXPECT_EQ(f->ui().SourceSpin->text(), "1");
    EXPECT_EQ(f->ui().DestSpin->text(), "1");
    EXPECT_TRUE(f->ui().CheckVal->isChecked());
    EXPECT_TRUE(f->ui().Edit1->text().isEmpty());
    EXPECT_TRUE(f->ui().Edit2->text().isEmpty());
    EXPECT_EQ(f->orientationFlags(), OrientationFlags{});
}

// Both tilesets are filled beforehand, so they can be empty afterwards only if creating the window
// clears them when tiles.bmp cannot be read. An empty tileset shows as a null picture.
TEST_F(MainWindowTest, StartsWithEmptyTilesetsWithoutTilesBmp) {
    session_.translation().setSourceTileset(makeTileset());  // left over from an earlier window
    session_.translation().setTargetTileset(makeTileset());
    TForm1* f = makeForm();
    EXPECT_TRUE(session_.translation().sourceTileset().empty());
    EXPECT_TRUE(session_.translation().targetTileset().empty());
    EXPECT_TRUE(f->ui().SourceEd->picture().isNull());
    EXPECT_TRUE(f->ui().DestEd->picture().isNull());
    EXPECT_EQ(session_.translation().table(), karvell::SwapTable{});
    // A first start says what to do; why the tilesets are empty is in the message history.
    EXPECT_EQ(f->statusText(), QString::fromUtf8("Open a source level to begin: Source lvl\u2026 or drop a .lvl here"));
    // This has to stop the test on failure, because front() on an empty history is undefined.
    ASSERT_FALSE(session_.messages().entries().empty());
    const std::string& reason = session_.messages().entries().front().text;
    EXPECT_TRUE(reason.starts_with("Cannot")) << reason;
    EXPECT_NE(reason.find("tiles.bmp"), std::string::npos) << reason;
}

TEST_F(MainWindowTest, WindowSettingsAndControlGeometry) {
    TForm1* f = makeForm();
    EXPECT_EQ(f->windowTitle(), "Karvell v0.5");
    EXPECT_EQ(f->centralWidget()->size(), QSize(635, 239));
    // Equal minimum and maximum sizes are what keep the window from being resized, so the fixed
    // positions below stay valid.
    EXPECT_EQ(f->minimumSize(), f->maximumSize());
    EXPECT_FALSE(f->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(f->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(f->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_EQ(f->pos(), QPoint(209, 187));

    // Rectangles are x, y, width, height in the coordinates of the central widget. The two picture
    // boxes are 304 by 160, the size of a whole tileset, so one shows unscaled without clipping.
    const std::map<QString, QRect> geometry = {
        {"Edit1", {80, 8, 233, 21}},     {"Edit2", {392, 8, 233, 21}},
        {"SrcLvlBtn", {8, 8, 65, 21}},   {"Button1", {320, 8, 65, 21}},
        {"SourceSpin", {8, 40, 49, 22}}, {"Label1", {64, 48, 77, 13}},
        {"CheckVal", {264, 48, 89, 17}}, {"Label2", {496, 48, 74, 13}},
        {"DestSpin", {576, 40, 49, 22}}, {"SourceEd", {8, 72, 304, 160}},
        {"DestEd", {320, 72, 304, 160}},
    };
    for (const auto& [name, rect] : geometry) {
        // Searching direct children only makes the geometry comparable: the position of a widget
        // nested deeper would be relative to some other parent.
        auto* w = f->centralWidget()->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        ASSERT_NE(w, nullptr) << name.toStdString();
        EXPECT_EQ(w->geometry(), rect) << name.toStdString();
    }
    EXPECT_EQ(f->ui().Label1->text(), "Source tile code");
    EXPECT_EQ(f->ui().Label2->text(), "Target tile code");
    EXPECT_EQ(f->ui().CheckVal->text(), "Verify Values");
    EXPECT_EQ(f->ui().SrcLvlBtn->text(), "Source lvl...");
    EXPECT_EQ(f->ui().Button1->text(), "Target lvl..");
    // A source code starts at 1 while a target may be 0, because translating to 0 means dropping
    // the tile, as the swap test further down shows with 171 -> 0.
    EXPECT_EQ(f->ui().SourceSpin->minimum(), 1);
    EXPECT_EQ(f->ui().SourceSpin->maximum(), 255);
    EXPECT_EQ(f->ui().DestSpin->minimum(), 0);
    EXPECT_EQ(f->ui().DestSpin->maximum(), 255);
}

TEST_F(MainWindowTest, TabMovesThroughTheControlsInOrder) {
    TForm1* f = makeForm();
    // Keyboard focus exists only in an active window, so the form is shown and activated, and the
    // test stops if that fails; otherwise focusWidget() could be null in the loop.
    f->show();
    QApplication::setActiveWindow(f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    f->ui().Edit1->setFocus();
    // The walk starts in Edit1 and ends there again, so nine presses of Tab also prove that the
    // order wraps round with no extra stop in between.
    const std::vector<QWidget*> order = {f->ui().Edit2,    f->ui().SourceSpin, f->ui().DestSpin,
                                         f->ui().CheckVal, f->ui().SrcLvlBtn,  f->ui().Button1,
                                         f->ui().SourceEd, f->ui().DestEd,     f->ui().Edit1};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        // A compound control such as a spin box may hold the focus itself or share it with an
        // inner part through a focus proxy, so a proxy link in either direction counts as having
        // arrived.
        EXPECT_TRUE(focused == next || focused->focusProxy() == next ||
                    next->focusProxy() == focused)
            << "expected " << next->objectName().toStdString() << ", got "
            << focused->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, MenuTreeCaptions) {
    TForm1* f = makeForm();
    // Lists the texts of the visible items in menu order. A separator has an empty text, which is
    // why "" appears in some expected lists, and a hidden action is left out altogether.
    auto captions = [](const QWidget* menu) {
        QStringList list;
        for (const QAction* a : menu->actions())
            if (a->isVisible()) list << a->text();
        return list;
    };
    EXPECT_EQ(captions(f->ui().MainMenu1),
              (QStringList{"&File", "&Edit", "&Map", "&Tiles", "&Swap", "&Help"}));
    EXPECT_EQ(captions(f->ui().EditMenu1), (QStringList{"Undo", "Redo"}));
    EXPECT_EQ(captions(f->ui().File1),
              (QStringList{"&Source lvl...", "&Target lvl..", "Source t&iles...", "Tar&get tiles...",
                           "&Recent levels", "&Messages...", "", "E&xit"}));
    EXPECT_EQ(captions(f->ui().Map1), (QStringList{"&Mirror", "&Rotate   ", "Remap &turned tiles", "&Edit Map"}));
    EXPECT_EQ(captions(f->ui().Mirror1), (QStringList{"&Horizontally", "&Vertically"}));
    EXPECT_EQ(captions(f->ui().Rotate901), (QStringList{"&Left", "&Right"}));
    EXPECT_EQ(captions(f->ui().iles2),
              (QStringList{"&Mirror", "&Rotate   ", "&Copy from Left to Right"}));
    EXPECT_EQ(captions(f->ui().Mirror2), (QStringList{"&Horizontally", "&Vertically"}));
    EXPECT_EQ(captions(f->ui().Rotate902), (QStringList{"&Left", "&Right"}));
    EXPECT_EQ(captions(f->ui().Swap1),
              (QStringList{"&Reset", "&Swap tiles!", "", "&Translation table...",
                           "&Match tiles by picture", "&Load table...", "Sa&ve table..."}));
    EXPECT_EQ(captions(f->ui().Help1), (QStringList{"&User guide", "&About"}));
    // Check1 is kept hidden; its icon is the check picture that the next test examines.
    EXPECT_FALSE(f->ui().Check1->isVisible());
    // Nothing to undo or redo yet; a hidden action also reads as disabled.
    EXPECT_FALSE(f->ui().Undo1->isEnabled());
    EXPECT_FALSE(f->ui().Redo1->isEnabled());
    // Sweeps every action below the form, not just those in the menus listed above, so a new
    // action that starts disabled fails here until it is added to the exceptions.
    for (QAction* a : f->findChildren<QAction*>())
        if (a != f->ui().Check1 && a != f->ui().Undo1 && a != f->ui().Redo1) {
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        }
}

TEST_F(MainWindowTest, CheckPictureIsAGreenDiscOnTransparentWhite) {
    TForm1* f = makeForm();
    const QImage check = f->ui().Check1->icon().pixmap(10, 10).toImage();
    // The size is settled first, because the fixed coordinates below are meaningful only in a 10
    // by 10 picture.
    ASSERT_EQ(check.size(), QSize(10, 10));
    // The samples sit on the rim. The top row is two pixels wide, covering x = 4 and 5, so (3, 0)
    // is still transparent and (4, 0) is already green.
    EXPECT_EQ(qAlpha(check.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(check.pixel(0, 9)), 0);
    EXPECT_EQ(qAlpha(check.pixel(3, 0)), 0);
    EXPECT_EQ(check.pixel(4, 0), qRgb(0, 255, 0));
    EXPECT_EQ(check.pixel(0, 4), qRgb(0, 255, 0));
    EXPECT_EQ(check.pixel(5, 5), qRgb(0, 255, 0));
    // Counts fully opaque pixels only; a half-transparent, smoothed edge pixel would be missed and
    // make the total too small. The expected sum lists the width of each row from top to bottom
    // and comes to 68.
    int green = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) green += qAlpha(check.pixel(x, y)) == 255;
    EXPECT_EQ(green, 2 + 6 + 8 + 8 + 10 + 10 + 8 + 8 + 6 + 2);
}

// Clicks on the Map toggles, then the four checked states (Right, Left,
// Horizontally, Vertically); a checked item shows the check picture.
struct ToggleRow {
    const char* name;
    // Object names of the menu actions, triggered in this order.
    std::vector<const char*> clicks;
    OrientationFlags flags;
};

// GoogleTest finds this by argument lookup and prints the name of a failing row instead of its raw
// bytes.
void PrintTo(const ToggleRow& row, std::ostream* os) { *os << row.name; }

// GoogleTest builds a new fixture object for each row, so toggles set by one row cannot leak into
// the next.
class ToggleTest : public FormTest, public ::testing::WithParamInterface<ToggleRow> {};

TEST_P(ToggleTest, RotationsExcludeEachOtherMirrorsAreIndependent) {
    TForm1* f = makeForm();
    // The actions are looked up by object name, so each string in the rows has to match an
    // existing action exactly; the compiler cannot check that.
    for (const char* name : GetParam().clicks) f->findChild<QAction*>(name)->trigger();
    EXPECT_EQ(f->orientationFlags(), GetParam().flags);
    // Note the crossing of names: MUpDown belongs to the flag mirrorTopBottom and is the item
    // "Horizontally", while MLeftRight belongs to mirrorLeftRight and is "Vertically".
    const std::map<QAction*, bool> shown = {{f->ui().MRight, GetParam().flags.rotateRight},
                                            {f->ui().MLeft, GetParam().flags.rotateLeft},
                                            {f->ui().MUpDown, GetParam().flags.mirrorTopBottom},
                                            {f->ui().MLeftRight, GetParam().flags.mirrorLeftRight}};
    // All four items are checked on each row, including the ones not clicked, so a rotation that
    // fails to clear its opposite shows up. The icon has to agree with toggleChecked() in both
    // directions.
    for (const auto& [item, checked] : shown) {
        EXPECT_EQ(TForm1::toggleChecked(item), checked) << item->objectName().toStdString();
        EXPECT_EQ(!item->icon().isNull(), checked) << item->objectName().toStdString();
        // The picture is the only mark: the toolkit draws no check box of its own.
        EXPECT_FALSE(item->isCheckable());
    }
}

// In mirrorsWithRotation, MLeft turns on the left rotation, and the later MRight clears it and
// turns on the right one, while both mirrors stay, giving {true, false, true, true}. In
// leftUncheckedLeavesRightOff each rotation is clicked twice and ends up off. The lambda makes the
// row name part of the test name, so names must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, ToggleTest,
    ::testing::Values(
        ToggleRow{"none", {}, {}},
        ToggleRow{"rightOnce", {"MRight"}, {true, false, false, false}},
        ToggleRow{"rightTwice", {"MRight", "MRight"}, {}},
        ToggleRow{"rightThenLeft", {"MRight", "MLeft"}, {false, true, false, false}},
        ToggleRow{"leftThenRight", {"MLeft", "MRight"}, {true, false, false, false}},
        ToggleRow{"leftUncheckedLeavesRightOff", {"MLeft", "MLeft", "MRight", "MRight"}, {}},
        ToggleRow{"bothMirrors", {"MUpDown", "MLeftRight"}, {false, false, true, true}},
        ToggleRow{"mirrorsWithRotation", {"MUpDown", "MLeft", "MLeftRight", "MRight"},
                  {true, false, true, true}},
        ToggleRow{"mirrorTwice", {"MLeftRight", "MUpDown", "MLeftRight"},
                  {false, false, true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// Loads through the four accept handlers. The path box of "Source lvl..." and
// "Target lvl.." is set first, whatever the load does.
class AcceptTest : public FormTest {
protected:
    // Leaves a window whose source tileset is tiles_, whose target tileset is the mirrored copy,
    // and whose Horizontally toggle is on. With the two sides different, a load that touches the
    // wrong side can be told from one that does not.
    void SetUp() override {
        FormTest::SetUp();
        writeTiles(tiles_);
        makeForm();
        form_->MUpDownClick();
        // A changed target tileset shows that a failed load leaves it alone.
        form_->HorMirClick();
        mirrored_ = session_.translation().targetTileset();
    }
    // Returns a call that hands a path straight to one of the four open actions, without running
    // its dialog. The number runs from 1 to 4 as in FileOpen1 to FileOpen4. The action pointer is
    // copied into the lambda because the array is gone once this returns.
    std::function<void(const QString&)> handler(int n) {
        FileOpenAction* actions[] = {form_->ui().FileOpen1, form_->ui().FileOpen2, form_->ui().FileOpen3,
                                     form_->ui().FileOpen4};
        return [a = actions[n - 1]](const QString& p) { a->acceptPath(p); };
    }
    Image tiles_ = makeTileset();
    // The target tileset as SetUp left it, kept for comparison after loads that must not change
    // it.
    Image mirrored_;
};

TEST_F(AcceptTest, LevelWithTilesetLoadsIntoTheHandlersTilesets) {
    const std::filesystem::path level = copyLevel("duelpub.lvl");
    const Image levelTiles = loadBmp(level);
    // Tells which sides a handler must fill: opening a source level fills both, a target level
    // only the target, and the two tiles handlers one side each. edit names the path box that
    // belongs to the handler, or is null where there is none.
    struct Row {
        int handler;
        bool source, target;
        const char* edit;
    };
    for (const Row row : {Row{1, true, true, "Edit1"}, Row{2, false, true, "Edit2"},
                          Row{3, true, false, nullptr}, Row{4, false, true, nullptr}}) {
        SCOPED_TRACE(row.handler);
        // Both sides go back to known, different tilesets on each pass, because the previous
        // handler replaced at least one of them with the tileset of the same level.
        session_.translation().setSourceTileset(tiles_);
        session_.translation().setTargetTileset(mirrored_);
        form_->ui().Edit1->clear();
        form_->ui().Edit2->clear();
        // Source and target levels alike ask before using the level's tileset over the mirrored one.
        if (row.handler == 1 || row.handler == 2) answers = {0};
        handler(row.handler)(q(level));
        // The side that is not loaded is compared too, with the value put in at the start of the
        // pass.
        EXPECT_EQ(session_.translation().sourceTileset(), row.source ? levelTiles : tiles_);
        EXPECT_EQ(session_.translation().targetTileset(), row.target ? levelTiles : mirrored_);
        if (row.source) {
            EXPECT_EQ(form_->ui().SourceEd->picture(), pictureOf(levelTiles));
        }
        if (row.target) {
            EXPECT_EQ(form_->ui().DestEd->picture(), pictureOf(levelTiles));
        }
        // Only the two level handlers write a path box, and each writes its own; the boxes were
        // emptied above, so a stray path would be seen.
        EXPECT_EQ(form_->ui().Edit1->text(), row.handler == 1 ? q(level) : "");
        EXPECT_EQ(form_->ui().Edit2->text(), row.handler == 2 ? q(level) : "");
        EXPECT_TRUE(form_->statusText().startsWith("Loaded")) << form_->statusText().toStdString();
        EXPECT_TRUE(form_->statusText().contains(q(level)));
    }
    // The loads leave the table and the toggles alone.
    EXPECT_EQ(session_.translation().table(), karvell::SwapTable{});
    EXPECT_TRUE(form_->orientationFlags().mirrorTopBottom);
}

TEST_F(AcceptTest, BmpFileLoadsLikeALevel) {
    // Larger than the usual 304 by 160 in both directions and with one altered colour, so the
    // loaded image cannot be mistaken for tiles_ or for a version cut to the normal size.
    Image other = makeTileset(320, 170);
    other.palette[3] = Rgb{1, 2, 3};
    saveBmp(other, dir_ / "other.bmp");
    form_->ui().FileOpen4->acceptPath(q(dir_ / "other.bmp"));
    EXPECT_EQ(session_.translation().targetTileset(), other);
    EXPECT_EQ(session_.translation().sourceTileset(), tiles_);
    // Shown unscaled: the picture is the whole image, the box clips it.
    EXPECT_EQ(form_->ui().DestEd->picture().size(), QSize(320, 170));
}

TEST_F(AcceptTest, FailedLoadsKeepTilesetsAndPicturesAndTheLastReadablePath) {
    const std::filesystem::path noTileset = copyLevel("smallmap.lvl");
    const std::filesystem::path missing = dir_ / "missing.lvl";
    // Taken before any load, since a failed load must leave the pictures as they are and not
    // merely redraw something similar.
    const QImage sourcePicture = form_->ui().SourceEd->picture();
    const QImage destPicture = form_->ui().DestEd->picture();
    struct Row {
        int handler;
        std::filesystem::path path;
        // The start of the expected sentence; the path is checked separately.
        std::string status;
    };
    // A level without a tileset is taken, and said as a fact.
    const std::string hasNone = noTileset.string() + " has no tileset: the ";
    // The order of the rows matters. The first one makes smallmap.lvl the last source level that
    // could be read, and the later row {1, missing} expects the path box to return to it. A
    // missing file is an error for handlers 1, 3 and 4, but for 2 it is simply a target that does
    // not exist yet.
    const Row rows[] = {
        {1, noTileset, hasNone + "tilesets stay as they were"}, {2, noTileset, hasNone + "target tileset stays"},
        {3, noTileset, "Cannot read a tileset from"}, {4, noTileset, "Cannot read a tileset from"},
        {1, missing, "Cannot open"},                  {2, missing, "New target level"},
        {3, missing, "Cannot open"},                  {4, missing, "Cannot open"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.handler);
        SCOPED_TRACE(row.path.filename().string());
        // Emptying the box on each pass means that the path restored for a missing source has to
        // come from what the window remembers, not from text left in the box.
        form_->ui().Edit1->clear();
        form_->ui().Edit2->clear();
        handler(row.handler)(q(row.path));
        EXPECT_EQ(session_.translation().sourceTileset(), tiles_);
        EXPECT_EQ(session_.translation().targetTileset(), mirrored_);
        EXPECT_EQ(form_->ui().SourceEd->picture(), sourcePicture);
        EXPECT_EQ(form_->ui().DestEd->picture(), destPicture);
        // A source level that cannot be read puts the box back to the last one read.
        EXPECT_EQ(form_->ui().Edit1->text(), row.handler == 1 ? q(noTileset) : "");
        // The target box keeps even a path that does not exist, because a swap can create that
        // file.
        EXPECT_EQ(form_->ui().Edit2->text(), row.handler == 2 ? q(row.path) : "");
        EXPECT_TRUE(form_->statusText().startsWith(QString::fromStdString(row.status)))
            << form_->statusText().toStdString();
        EXPECT_TRUE(form_->statusText().contains(q(row.path)));
    }
    // The loop compared only the start of this sentence and a later row has replaced it, so the
    // load is repeated to check the whole text.
    form_->ui().FileOpen2->acceptPath(q(missing));
    EXPECT_EQ(form_->statusText(),
              QString("New target level %1: Swap tiles! will create it").arg(q(missing)));
}

// A zero-length file is an empty picture for "Source tiles...", but no
// target tileset: a swap onto it would write levels without their metadata.
TEST_F(AcceptTest, ZeroLengthFileEmptiesTheSourceTilesetAndIsRefusedAsTheTarget) {
    writeBytes(dir_ / "empty.bmp", {});
    const QImage destPicture = form_->ui().DestEd->picture();
    form_->ui().FileOpen4->acceptPath(q(dir_ / "empty.bmp"));
    EXPECT_EQ(session_.translation().targetTileset(), mirrored_);
    EXPECT_EQ(form_->ui().DestEd->picture(), destPicture);
    EXPECT_EQ(form_->statusText(), QString("Cannot read a tileset from \"%1\": the file is empty").arg(q(dir_ / "empty.bmp")));
    // Opened as a target level, the same file is reported in the wording for a level without a
    // tileset, with the reason added at the end; the target tileset is kept in both cases.
    form_->ui().FileOpen2->acceptPath(q(dir_ / "empty.bmp"));
    EXPECT_EQ(session_.translation().targetTileset(), mirrored_);
    EXPECT_EQ(form_->statusText(),
              q(dir_ / "empty.bmp") + " has no tileset: the target tileset stays as it was; the file is empty");

    // This load comes last because it is the one that succeeds and changes the state: the source
    // tileset becomes empty.
    form_->ui().FileOpen3->acceptPath(q(dir_ / "empty.bmp"));
    EXPECT_TRUE(session_.translation().sourceTileset().empty());
    EXPECT_TRUE(form_->ui().SourceEd->picture().isNull());
}

TEST_F(MainWindowTest, FileDialogSettings) {
    TForm1* f = makeForm();
    struct Row {
        FileOpenAction* action;
        const char* caption;
        const char* filter;
        // Empty for the two tiles pickers, whose filter accepts two extensions, so nothing is
        // appended to a name typed without one.
        const char* suffix;
    };
    for (const Row& row : {Row{f->ui().FileOpen1, "Source lvl...", "Subspace map files (*.lvl)", "lvl"},
                           Row{f->ui().FileOpen2, "Target lvl..", "Subspace map files (*.lvl)", "lvl"},
                           Row{f->ui().FileOpen3, "Source tiles...", "Subspace tiles (*.lvl *.bmp)", ""},
                           Row{f->ui().FileOpen4, "Target tiles...", "Subspace tiles (*.lvl *.bmp)", ""}}) {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(row.action->text(), row.caption);
        QFileDialog* d = row.action->dialog();
        EXPECT_EQ(d->nameFilters(), QStringList{row.filter});
        EXPECT_EQ(d->defaultSuffix(), row.suffix);
        // AnyFile lets a name be accepted that does not exist yet, which the target dialog needs
        // for creating a new level.
        EXPECT_EQ(d->fileMode(), QFileDialog::AnyFile);
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_TRUE(d->isSizeGripEnabled());
        EXPECT_EQ(d->windowModality(), Qt::ApplicationModal);
    }
}

// The real dialog, driven while it runs modally: a typed name of a file that
// does not exist gets ".lvl" and becomes the target path; the next run starts
// with that name; cancelling changes nothing.
TEST_F(MainWindowTest, TargetDialogAcceptsANewNameAndRemembersIt) {
    TForm1* f = makeForm();
    const QString folder = q(dir_.path());
    QString startedWith;
    // Has to be called before the dialog is opened: running it modally blocks the test, and the
    // zero timer fires inside the dialog's own event loop.
    auto answer = [&](bool accept, const QString& name) {
        // accept and name are copied because the timer fires after answer() has returned. The rest
        // is captured by reference and belongs to the test body, which is still waiting in the
        // click or trigger at that time.
        QTimer::singleShot(0, [&, accept, name] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // A failure here leaves only this lambda, not the test.
            ASSERT_NE(d, nullptr);
            // Read before the selection is changed, so it holds the name the dialog opened with.
            startedWith = d->selectedFiles().value(0);
            if (!accept) {
                d->reject();
                return;
            }
            d->setDirectory(folder);
            d->selectFile(name);
            // accept() is protected in QFileDialog but public in QDialog, so the call goes through
            // the base class. It is virtual, so the file dialog's own handling still runs, which
            // appends the default suffix and turns "newmap" into "newmap.lvl".
            static_cast<QDialog*>(d)->accept();
        });
    };
    answer(true, "newmap");
    f->ui().Button1->click();
    EXPECT_EQ(f->ui().Edit2->text(), folder + "/newmap.lvl");
    EXPECT_TRUE(f->statusText().startsWith("New target level"));

    // Text that differs from the remembered file name shows two things at once: cancelling leaves
    // the box alone, and the dialog starts from its last accepted file, not from the box.
    f->ui().Edit2->setText("typed by hand");
    answer(false, {});
    // The second run goes through the menu item instead of the button, so both are shown to share
    // one dialog and its memory.
    f->ui().argetlvl1->trigger();
    EXPECT_EQ(startedWith, folder + "/newmap.lvl");
    EXPECT_EQ(f->ui().Edit2->text(), "typed by hand");
}

TEST_F(MainWindowTest, AboutBoxNamesTheProgram) {
    TForm1* f = makeForm();
    QString title, text;
    bool modal = false;
    // Queued before the trigger, which does not return until the modal box is closed; the accept()
    // at the end of the lambda is what lets the test go on.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        modal = box->windowModality() == Qt::ApplicationModal;
        box->accept();
    });
    f->ui().About1->trigger();
    EXPECT_EQ(title, "About");
    EXPECT_TRUE(text.contains("Karvell v0.5"));
    EXPECT_TRUE(modal);
}

TEST_F(MainWindowTest, HoveringMenuItemsKeepsTheLastReport) {
    TForm1* f = makeForm();
    f->showStatus("Copied tile 19 to tile 38");
    // A menu opened from the menu bar sends the hovered item's tip through it.
    QStatusTipEvent tip({});
    // By default a QMainWindow shows a status tip in its status bar, and an empty tip would wipe
    // the text there. The window has to keep the last report in spite of that.
    QApplication::sendEvent(f->ui().MainMenu1, &tip);
    EXPECT_EQ(f->statusText(), "Copied tile 19 to tile 38");
}

TEST_F(MainWindowTest, ResetRestoresTheIdentityAndLeavesTheTargetBox) {
    TForm1* f = makeForm();
    f->ui().CheckVal->setChecked(false);
    f->ui().DestSpin->setValue(77);
    // The source picker starts at 1, so the number set in the target picker lands in entry 1. The
    // check makes sure there is something for the reset to undo.
    ASSERT_EQ(session_.translation().table()[1], 77);
    f->ui().Reset1->trigger();
    EXPECT_EQ(session_.translation().table(), karvell::SwapTable{});
    // The box goes on showing 77 although entry 1 is back to 1: the reset changes the table, not
    // the picker.
    EXPECT_EQ(f->ui().DestSpin->text(), "77");
    EXPECT_EQ(f->statusText(), "Every code translates to itself again");
}

TEST_F(MainWindowTest, ExitAndCloseBothReleaseTheTilesets) {
    writeTiles(makeTileset());
    for (const bool viaMenu : {true, false}) {
        SCOPED_TRACE(viaMenu);
        TForm1* f = makeForm();
        f->show();
        // Without a loaded tileset at this point, finding it empty after closing would prove
        // nothing.
        ASSERT_FALSE(session_.translation().targetTileset().empty());
        if (viaMenu)
            f->ui().Exit1->trigger();
        else
            f->close();
        EXPECT_FALSE(f->isVisible());
        EXPECT_TRUE(session_.translation().sourceTileset().empty());
        EXPECT_TRUE(session_.translation().targetTileset().empty());
        // The closed window is deleted and the pointer cleared before the next pass calls
        // makeForm() again, so two main windows never share the session.
        delete form_;
        form_ = nullptr;
    }
}

TEST_F(MainWindowTest, EditMapShowsTheEditorAndClosingTheMainWindowClosesIt) {
    TForm1* f = makeForm();
    // The editor works on the same session as the main window, which is why the map it opens can
    // be checked through session_. connectEditor() has to run before the menu item is used, as it
    // links the two windows.
    auto* MapForm = new TMapForm(session_);
    connectEditor(*f, *MapForm);
    f->show();
    ASSERT_FALSE(MapForm->isVisible());
    f->ui().EditSourceMap1->trigger();  // an empty source path opens an empty map
    EXPECT_TRUE(MapForm->isVisible());
    EXPECT_EQ(session_.map().grid().countNonEmpty(), 0u);
    f->ui().FileExit1->trigger();
    EXPECT_FALSE(MapForm->isVisible());
    // The editor is deleted here, after the main window has closed it, because the test created
    // it.
    delete MapForm;
}

// "Swap tiles!" through its menu item on a real level, paths typed by hand.
class SwapCommandTest : public FormTest {
protected:
    // The level is only copied, not opened, so the target tileset is still the one from tiles.bmp
    // and the path boxes are empty when a test begins.
    void SetUp() override {
        FormTest::SetUp();
        writeTiles(tiles_);
        makeForm();
        source_ = copyLevel("duelpub.lvl");
    }
    // Sends real key presses, so the box reacts as it does to typing. It is emptied first because
    // typed text is inserted into what is already there; an empty path simply leaves the box
    // empty.
    void type(QLineEdit* box, const std::filesystem::path& path) {
        box->clear();
        QTest::keyClicks(box, q(path));
    }
    Image tiles_ = makeTileset();
    std::filesystem::path source_;
};

TEST_F(SwapCommandTest, WritesTheTargetAndReportsTheCounts) {
    const std::vector<RecordBytes> before = readLevelRecords(source_);
    // Guards the sample file: the counts used in this and the next test hold only for this number
    // of records.
    ASSERT_EQ(before.size(), 8876u);
    // Through the pickers: 171 -> 0 drops its 676 records, 114 -> 7.
    form_->ui().SourceSpin->setValue(171);
    // An emptied target box confirmed with Return has to count as 0, the code that drops a tile.
    // The next check stops the test if that entry was not made, since everything after depends on
    // it.
    form_->ui().DestSpin->lineEdit()->selectAll();
    QTest::keyClick(form_->ui().DestSpin->lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(form_->ui().DestSpin->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(session_.translation().table()[171], 0);
    form_->ui().SourceSpin->setValue(114);
    form_->ui().DestSpin->setValue(7);
    ASSERT_EQ(session_.translation().table()[114], 7);

    const std::filesystem::path target = dir_ / "b.lvl";
    type(form_->ui().Edit1, source_);
    type(form_->ui().Edit2, target);
    form_->ui().Swaptiles1->trigger();

    // Builds the result independently of the swap code. Byte 3 of a record is the tile code; the
    // other bytes must come through unchanged, and the records must keep their order.
    std::vector<RecordBytes> expected;
    for (RecordBytes r : before) {
        // A record is left out if its code translates to 0, and also if it already is 0, since 0
        // translates to itself.
        if (r[3] == 171 || r[3] == 0) continue;
        if (r[3] == 114) r[3] = 7;
        expected.push_back(r);
    }
    EXPECT_EQ(readLevelRecords(target), expected);
    // The new file carries the target tileset of the window, not the one stored in the source
    // level.
    EXPECT_EQ(loadBmp(target), tiles_);
    const std::size_t dropped = before.size() - expected.size();
    ASSERT_GT(dropped, 0u);
    // Puts commas between groups of three digits, working from the right so that positions still
    // to come do not shift: 8200 has four digits, the comma goes in at index 1, and the result is
    // 8,200. Numbers below 1000 stay as they are.
    const auto grouped = [](std::size_t n) {
        QString s = QString::number(n);
        for (int i = s.size() - 3; i > 0; i -= 3) s.insert(i, ',');
        return s;
    };
    // %3 stands twice in the sentence and arg() replaces both. The two numbers agree because 171
    // is the only code dropped here, so the tiles dropped and the safe-zone tiles dropped are the
    // same 676 records.
    EXPECT_EQ(form_->statusText(),
              QString("Swapped %1 tiles into %2 (%3 dropped; 4 regions, 6 attributes, 1 other chunk kept). "
                      "%3 safe-zone tiles are dropped")
                  .arg(grouped(expected.size()), q(target), grouped(dropped)));
    EXPECT_TRUE(form_->statusText().contains(","));
    EXPECT_EQ(form_->ui().Edit2->text(), q(target));
}

TEST_F(SwapCommandTest, WithoutATilesetTheLostMetadataIsAWarningAfterTheCounts) {
    std::filesystem::remove(dir_ / "tiles.bmp");
    // Running FormCreate() again repeats the start-up load, this time without tiles.bmp, and
    // leaves both tilesets empty.
    form_->FormCreate();
    ASSERT_TRUE(session_.translation().targetTileset().empty());
    const std::filesystem::path target = dir_ / "b.lvl";
    type(form_->ui().Edit1, source_);
    type(form_->ui().Edit2, target);
    form_->ui().Swaptiles1->trigger();
    // The swap still succeeds: all 8876 records are written and the missing metadata is added as a
    // warning, not reported as a failure.
    EXPECT_EQ(form_->statusText(),
              QString("Swapped 8,876 tiles into %1 (0 dropped); metadata left out: the target tileset is empty")
                  .arg(q(target)));
}

TEST_F(SwapCommandTest, AppliesTheMapToggles) {
    form_->ui().MRight->trigger();
    form_->ui().MUpDown->trigger();
    const std::filesystem::path target = dir_ / "b.lvl";
    type(form_->ui().Edit1, source_);
    type(form_->ui().Edit2, target);
    form_->ui().Swaptiles1->trigger();
    // The expected records are moved one by one and kept in the order of the source file, so this
    // also requires the swap not to sort them by their new positions.
    std::vector<RecordBytes> expected;
    for (const RecordBytes& r : readLevelRecords(source_)) {
        if (r[3] == 0) continue;
        TileRecord t = decodeRecord(r);
        // Works on t in place. The flags are right, left, top to bottom, left to right, here
        // matching the two toggles triggered above.
        transformPosition(t.x, t.y, t.code, {true, false, true, false});
        expected.push_back(encodeRecord(t.x, t.y, t.code));
    }
    EXPECT_EQ(readLevelRecords(target), expected);
    // The sentence names what was done to the map.
    EXPECT_TRUE(form_->statusText().contains("(turned right, mirrored top to bottom; 0 dropped"))
        << form_->statusText().toStdString();
}

TEST_F(SwapCommandTest, WritesTheTargetTilesetAsTheTilesCommandsLeftIt) {
    form_->ui().TRightRot->trigger();
    const Image turned = session_.translation().targetTileset();
    // Makes sure the turn changed something; otherwise the comparison at the end could not tell a
    // turned tileset from the original.
    ASSERT_NE(turned, tiles_);
    const std::filesystem::path target = dir_ / "b.lvl";
    // Typing a source path loads no tileset, unlike opening the level through its dialog, so the
    // turned tileset is still the target when the swap runs.
    type(form_->ui().Edit1, source_);
    type(form_->ui().Edit2, target);
    form_->ui().Swaptiles1->trigger();
    EXPECT_EQ(loadBmp(target), turned);
    EXPECT_EQ(readLevelRecords(target).size(), readLevelRecords(source_).size());
}

TEST_F(SwapCommandTest, SamePathReplacesTheSourceAndKeepsThePathBox) {
    type(form_->ui().Edit1, source_);
    type(form_->ui().Edit2, source_);
    form_->ui().Swaptiles1->trigger();
    EXPECT_EQ(loadBmp(source_), tiles_);
    EXPECT_EQ(form_->ui().Edit2->text(), q(source_));
    // The exact listing shows that replacing a file in place leaves no temporary or backup file
    // behind.
    EXPECT_EQ(dir_.listing(), (std::vector<std::string>{"duelpub.lvl", "tiles.bmp"}));
}

TEST_F(SwapCommandTest, FailuresAreReportedAndWriteNothing) {
    struct Row {
        const char* name;
        std::filesystem::path source, target;
        QString status;  // the whole text, or its start followed by the failing path
        bool exact;
    };
    const std::filesystem::path target = dir_ / "b.lvl";
    // With both boxes empty the source is asked for, which fixes the order of the checks.
    const Row rows[] = {
        {"emptySource", "", target, "Choose a source level first", true},
        {"emptyTarget", source_, "", "Choose a target level first", true},
        {"bothEmpty", "", "", "Choose a source level first", true},
        {"missingSource", dir_ / "missing.lvl", target, "Cannot", false},
        {"missingTargetFolder", source_, dir_ / "nodir" / "b.lvl", "Cannot", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the sentence of the previous row, so a row that reports nothing cannot pass on
        // old text.
        form_->showStatus({});
        type(form_->ui().Edit1, row.source);
        type(form_->ui().Edit2, row.target);
        form_->ui().Swaptiles1->trigger();
        if (row.exact) {
            EXPECT_EQ(form_->statusText(), row.status);
        } else {
            EXPECT_TRUE(form_->statusText().startsWith(row.status))
                << form_->statusText().toStdString();
            // The message has to name the path that failed: the source when it is missing,
            // otherwise the target whose folder does not exist.
            const std::filesystem::path named =
                row.source.filename() == "missing.lvl" ? row.source : row.target;
            EXPECT_TRUE(form_->statusText().contains(q(named))) << form_->statusText().toStdString();
        }
        // No b.lvl and no partial file may appear after a failure.
        EXPECT_EQ(dir_.listing(), (std::vector<std::string>{"duelpub.lvl", "tiles.bmp"}));
        EXPECT_EQ(form_->ui().Edit2->text(), q(row.target));
    }
}

TEST_F(SwapCommandTest, EditMapLoadsTheSourceMovedByTheToggles) {
    form_->ui().MLeftRight->trigger();
    type(form_->ui().Edit1, source_);
    form_->ui().EditSourceMap1->trigger();
    MapGrid expected;
    for (const RecordBytes& r : readLevelRecords(source_)) {
        TileRecord t = decodeRecord(r);
        transformPosition(t.x, t.y, t.code, {false, false, false, true});
        // A record whose moved position lies outside the grid is skipped, so it is not expected in
        // the editor's map.
        if (MapGrid::inMap(t.x, t.y)) expected.set(t.x, t.y, t.code);
    }
    EXPECT_EQ(session_.map().grid(), expected);
    EXPECT_TRUE(form_->statusText().startsWith("Loaded")) << form_->statusText().toStdString();

    // After a failed load the map must be empty; keeping the level loaded just before would show
    // tiles that do not belong to the path in the box.
    type(form_->ui().Edit1, dir_ / "missing.lvl");
    form_->ui().EditSourceMap1->trigger();
    EXPECT_EQ(session_.map().grid().countNonEmpty(), 0u);
    EXPECT_TRUE(form_->statusText().startsWith("Cannot")) << form_->statusText().toStdString();
}

// The five Tiles commands change TargetTileset alone.
class TilesCommandTest : public FormTest {
protected:
    // Verify Values is switched off, then code 5 is set to translate to 9. Choosing other numbers
    // than the starting ones lets expectUntouched() notice a command that resets the pickers or
    // the table.
    void SetUp() override {
        FormTest::SetUp();
        writeTiles(tiles_);
        makeForm();
        form_->ui().CheckVal->setChecked(false);
        form_->ui().SourceSpin->setValue(5);
        form_->ui().DestSpin->setValue(9);
        table_ = session_.translation().table();
    }
    // Checks everything a Tiles command must leave alone; the target tileset and its picture are
    // up to the caller.
    void expectUntouched() {
        EXPECT_EQ(session_.translation().sourceTileset(), tiles_);
        EXPECT_EQ(form_->ui().SourceEd->picture().size(), QSize(304, 160));
        EXPECT_EQ(session_.translation().table(), table_);
        EXPECT_EQ(form_->ui().SourceSpin->text(), "5");
        EXPECT_EQ(form_->ui().DestSpin->text(), "9");
    }
    Image tiles_ = makeTileset();
    // The table as it was before the command under test. A test that moves the pickers has to take
    // it again, because setting the target picker changes an entry.
    karvell::SwapTable table_;
};

TEST_F(TilesCommandTest, TransformsComeBackToTheOriginal) {
    struct Row {
        const char* name;
        std::vector<QAction*> actions;
        // Position inside a 16 by 16 cell, so 15 is the far edge: (15, 0) is the top right corner
        // and (0, 15) the bottom left.
        QPoint topLeftGoesTo;  // after the first action
        const char* status;
    };
    TForm1* f = form_;
    // The actions of a row have to cancel out, because the rows share one window and the next row
    // starts from what this one leaves. The status is that of the last action, so rightThenLeft
    // ends with the sentence for the left turn.
    const Row rows[] = {
        {"horizontallyTwice", {f->ui().THorizontal1, f->ui().THorizontal1}, {0, 15},
         "Mirrored every tile of the target tileset top to bottom"},
        {"verticallyTwice", {f->ui().TVertical1, f->ui().TVertical1}, {15, 0},
         "Mirrored every tile of the target tileset left to right"},
        {"rightFourTimes", {f->ui().TRightRot, f->ui().TRightRot, f->ui().TRightRot, f->ui().TRightRot}, {15, 0},
         "Turned every tile of the target tileset to the right"},
        {"rightThenLeft", {f->ui().TRightRot, f->ui().TLeftRot}, {15, 0},
         "Turned every tile of the target tileset to the left"},
        {"leftThenRight", {f->ui().TLeftRot, f->ui().TRightRot}, {0, 15},
         "Turned every tile of the target tileset to the right"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (std::size_t i = 0; i < row.actions.size(); ++i) {
            row.actions[i]->trigger();
            if (i == 0) {
                // Tile 42 (cell at 48, 32): its top-left pixel moved inside its cell,
                // and DestEd shows the tileset without frames.
                EXPECT_EQ(session_.translation().targetTileset().raw(48 + row.topLeftGoesTo.x(), 32 + row.topLeftGoesTo.y()),
                          tiles_.raw(48, 32));
                EXPECT_EQ(f->ui().DestEd->picture(), pictureOf(session_.translation().targetTileset()));
            }
        }
        EXPECT_EQ(session_.translation().targetTileset(), tiles_);
        EXPECT_EQ(f->statusText(), row.status);
        expectUntouched();
    }
}

TEST_F(TilesCommandTest, CopyTakesTheSourceTileIntoTheTargetCell) {
    form_->ui().SourceSpin->setValue(19);
    form_->ui().DestSpin->setValue(38);
    // Taken again because the pickers have just entered 19 -> 38; the copy itself must not touch
    // the table.
    table_ = session_.translation().table();
    form_->ui().CopyfromLefttoRight1->trigger();
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 304; ++x) {
            // Tiles 19 and 38 are the last cells of the first two rows: 18 is column 18 of row 0,
            // and 37 = 19 + 18 is column 18 of row 1. Both start at x = 288, so the copied pixel
            // comes from exactly 16 lines higher. No upper limit for x is needed, as the picture
            // ends at 304.
            const bool inCell = x >= 288 && y >= 16 && y < 32;
            ASSERT_EQ(session_.translation().targetTileset().raw(x, y), inCell ? tiles_.raw(x, y - 16) : tiles_.raw(x, y))
                << x << "," << y;
        }
    EXPECT_EQ(form_->statusText(), "Copied tile 19 to tile 38");
    EXPECT_EQ(form_->ui().DestEd->picture(), pictureOf(session_.translation().targetTileset()));
    EXPECT_EQ(session_.translation().sourceTileset(), tiles_);
    EXPECT_EQ(session_.translation().table(), table_);
}

TEST_F(TilesCommandTest, RefusedCopyKeepsEverythingAndDestEdFrames) {
    // A tileset of 304 by 160 holds 19 * 10 = 190 tiles, so 191 is the first code without a cell.
    // The first pair has such a code as the source, the second as the target.
    for (const auto& [s, t] : {std::pair{191, 5}, std::pair{5, 255}}) {
        SCOPED_TRACE(s);
        form_->ui().SourceSpin->setValue(s);
        form_->ui().DestSpin->setValue(t);
        // Taken after both pickers are set, because they redraw the picture with its frames; a
        // refused copy must leave those frames standing.
        const QImage framed = form_->ui().DestEd->picture();
        table_ = session_.translation().table();
        form_->ui().CopyfromLefttoRight1->trigger();
        EXPECT_EQ(session_.translation().targetTileset(), tiles_);
        EXPECT_EQ(form_->ui().DestEd->picture(), framed);
        EXPECT_EQ(session_.translation().table(), table_);
        EXPECT_TRUE(form_->statusText().startsWith("Cannot copy tile")) << form_->statusText().toStdString();
    }
}

TEST_F(TilesCommandTest, CopyToZeroChangesNoPixelButRefreshes) {
    form_->ui().DestSpin->setValue(0);
    // White pixels show that a frame is drawn before the command. The plain picture afterwards
    // then proves that the box was refreshed, although no tile changed.
    ASSERT_GT(whitePixels(form_->ui().DestEd->picture()).count, 0);
    form_->ui().CopyfromLefttoRight1->trigger();
    EXPECT_EQ(session_.translation().targetTileset(), tiles_);
    EXPECT_EQ(form_->ui().DestEd->picture(), pictureOf(tiles_));
}

// The status sentence sits beside the orientation, never under it, on two
// lines; the message history holds it whole, with every earlier one.
TEST_F(MainWindowTest, TheStatusSentenceIsReadableAtTheDefaultSize) {
    TForm1* f = makeForm();
    f->show();
    // Layout happens in the event loop, so events are processed after showing the window and again
    // after setting the text; before that the geometry would be out of date.
    QApplication::processEvents();
    const QString sentence = QString::fromStdString(
        "Swapped 12,956 tiles into " + (dir_ / "maps" / "a-rather-long-name-for-a-retiled-level.lvl").string() +
        " (turned right; 240 dropped; 4 regions, 6 attributes, 1 other chunk kept). 240 safe-zone tiles are dropped");
    f->showStatus(sentence);
    QApplication::processEvents();
    const QWidget* message = f->ui().Message1;
    const QWidget* orientation = f->ui().Orientation1;
    EXPECT_FALSE(message->geometry().intersects(orientation->geometry()));
    EXPECT_TRUE(f->statusBar()->rect().contains(message->geometry()));
    // The label needs the height of two lines of its own font for the long sentence to wrap
    // without being cut.
    EXPECT_GE(message->height(), 2 * message->fontMetrics().lineSpacing());
    EXPECT_EQ(f->statusText(), sentence);
    f->showStatus("Another message");
    f->ui().Messages1->trigger();
    ASSERT_NE(f->messagesWindow(), nullptr);
    const QString history = f->messagesWindow()->text();
    EXPECT_TRUE(history.contains(sentence));
    EXPECT_LT(history.indexOf("Another message"), history.indexOf(sentence));  // newest first
}

// A source level whose tileset would replace a target tileset the user
// changed asks first, as the target level does: each answer.
TEST_F(AcceptTest, SourceLevelAsksBeforeReplacingAChosenTargetTileset) {
    const std::filesystem::path level = copyLevel("duelpub.lvl");
    const Image levelTiles = loadBmp(level);
    answers = {2};  // Cancel: nothing changes
    form_->ui().FileOpen1->acceptPath(q(level));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Use the tileset of duelpub.lvl as the target tileset too, or keep the current target tileset?");
    // The question comes before anything is stored, so after Cancel even the path box is as it
    // was.
    EXPECT_EQ(form_->ui().Edit1->text(), "");
    EXPECT_EQ(session_.translation().sourceTileset(), tiles_);
    EXPECT_EQ(session_.translation().targetTileset(), mirrored_);

    answers = {1};  // Keep: the source tileset only
    form_->ui().FileOpen1->acceptPath(q(level));
    EXPECT_EQ(form_->ui().Edit1->text(), q(level));
    EXPECT_EQ(session_.translation().sourceTileset(), levelTiles);
    EXPECT_EQ(session_.translation().targetTileset(), mirrored_);

    answers = {0};  // Use: both, and nothing more to ask next time
    form_->ui().FileOpen1->acceptPath(q(level));
    EXPECT_EQ(session_.translation().targetTileset(), levelTiles);
    form_->ui().FileOpen1->acceptPath(q(level));
    // Cancel, Keep and Use asked once each. The fourth load asks nothing, because the target
    // tileset is by then the level's own and there is no choice of the user's left to lose.
    EXPECT_EQ(asked.size(), 3u);
}

// Ctrl+Z in a box takes back the box's own typing first, then the window's step;
// a number out of range the box clamps is said.
TEST_F(MainWindowTest, UndoInABoxAndAClampedTargetAreSaid) {
    // Key presses and shortcuts such as Ctrl+Z need an active window with the focus in the box.
    showActiveForm();
    form_->ui().CheckVal->setChecked(false);
    QLineEdit* box = form_->ui().DestSpin->lineEdit();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, "24");
    // Return turns the typed number into a table entry, and with it into a step the window can
    // undo.
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(session_.translation().table()[1], 24);
    box->selectAll();
    // Typed without Return, so the 7 is still only an edit inside the box. The first Ctrl+Z takes
    // it back to 24 and leaves the table alone; the second finds no typing left and undoes 1 -> 24
    // in the table.
    QTest::keyClicks(box, "7");
    EXPECT_EQ(box->text(), "7");
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "24");
    EXPECT_EQ(session_.translation().table()[1], 24);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(session_.translation().table()[1], 1);
    EXPECT_EQ(form_->statusText(), QString("Undid Code 1 \u2192 24"));

    box->selectAll();
    QTest::keyClicks(box, "300");
    QTest::keyClick(box, Qt::Key_Return);
    // The largest code is 255, so 300 is cut to that, and the sentence reports both the cut and
    // the entry that came of it.
    EXPECT_EQ(session_.translation().table()[1], 255);
    EXPECT_EQ(form_->statusText().toStdString(), "Target 300 is outside 0-255: the box made it 255; Code 1 now "
                                                 "translates to 255: wall tiles become tiles without a picture");
}

// File > "Recent levels": the last levels opened, newest first, each in its role.
TEST_F(MainWindowTest, RecentLevelsReopenEachInItsRole) {
    // Each RecentLevels() is a new object, yet the list carries over between them, so it is
    // emptied before the test and again at the end to keep it out of other tests.
    RecentLevels().clear();
    makeForm();
    const std::filesystem::path a = copyLevel("smallmap.lvl"), b = copyLevel("duelpub.lvl");
    form_->ui().FileOpen1->acceptPath(q(a));
    form_->ui().FileOpen2->acceptPath(q(b));
    form_->ui().FileOpen1->acceptPath(q(dir_ / "missing.lvl"));  // not readable: not remembered
    const QList<RecentLevels::Entry> entries = RecentLevels().entries();
    ASSERT_EQ(entries.size(), 2);
    // Newest first, and the flag is true for a level opened as the target.
    EXPECT_EQ(entries[0], (RecentLevels::Entry{q(b), true}));
    EXPECT_EQ(entries[1], (RecentLevels::Entry{q(a), false}));

    // The submenu is filled when it is about to be shown; emitting the signal does that without
    // opening a popup.
    emit form_->ui().RecentLevels1->aboutToShow();
    const QList<QAction*> items = form_->ui().RecentLevels1->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "&1 Target: " + q(b));
    // Emptied so that the path can come back only through the menu item, which must fill the
    // target box and not the source box.
    form_->ui().Edit2->clear();
    items[0]->trigger();
    EXPECT_EQ(form_->ui().Edit2->text(), q(b));
    RecentLevels().clear();
}

// A level or a picture dropped on the main window opens as the source, or with Shift as the target.
TEST_F(MainWindowTest, DroppedFilesOpenAsSourceOrTarget) {
    writeTiles(makeTileset());
    makeForm();
    const std::filesystem::path level = copyLevel("duelpub.lvl");
    const Image other = makeTileset(320, 170);
    saveBmp(other, dir_ / "other.bmp");
    // Sends a drag enter and then the drop, with the same data and modifiers, as a real drag
    // would. The window has to accept the first, or no drop would follow in real use. The data
    // lives on the stack and outlasts both events.
    auto drop = [&](const std::filesystem::path& file, Qt::KeyboardModifiers modifiers) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(q(file))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(form_, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(form_, &dropped);
    };
    drop(level, Qt::ShiftModifier);
    EXPECT_EQ(form_->ui().Edit2->text(), q(level));
    EXPECT_EQ(form_->ui().Edit1->text(), "");
    // The same picture is dropped twice, so the Shift key alone decides which side receives it.
    drop(dir_ / "other.bmp", Qt::NoModifier);
    EXPECT_EQ(session_.translation().sourceTileset(), other);
    drop(dir_ / "other.bmp", Qt::ShiftModifier);
    EXPECT_EQ(session_.translation().targetTileset(), other);
    answers = {0};  // the target tileset came from a picture: asked, and used
    drop(level, Qt::NoModifier);
    EXPECT_EQ(form_->ui().Edit1->text(), q(level));
    EXPECT_EQ(session_.translation().targetTileset(), loadBmp(level));

    QMimeData text;
    text.setText("not a file");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Cleared beforehand, so that the event can be accepted afterwards only if the window does it;
    // plain text without a file must be turned down.
    enter.ignore();
    QApplication::sendEvent(form_, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// Every control says what it is for.
TEST_F(MainWindowTest, EveryControlHasATooltip) {
    TForm1* f = makeForm();
    // The list type is spelled out because the controls are pointers to different classes, from
    // which no common element type could be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{f->ui().Edit1, f->ui().Edit2, f->ui().SrcLvlBtn,
                                                             f->ui().Button1, f->ui().SourceSpin, f->ui().DestSpin,
                                                             f->ui().CheckVal, f->ui().SourceEd, f->ui().DestEd,
                                                             f->ui().Orientation1})
        EXPECT_FALSE(control->toolTip().isEmpty()) << control->objectName().toStdString();
    // 190 is the number of tiles in a tileset of 19 columns and 10 rows, the limit the tooltip has
    // to mention.
    EXPECT_TRUE(f->ui().CheckVal->toolTip().contains("190"));
}

}  // namespace
}  // namespace karvell::test
