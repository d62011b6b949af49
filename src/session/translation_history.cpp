/*
 * Weighs each step by the parts it holds and keeps the list inside its limits: a push cuts off the
 * undone steps, adds the new one and then trims the front.
 */
#include "session/translation_history.h"

#include <utility>

namespace karvell {

namespace {

std::size_t imageBytes(const std::optional<Image>& image) {
    return image ? image->bytes().size() + image->palette.size() * sizeof(Rgb) : 0;
}

}  // namespace

void TranslationHistory::push(Step step) {
    while (steps_.size() > next_) {
        bytes_ -= steps_.back().bytes;
        steps_.pop_back();
    }
    // tableBefore alone decides here, so a step that changes the table must set it.
    step.bytes = sizeof(Step) + (step.tableBefore ? 2 * sizeof(SwapTable) : 0) +
                 imageBytes(step.sourceBefore) + imageBytes(step.sourceAfter) +
                 imageBytes(step.targetBefore) + imageBytes(step.targetAfter);
    bytes_ += step.bytes;
    steps_.push_back(std::move(step));
    // The newest step always stays, whatever it weighs.
    while (steps_.size() > 1 && (steps_.size() > limits_.maxSteps || bytes_ > limits_.maxBytes)) {
        bytes_ -= steps_.front().bytes;
        steps_.pop_front();
    }
    // Nothing can be redone after a push.
    next_ = steps_.size();
}

}  // namespace karvell
