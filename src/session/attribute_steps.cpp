/*
 * Replays one edit of the map's attribute chunks on the metadata: redo applies the stored splices
 * in order, undo reverts them.
 */
#include "session/attribute_steps.h"

namespace karvell {

std::size_t AttributesStep::bytes() const {
    std::size_t n = sizeof *this;
    for (const ChunkSplice& s : splices_)
        n += sizeof s + (s.before ? s.before->data.size() : 0) + (s.after ? s.after->data.size() : 0);
    return n;
}

void AttributesStep::undo(MapContent& map) const {
    Metadata& section = *map.metadata.section;
    // A splice's place counts the chunks as earlier splices left them, so the last goes back
    // first.
    for (auto it = splices_.rbegin(); it != splices_.rend(); ++it) revertSplice(section, *it);
    dropIfMade(map.metadata, sectionMade_);
}

void AttributesStep::redo(MapContent& map) const {
    Metadata& section = sectionOf(map.metadata);
    for (const ChunkSplice& s : splices_) applySplice(section, s);
}

}  // namespace karvell
