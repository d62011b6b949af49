#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "map/map_tools.h"
#include "session/map_content.h"
#include "session/map_steps.h"

namespace karvell {

// What the editor of one kind of content (regions_editor.h, ...) needs of the
// map document that owns it: the content, the open stroke, and the way a
// step joins the map's history and reaches the views.
class MapEditing {
public:
    virtual MapContent& content() = 0;
    virtual const MapContent& content() const = 0;
    // Ends an open stroke as one undo step, as every edit outside it does
    // first: what it did, nothing when it changed no cell.
    virtual std::optional<std::string> endStroke() = 0;
    // Opens a stroke, none being open, whose changes `finish` makes into its
    // step when it ends.
    using StrokeFinish = std::function<std::unique_ptr<MapStep>(std::vector<CellChange>)>;
    virtual void beginStroke(StrokeFinish finish) = 0;
    // The changes of the open stroke, to add to; nothing when none is open.
    virtual std::vector<CellChange>* strokeChanges() = 0;
    // A cell an open stroke changed, for the views.
    virtual void tellCellChanged(int x, int y) = 0;
    // Adds a step already applied to the content, and tells the views.
    virtual void pushApplied(std::unique_ptr<const MapStep> step) = 0;

protected:
    ~MapEditing() = default;
};

}  // namespace karvell
