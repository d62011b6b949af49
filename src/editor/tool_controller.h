#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "map/line_cells.h"
#include "map/map_tools.h"
#include "map/wall_brush.h"
#include "session/report.h"
#include "tileset/image.h"

namespace karvell {

class Session;

// The editing tools, as Tiled users know them; Wall draws joined walls,
// Region paints regions.
enum class Tool { Stamp, Eraser, Fill, Rectangle, Select, Pick, Wall, Region };

// What a drag of the wall brush draws: a stroke, or a box outline.
enum class WallShape { Freehand, Box };

enum class PointerButton { Left, Middle, Right };

// The keys held with a press.
struct KeyModifiers {
    bool alt = false, shift = false, ctrl = false;
};

// The buttons held during a move.
struct HeldButtons {
    bool left = false, middle = false, right = false;
    bool any() const { return left || middle || right; }
};

// What the window frames over the map (never into it), in cells; empty
// rectangles frame nothing.
struct ToolFrames {
    Rect rectangle;  // a rectangle being dragged
    Rect selection;  // the selection, where a move would put it
    Rect paste;      // a floating copy, at the cell under its top-left corner
};

// What an event did: the sentence to show, if any.
struct ToolOutcome {
    std::optional<Report> report;
};

// The editor's tools over a session, with no window in sight: presses,
// moves and releases in map cells paint, fill, frame and select through the
// session's commands, each a named undo step. The desktop editor and the page
// drive the same controller, so their tools behave alike.
class ToolController {
public:
    explicit ToolController(Session& session) : session_(session) {}

    Tool tool() const { return tool_; }
    void setTool(Tool tool);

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
    ToolFrames frames() const;
    // The tiles a paste or a move would put down, with the cell under their
    // top-left corner; the window shows them over the map.
    struct Preview {
        const CellBlock* block = nullptr;
        CellPoint at;
    };
    std::optional<Preview> preview() const;
    // What the tool does with the pointer now, for the status line.
    std::string hint() const;

private:
    enum class Drag { None, Stroke, WallStroke, Rectangle, Selecting, Moving, Region };
    // Paints the cells of the line from the last stroke cell to `cell`.
    void strokeTo(CellPoint cell, std::uint8_t code);
    void pick(CellPoint cell, ToolOutcome& outcome);
    // The chosen region's place in the list, or the report that there is none.
    std::optional<std::size_t> chosenRegion(ToolOutcome& outcome) const;
    Report selectionToRegion(bool add);
    // The wall brush: a press starts a stroke or a box; the cells of the
    // line from the last stroke cell to `cell` painted or taken out.
    void pressWall(PointerButton button, CellPoint cell, ToolOutcome& outcome);
    void wallStrokeTo(CellPoint cell, bool erase);

    Session& session_;
    Tool tool_ = Tool::Stamp;
    Drag drag_ = Drag::None;
    CellPoint dragFrom_, dragTo_;
    std::uint8_t dragCode_ = 0;
    bool dragErases_ = false;  // a wall box dragged with the right button
    int wallSet_ = 0;
    WallShape wallShape_ = WallShape::Freehand;
    Rect selection_;
    CellBlock clipboard_;
    CellBlock moving_;  // the selection's tiles while a move is dragged
    bool floating_ = false;
    CellPoint floatingAt_;
    std::uint32_t regionKey_ = 0;
    bool regionAdd_ = true;  // what a region drag does: add cells or take them out
};

}  // namespace karvell
