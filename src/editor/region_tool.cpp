#include "common/text.h"
#include "editor/tool_controller.h"
#include "session/session.h"

namespace karvell {

namespace {

// Paints the region chosen in the Regions list: a dragged rectangle is added
// to it, or taken out of it with the right button or Shift, as in the map
// editors; Ctrl+click adds (or takes out) the connected cells of one code.
class RegionTool : public EditorTool {
public:
    explicit RegionTool(ToolController& tools)
        : EditorTool(tools, {"region", "Re&gions", "Regions", 'G', "",
                             "drag a rectangle to add it to the chosen region; the right button or Shift takes cells "
                             "out; Ctrl+click adds the connected cells of one code"}) {}

    ToolOutcome press(PointerButton button, KeyModifiers modifiers, CellPoint cell) override {
        ToolOutcome outcome;
        if (button == PointerButton::Middle) return outcome;
        const std::optional<std::size_t> region = tools_.chosenRegion(outcome);
        if (!region) return outcome;
        const bool add = button == PointerButton::Left && !modifiers.shift;
        if (modifiers.ctrl) {
            Session& session = tools_.session();
            outcome.report = session.map().regionWand(*region, cell.x, cell.y, add, session.translation().table());
            return outcome;
        }
        dragging_ = true;
        add_ = add;
        from_ = to_ = cell;
        return outcome;
    }
    void move(HeldButtons, CellPoint cell) override { to_ = cell; }
    ToolOutcome release(CellPoint cell) override {
        dragging_ = false;
        to_ = cell;
        ToolOutcome outcome;
        if (const std::optional<std::size_t> region = tools_.chosenRegion(outcome))
            outcome.report = tools_.session().map().regionRectangle(*region, spanning(from_, to_), add_);
        return outcome;
    }
    void cancel() override { dragging_ = false; }
    bool dragging() const override { return dragging_; }
    void draw(DrawOps& ops) const override {
        if (dragging_) ops.push_back(CellFrame{spanning(from_, to_), kDragFrame});
    }

    std::string hint() const override {
        const MapRegions& regions = tools_.session().map().regions();
        const std::optional<std::size_t> region = regions.indexOf(tools_.region());
        if (!region) return "Regions: choose a region in the Regions list first, or make one with New Region...";
        const std::string name = regionName(printableText(regions[*region].properties.name), *region + 1);
        return "Regions: drag a rectangle to add it to " + name +
               "; the right button or Shift takes cells out; Ctrl+click adds the connected cells of one code";
    }

private:
    bool dragging_ = false;
    bool add_ = true;  // what the drag does: add cells or take them out
    CellPoint from_, to_;
};

}  // namespace

std::unique_ptr<EditorTool> makeRegionTool(ToolController& tools) { return std::make_unique<RegionTool>(tools); }

}  // namespace karvell
