#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "editor/draw_ops.h"
#include "map/map_tools.h"
#include "session/report.h"

namespace karvell {

class Session;
class ToolController;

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

// What an event did: the sentence to show, if any.
struct ToolOutcome {
    std::optional<Report> report;
};

// How a tool names itself to the front ends: the window's Tools menu and tool
// bar, the page's tool bar and key map, and the replay of the page's tests.
struct ToolInfo {
    // Stable: the replay and the page choose the tool by it ("stamp").
    std::string id;
    // The window's menu item and tool button, with its mnemonic ("&Stamp brush").
    std::string caption;
    // The page's tool button ("Brush").
    std::string label;
    // The key that chooses it, alone (Tiled's keys where a map maker knows them).
    char key = 0;
    // Another way to reach it, said beside the key ("Alt+click"); may be empty.
    std::string alsoBy;
    // What the page's button says it does after its name and key; may be empty.
    std::string tip;
};

// The pointer over the map: the front end's own (the window's arrow, the
// page's crosshair), or a cross for a tool that aims (the page's own again).
enum class ToolCursor { Map, Cross };

// One of the editor's tools, in a file of its own and one line of the
// registry (tool_registry.def). The controller hands it the pointer's events
// in map cells once it has dealt with what every tool shares (a floating copy
// goes down at a click, Alt+click picks); the tool edits the map through the
// documents, each use one named undo step, and says what it shows over the
// map as draw operations.
class EditorTool {
public:
    EditorTool(ToolController& tools, ToolInfo info) : tools_(tools), info_(std::move(info)) {}
    virtual ~EditorTool() = default;
    EditorTool(const EditorTool&) = delete;
    EditorTool& operator=(const EditorTool&) = delete;

    const ToolInfo& info() const { return info_; }
    virtual ToolCursor cursor() const { return ToolCursor::Map; }

    // A press while no drag of the tool is under way.
    virtual ToolOutcome press(PointerButton button, KeyModifiers modifiers, CellPoint cell) = 0;
    // Another button pressed during the tool's drag.
    virtual void pressDuringDrag(PointerButton, CellPoint) {}
    // The pointer moved with `held` held.
    virtual void move(HeldButtons, CellPoint) {}
    // The last button let go during the tool's drag: the drag ends.
    virtual ToolOutcome release(CellPoint) { return {}; }
    // The drag ends without its release (the window lost the pointer, another
    // tool was chosen): an open stroke ends as it stands, a frame is dropped.
    virtual void cancel() {}
    virtual bool dragging() const { return false; }
    // Whether a drag changes only the cells of the lines between the
    // pointer's cells (a brush stroke): a view may then draw just those.
    virtual bool paintsUnderThePointer() const { return false; }

    // The frames and previews the tool shows now.
    virtual void draw(DrawOps&) const {}
    // Where the selection shows while the tool drags it; none when it stays.
    virtual std::optional<Rect> selectionShown() const { return std::nullopt; }
    // What the tool does with the pointer, for the status line.
    virtual std::string hint() const = 0;

protected:
    ToolController& tools_;

private:
    ToolInfo info_;
};

// The rectangle spanned by two cells, both included.
inline Rect spanning(CellPoint a, CellPoint b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
}

}  // namespace karvell
