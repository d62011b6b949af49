// Writes the pictures of the user guide by driving the real windows through
// each job on real levels, and prints each status line it shows, so the guide
// can quote them. Runs in the working folder it is started in, where it
// copies the levels it uses, so the path boxes show short names.
//
// Usage: guide_screenshots LEVELS_DIR OUT_DIR
// Run it on an X display (Xvfb) at least 1024 x 768: the menu pictures are
// taken from the screen, where the open menus are.

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/connect_windows.h"
#include "editor_window/map_properties_dialog.h"
#include "editor_window/region_dialog.h"
#include "editor_window/regions_dock.h"
#include "editor_window/regions_ui.h"
#include "editor_window/tile_palette.h"
#include "editor_window/wall_sets_panel.h"
#include "main_window/table_window.h"
#include "session/session.h"
#include "tileset/bmp.h"
#include "tileset/tile_grid.h"
#include "widgets/file_open_action.h"
#include "widgets/picture_box.h"
#include "widgets/spin_box.h"

namespace {

QString outDir;

void settle(int ms = 300) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void save(const QPixmap& picture, const char* name) {
    const QString path = outDir + "/" + name;
    if (!picture.save(path, "PNG")) {
        std::fprintf(stderr, "guide_screenshots: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    std::printf("wrote %s\n", qPrintable(path));
}

void say(const char* job, const QString& status) {
    std::printf("%s: %s\n", job, qPrintable(status));
    std::fflush(stdout);
}

// The screen around a window and whatever popups are open over it.
QPixmap screenAround(QWidget* window, const QList<QWidget*>& popups) {
    QRect area = window->frameGeometry();
    for (QWidget* p : popups)
        if (p->isVisible()) area |= p->frameGeometry();
    area.adjust(-4, -4, 4, 4);
    return window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
}

void key(QWidget* target, int code) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: guide_screenshots LEVELS_DIR OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path levels = argv[1];
    outDir = QString::fromLocal8Bit(argv[2]);
    for (const char* level : {"duelpub.lvl", "bugbat.lvl"}) {
        std::error_code ec;
        std::filesystem::copy_file(levels / level, level, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            std::fprintf(stderr, "guide_screenshots: cannot copy %s: %s\n", level, ec.message().c_str());
            return 1;
        }
    }

    karvell::Session session;
    TForm1 form(session);
    // Owned by the main window, so that it stays above it.
    auto* table = new TableWindow(session, &form);
    TMapForm editor(session);
    connectWindows(form, *table, editor);
    form.show();
    settle(800);

    // Re-tiling: a source level, a new edition of its tileset in which every
    // row of tiles moved down one, a new target level, the table filled by
    // matching the pictures, then the swap.
    form.ui().FileOpen1->acceptPath("duelpub.lvl");
    say("source", form.statusText());
    karvell::Image moved = session.translation().sourceTileset();
    for (int code = 1; code <= 190; ++code)
        karvell::copyRect(moved, karvell::TileRect((code + 18) % 190 + 1), session.translation().sourceTileset(),
                          karvell::TileRect(code));
    karvell::saveBmp(moved, "new-tiles.bmp");
    form.ui().FileOpen4->acceptPath("new-tiles.bmp");
    say("target tiles", form.statusText());
    form.ui().FileOpen2->acceptPath("duelpub-new.lvl");
    say("target", form.statusText());
    form.ui().Matchtilesbypicture1->trigger();
    say("match", form.statusText());
    form.ui().SourceSpin->setValue(2);
    form.ui().Swaptiles1->trigger();
    say("swap", form.statusText());
    settle();
    save(form.grab(), "guide-retile.png");

    // Reusing a table: the table window, then the table saved for later.
    form.ui().Translationtable1->trigger();
    table->usedOnly()->setChecked(true);
    table->showSource(2);
    table->resize(420, 230);
    settle(800);
    save(table->grab(), "guide-table.png");
    form.ui().TableSave1->acceptPath("old-to-new-tiles.txt");
    say("save table", form.statusText());
    form.ui().TableOpen1->acceptPath("old-to-new-tiles.txt");
    say("load table", form.statusText());
    table->hide();

    // Turning: Map > Rotate > Right, shown with its menu open.
    form.ui().MRight->trigger();
    form.activateWindow();
    settle();
    form.ui().MainMenu1->setActiveAction(form.ui().Map1->menuAction());
    settle();
    form.ui().Map1->setActiveAction(form.ui().Rotate901->menuAction());
    key(form.ui().Map1, Qt::Key_Right);
    settle(600);
    save(screenAround(&form, {form.ui().Map1, form.ui().Rotate901}), "guide-turn.png");
    form.ui().Rotate901->hide();
    form.ui().Map1->hide();
    settle();
    form.ui().Swaptiles1->trigger();
    say("turned swap", form.statusText());

    // Kinds: the safe zone sent to a wall tile is marked in the table, and
    // the swap says what it does in the game; then the entry is taken back.
    // The entry is typed into the table, as in place; row 2 keeps the
    // selection, so that the marked row shows its colour.
    form.ui().Translationtable1->trigger();
    table->model()->setData(table->model()->index(171, TableWindow::Target), 2, Qt::EditRole);
    say("kind change", table->statusText());
    table->showSource(2);
    table->resize(560, 230);
    settle(800);
    save(table->grab(), "guide-kinds.png");
    form.ui().Swaptiles1->trigger();
    say("kind change swap", form.statusText());
    form.ui().Undo1->trigger();
    say("undo kind change", form.statusText());
    form.ui().SourceSpin->setValue(2);
    table->hide();

    // Editing: Edit Map, a short stroke at actual size, then Save; the
    // picture shows the tool bar, the palette and the overview as the
    // program starts them, and a selection around the stroke.
    form.ui().MRight->trigger();
    form.ui().DestSpin->setValue(36);
    editor.setToolPanelsShown(true);
    form.ui().EditSourceMap1->trigger();
    say("edit map", form.statusText());
    editor.resize(1000, 560);
    settle(500);
    // The top left corner of one of the map's four arenas.
    editor.scrollTo(326, 328);
    const QPoint from(16 * 10 + 8, 16 * 14 + 8);
    mouse(editor.ui().MapImg, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 6; ++step)
        mouse(editor.ui().MapImg, QEvent::MouseMove, from + QPoint(16 * step, 0), Qt::NoButton, Qt::LeftButton);
    mouse(editor.ui().MapImg, QEvent::MouseButtonRelease, from + QPoint(96, 0), Qt::LeftButton, Qt::NoButton);
    editor.ui().Save1->trigger();
    say("save", editor.statusText());
    editor.toolAction("select")->trigger();
    const QPoint corner = from + QPoint(-16, -16);
    mouse(editor.ui().MapImg, QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
    mouse(editor.ui().MapImg, QEvent::MouseMove, corner + QPoint(16 * 9, 16 * 3), Qt::NoButton, Qt::LeftButton);
    mouse(editor.ui().MapImg, QEvent::MouseButtonRelease, corner + QPoint(16 * 9, 16 * 3), Qt::LeftButton,
          Qt::NoButton);
    mouse(editor.ui().MapImg, QEvent::MouseMove, from + QPoint(64, 0), Qt::NoButton, Qt::NoButton);
    settle(800);
    save(editor.grab(), "guide-edit.png");
    editor.ui().Undo1->trigger();
    say("undo", editor.statusText());

    // Walls: bugbat.lvl brings two wall-tile sets. The first gets the single
    // piece it lacks from the palette, a third is made of a row of palette
    // tiles; then a walled room in a few strokes, a gate taken out, Save.
    editor.setAsker([](QWidget*, const Question&) { return 1; });  // the undone edit above goes
    form.ui().Reset1->trigger();
    // bugbat's own tiles replace the matched tileset: Use.
    form.setAsker([](QWidget*, const Question&) { return 0; });
    form.ui().FileOpen1->acceptPath("bugbat.lvl");
    form.ui().FileOpen2->acceptPath("bugbat-walls.lvl");
    form.ui().EditSourceMap1->trigger();
    say("walls edit map", form.statusText());
    editor.resize(1010, 700);
    editor.scrollTo(333, 393);
    key(editor.ui().MapImg, Qt::Key_W);
    settle(500);
    WallSetsPanel* walls = editor.ui().WallSets;
    TilePalette* palette = editor.ui().Palette;
    const auto dropTiles = [&](int set, int column, int row) {
        std::unique_ptr<QMimeData> data(TilePalette::mimeData(palette->block()));
        WallSetView* view = walls->setView(set);
        const QPoint at(2 + column * WallSetView::kCell + 5, 2 + row * WallSetView::kCell + 5);
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QDropEvent event(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    };
    mouse(palette, QEvent::MouseButtonPress, TilePalette::cellOrigin(149) + QPoint(5, 5), Qt::LeftButton,
          Qt::LeftButton);
    mouse(palette, QEvent::MouseButtonRelease, TilePalette::cellOrigin(149) + QPoint(5, 5), Qt::LeftButton,
          Qt::NoButton);
    dropTiles(0, 3, 3);
    say("walls single piece", editor.statusText());
    mouse(palette, QEvent::MouseButtonPress, TilePalette::cellOrigin(153) + QPoint(5, 5), Qt::LeftButton,
          Qt::LeftButton);
    mouse(palette, QEvent::MouseButtonRelease, TilePalette::cellOrigin(153) + QPoint(5, 5), Qt::LeftButton,
          Qt::NoButton);
    QMouseEvent shifted(QEvent::MouseButtonPress, TilePalette::cellOrigin(155) + QPoint(5, 5),
                        palette->mapToGlobal(TilePalette::cellOrigin(155) + QPoint(5, 5)), Qt::LeftButton,
                        Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(palette, &shifted);
    mouse(palette, QEvent::MouseButtonRelease, TilePalette::cellOrigin(155) + QPoint(5, 5), Qt::LeftButton,
          Qt::NoButton);
    dropTiles(2, 0, 3);
    say("walls block", editor.statusText());

    // A room with the second set: a box, a wall across it, a gate out of the bottom.
    const auto cellAt = [&](int x, int y) {
        return QPoint(16 * (x - editor.viewLeft()) + 8, 16 * (y - editor.viewTop()) + 8);
    };
    const auto stroke = [&](QPoint from, QPoint to, Qt::MouseButton button) {
        mouse(editor.ui().MapImg, QEvent::MouseButtonPress, cellAt(from.x(), from.y()), button, button);
        mouse(editor.ui().MapImg, QEvent::MouseMove, cellAt(to.x(), to.y()), Qt::NoButton, button);
        mouse(editor.ui().MapImg, QEvent::MouseButtonRelease, cellAt(to.x(), to.y()), button, Qt::NoButton);
    };
    walls->chooseButton(0)->click();
    stroke({340, 400}, {340, 400}, Qt::LeftButton);
    say("walls single", editor.statusText());
    walls->chooseButton(2)->click();
    stroke({349, 408}, {354, 408}, Qt::LeftButton);
    walls->chooseButton(1)->click();
    walls->boxButton()->click();
    stroke({336, 396}, {356, 412}, Qt::LeftButton);
    say("walls box", editor.statusText());
    walls->freehandButton()->click();
    stroke({346, 396}, {346, 412}, Qt::LeftButton);
    say("walls stroke", editor.statusText());
    stroke({336, 404}, {346, 404}, Qt::LeftButton);
    stroke({351, 412}, {352, 412}, Qt::RightButton);
    say("walls gate", editor.statusText());
    editor.ui().Save1->trigger();
    say("walls save", editor.statusText());
    mouse(editor.ui().MapImg, QEvent::MouseMove, cellAt(346, 404), Qt::NoButton, Qt::NoButton);
    settle(800);
    save(editor.grab(), "guide-walls.png");

    // Regions: hockey.lvl's twelve; a safe region without weapons painted
    // over a players' bench with the region tool, an auto-warp given to a
    // penalty box, the map's name and creator set, then Save. The dialogs
    // are filled here and never run modally.
    std::error_code ec;
    std::filesystem::copy_file(levels / "hockey.lvl", "hockey.lvl", std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        std::fprintf(stderr, "guide_screenshots: cannot copy hockey.lvl: %s\n", ec.message().c_str());
        return 1;
    }
    editor.setAsker([](QWidget*, const Question&) { return 1; });  // nothing left to save above: Discard
    form.setAsker([](QWidget*, const Question&) { return 0; });    // hockey's own tileset: Use
    if (session.translation().orientationFlags().any()) session.translation().setOrientationFlags({});
    form.ui().FileOpen1->acceptPath("hockey.lvl");
    form.ui().FileOpen2->acceptPath("hockey-regions.lvl");
    form.ui().EditSourceMap1->trigger();
    say("regions edit map", form.statusText());
    editor.ui().WallSetsDock->hide();
    editor.ui().PaletteDock->hide();
    RegionsDock* regions = editor.regions().dock();
    regions->show();
    regions->raise();
    editor.resize(1010, 700);
    editor.zoomTo(4, {0, 0});
    editor.scrollTo(430, 432);
    settle(300);

    regions->setNameAsker([](QWidget*, const QString&, const QString&, const QString&) {
        return std::optional<QString>(QStringLiteral("bench0"));
    });
    regions->newRegion();
    say("regions new", editor.statusText());
    key(editor.ui().MapImg, Qt::Key_G);
    const auto regionCellAt = [&](int x, int y) {
        return QPoint(4 * (x - editor.viewLeft()) + 2, 4 * (y - editor.viewTop()) + 2);
    };
    mouse(editor.ui().MapImg, QEvent::MouseButtonPress, regionCellAt(468, 577), Qt::LeftButton, Qt::LeftButton);
    mouse(editor.ui().MapImg, QEvent::MouseMove, regionCellAt(510, 584), Qt::NoButton, Qt::LeftButton);
    mouse(editor.ui().MapImg, QEvent::MouseButtonRelease, regionCellAt(510, 584), Qt::LeftButton, Qt::NoButton);
    say("regions paint", editor.statusText());

    regions->setDialogRunner([](QDialog& shown) {
        auto& dialog = static_cast<RegionDialog&>(shown);
        dialog.flag(karvell::RegionFlag::NoWeapons)->setChecked(true);
        dialog.show();
        settle(300);
        save(dialog.grab(), "guide-region-properties.png");
        dialog.hide();
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    });
    regions->editProperties();
    say("regions no weapons", editor.statusText());

    // freq0box sends a player who enters it back to the rink, where the map's attributes say its exit is.
    regions->setDialogRunner([](QDialog& shown) {
        auto& dialog = static_cast<RegionDialog&>(shown);
        dialog.autoWarp()->setChecked(true);
        dialog.warpX()->setValue(508);
        dialog.warpY()->setValue(449);
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    });
    regions->choose(4);
    regions->editProperties();
    say("regions auto-warp", editor.statusText());

    regions->setDialogRunner([](QDialog& shown) {
        auto& dialog = static_cast<MapPropertiesDialog&>(shown);
        dialog.field(0)->setText(QStringLiteral("Hockey"));
        dialog.field(3)->setText(QStringLiteral("A map maker"));
        return dialog.problem().isEmpty();
    });
    editor.regions().editMapProperties();
    say("regions map properties", editor.statusText());

    // The two halves of the rink cover everything in view: hidden, the rest shows.
    regions->setShown(9, false);
    regions->setShown(10, false);
    regions->choose(regions->list()->topLevelItemCount() - 1);
    mouse(editor.ui().MapImg, QEvent::MouseMove, regionCellAt(490, 580), Qt::NoButton, Qt::NoButton);
    settle(800);
    save(editor.grab(), "guide-regions.png");
    editor.ui().Save1->trigger();
    say("regions save", editor.statusText());
    return 0;
}
