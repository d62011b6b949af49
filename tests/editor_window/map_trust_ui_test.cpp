// The editor shows what Save writes, and asks before it empties a level or
// loses unsaved edits.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <string>
#include <vector>

#include "editor_window/map_form_fixture.h"
#include "level/level_file.h"
#include "map/map_grid.h"
#include "map/map_render.h"
#include "tileset/image.h"
#include "widgets/file_open_action.h"

namespace karvell::test {
namespace {

namespace fs = std::filesystem;

class EditorTrustTest : public MapEditorTest {
protected:
    // Both tilesets from a real level, then the target's tile pictures in
    // reverse order and the table filled by matching: a table that moves
    // nearly every code.
    void retileToShuffled(const std::string& level) {
        fs::copy_file(levelsDir() / level, dir_ / level);
        // The shuffled tileset of an earlier level is replaced: asked, and used.
        if (session_.translation().levelWouldReplaceChosenTileset((dir_ / level).string())) answers.push_back(0);
        Form1->ui().FileOpen1->acceptPath(QString::fromStdString((dir_ / level).string()));
        const Image tiles = session_.translation().sourceTileset();
        Image shuffled = tiles;
        for (int c = 1; c <= kTileCount; ++c)
            copyRect(shuffled, TileRect(c), tiles, TileRect(kTileCount + 1 - c));
        session_.translation().setTargetTileset(shuffled);
        Form1->ui().Matchtilesbypicture1->trigger();
        Form1->ui().Edit2->setText(QString::fromStdString((dir_ / "out.lvl").string()));
    }

    // The view moved over the thickest part of the map.
    void viewTheTiles() {
        long long sx = 0, sy = 0, n = 0;
        for (int x = 0; x < MapGrid::kMapSize; ++x)
            for (int y = 0; y < MapGrid::kMapSize; ++y)
                if (session_.map().grid().at(x, y) != 0) sx += x, sy += y, ++n;
        ASSERT_GT(n, 0);
        MapForm->scrollTo(static_cast<int>(sx / n) - MapForm->viewCols() / 2,
                          static_cast<int>(sy / n) - MapForm->viewRows() / 2);
    }

    // What the project's renderer draws of a level file, over the editor's view at 1x.
    QImage rendered(const fs::path& level) const {
        MapGrid grid;
        loadMap(grid, level.string(), {});
        QImage out(bitmap().size(), QImage::Format_RGB32);
        out.fill(Qt::black);
        const PixelCanvas canvas{reinterpret_cast<std::uint32_t*>(out.bits()),
                                 out.bytesPerLine() / qsizetype(sizeof(QRgb)), out.width(), out.height()};
        drawMap(canvas, grid, MapTiles(session_.translation().targetTileset()),
                {MapForm->viewLeft(), MapForm->viewTop(), kActualCellPixels});
        return out;
    }

    QPoint cellCentre(int x, int y) const { return cellOrigin(x, y) + QPoint(8, 8); }
};

TEST_F(EditorTrustTest, TheMapShownIsTheLevelSaveWrites) {
    for (const char* level : {"duelpub.lvl", "hockey.lvl"}) {
        SCOPED_TRACE(level);
        fs::remove(dir_ / level);
        retileToShuffled(level);
        Form1->ui().EditSourceMap1->trigger();
        ASSERT_TRUE(MapForm->editorActive());
        resizeClient(640, 480);
        viewTheTiles();
        // A stroke with code 20 across loaded and empty cells, and a few cells erased.
        setTargetCode("20");
        QPoint at = cellOrigin(MapForm->viewLeft() + 3, MapForm->viewTop() + 4);
        QTest::mousePress(MapForm->ui().MapImg, Qt::LeftButton, Qt::NoModifier, at);
        for (int i = 0; i < 12; ++i) sendMove(MapForm->ui().MapImg, at += QPoint(16, 8), Qt::LeftButton);
        QTest::mouseRelease(MapForm->ui().MapImg, Qt::LeftButton, Qt::NoModifier, at);
        for (int i = 0; i < 6; ++i)
            QTest::mouseClick(MapForm->ui().MapImg, Qt::RightButton, Qt::NoModifier,
                              cellCentre(MapForm->viewLeft() + 20 + i, MapForm->viewTop() + 10));

        MapForm->ui().Save1->trigger();
        ASSERT_TRUE(MapForm->statusText().startsWith("Saved")) << MapForm->statusText().toStdString();
        EXPECT_TRUE(bitmap() == rendered(dir_ / "out.lvl"));
        answers = {1};
        MapForm->close();
        answers.clear();
    }
}

TEST_F(EditorTrustTest, ATableChangeRedrawsLoadedCellsAndLeavesPaintedOnes) {
    retileToShuffled("duelpub.lvl");
    Form1->ui().EditSourceMap1->trigger();
    viewTheTiles();
    // A loaded cell in view, and a painted one beside it.
    QPoint loaded(-1, -1);
    for (int x = MapForm->viewLeft(); x < MapForm->viewLeft() + 18 && loaded.x() < 0; ++x)
        for (int y = MapForm->viewTop(); y < MapForm->viewTop() + 16; ++y)
            if (session_.map().grid().at(x, y) >= 1 && session_.map().grid().at(x, y) <= kTileCount) {
                loaded = {x, y};
                break;
            }
    ASSERT_GE(loaded.x(), 0);
    const int code = session_.map().grid().at(loaded.x(), loaded.y());
    const QPoint painted = loaded.y() > MapForm->viewTop() ? loaded - QPoint(0, 1) : loaded + QPoint(0, 1);
    session_.map().paintCell(painted.x(), painted.y(), static_cast<std::uint8_t>(code));

    session_.translation().setTableEntry(code, 77, true);
    EXPECT_TRUE(showsTile(loaded.x(), loaded.y(), 77));
    EXPECT_TRUE(showsTile(painted.x(), painted.y(), code));
    sendMove(MapForm->ui().MapImg, cellCentre(loaded.x(), loaded.y()), Qt::NoButton);
    EXPECT_TRUE(MapForm->pointerText().contains(QString("code %1, saved as 77").arg(code)))
        << MapForm->pointerText().toStdString();

    // A new target tileset shows at once too.
    Image flipped = session_.translation().targetTileset();
    transformTiles(flipped, TileTransform::MirrorLeftRight);
    session_.translation().setTargetTileset(flipped);
    EXPECT_TRUE(showsTile(loaded.x(), loaded.y(), 77));
}

TEST_F(EditorTrustTest, AnEmptyMapReplacesALevelWithTilesOnlyWhenTheUserSaysSo) {
    const fs::path target = dir_ / "hockey-edit.lvl";
    fs::copy_file(levelsDir() / "hockey.lvl", target);
    const std::vector<std::uint8_t> before = readBytes(target);
    Form1->ui().Edit2->setText(QString::fromStdString(target.string()));
    Form1->ui().EditSourceMap1->trigger();  // no source level: an empty map
    ASSERT_EQ(session_.map().grid().countNonEmpty(), 0u);

    answers = {1};  // Cancel
    MapForm->ui().Save1->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].toStdString(),
              "The map is empty. Saving replaces hockey-edit.lvl (13,054 tiles, 12 regions) "
              "with a level without tiles.");
    EXPECT_EQ(readBytes(target), before);
    EXPECT_TRUE(MapForm->statusText().startsWith("Not saved")) << MapForm->statusText().toStdString();

    answers = {0};  // Save anyway
    MapForm->ui().Save1->trigger();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(fs::file_size(target), 0u);  // no tileset and no tiles
    // Nothing more to ask: the level holds no tiles now.
    MapForm->ui().Save1->trigger();
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(EditorTrustTest, TheTitleNamesBothLevelsAndMarksUnsavedEdits) {
    EXPECT_EQ(MapForm->windowTitle(), "Map editor");
    fs::copy_file(levelsDir() / "smallmap.lvl", dir_ / "a.lvl");
    Form1->ui().Edit1->setText(QString::fromStdString((dir_ / "a.lvl").string()));
    Form1->ui().Edit2->setText(QString::fromStdString((dir_ / "b.lvl").string()));
    Form1->ui().EditSourceMap1->trigger();
    EXPECT_EQ(MapForm->windowTitle(), QString("a.lvl \u2192 b.lvl - Map editor"));
    QTest::mouseClick(MapForm->ui().MapImg, Qt::LeftButton, Qt::NoModifier, {8, 8});
    EXPECT_EQ(MapForm->windowTitle(), QString("a.lvl \u2192 b.lvl * - Map editor"));
    MapForm->ui().Undo1->trigger();
    EXPECT_EQ(MapForm->windowTitle(), QString("a.lvl \u2192 b.lvl - Map editor"));
    MapForm->ui().Redo1->trigger();
    MapForm->ui().Save1->trigger();
    EXPECT_EQ(MapForm->windowTitle(), QString("a.lvl \u2192 b.lvl - Map editor"));
    // Another target in the main window does not redirect Save; the editor says so.
    Form1->ui().Edit2->setText("c.lvl");
    EXPECT_EQ(MapForm->windowTitle(), QString("a.lvl \u2192 b.lvl - Map editor"));
    EXPECT_EQ(MapForm->statusText(), "Save still writes b.lvl; Edit Map loads the new target");
    // "Edit Map" puts its own report in the editor's status line.
    Form1->ui().EditSourceMap1->trigger();
    EXPECT_EQ(MapForm->windowTitle(), QString("a.lvl \u2192 c.lvl - Map editor"));
    EXPECT_TRUE(MapForm->statusText().startsWith("Loaded 1,236 tiles")) << MapForm->statusText().toStdString();
}

// Save writes the level named at Edit Map, never one the target box names
// later; Save As asks before it replaces a level, and then Save writes there.
TEST_F(EditorTrustTest, SaveWritesOnlyWhereTheEditorSays) {
    auto q = [this](const char* name) { return QString::fromStdString((dir_ / name).string()); };
    fs::copy_file(levelsDir() / "duelpub.lvl", dir_ / "duelpub.lvl");
    fs::copy_file(levelsDir() / "smallmap.lvl", dir_ / "earlier.lvl");
    fs::permissions(dir_ / "earlier.lvl", fs::perms::owner_write, fs::perm_options::add);
    const std::vector<std::uint8_t> earlier = readBytes(dir_ / "earlier.lvl");
    Form1->ui().Edit1->setText(q("duelpub.lvl"));
    Form1->ui().Edit2->setText(q("edit.lvl"));
    Form1->ui().EditSourceMap1->trigger();
    QTest::mouseClick(MapForm->ui().MapImg, Qt::LeftButton, Qt::NoModifier, {8, 8});

    Form1->ui().Edit2->setText(q("earlier.lvl"));
    MapForm->ui().Save1->trigger();
    EXPECT_EQ(readBytes(dir_ / "earlier.lvl"), earlier);
    EXPECT_TRUE(fs::exists(dir_ / "edit.lvl"));
    EXPECT_EQ(MapForm->windowTitle(), QString("duelpub.lvl \u2192 edit.lvl - Map editor"));

    MapForm->setSaveAsChooser([&](const QString&) { return q("earlier.lvl"); });
    QTest::mouseClick(MapForm->ui().MapImg, Qt::LeftButton, Qt::NoModifier, {24, 8});
    answers = {1};  // Cancel: nothing written, Save still writes edit.lvl
    MapForm->ui().SaveAs1->trigger();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), "Replace earlier.lvl (1,236 tiles) with this map?");
    EXPECT_EQ(readBytes(dir_ / "earlier.lvl"), earlier);
    EXPECT_EQ(session_.mapSavePath(), (dir_ / "edit.lvl").string());
    EXPECT_TRUE(session_.mapModified());

    answers = {0};  // Replace: the map goes there, and Save writes there from now on
    MapForm->ui().SaveAs1->trigger();
    EXPECT_NE(readBytes(dir_ / "earlier.lvl"), earlier);
    EXPECT_EQ(session_.mapSavePath(), (dir_ / "earlier.lvl").string());
    EXPECT_EQ(MapForm->windowTitle(), QString("duelpub.lvl \u2192 earlier.lvl - Map editor"));
    EXPECT_FALSE(session_.mapModified());

    // A new level is written without a question.
    const std::size_t questions = asked.size();
    MapForm->setSaveAsChooser([&](const QString&) { return q("fresh.lvl"); });
    MapForm->ui().SaveAs1->trigger();
    EXPECT_EQ(asked.size(), questions);
    EXPECT_TRUE(fs::exists(dir_ / "fresh.lvl"));
}

// A table change that changes what Save writes for loaded cells marks the map.
TEST_F(EditorTrustTest, ATableChangeMarksTheTitleAndItsUndoClearsIt) {
    fs::copy_file(levelsDir() / "duelpub.lvl", dir_ / "duelpub.lvl");
    Form1->ui().Edit1->setText(QString::fromStdString((dir_ / "duelpub.lvl").string()));
    Form1->ui().Edit2->setText(QString::fromStdString((dir_ / "b.lvl").string()));
    Form1->ui().EditSourceMap1->trigger();
    EXPECT_EQ(MapForm->windowTitle(), QString("duelpub.lvl \u2192 b.lvl - Map editor"));
    session_.translation().setTableEntry(171, 1, false);
    EXPECT_EQ(MapForm->windowTitle(), QString("duelpub.lvl \u2192 b.lvl * - Map editor"));
    Form1->ui().Undo1->trigger();
    EXPECT_EQ(MapForm->windowTitle(), QString("duelpub.lvl \u2192 b.lvl - Map editor"));
}

// A level dropped on the editor is opened there, after the unsaved-edits question.
TEST_F(EditorTrustTest, ALevelDroppedOnTheEditorIsEditedThere) {
    fs::copy_file(levelsDir() / "smallmap.lvl", dir_ / "dropped.lvl");
    openEditor();
    session_.map().paintCell(3, 3, 9);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString((dir_ / "dropped.lvl").string()))});
    auto drop = [&] {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(MapForm, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(MapForm, &dropped);
    };
    answers = {2};  // Cancel: the edits stay
    drop();
    EXPECT_EQ(session_.map().grid().at(3, 3), 9);
    answers = {1};  // Discard
    drop();
    EXPECT_EQ(session_.map().grid().countNonEmpty(), 1236u);
    EXPECT_EQ(Form1->ui().Edit1->text().toStdString(), (dir_ / "dropped.lvl").string());
    EXPECT_EQ(asked.size(), 2u);
}

// What leaving unsaved edits does: the question, and each answer.
struct LeaveRow {
    const char* name;
    enum Way { CloseEditor, ExitProgram, EditMapAgain } way;
    bool edited;
    int answer;             // Save 0, Discard 1, Cancel 2; unused when nothing is asked
    bool savePossible;      // the target level can be written
    bool goesOn;            // the editor closes, the program ends, or the map reloads
    bool saved;             // the target level was written
};

void PrintTo(const LeaveRow& row, std::ostream* out) { *out << row.name; }

class LeavingEdits : public MapEditorTest, public ::testing::WithParamInterface<LeaveRow> {};

TEST_P(LeavingEdits, AsksAndDoesWhatTheAnswerSays) {
    const LeaveRow& row = GetParam();
    fs::copy_file(levelsDir() / "smallmap.lvl", dir_ / "a.lvl");
    const fs::path target = row.savePossible ? dir_ / "b.lvl" : dir_ / "missing" / "b.lvl";
    Form1->show();
    Form1->ui().Edit1->setText(QString::fromStdString((dir_ / "a.lvl").string()));
    Form1->ui().Edit2->setText(QString::fromStdString(target.string()));
    Form1->ui().EditSourceMap1->trigger();
    if (row.edited) QTest::mouseClick(MapForm->ui().MapImg, Qt::LeftButton, Qt::NoModifier, {8, 8});
    const std::uint64_t cells = session_.map().grid().countNonEmpty();
    if (row.edited) answers = {row.answer};

    switch (row.way) {
        case LeaveRow::CloseEditor: MapForm->close(); break;
        case LeaveRow::ExitProgram: Form1->ui().Exit1->trigger(); break;
        case LeaveRow::EditMapAgain:
            session_.setSourcePath((dir_ / "missing.lvl").string());
            Form1->ui().EditSourceMap1->trigger();
            break;
    }

    EXPECT_EQ(asked.size(), row.edited ? 1u : 0u);
    if (row.edited) {
        EXPECT_EQ(asked.front(), QString("Save changes to b.lvl?"));
    }
    bool wentOn = false;
    switch (row.way) {
        case LeaveRow::CloseEditor: wentOn = !MapForm->isVisible(); break;
        case LeaveRow::ExitProgram: wentOn = !Form1->isVisible(); break;
        case LeaveRow::EditMapAgain: wentOn = session_.map().grid().countNonEmpty() == 0; break;
    }
    EXPECT_EQ(wentOn, row.goesOn);
    EXPECT_EQ(fs::exists(target), row.saved);
    if (!row.goesOn) {
        // Everything stays as it was, the edits unsaved.
        EXPECT_EQ(session_.map().grid().countNonEmpty(), cells);
        EXPECT_TRUE(session_.mapModified());
        EXPECT_TRUE(MapForm->isVisible());
    }
    if (row.edited && row.answer == 0 && !row.savePossible) {
        EXPECT_TRUE(MapForm->statusText().startsWith("Cannot")) << MapForm->statusText().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LeavingEdits,
    ::testing::Values(
        LeaveRow{"closeUnedited", LeaveRow::CloseEditor, false, 0, true, true, false},
        LeaveRow{"closeSave", LeaveRow::CloseEditor, true, 0, true, true, true},
        LeaveRow{"closeDiscard", LeaveRow::CloseEditor, true, 1, true, true, false},
        LeaveRow{"closeCancel", LeaveRow::CloseEditor, true, 2, true, false, false},
        LeaveRow{"closeSaveFails", LeaveRow::CloseEditor, true, 0, false, false, false},
        LeaveRow{"exitUnedited", LeaveRow::ExitProgram, false, 0, true, true, false},
        LeaveRow{"exitSave", LeaveRow::ExitProgram, true, 0, true, true, true},
        LeaveRow{"exitDiscard", LeaveRow::ExitProgram, true, 1, true, true, false},
        LeaveRow{"exitCancel", LeaveRow::ExitProgram, true, 2, true, false, false},
        LeaveRow{"exitSaveFails", LeaveRow::ExitProgram, true, 0, false, false, false},
        LeaveRow{"editMapUnedited", LeaveRow::EditMapAgain, false, 0, true, true, false},
        LeaveRow{"editMapSave", LeaveRow::EditMapAgain, true, 0, true, true, true},
        LeaveRow{"editMapDiscard", LeaveRow::EditMapAgain, true, 1, true, true, false},
        LeaveRow{"editMapCancel", LeaveRow::EditMapAgain, true, 2, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace karvell::test
