// What the views hear of the content beside the grid: each kind's edit, its
// undo and redo, and "Edit Map" and its undo name the kinds they changed, and
// where, so that a view showing regions or wall sets redraws and no other does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "session/session.h"
#include "test_support.h"

namespace karvell {
namespace {

std::string noticeOf(const char* kind, const Rect& r) {
    if (r.width() <= 0) return kind;
    return std::string(kind) + " " + std::to_string(r.left) + "," + std::to_string(r.top) + " to " +
           std::to_string(r.right) + "," + std::to_string(r.bottom);
}

class ContentRecorder : public SessionObserver {
public:
    std::vector<std::string> notices;
    void contentChanged(const ContentKind& kind, const Rect& r) override { notices.push_back(noticeOf(kind.name, r)); }
    void gridReloaded() override { notices.push_back("reloaded"); }
    void gridReplaced() override { notices.push_back("replaced"); }
    std::vector<std::string> taken() { return std::exchange(notices, {}); }
};

using Notices = std::vector<std::string>;

TEST(ContentChanges, EachEditNamesItsKindAndEditMapNamesThemAll) {
    Session session;
    session.setSourcePath((test::levelsDir() / "hockey.lvl").string());
    session.editMap();
    ContentRecorder recorder;
    session.addObserver(&recorder);
    MapDocument& map = session.map();
    const Notices everything{"regions 0,0 to 1024,1024", "wall sets 0,0 to 1024,1024"};
    const RegionTiles& first = *map.regions().list()[0].tiles;
    const Rect firstRegion{first.left() * 64, first.top(), first.right() * 64, first.bottom()};

    struct Row {
        const char* what;
        std::function<Report()> edit;
        Notices notices;
    };
    const std::vector<Row> rows{
        // Every region after a new one may change its colour with its place.
        {"new region", [&] { return map.regions().add("Goal"); }, {"regions 0,0 to 1024,1024"}},
        // A new name or colour: the region's own cells.
        {"a rename", [&] { return map.regions().rename(0, "Renamed"); }, {noticeOf("regions", firstRegion)}},
        {"a wall slot", [&] { return map.walls().setSlots(0, {{0, 7}}, session.translation().table()); }, {"wall sets"}},
        // Nothing shows the attributes while they change.
        {"the attributes", [&] { return map.attributes().set({{std::nullopt, {"ZONE", "Test"}}}); }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(row.edit().ok);
        EXPECT_EQ(recorder.taken(), row.notices);
        session.map().undo();
        EXPECT_EQ(recorder.taken(), row.notices);
        session.map().redo();
        EXPECT_EQ(recorder.taken(), row.notices);
    }

    // A region's cells: the regions over their bounds.
    ASSERT_TRUE(map.regions().rectangle(12, {100, 200, 110, 205}, true).ok);
    const Notices cells = recorder.taken();
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].rfind("regions ", 0), 0u) << cells[0];

    session.editMap();
    EXPECT_EQ(recorder.taken(), (Notices{"reloaded", everything[0], everything[1]}));
    session.map().undo();
    EXPECT_EQ(recorder.taken(), (Notices{"replaced", everything[0], everything[1]}));
    session.removeObserver(&recorder);
}

}  // namespace
}  // namespace karvell
