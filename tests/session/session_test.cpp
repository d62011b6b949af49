/*
 * Tests what a Session's commands do to its state, what they report and whom they tell: table
 * entries, tileset loads, swapping, editing and saving a map, painting, orientation flags and the
 * wording of reports. A typical test brings a session to a known state, attaches a Recorder, runs
 * a command and compares the Report, the state and the notices in their order. Swap goes straight
 * from the source path to the target path through the table. Edit Map first reads the source level
 * into a grid with its metadata, and Save then writes that grid through the table.
 */
#include "session/session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "tileset/bmp.h"
#include "tileset/tileset_test_util.h"

namespace karvell {
namespace {

namespace fs = std::filesystem;

// Writes down every notice, in order.
class Recorder : public SessionObserver {
public:
    // Listens for exactly its own lifetime. Declare it after the session, so that it is destroyed
    // first and can still remove itself.
    explicit Recorder(Session& session) : session_(session) { session_.addObserver(this); }
    ~Recorder() { session_.removeObserver(this); }

    std::vector<std::string> notices;

    void sourceTilesetChanged() override { notices.push_back("source tileset"); }
    void targetTilesetChanged() override { notices.push_back("target tileset"); }
    void tableChanged(int source) override {
        notices.push_back(source == kWholeTable ? "table" : "entry " + std::to_string(source));
    }
    void cellChanged(int x, int y) override {
        notices.push_back("cell " + std::to_string(x) + "," + std::to_string(y));
    }
    void gridReloaded() override { notices.push_back("grid"); }
    void pathsChanged() override { notices.push_back("paths"); }
    void flagsChanged() override { notices.push_back("flags"); }

private:
    Session& session_;
};

using Notices = std::vector<std::string>;

struct EntryRow {
    // Also used as the last part of the test's name, so it must be unique and made of letters and
    // digits only.
    const char* name;
    // Wider than a tile code, so that values such as 300 and -5 reach setTableEntry as typed and
    // are not wrapped into 0-255 on the way.
    long long source, target;
    // With the check on, codes above 190 are refused for having no picture. With it off, only the
    // range 0-255 is enforced.
    bool verify;
    EntryOutcome outcome;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const EntryRow& row, std::ostream* out) { *out << row.name; }

class TableEntryRule : public ::testing::TestWithParam<EntryRow> {};

TEST_P(TableEntryRule, StoresOnlyWhatTheRuleAllows) {
    const EntryRow& row = GetParam();
    Session session;
    Recorder recorder(session);
    EXPECT_EQ(session.translation().setTableEntry(row.source, row.target, row.verify), row.outcome);
    SwapTable want;
    // A new SwapTable is the identity, so for a refused row the comparison below demands an
    // untouched table. set() is reached only by rows whose codes both lie in 0-255.
    if (row.outcome == EntryOutcome::Stored) want.set(row.source, row.target);
    EXPECT_EQ(session.translation().table(), want);
    EXPECT_EQ(recorder.notices, row.outcome == EntryOutcome::Stored
                                    ? Notices{"entry " + std::to_string(row.source)}
                                    : Notices{});
}

// The rows sit around two limits. 190 is the last code with a picture: 191 fails on either side
// when checked, while 250 -> 255 passes unchecked. 255 is the last code of all, so 300 and
// negative values fail even unchecked. Zero is stored on both sides.
INSTANTIATE_TEST_SUITE_P(
    Rows, TableEntryRule,
    ::testing::Values(
        EntryRow{"plain", 5, 9, true, EntryOutcome::Stored},
        EntryRow{"targetZero", 5, 0, true, EntryOutcome::Stored},
        EntryRow{"highCodesUnverified", 250, 255, false, EntryOutcome::Stored},
        EntryRow{"sourceZeroWhileTyping", 0, 7, true, EntryOutcome::Stored},
        EntryRow{"targetAbove190Verified", 5, 191, true, EntryOutcome::TargetHasNoPicture},
        EntryRow{"sourceAbove190Verified", 191, 5, true, EntryOutcome::SourceHasNoPicture},
        EntryRow{"targetTyped300", 5, 300, false, EntryOutcome::TargetOutOfRange},
        EntryRow{"targetNegative", 5, -1, false, EntryOutcome::TargetOutOfRange},
        EntryRow{"sourceTypedNegative", -5, 9, false, EntryOutcome::SourceOutOfRange},
        // Typed 300 in the source and the rule checked: refused for its size first.
        EntryRow{"sourceTyped300Verified", 300, 9, true, EntryOutcome::SourceHasNoPicture},
        EntryRow{"sourceTyped300", 300, 9, false, EntryOutcome::SourceOutOfRange}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionTable, StoringTheSameValueAgainAnnouncesNothingAndResetAnnouncesTheWholeTable) {
    Session session;
    Recorder recorder(session);
    // Code 4 already translates to itself. Stored therefore means that the rule allows the entry,
    // not that anything changed, and observers hear nothing.
    EXPECT_EQ(session.translation().setTableEntry(4, 4, true), EntryOutcome::Stored);
    EXPECT_TRUE(recorder.notices.empty());
    session.translation().setTableEntry(4, 8, true);
    const Report report = session.translation().resetTable();
    EXPECT_EQ(report.text, "Every code translates to itself again");
    EXPECT_EQ(session.translation().table(), SwapTable{});
    EXPECT_EQ(recorder.notices, (Notices{"entry 4", "table"}));
}

TEST(SessionTable, SourceCodesThePickersAccept) {
    // The pickers take 1-190 with the check on and 1-255 with it off. Zero is refused here,
    // although setTableEntry stores a source of 0 while the user is typing.
    EXPECT_TRUE(TranslationDocument::acceptsSource(1, true));
    EXPECT_TRUE(TranslationDocument::acceptsSource(190, true));
    EXPECT_FALSE(TranslationDocument::acceptsSource(191, true));
    EXPECT_TRUE(TranslationDocument::acceptsSource(255, false));
    EXPECT_FALSE(TranslationDocument::acceptsSource(0, false));
    EXPECT_FALSE(TranslationDocument::acceptsSource(256, false));
}

class SessionFiles : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so the picture and the directory both exist
    // when the file is written.
    SessionFiles() { saveBmp(tiles_, dir_ / "tiles.bmp"); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // 304 by 160 pixels are 19 columns and 10 rows of 16-pixel tiles, one cell for each of the 190
    // codes with a picture.
    Image tiles_ = test::patternedImage({"bpp8", 8, false, {}, BmpHeader::Windows, 256}, 304, 160);
    test::TempDir dir_;
};

TEST_F(SessionFiles, SourceLevelSetsThePathThenLoadsSourceBeforeTarget) {
    Session session;
    Recorder recorder(session);
    const std::string level = (test::levelsDir() / "duelpub.lvl").string();
    const Report report = session.acceptSourceLevel(level);
    EXPECT_TRUE(report.ok);
    EXPECT_EQ(report.text, "Loaded the tileset of " + level + " into both tilesets");
    // There is no "grid" notice: accepting a source level loads its tileset, but the map in the
    // editor waits for Edit Map.
    EXPECT_EQ(recorder.notices, (Notices{"paths", "source tileset", "target tileset"}));
    EXPECT_EQ(session.sourcePath(), level);
    EXPECT_EQ(session.translation().sourceTileset(), loadBmp(level));
    EXPECT_EQ(session.translation().targetTileset(), session.translation().sourceTileset());
}

// The source tileset is told while the target still holds the old picture:
// a window redrawing on the first notice shows each tileset as it is.
TEST_F(SessionFiles, BothTilesetsAreReadAndToldOneAfterTheOther) {
    class Watcher : public SessionObserver {
    public:
        explicit Watcher(const Session& s) : session(s) {}
        // Copies the target during the notice itself. Looking after acceptSourceLevel returns
        // would show only the final state and miss the order.
        void sourceTilesetChanged() override { targetAtSourceNotice = session.translation().targetTileset(); }
        const Session& session;
        Image targetAtSourceNotice;
    };
    Session session;
    const Image old(3, 3, 8);
    session.translation().setTargetTileset(old);
    Watcher watcher(session);
    // This observer does not register itself, so the test adds it and must remove it before the
    // local goes out of scope.
    session.addObserver(&watcher);
    EXPECT_TRUE(session.acceptSourceLevel(path("tiles.bmp")).ok);
    session.removeObserver(&watcher);
    EXPECT_EQ(watcher.targetAtSourceNotice, old);
    EXPECT_EQ(session.translation().sourceTileset(), tiles_);
    EXPECT_EQ(session.translation().targetTileset(), tiles_);
}

TEST_F(SessionFiles, AFailedLoadChangesNothingAndPutsThePathBack) {
    Session session;
    // start() fills both tilesets from the file but sets no source path, so the path has no
    // earlier level to go back to.
    session.translation().start(dir_ / "tiles.bmp");
    // Makes the target differ from the source, so a failed load that copied one over the other
    // would be noticed.
    session.translation().transformTargetTiles(TileTransform::RotateRight);
    const Image target = session.translation().targetTileset();
    Recorder recorder(session);

    // Cut inside its colour table: the tileset cannot be read at all.
    std::vector<std::uint8_t> head = test::readBytes(test::levelsDir() / "duelpub.lvl");
    // A BMP begins with a 14-byte file header and commonly a 40-byte info header. The colour table
    // then starts at byte 54, and a cut at byte 100 falls inside it.
    head.resize(100);
    test::writeBytes(dir_ / "damaged.lvl", head);
    const std::string level = path("damaged.lvl");
    const Report report = session.acceptSourceLevel(level);
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.text, "Cannot read a tileset from \"" + level + "\": it ends inside its colour table");
    // The path box goes back to the level the tilesets came from (none yet).
    EXPECT_EQ(recorder.notices, (Notices{"paths", "paths"}));
    EXPECT_EQ(session.sourcePath(), "");
    EXPECT_EQ(session.translation().sourceTileset(), tiles_);
    EXPECT_EQ(session.translation().targetTileset(), target);

    // Loading one tileset on its own does not touch the source path, so unlike the failure above
    // these two announce nothing at all.
    recorder.notices.clear();
    EXPECT_FALSE(session.translation().loadTargetTileset(path("missing.bmp")).ok);
    EXPECT_FALSE(session.translation().loadSourceTileset(level).ok);
    EXPECT_TRUE(recorder.notices.empty());
    EXPECT_EQ(session.translation().targetTileset(), target);
}

TEST_F(SessionFiles, ANewTargetLevelIsOnlyAPath) {
    Session session;
    session.translation().start(dir_ / "tiles.bmp");
    Recorder recorder(session);
    const Report report = session.acceptTargetLevel(path("new.lvl"));
    EXPECT_EQ(report.text, "New target level " + path("new.lvl") + ": Swap tiles! will create it");
    // Neither a tileset nor the grid is announced: the file does not exist yet, and the target
    // tileset stays the one from start().
    EXPECT_EQ(recorder.notices, Notices{"paths"});
    EXPECT_EQ(session.translation().targetTileset(), tiles_);
}

TEST_F(SessionFiles, SwapAndSaveReportWhatTheyWrote) {
    Session session;
    session.translation().start(dir_ / "tiles.bmp");
    const fs::path source = dir_ / "duelpub.lvl";
    fs::copy_file(test::levelsDir() / "duelpub.lvl", source);
    // Sets only the path. acceptSourceLevel would also replace both tilesets with the level's own.
    session.setSourcePath(source.string());

    EXPECT_EQ(session.swap().text, "Choose a target level first");
    session.setTargetPath(path("b.lvl"));
    // Translating to 0 empties the cell. The level has 8,876 tiles, 676 of them with code 171, so
    // 8,200 are written and 676 are reported as dropped.
    session.translation().setTableEntry(171, 0, true);
    const Report swapped = session.swap();
    EXPECT_TRUE(swapped.ok);
    EXPECT_EQ(swapped.text, "Swapped 8,200 tiles into " + path("b.lvl") +
                                " (676 dropped; 4 regions, 6 attributes, 1 other chunk kept). 676 "
                                "safe-zone tiles are dropped");

    session.setTargetPath(path("c.lvl"));  // Save writes the target named at Edit Map
    const Report loaded = session.editMap();
    // All 8,876 tiles are loaded, because the grid holds the source codes as read. The table is
    // applied on saving, which is why the drop shows up only there.
    EXPECT_EQ(loaded.text, "Loaded 8,876 tiles of " + source.string() + " into the editor");
    // The metadata "Edit Map" read goes into the saved level too; the cells
    // the table empties are told as the swap tells them.
    EXPECT_EQ(session.saveMap().text, "Saved 8,200 tiles to " + path("c.lvl") +
                                          " (676 dropped; 4 regions, 6 attributes, 1 other chunk kept). "
                                          "676 safe-zone tiles are dropped");
}

// Without a target tileset the new level has no head to carry the regions
// and attributes: a warning of its own, after what the command did.
TEST_F(SessionFiles, SwapAndSaveWithoutATilesetWarnThatTheMetadataIsLeftOut) {
    Session session;
    // A start file that cannot be read leaves the tilesets empty, which is the state this test
    // needs; the assertion below makes sure of it.
    session.translation().start(dir_ / "missing.bmp");
    ASSERT_TRUE(session.translation().targetTileset().empty());
    const fs::path source = test::levelsDir() / "duelpub.lvl";
    session.setSourcePath(source.string());
    session.setTargetPath(path("b.lvl"));
    // Passed on in two forms: as an entry in Report::warnings and as the tail of the text. The
    // command still counts as ok, since the tiles themselves are written.
    const Warning lost{WarningKind::Metadata, "metadata left out: the target tileset is empty"};

    const Report swapped = session.swap();
    EXPECT_TRUE(swapped.ok);
    // The table is still the identity, so all 8,876 tiles go through and none is dropped.
    EXPECT_EQ(swapped.text, "Swapped 8,876 tiles into " + path("b.lvl") +
                                " (0 dropped); metadata left out: the target tileset is empty");
    EXPECT_EQ(swapped.warnings, Warnings{lost});

    session.setTargetPath(path("c.lvl"));  // Save writes the target named at Edit Map
    session.editMap();
    const Report saved = session.saveMap();
    EXPECT_TRUE(saved.ok);
    EXPECT_EQ(saved.text, "Saved 8,876 tiles to " + path("c.lvl") +
                              " (0 dropped); metadata left out: the target tileset is empty");
    EXPECT_EQ(saved.warnings, Warnings{lost});
}

TEST_F(SessionFiles, UndoingAnEditMapBringsBackTheMetadataReadWithTheGrid) {
    Session session;
    session.translation().start(dir_ / "tiles.bmp");
    session.setSourcePath((test::levelsDir() / "smallmape.lvl").string());
    session.editMap();
    ASSERT_TRUE(session.map().metadata().section);
    // A copy, since the next Edit Map replaces the metadata held by the map.
    const LevelMetadata first = session.map().metadata();

    session.setSourcePath((test::levelsDir() / "smallmap.lvl").string());  // same tiles, no metadata
    session.editMap();
    EXPECT_FALSE(session.map().metadata().section);
    // Both levels have the same tiles, so only the metadata can show that the undo worked. It also
    // shows that Edit Map is a step of its own even when no cell differs.
    EXPECT_EQ(session.map().undo().text, "Undid Edit Map");
    EXPECT_EQ(session.map().metadata(), first);

    // Edit Map ran with no target path set, so the save uses the one named here.
    session.setTargetPath(path("out.lvl"));
    // The source path still names smallmap.lvl, which has no metadata. The kept region proves that
    // Save takes it from the map as undo left it and does not read the source again.
    EXPECT_EQ(session.saveMap().text,
              "Saved 1,236 tiles to " + path("out.lvl") + " (0 dropped; 1 region kept)");
    session.map().redo();
    EXPECT_FALSE(session.map().metadata().section);
}

TEST_F(SessionFiles, EditMapOnAMissingLevelGivesAnEmptyGridAndSaysSo) {
    Session session;
    // Gives the grid something to lose: the zero count below then shows that the failed load
    // emptied it.
    session.map().paintCell(3, 3, 9);
    Recorder recorder(session);
    session.setSourcePath(path("missing.lvl"));
    const Report report = session.editMap();
    EXPECT_FALSE(report.ok);
    EXPECT_TRUE(report.text.starts_with("Cannot open source level")) << report.text;
    EXPECT_TRUE(report.text.ends_with("; the editor shows an empty map")) << report.text;
    EXPECT_EQ(session.map().grid().countNonEmpty(), 0u);
    // The grid is announced although the command failed, because its content was replaced by an
    // empty map.
    EXPECT_EQ(recorder.notices, (Notices{"paths", "grid"}));
}

TEST(SessionGrid, PaintingAnnouncesOnlyChangedCellsInsideTheMap) {
    Session session;
    Recorder recorder(session);
    // 1023 is the last column. Of the four calls only this one changes a cell: the next repeats
    // the value, and the other two lie just outside the map. The return value and the notices must
    // agree on that.
    EXPECT_TRUE(session.map().paintCell(1023, 0, 7));
    EXPECT_FALSE(session.map().paintCell(1023, 0, 7));
    EXPECT_FALSE(session.map().paintCell(1024, 0, 7));
    EXPECT_FALSE(session.map().paintCell(0, -1, 7));
    EXPECT_EQ(session.map().grid().countNonEmpty(), 1u);
    EXPECT_EQ(recorder.notices, Notices{"cell 1023,0"});
}

TEST(SessionFlags, TogglesKeepTheRotationsApartAndAnnounceEachChange) {
    Session session;
    Recorder recorder(session);
    session.translation().toggleRotateRight();
    session.translation().toggleRotateLeft();
    session.translation().toggleMirrorTopBottom();
    // Three toggles leave only two flags set, because the two rotations exclude each other. Each
    // call still sends a single notice.
    EXPECT_EQ(session.translation().orientationFlags(), (OrientationFlags{false, true, true, false}));
    EXPECT_EQ(recorder.notices, (Notices{"flags", "flags", "flags"}));
}

TEST(SessionIsolation, TwoSessionsDoNotShareState) {
    Session a, b;
    // Listens to b while only a is changed, so a notice sent through shared state would show up
    // here. The calls below touch the table, grid, path, flags and target tileset in turn.
    Recorder heardByB(b);
    a.translation().setTableEntry(5, 9, false);
    a.map().paintCell(1, 1, 3);
    a.setSourcePath("a.lvl");
    a.translation().toggleMirrorLeftRight();
    a.translation().setTargetTileset(Image(16, 16, 24));
    EXPECT_EQ(b.translation().table(), SwapTable{});
    EXPECT_EQ(b.map().grid().countNonEmpty(), 0u);
    EXPECT_TRUE(b.sourcePath().empty());
    EXPECT_EQ(b.translation().orientationFlags(), OrientationFlags{});
    EXPECT_TRUE(b.translation().targetTileset().empty());
    EXPECT_TRUE(heardByB.notices.empty());
}

TEST(Reports, ThousandsAndCounts) {
    // 999 and 1,000 lie on either side of the first separator; the last row needs two.
    const std::vector<std::pair<std::uint64_t, std::string>> rows = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {8876, "8,876"}, {1048576, "1,048,576"}};
    for (const auto& [n, text] : rows) EXPECT_EQ(withThousands(n), text);
    EXPECT_EQ(countOf(1, "tile", "tiles"), "1 tile");
    EXPECT_EQ(countOf(1236, "tile", "tiles"), "1,236 tiles");
    // Error texts begin in lower case so that they can follow other words, as in "The table stays
    // as it was: cannot open". Standing alone, they need the capital.
    EXPECT_EQ(statusSentence("cannot open x"), "Cannot open x");
    EXPECT_EQ(statusSentence(""), "");
}

// A result with the given counts: exact matches first, then near ones; of the
// codes left, the first `withoutPicture` have no source cell.
TileMatchResult matchResult(int exact, int near, int left, int withoutPicture = 0) {
    TileMatchResult result;
    // Starts at 1, as code 0 has no tile, and is shared by the mark calls so that the kinds fill
    // one unbroken run. For 172, 11, 7 and 3, codes 1-172 are exact, 173-183 near, 184-186 without
    // picture and 187-190 without match.
    int code = 1;
    auto mark = [&](int n, TileMatch kind) {
        for (int i = 0; i < n; ++i) result.kinds[static_cast<std::size_t>(code++)] = kind;
    };
    mark(exact, TileMatch::Exact);
    mark(near, TileMatch::Near);
    mark(withoutPicture, TileMatch::NoPicture);
    // Codes without a picture are part of `left`, so withoutPicture must not exceed it.
    mark(left - withoutPicture, TileMatch::NoMatch);
    result.exact = exact;
    result.near = near;
    result.left = left;
    return result;
}

TEST(Reports, MatchSentence) {
    // The left codes are the last ones of 1-190; the level uses the listed codes.
    struct Row {
        int exact, near, left, withoutPicture;
        std::vector<int> used;  // empty: no source level
        std::string text;
    };
    // In the first row codes 184-190 are left. Of the used codes, 185 and 190 are among them, 1
    // was matched and 200 lies past 190, which gives "2 of them". The second row shows that a left
    // code counts as used even when it has no source picture. The rows with one code left need the
    // singular wording.
    const std::vector<Row> rows = {
        {172, 11, 7, 0, {1, 185, 190, 200},
         "Matched 172 tiles exactly and 11 nearly; 7 left as they were, 2 of them used by the "
         "source level"},
        {172, 11, 7, 3, {184, 185}, "Matched 172 tiles exactly and 11 nearly; 7 left as they "
                                    "were, 2 of them used by the source level"},
        {172, 11, 7, 0, {}, "Matched 172 tiles exactly and 11 nearly; 7 left as they were"},
        {172, 11, 7, 0, {1, 2}, "Matched 172 tiles exactly and 11 nearly; 7 left as they were, "
                                "none of them used by the source level"},
        {1, 0, 189, 0, {}, "Matched 1 tile exactly and 0 nearly; 189 left as they were"},
        {0, 189, 1, 0, {190}, "Matched 0 tiles exactly and 189 nearly; 1 left as it was, used "
                              "by the source level"},
        {0, 189, 1, 0, {5}, "Matched 0 tiles exactly and 189 nearly; 1 left as it was, not "
                            "used by the source level"},
        {190, 0, 0, 0, {3}, "Matched 190 tiles exactly and 0 nearly; none left as they were"},
    };
    for (const Row& row : rows) {
        CodeCounts usage{};
        // The amount does not matter as long as it is not zero: the sentence counts codes in use,
        // not tiles.
        for (const int code : row.used) usage[static_cast<std::size_t>(code)] = 12;
        const TileMatchResult result =
            matchResult(row.exact, row.near, row.left, row.withoutPicture);
        // A null pointer means that there is no source level, and the sentence leaves usage out.
        // Passing counts that are all zero would instead claim that none of the codes is used.
        EXPECT_EQ(matchSentence(result, row.used.empty() ? nullptr : &usage), row.text);
    }
}

}  // namespace
}  // namespace karvell
