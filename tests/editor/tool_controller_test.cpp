// The editor's tools without a window: what a press, a move and a release do
// to the map and to the frames the window draws over it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "session/session.h"
#include "editor/tool_controller.h"
#include "map/line_cells.h"

namespace karvell {
namespace {

// A line joins its ends with 8-connected cells, one a column or a row of the
// longer axis, none farther than half a cell from the true line.
TEST(VisitLine, JoinsItsEndsWithoutGapsOrDetours) {
    const std::vector<std::pair<CellPoint, CellPoint>> lines = {
        {{0, 0}, {0, 0}},   {{0, 0}, {9, 0}},    {{0, 0}, {0, -7}},   {{3, 3}, {10, 10}},
        {{0, 0}, {13, 4}},  {{0, 0}, {-4, 13}},  {{5, -2}, {-20, 7}}, {{-3, 1000}, {1030, 2}},
    };
    for (const auto& [a, b] : lines) {
        std::vector<CellPoint> cells;
        visitLine(a, b, [&](CellPoint c) { cells.push_back(c); });
        const int dx = b.x - a.x, dy = b.y - a.y;
        ASSERT_EQ(cells.size(), static_cast<std::size_t>(std::max(std::abs(dx), std::abs(dy)) + 1));
        EXPECT_EQ(cells.front(), a);
        EXPECT_EQ(cells.back(), b);
        for (std::size_t i = 1; i < cells.size(); ++i) {
            EXPECT_LE(std::abs(cells[i].x - cells[i - 1].x), 1);
            EXPECT_LE(std::abs(cells[i].y - cells[i - 1].y), 1);
        }
        for (const CellPoint c : cells) {
            // Distance from the line through a and b, in cells along the shorter axis.
            const double cross = std::abs(double(dx) * (c.y - a.y) - double(dy) * (c.x - a.x));
            const double longer = std::max(std::abs(dx), std::abs(dy));
            if (longer > 0) EXPECT_LE(cross / longer, 0.5 + 1e-9);
        }
    }
}

class ToolControllerTest : public ::testing::Test {
protected:
    DrawOps overlay() const { return tools_.overlay({0, 0, 100, 100}, 16, false); }
    // The overlay's frame of that colour; empty when it has none.
    Rect frame(Rgba colour) const {
        for (const DrawOp& op : overlay())
            if (const auto* f = std::get_if<CellFrame>(&op); f && f->colour == colour) return f->cells;
        return {};
    }
    // The overlay's tiles (a paste's or a move's); none when it shows none.
    std::optional<PreviewBlock> tiles() const {
        for (const DrawOp& op : overlay())
            if (const auto* t = std::get_if<PreviewBlock>(&op)) return *t;
        return std::nullopt;
    }

    Session session_;
    ToolController tools_{session_};
};

TEST_F(ToolControllerTest, AStrokeBetweenFarPointsIsOneStepOfEveryCell) {
    session_.setPaintCode(9);
    tools_.press(PointerButton::Left, false, {10, 10});
    tools_.move({true}, {20, 14});
    tools_.move({true}, {20, 30});
    const ToolOutcome end = tools_.release({}, {20, 30});
    std::size_t count = 0;
    visitLine({10, 10}, {20, 14}, [&](CellPoint c) { EXPECT_EQ(session_.grid().at(c.x, c.y), 9); ++count; });
    visitLine({20, 14}, {20, 30}, [&](CellPoint c) { EXPECT_EQ(session_.grid().at(c.x, c.y), 9); ++count; });
    EXPECT_EQ(session_.grid().countNonEmpty(), count - 1);  // (20, 14) ends one line and starts the next
    ASSERT_TRUE(end.report);
    EXPECT_EQ(end.report->text, "Paint of " + std::to_string(count - 1) + " cells");
    session_.undo();
    EXPECT_EQ(session_.grid().countNonEmpty(), 0u);
}

TEST_F(ToolControllerTest, TheRightButtonAndTheEraserEmptyCells) {
    session_.fillRectangle({0, 0, 40, 40}, 5);
    tools_.press(PointerButton::Right, false, {0, 5});
    tools_.move({false, false, true}, {9, 5});
    tools_.release({}, {9, 5});
    tools_.setTool("eraser");
    tools_.press(PointerButton::Left, false, {0, 7});
    tools_.move({true}, {9, 7});
    tools_.release({}, {9, 7});
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(session_.grid().at(x, 5), 0);
        EXPECT_EQ(session_.grid().at(x, 6), 5);
        EXPECT_EQ(session_.grid().at(x, 7), 0);
    }
    EXPECT_EQ(session_.undoCaption(), "Undo Erase");
}

TEST_F(ToolControllerTest, ASelectionDraggedInsideItselfMovesWithAPreviewOfItsTiles) {
    session_.fillRectangle({4, 4, 6, 6}, 7);
    tools_.setTool("select");
    tools_.press(PointerButton::Left, false, {4, 4});
    tools_.move({true}, {5, 5});
    EXPECT_EQ(frame(kSelectionFrame), (Rect{4, 4, 6, 6}));
    tools_.release({}, {5, 5});
    EXPECT_EQ(tools_.selection(), (Rect{4, 4, 6, 6}));

    tools_.press(PointerButton::Left, false, {5, 5});
    tools_.move({true}, {8, 6});
    const auto preview = tiles();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->at, (CellPoint{7, 5}));
    EXPECT_EQ(preview->block->codes, (std::vector<std::uint8_t>{7, 7, 7, 7}));
    EXPECT_EQ(frame(kSelectionFrame), (Rect{7, 5, 9, 7}));
    EXPECT_EQ(session_.grid().at(4, 4), 7);  // nothing moves before the release
    tools_.release({}, {8, 6});
    EXPECT_EQ(session_.grid().at(4, 4), 0);
    EXPECT_EQ(session_.grid().at(8, 6), 7);
    EXPECT_EQ(tools_.selection(), (Rect{7, 5, 9, 7}));
    EXPECT_FALSE(tiles());
}

TEST_F(ToolControllerTest, APasteFollowsThePointerUntilAClickOrEscape) {
    EXPECT_FALSE(tools_.startPaste({0, 0}).ok);  // nothing copied yet
    session_.fillRectangle({0, 0, 2, 1}, 3);
    tools_.setTool("select");
    tools_.press(PointerButton::Left, false, {0, 0});
    tools_.release({}, {1, 0});
    EXPECT_EQ(tools_.copy().text, "Copied 2 \u00D7 1 cells");
    tools_.startPaste({50, 50});
    tools_.move({}, {60, 61});
    EXPECT_EQ(frame(kPasteFrame), (Rect{60, 61, 62, 62}));
    EXPECT_EQ(tools_.hint(), "Click to place the copy; Escape drops it");
    tools_.escape();
    EXPECT_FALSE(tools_.pasteFloating());
    EXPECT_NE(tools_.hint(), "Click to place the copy; Escape drops it");
    EXPECT_EQ(session_.grid().countNonEmpty(), 2u);

    tools_.startPaste({50, 50});
    tools_.move({}, {60, 61});
    tools_.press(PointerButton::Left, false, {60, 61});
    tools_.release({}, {60, 61});
    EXPECT_EQ(session_.grid().at(61, 61), 3);
    EXPECT_EQ(session_.undoCaption(), "Undo Paste");
}

TEST_F(ToolControllerTest, ADeleteOfNothingMakesNoStep) {
    EXPECT_FALSE(tools_.deleteSelection());  // no selection
    tools_.selectAll();
    const auto report = tools_.deleteSelection();  // an empty map
    ASSERT_TRUE(report);
    EXPECT_EQ(report->text, "Delete changed nothing");
    EXPECT_FALSE(session_.history().canUndo());
    session_.paintCell(3, 3, 1);
    session_.paintCell(4, 3, 1);
    tools_.deleteSelection();
    EXPECT_EQ(session_.undo().text, "Undid Delete of 2 cells");
}

TEST_F(ToolControllerTest, AltPicksWithAnyToolAndPaintsNothing) {
    session_.paintCell(3, 3, 44);
    session_.setTableEntry(44, 45, false);  // painted cells are saved as they are
    tools_.press(PointerButton::Left, true, {3, 3});
    tools_.move({true}, {8, 3});
    tools_.release({}, {8, 3});
    EXPECT_EQ(session_.paintCode(), 44);
    EXPECT_EQ(session_.grid().countNonEmpty(), 1u);
}

// Both front ends draw the list in its order: the grid under the tiles of a
// floating copy, the frames over them.
TEST_F(ToolControllerTest, TheOverlayListsWhatLiesOverTheMapInTheOrderToDrawIt) {
    session_.map().fillRectangle({0, 0, 2, 2}, 3);
    tools_.setTool("select");
    tools_.press(PointerButton::Left, false, {0, 0});
    tools_.release({}, {1, 1});
    tools_.copy();
    tools_.startPaste({40, 40});
    const auto kinds = [&](int cellPixels) {
        std::vector<std::size_t> out;
        for (const DrawOp& op : tools_.overlay({30, 30, 60, 60}, cellPixels, true)) out.push_back(op.index());
        return out;
    };
    const std::size_t grid = DrawOp(GridLines{}).index(), block = DrawOp(PreviewBlock{}).index();
    const std::size_t framed = DrawOp(CellFrame{}).index();
    EXPECT_EQ(kinds(16), (std::vector<std::size_t>{grid, block, framed, framed}));
    EXPECT_EQ(std::get<GridLines>(tools_.overlay({30, 30, 60, 60}, 16, true)[0]).cells, (Rect{30, 30, 60, 60}));
    // Below 1x the cells are too small for a grid.
    EXPECT_EQ(kinds(8), (std::vector<std::size_t>{block, framed, framed}));
    EXPECT_EQ(frame(kSelectionFrame), (Rect{0, 0, 2, 2}));
    EXPECT_EQ(frame(kPasteFrame), (Rect{40, 40, 42, 42}));
}

// The menus, the tool bars and the key maps of both front ends are made
// from the registry: two tools on one id or one key would leave one out of reach.
TEST_F(ToolControllerTest, EachToolOfTheRegistryHasItsOwnIdAndKey) {
    std::set<std::string> ids;
    std::set<int> keys;
    EXPECT_EQ(tools_.tool().info().id, "stamp");  // the first is the one in use at the start
    for (const auto& tool : tools_.tools()) {
        const ToolInfo& info = tool->info();
        SCOPED_TRACE(info.id);
        EXPECT_TRUE(ids.insert(info.id).second);
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(info.key)));
        EXPECT_TRUE(keys.insert(std::toupper(static_cast<unsigned char>(info.key))).second);
        EXPECT_TRUE(tools_.setTool(info.id));
        EXPECT_EQ(&tools_.tool(), tool.get());
    }
    EXPECT_FALSE(tools_.setTool("lasso"));
    EXPECT_EQ(&tools_.tool(), tools_.tools().back().get());
}

// The page draws only the cells on the pointer's path for a tool that says
// it paints under the pointer: any other cell it changed would show stale.
TEST_F(ToolControllerTest, AToolThatPaintsUnderThePointerChangesOnlyTheCellsOfItsPath) {
    session_.map().fillRectangle({0, 0, 40, 40}, 5);
    session_.setPaintCode(9);
    std::set<std::pair<int, int>> path;
    visitLine({10, 10}, {20, 14}, [&](CellPoint c) { path.insert({c.x, c.y}); });
    visitLine({20, 14}, {12, 30}, [&](CellPoint c) { path.insert({c.x, c.y}); });
    for (const auto& tool : tools_.tools()) {
        if (!tool->paintsUnderThePointer()) continue;
        SCOPED_TRACE(tool->info().id);
        const MapGrid before = session_.grid();
        tools_.setTool(tool->info().id);
        tools_.press(PointerButton::Left, false, {10, 10});
        tools_.move({true}, {20, 14});
        tools_.move({true, false, true}, {12, 30});
        tools_.release({}, {12, 30});
        for (int x = 0; x < 40; ++x)
            for (int y = 0; y < 40; ++y)
                if (session_.grid().cell(x, y) != before.cell(x, y)) {
                    EXPECT_TRUE(path.count({x, y})) << x << ", " << y;
                }
        EXPECT_NE(session_.grid(), before);
        session_.undo();
    }
}

TEST_F(ToolControllerTest, ChoosingAnotherToolEndsTheDragOfTheOneBefore) {
    session_.setPaintCode(9);
    tools_.press(PointerButton::Left, false, {10, 10});
    tools_.move({true}, {14, 10});
    tools_.setTool("rectangle");
    // The stroke ended as it stood, one step; its release belongs to no drag.
    EXPECT_EQ(session_.undoCaption(), "Undo Paint");
    EXPECT_FALSE(tools_.release({}, {14, 10}).report);
    EXPECT_EQ(session_.grid().countNonEmpty(), 5u);

    tools_.press(PointerButton::Left, false, {20, 20});
    tools_.move({true}, {25, 25});
    EXPECT_EQ(frame(kDragFrame), (Rect{20, 20, 26, 26}));
    tools_.setTool("select");
    // A rectangle being dragged is dropped, with its frame.
    EXPECT_EQ(frame(kDragFrame), Rect{});
    tools_.release({}, {25, 25});
    EXPECT_EQ(session_.grid().countNonEmpty(), 5u);
}

TEST_F(ToolControllerTest, TheEraserPaintsNothingWhicheverButtonJoinsItsStroke) {
    session_.map().fillRectangle({0, 0, 10, 2}, 5);
    session_.setPaintCode(9);
    tools_.setTool("eraser");
    tools_.press(PointerButton::Right, false, {0, 0});
    tools_.move({false, false, true}, {3, 0});
    tools_.press(PointerButton::Left, false, {6, 0});
    tools_.move({true, false, true}, {9, 0});
    tools_.release({true}, {9, 0});
    tools_.release({}, {9, 0});
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(session_.grid().at(x, 0), 0) << x;
        EXPECT_EQ(session_.grid().at(x, 1), 5) << x;
    }
    EXPECT_EQ(session_.undoCaption(), "Undo Erase");
}

}  // namespace
}  // namespace karvell
