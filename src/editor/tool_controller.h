#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/draw_ops.h"
#include "editor/editor_tool.h"
#include "map/map_tools.h"
#include "map/wall_brush.h"
#include "session/report.h"

namespace karvell {

class Session;

// What a drag of the wall brush draws: a stroke, or a box outline.
enum class WallShape { Freehand, Box };

// The editor's tools over a session, with no window in sight: the tools of
// the registry, the one in use, and the editing state they share (the
// selection, the clipboard and a floating copy, the chosen region, the wall
// brush's set and shape). Presses, moves and releases in map cells go to the
// tool in use; the clipboard's commands and the regions' and walls' commands
// on the selection are here. The desktop editor, the page and the replay of
// the page's tests drive the same controller, so their tools behave alike.
class ToolController {
public:
    explicit ToolController(Session& session);
    ~ToolController();
    ToolController(const ToolController&) = delete;
    ToolController& operator=(const ToolController&) = delete;

    Session& session() { return session_; }
    const Session& session() const { return session_; }

    // Every tool, in the registry's order (the menus' and the tool bars').
    const std::vector<std::unique_ptr<EditorTool>>& tools() const { return tools_; }
    const EditorTool& tool() const { return *tools_[active_]; }
    // Chooses the tool of that id, ending a drag of the one before; false,
    // and nothing changes, for an id no tool has.
    bool setTool(std::string_view id);

    ToolOutcome press(PointerButton button, bool alt, CellPoint cell);
    ToolOutcome press(PointerButton button, KeyModifiers modifiers, CellPoint cell);
    ToolOutcome move(HeldButtons held, CellPoint cell);
    // A button let go; `held` is what is still held. The release of the last
    // button ends a drag or a stroke.
    ToolOutcome release(HeldButtons held, CellPoint cell);
    // The window lost the pointer's events (closed, hidden): an open stroke ends.
    void cancelDrag();

    Report copy();
    Report cut();
    // Nothing to delete gives no report and no step.
    std::optional<Report> deleteSelection();
    // The copy follows the pointer from `at` until a click puts it down.
    Report startPaste(CellPoint at);
    void selectAll();
    // Drops a floating copy first, then the selection.
    void escape();
    // "Edit Map" loaded another map: the selection goes, the copy stays.
    void mapReloaded();

    // The region the region tool and the selection commands add cells to, by
    // its key (MapRegions::Region::key); 0 for none.
    void setRegion(std::uint32_t key) { regionKey_ = key; }
    std::uint32_t region() const { return regionKey_; }
    // The chosen region's place in the list, or (in `outcome`) the report that there is none.
    std::optional<std::size_t> chosenRegion(ToolOutcome& outcome) const;
    // "Add selection to region" and "Remove selection from region".
    Report addSelectionToRegion() { return selectionToRegion(true); }
    Report removeSelectionFromRegion() { return selectionToRegion(false); }

    // The wall brush's set (0-7) and shape.
    int wallSet() const { return wallSet_; }
    void setWallSet(int set);
    WallShape wallShape() const { return wallShape_; }
    void setWallShape(WallShape shape) { wallShape_ = shape; }
    // Map > "Walls of the selection" with the wall brush's set.
    Report convertSelection(WallConvert which);

    bool pasteFloating() const { return floating_; }
    const CellBlock& clipboard() const { return clipboard_; }
    // The selected cells; empty when none.
    Rect selection() const { return selection_; }
    void setSelection(Rect cells) { selection_ = cells; }
    // Pick (the pick tool, Alt+click with any tool): the brush takes the code
    // Save writes for the cell; nothing outside the map.
    ToolOutcome pick(CellPoint cell);

    // What lies over the map now, in the order to draw it: the grid (when
    // asked for and the cells are large enough to show it, over `view`, the
    // cells a view shows), a floating copy's tiles, what the tool in use
    // shows, the selection's frame and the floating copy's frame.
    DrawOps overlay(const Rect& view, int cellPixels, bool grid) const;
    // What the tool does with the pointer now, for the status line.
    std::string hint() const;

    // While the map must not be edited (a flight of the map): why, said when
    // a click would edit it; the pointer then does nothing and the editing
    // commands wait (EditorCommands). Empty when it may be edited.
    void setLocked(std::string why) { locked_ = std::move(why); }
    const std::string& locked() const { return locked_; }

private:
    Report selectionToRegion(bool add);

    Session& session_;
    std::vector<std::unique_ptr<EditorTool>> tools_;
    std::size_t active_ = 0;
    int wallSet_ = 0;
    WallShape wallShape_ = WallShape::Freehand;
    Rect selection_;
    CellBlock clipboard_;
    bool floating_ = false;
    CellPoint floatingAt_;
    std::uint32_t regionKey_ = 0;
    std::string locked_;
};

}  // namespace karvell
