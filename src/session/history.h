#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace karvell {

// How much undo a document keeps: past either bound the oldest steps go first.
struct HistoryLimits {
    std::size_t maxBytes = std::size_t{64} << 20;
    std::size_t maxSteps = 1000;
};

// What an Undo and a Redo menu item show: "Undo Paint" or plain "Undo", and
// whether each can be chosen.
struct HistoryCaptions {
    std::string undo = "Undo", redo = "Redo";
    bool canUndo = false, canRedo = false;
};

// The undo and redo steps of one document. `Step` is the document's step
// type: a class with `caption()`, `bytes()` and `undo(Target&)` /
// `redo(Target&)` that apply the step to the document's content, so that a
// new kind of edit is one new step class. Adding a step drops the steps that
// could have been redone; past the limits the oldest steps go first, the
// newest always stays.
//
// The clean point marks the content as last loaded or saved: undoing or
// redoing back to it makes the history clean again; a step that drops it (a
// new step after undoing past it, or the limit) makes it unreachable.
template <class Step>
class History {
public:
    using Limits = HistoryLimits;
    using Target = typename Step::Target;

    History() : History(Limits{}) {}
    explicit History(Limits limits) : limits_(limits) {}

    void push(std::unique_ptr<const Step> step) {
        // The steps that could have been redone go; so does a clean point among them.
        if (clean_ && *clean_ > dropped_ + next_) clean_.reset();
        while (steps_.size() > next_) {
            bytes_ -= steps_.back()->bytes();
            steps_.pop_back();
        }
        bytes_ += step->bytes();
        steps_.push_back(std::move(step));
        while (steps_.size() > 1 && (steps_.size() > limits_.maxSteps || bytes_ > limits_.maxBytes)) {
            bytes_ -= steps_.front()->bytes();
            steps_.pop_front();
            ++dropped_;
        }
        next_ = steps_.size();
        if (clean_ && *clean_ < dropped_) clean_.reset();
    }

    bool canUndo() const { return next_ > 0; }
    bool canRedo() const { return next_ < steps_.size(); }
    // The caption of the step the next undo or redo would take back or bring back.
    std::string undoName() const { return canUndo() ? steps_[next_ - 1]->caption() : std::string(); }
    std::string redoName() const { return canRedo() ? steps_[next_]->caption() : std::string(); }
    HistoryCaptions captions() const {
        HistoryCaptions c;
        c.canUndo = canUndo();
        c.canRedo = canRedo();
        if (c.canUndo) c.undo += " " + undoName();
        if (c.canRedo) c.redo += " " + redoName();
        return c;
    }

    // Takes the last done step back, or brings the last undone one back, on
    // `target`; the step taken, or nothing when there is none.
    const Step* undo(Target& target) {
        if (!canUndo()) return nullptr;
        const Step& step = *steps_[--next_];
        step.undo(target);
        return &step;
    }
    const Step* redo(Target& target) {
        if (!canRedo()) return nullptr;
        const Step& step = *steps_[next_++];
        step.redo(target);
        return &step;
    }

    std::size_t undoSteps() const { return next_; }
    // What the steps hold, counted as the limit counts it.
    std::size_t bytes() const { return bytes_; }

    void markClean() { clean_ = dropped_ + next_; }
    bool atCleanPoint() const { return clean_ && *clean_ == dropped_ + next_; }

private:
    Limits limits_;
    std::deque<std::unique_ptr<const Step>> steps_;
    std::size_t next_ = 0;  // steps before it can be undone, from it on redone
    // Steps dropped off the front, so that dropped_ + next_ counts every step
    // taken since the start; the clean point is such a count.
    std::size_t dropped_ = 0;
    std::optional<std::size_t> clean_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace karvell
