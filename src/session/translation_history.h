#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "level/swap_table.h"
#include "tileset/image.h"

namespace karvell {

// The main window's undo and redo steps: changes of the translation table and
// of the two tilesets ("Code 1 → 86", "Match tiles by picture", "Load target
// tileset"). A step holds only the parts it changed, before and after. Adding
// a step drops the steps that could have been redone; past the limits the
// oldest steps go first. The editor's map has a history of its own.
class TranslationHistory {
public:
    struct Limits {
        std::size_t maxBytes = std::size_t{64} << 20;
        std::size_t maxSteps = 1000;
    };
    struct Step {
        std::string name;
        std::optional<SwapTable> tableBefore, tableAfter;
        std::optional<Image> sourceBefore, sourceAfter;
        std::optional<Image> targetBefore, targetAfter;
        std::size_t bytes = 0;
    };

    TranslationHistory() : TranslationHistory(Limits{}) {}
    explicit TranslationHistory(Limits limits) : limits_(limits) {}

    void push(Step step);
    bool canUndo() const { return next_ > 0; }
    bool canRedo() const { return next_ < steps_.size(); }
    std::string undoName() const { return canUndo() ? steps_[next_ - 1].name : ""; }
    std::string redoName() const { return canRedo() ? steps_[next_].name : ""; }
    // The step to take back or bring back; nothing when there is none.
    const Step* undo() { return canUndo() ? &steps_[--next_] : nullptr; }
    const Step* redo() { return canRedo() ? &steps_[next_++] : nullptr; }
    std::size_t undoSteps() const { return next_; }
    std::size_t bytes() const { return bytes_; }

private:
    Limits limits_;
    std::deque<Step> steps_;
    std::size_t next_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace karvell
