// The region list and the region form both front ends show: rows, which
// region stays chosen, and the form's fields into a region's properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/region_form.h"
#include "editor/region_list.h"
#include "session/session.h"

namespace karvell {
namespace {

// Runs the region list and the region form against the map of a real session, without a window.
// Each test starts with regions a, b and c at places 0, 1 and 2, and finds a region's key through
// its current place. Removals and undos go straight to the map, so the tests tell the list about
// them before they read which region is chosen. The form is made from the region list and a place;
// it hands out fields and turns edited ones back into properties, or applies them to the map as
// one undo step.
class RegionsView : public ::testing::Test {
protected:
    RegionsView() {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a
        // constructor.
        for (const char* name : {"a", "b", "c"}) EXPECT_TRUE(session_.map().regions().add(name).ok);
    }
    // Places shift when a region is removed or comes back, so the same argument can give another
    // region's key later. The place must be below the list's size, as nothing checks it here.
    std::uint32_t key(std::size_t place) const { return session_.map().regions().list()[place].key; }
    std::string chosenName() const {
        const auto place = list_.chosenPlace();
        return place ? session_.map().regions().list()[*place].properties.name : "";
    }
    // As the panel hears of every change of the regions.
    void changed() { list_.regionsChanged(); }

    Session session_;
    // Built from the session's map, so it has to stay declared after session_.
    RegionList list_{session_.map()};
};

TEST_F(RegionsView, AfterADeleteTheNextRegionIsChosenAndAMovedOneStaysChosen) {
    list_.choose(key(1));
    ASSERT_EQ(chosenName(), "b");
    ASSERT_TRUE(session_.map().regions().remove(1).ok);
    changed();
    EXPECT_EQ(chosenName(), "c");  // the one after it
    // "c" slid from place 2 to place 1 when "b" went, so the same place now removes "c".
    ASSERT_TRUE(session_.map().regions().remove(1).ok);
    changed();
    EXPECT_EQ(chosenName(), "a");  // the last gone: the one before
    // Undone, "c" comes back after "a", which stays chosen where it is.
    session_.map().undo();
    changed();
    EXPECT_EQ(chosenName(), "a");
    list_.choose(key(1));
    session_.map().undo();  // "b" back before "c": "c" moves to place 2
    changed();
    EXPECT_EQ(chosenName(), "c");
    EXPECT_EQ(list_.chosenPlace(), std::optional<std::size_t>(2));
    // Place 0 is "a", then "b", then "c". The chosen "c" goes last, and with no neighbour left the
    // chosen key becomes 0.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(session_.map().regions().remove(0).ok);
        changed();
    }
    EXPECT_EQ(list_.chosen(), 0u);
}

TEST_F(RegionsView, NothingChosenStaysSoAndAnUnknownKeyChoosesNothing) {
    ASSERT_TRUE(session_.map().regions().remove(0).ok);
    EXPECT_FALSE(list_.regionsChanged());
    EXPECT_EQ(list_.chosen(), 0u);
    list_.choose(key(0));
    // No region has this key. Choosing it clears the choice of "b" made just above instead of
    // leaving it.
    list_.choose(999999);
    EXPECT_EQ(list_.chosen(), 0u);
}

TEST_F(RegionsView, RowsAndWhatTheViewsDraw) {
    RegionProperties base = session_.map().regions().list()[0].properties;
    base.base = true;
    ASSERT_TRUE(session_.map().regions().setProperties(0, base).ok);
    // The right and bottom edges are exclusive: 40 times 40 gives the 1,600 tiles of the row.
    ASSERT_TRUE(session_.map().regions().rectangle(0, {0, 0, 40, 40}, true).ok);
    list_.choose(key(2));
    list_.setShown(key(1), false);
    const std::vector<RegionRow> rows = list_.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "a");
    EXPECT_EQ(rows[0].tilesText, "1,600");
    EXPECT_EQ(rows[0].what, "base");
    EXPECT_EQ(rows[0].tip, "a: base");
    EXPECT_EQ(rows[1].tip, "b");
    EXPECT_FALSE(rows[1].shown);
    EXPECT_TRUE(rows[2].chosen);
    EXPECT_EQ(rows[0].colour, session_.map().regions().list().colour(0));

    RegionShow show = list_.show();
    // Regions are hidden by key but reported by place: "b" is the false in the middle, and the
    // chosen "c" is on top at place 2.
    EXPECT_EQ(show.shown, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(show.onTop, std::optional<std::size_t>(2));
    list_.setAllShown(false);
    EXPECT_FALSE(list_.show().any());
}

TEST_F(RegionsView, TheFormKeepsAnUntouchedWarpAsWrittenAndMakesANewOneFromTheBoxes) {
    RegionProperties warped = session_.map().regions().list()[0].properties;
    warped.autoWarp = AutoWarp{AutoWarp::kShipsOwn, 300, std::string("duel")};
    ASSERT_TRUE(session_.map().regions().setProperties(0, warped).ok);
    const RegionForm form(session_.map().regions().list(), 0);
    EXPECT_EQ(form.title(), "Properties of region \"a\"");
    EXPECT_EQ(form.kept(), "Nothing else is stored with it.");
    RegionFields fields = form.fields();
    EXPECT_TRUE(fields.autoWarp);
    EXPECT_EQ(fields.warpX, 0);  // where the ship is
    EXPECT_EQ(fields.warpY, 300);
    EXPECT_EQ(fields.arena, "duel");
    // The x box shows 0, yet it reads back as kShipsOwn, so applying an untouched form leaves the
    // warp as it was.
    EXPECT_EQ(form.properties(fields), warped);

    fields.warpX = 512;
    fields.arena = "";
    fields.flags[2] = true;  // no weapons
    // Only the low 24 bits are kept as the colour, so the leading 12 is gone below.
    fields.colour = 0x12345678;
    const RegionProperties made = form.properties(fields);
    EXPECT_EQ(made.autoWarp, (AutoWarp{512, 300, std::nullopt}));
    EXPECT_TRUE(made.noWeapons);
    EXPECT_EQ(made.colour, std::optional<std::uint32_t>(0x345678));
    // The warp boxes still hold 512 and 300; the cleared tick alone drops the warp.
    fields.autoWarp = false;
    EXPECT_FALSE(form.properties(fields).autoWarp);
}

TEST_F(RegionsView, TheFormsFieldsAreWrittenAsOneStepOrRefusedWithTheMapsReason) {
    const RegionForm form(session_.map().regions().list(), 1);
    RegionFields fields = form.fields();
    const std::size_t steps = session_.map().history().undoSteps();
    const struct {
        const char* name;
        int warpX;
        const char* arena;
        const char* refusal;
    } refused[] = {
        {"A", 0, "", "There is a region \"a\" already: the servers look regions up by name"},
        {"b", 2000, "", "An auto-warp goes to x and y from 1 to 1024, or where the ship is"},
    };
    for (const auto& row : refused) {
        fields.name = row.name;
        // An x of 0 stands for no auto-warp in these rows, so "A" can be refused for its name
        // alone: it clashes with "a" because case is ignored.
        fields.autoWarp = row.warpX != 0;
        fields.warpX = row.warpX;
        fields.arena = row.arena;
        const Report report = form.apply(session_.map(), fields);
        EXPECT_FALSE(report.ok) << row.name;
        EXPECT_EQ(report.text, row.refusal);
    }
    EXPECT_EQ(session_.map().history().undoSteps(), steps);
    // Taken afresh, since the old fields still hold the refused warp to 2000.
    fields = form.fields();
    fields.name = "goal";
    EXPECT_EQ(form.apply(session_.map(), fields).text, "Rename region \"b\" to \"goal\"");
    EXPECT_EQ(session_.map().history().undoSteps(), steps + 1);
}

}  // namespace
}  // namespace karvell
