// The editor's tools without a window: what a press, a move and a release do
// to the map and to the frames the window draws over it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "session/session.h"
#include "editor/tool_controller.h"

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
    tools_.setTool(Tool::Eraser);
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
    tools_.setTool(Tool::Select);
    tools_.press(PointerButton::Left, false, {4, 4});
    tools_.move({true}, {5, 5});
    EXPECT_EQ(tools_.frames().selection, (Rect{4, 4, 6, 6}));
    tools_.release({}, {5, 5});
    EXPECT_EQ(tools_.selection(), (Rect{4, 4, 6, 6}));

    tools_.press(PointerButton::Left, false, {5, 5});
    tools_.move({true}, {8, 6});
    const auto preview = tools_.preview();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->at, (CellPoint{7, 5}));
    EXPECT_EQ(preview->block->codes, (std::vector<std::uint8_t>{7, 7, 7, 7}));
    EXPECT_EQ(tools_.frames().selection, (Rect{7, 5, 9, 7}));
    EXPECT_EQ(session_.grid().at(4, 4), 7);  // nothing moves before the release
    tools_.release({}, {8, 6});
    EXPECT_EQ(session_.grid().at(4, 4), 0);
    EXPECT_EQ(session_.grid().at(8, 6), 7);
    EXPECT_EQ(tools_.selection(), (Rect{7, 5, 9, 7}));
    EXPECT_FALSE(tools_.preview());
}

TEST_F(ToolControllerTest, APasteFollowsThePointerUntilAClickOrEscape) {
    EXPECT_FALSE(tools_.startPaste({0, 0}).ok);  // nothing copied yet
    session_.fillRectangle({0, 0, 2, 1}, 3);
    tools_.setTool(Tool::Select);
    tools_.press(PointerButton::Left, false, {0, 0});
    tools_.release({}, {1, 0});
    EXPECT_EQ(tools_.copy().text, "Copied 2 \u00D7 1 cells");
    tools_.startPaste({50, 50});
    tools_.move({}, {60, 61});
    EXPECT_EQ(tools_.frames().paste, (Rect{60, 61, 62, 62}));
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

}  // namespace
}  // namespace karvell
