/*
 * Turns a list of wanted attributes into one undo step. The list is the whole state asked for: a
 * readable attribute that no edit names is removed, one whose edit differs is replaced, and an
 * edit without a place adds a new one. The changes are gathered as splices first, and the metadata
 * is touched only when the finished step is applied.
 */
#include "session/attributes_editor.h"

#include <algorithm>
#include <utility>

#include "common/text.h"
#include "session/attribute_steps.h"

namespace karvell {

std::vector<AttributeEntry> AttributesEditor::list() const { return readAttributes(metadata()); }

Report AttributesEditor::set(const std::vector<AttributeEdit>& edits) {
    map_.endStroke();
    const std::vector<AttributeEntry> read = list();
    // One bad edit refuses them all, before any chunk is touched.
    if (std::string problem = attributeEditProblem(edits, read); !problem.empty()) return {false, problem};
    std::vector<std::size_t> places;  // the chunk of each ATTR place
    if (metadata().section)
        for (std::size_t i = 0; i < metadata().section->chunks.size(); ++i)
            if (metadata().section->chunks[i].type == kChunk) places.push_back(i);
    // Used when the level has no section: `places` is then empty, so the loop below reads no chunk
    // from it.
    const Metadata noSection;
    const Metadata& section = metadata().section ? *metadata().section : noSection;

    // From the last chunk to the first, so each splice leaves the places before it as they are.
    std::vector<ChunkSplice> splices;
    std::vector<bool> removed(places.size(), false);
    std::size_t changed = 0, gone = 0, added = 0;
    for (std::size_t p = places.size(); p > 0; --p) {
        const std::size_t place = p - 1;
        const bool readable =
            std::any_of(read.begin(), read.end(), [&](const AttributeEntry& e) { return e.place == place; });
        if (!readable) continue;  // no server reads it: kept as it stands
        const auto edit = std::find_if(edits.begin(), edits.end(),
                                       [&](const AttributeEdit& e) { return e.place && *e.place == place; });
        const MetadataChunk& chunk = section.chunks[places[place]];
        if (edit == edits.end()) {
            splices.push_back({places[place], chunk, std::nullopt});
            removed[place] = true;
            ++gone;
        } else if (!(readAttribute(chunk.data) == edit->attribute)) {
            splices.push_back({places[place], chunk, MetadataChunk(kChunk, attributeData(edit->attribute))});
            ++changed;
        }
    }
    // New ones follow the last attribute that stays, or open the section.
    std::size_t at = 0;
    for (std::size_t place = places.size(); place > 0; --place)
        if (!removed[place - 1]) {
            // The place counts chunks after the removals above. With attributes at chunks 2, 5 and
            // 7 and the one at 5 removed, the last that stays has moved from 7 to 6, so new ones
            // start at 7 + 1 - 1 = 7.
            at = places[place - 1] + 1 -
                 static_cast<std::size_t>(std::count(removed.begin(), removed.begin() + static_cast<std::ptrdiff_t>(place - 1), true));
            break;
        }
    for (const AttributeEdit& edit : edits) {
        if (edit.place) continue;
        // Counting `at` up keeps the new attributes in the order of the edits.
        splices.push_back({at++, std::nullopt, MetadataChunk(kChunk, attributeData(edit.attribute))});
        ++added;
    }
    if (splices.empty()) return {true, "The map's properties are as they were"};
    // Whether the section is missing must be read before redo, which makes it; undo needs the
    // answer to drop it again.
    auto step = std::make_unique<AttributesStep>(std::move(splices), !metadata().section);
    step->redo(map_.content());
    map_.pushApplied(std::move(step));
    std::vector<std::string> parts;
    if (changed) parts.push_back(withThousands(changed) + " changed");
    if (added) parts.push_back(withThousands(added) + " added");
    if (gone) parts.push_back(withThousands(gone) + " removed");
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return {true, "Map properties: " + text};
}

}  // namespace karvell
