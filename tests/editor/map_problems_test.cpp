// The editor's Problems list: the check of the map document (on the document
// or on a copy another thread may check), its rows, the one gone to and its
// frame over the map.
#include <gtest/gtest.h>

#include <variant>

#include "editor/map_problems.h"
#include "level/region_chunk.h"
#include "session/session.h"

namespace karvell {
namespace {

// A map with a walled-off room, a spawn place in a wall and a region whose
// auto-warp lands in a wall, as the editor would hold them after edits.
class MapProblemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        MapDocument& map = session_.map();
        for (int i = 0; i < 12; ++i) {
            map.paintCell(600 + i, 600, 1);
            map.paintCell(600 + i, 611, 1);
            map.paintCell(600, 600 + i, 1);
            map.paintCell(611, 600 + i, 1);
        }
        map.paintCell(500, 500, 1);
        ASSERT_TRUE(map.regions().add("Trap").ok);
        ASSERT_TRUE(map.regions().rectangle(0, {520, 520, 523, 523}, true).ok);
        RegionProperties properties = map.regions().list()[0].properties;
        properties.autoWarp = AutoWarp{500, 500, std::nullopt};
        ASSERT_TRUE(map.regions().setProperties(0, properties).ok);
        settings_.spawns = {{0, 500, 500, 0}};
    }

    Session session_;
    ArenaSettings settings_ = ArenaSettings::svs();
};

TEST_F(MapProblemsTest, ACopyIsCheckedAsTheDocumentIsAndTheCopyStaysAsItWas) {
    const std::vector<Problem> problems = checkDocument(session_, settings_);
    std::vector<ProblemKind> kinds;
    for (const Problem& p : problems) kinds.push_back(p.kind);
    EXPECT_EQ(kinds, (std::vector<ProblemKind>{ProblemKind::AutoWarpIntoWall, ProblemKind::SpawnInWall,
                                               ProblemKind::SpawnNoRoom, ProblemKind::UnreachableArea}));
    const MapToCheck copy = mapToCheck(session_, settings_);
    // An edit after the copy was made is not the copy's.
    session_.map().paintCell(500, 500, 0);
    EXPECT_EQ(checkCopy(copy), problems);
    EXPECT_NE(checkDocument(session_, settings_), problems);
}

TEST_F(MapProblemsTest, RowsNameTheirPlaceAndTheOneGoneToStaysChosenAndFramed) {
    ProblemList list;
    EXPECT_EQ(list.summary(), "Not checked yet");
    list.set(checkDocument(session_, settings_), "the settings of spawn.conf");
    EXPECT_EQ(list.summary(), "4 problems, checked with the settings of spawn.conf");
    const std::vector<ProblemRow>& rows = list.rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].kind, "spawn-in-wall");
    EXPECT_EQ(rows[1].place, "(500, 500)");
    EXPECT_EQ(rows[3].kind, "unreachable-area");
    EXPECT_EQ(rows[3].place, "(601, 601), 10 x 10 cells");
    EXPECT_EQ(rows[3].sentence.rfind("An open area of 100 cells from (601, 601) to (610, 610)", 0), 0u) << rows[3].sentence;

    EXPECT_EQ(list.choose(3), (CellPoint{606, 606}));
    DrawOps ops;
    list.draw(ops);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(std::get<CellFrame>(ops[0]).cells, (Rect{601, 601, 611, 611}));
    EXPECT_EQ(std::get<CellFrame>(ops[0]).colour, kProblemFrame);
    EXPECT_EQ(list.choose(9), std::nullopt);
    EXPECT_EQ(list.chosen(), std::optional<std::size_t>(3));

    // Checked again after the wall at the spawn and the warp's target went:
    // the room, now the only row, is still the one chosen.
    session_.map().paintCell(500, 500, 0);
    list.set(checkDocument(session_, settings_), "the settings of spawn.conf");
    ASSERT_EQ(list.rows().size(), 1u);
    EXPECT_EQ(list.chosen(), std::optional<std::size_t>(0));
    // Walled in no more (a gap of two cells lets a ship through), the room's frame goes with it.
    session_.map().paintCell(600, 605, 0);
    session_.map().paintCell(600, 606, 0);
    list.set(checkDocument(session_, settings_), "svs's settings");
    EXPECT_EQ(list.chosen(), std::nullopt);
    ops.clear();
    list.draw(ops);
    EXPECT_TRUE(ops.empty());
    session_.map().paintCell(520, 520, 0);
    list.clear();
    EXPECT_FALSE(list.checked());
}

}  // namespace
}  // namespace karvell
