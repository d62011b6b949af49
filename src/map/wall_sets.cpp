/*
 * Reads a level's wall-tile sets from its metadata chunks and puts edited sets back when the level
 * is saved. A set is one chunk with a code for each slot, and its number is simply its place among
 * the well-formed chunks. Saving first translates the metadata as a whole, then swaps the wall
 * chunks for new ones, but only if the sets differ from what the level holds. The outcome record
 * is kept in step with the chunks removed and added.
 */
#include "map/wall_sets.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/text.h"

namespace karvell {

namespace {

constexpr std::size_t kWallChunkSize = kWallSlotCount;

bool isWallChunk(const MetadataChunk& chunk) { return chunk.type == "DCWT"; }

// The chunks that the game's editors write before their wall-tile sets.
bool goesBeforeWalls(const MetadataChunk& chunk) {
    return chunk.type == "ATTR" || chunk.type == "REGN" || chunk.type == "DCID" || chunk.type == "DCBM";
}

}  // namespace

bool WallSet::empty() const {
    return std::all_of(entries.begin(), entries.end(), [](const MapGrid::Cell& c) { return c.code == 0; });
}

WallCodes WallSet::savedCodes(const SwapTable& table) const {
    WallCodes codes{};
    for (int slot = 0; slot < kWallSlotCount; ++slot) codes[static_cast<std::size_t>(slot)] = savedCode(slot, table);
    return codes;
}

const char* wallSlotName(int slot) {
    // Indexed by the slot's neighbour bits, so a name tells the opposite side: slot 1 has a wall
    // only to its right and is the left end, slot 3 has walls right and above and is the
    // bottom-left corner.
    static constexpr const char* kNames[kWallSlotCount] = {
        "single",      "left end",    "bottom end",        "bottom-left corner", "right end",  "horizontal",
        "bottom-right corner", "bottom edge", "top end",   "top-left corner",    "vertical",   "left edge",
        "top-right corner",    "top edge",    "right edge", "centre"};
    return slot >= 0 && slot < kWallSlotCount ? kNames[slot] : "";
}

WallSets readWallSets(const LevelMetadata& metadata) {
    WallSets sets{};
    if (!metadata.section) return sets;
    std::size_t next = 0;
    for (const MetadataChunk& chunk : metadata.section->chunks) {
        // A chunk of another size is passed over without using up a set number.
        if (!isWallChunk(chunk) || chunk.data.size() != kWallChunkSize) continue;
        if (next == sets.size()) break;
        for (std::size_t slot = 0; slot < kWallChunkSize; ++slot) sets[next].entries[slot] = {chunk.data[slot], false};
        ++next;
    }
    return sets;
}

LevelMetadata savedMetadata(const LevelMetadata& metadata, const WallSets& sets, const SwapTable& table) {
    LevelMetadata out = transformMetadata(metadata, {}, table);
    putWallSets(out, metadata, sets, table);
    return out;
}

// `out` must already be the translated copy of `metadata`; the untranslated original is needed to
// tell whether the sets were changed.
void putWallSets(LevelMetadata& out, const LevelMetadata& metadata, const WallSets& sets, const SwapTable& table) {
    // Sets as the level holds them keep their chunks as the rest of the metadata keeps its own.
    if (sets == readWallSets(metadata)) return;

    std::vector<MetadataChunk> walls;
    for (const WallSet& set : sets) {
        const WallCodes codes = set.savedCodes(table);
        // Tested on the saved codes, since the table may turn a held code into 0. Chunks carry no
        // number, so with the first and third sets filled, two are written and they read back as
        // the first and second.
        if (std::all_of(codes.begin(), codes.end(), [](std::uint8_t c) { return c == 0; })) continue;
        walls.emplace_back("DCWT", ChunkBytes(std::vector<std::uint8_t>(codes.begin(), codes.end())));
    }
    // With nothing to write, a level without a section does not gain one; an existing section
    // still goes on to lose its old wall chunks.
    if (walls.empty() && !out.section) return;

    Metadata& section = out.section ? *out.section : out.section.emplace();
    std::vector<MetadataChunk>& chunks = section.chunks;
    auto at = std::find_if(chunks.begin(), chunks.end(), isWallChunk);
    if (at == chunks.end()) {
        const auto last = std::find_if(chunks.rbegin(), chunks.rend(), goesBeforeWalls);
        // The base of a reverse iterator is the position just after the chunk found, or the front
        // when there is none.
        at = last.base();
    }
    // Kept as an index because erasing invalidates iterators. From ATTR, DCWT, REGN, DCWT the
    // place is 1, and the new sets end up together between ATTR and REGN.
    std::size_t place = static_cast<std::size_t>(at - chunks.begin());
    std::size_t removed = 0, damaged = 0, beyond = 0;
    for (std::size_t i = 0; i < chunks.size();) {
        if (!isWallChunk(chunks[i])) {
            ++i;
            continue;
        }
        // Sets the document could not read leave with the chunks it replaces.
        if (chunks[i].data.size() != kWallChunkSize)
            ++damaged;
        else if (++removed > static_cast<std::size_t>(kWallSetCount))
            ++beyond;
        // The next chunk slides into position i, so i does not advance here.
        chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < place) --place;
    }
    chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(place), walls.begin(), walls.end());

    MetadataOutcome& outcome = out.outcome;
    // Three sets replacing five old chunks, damaged ones included, lower the count by two.
    outcome.otherChunks = outcome.otherChunks + walls.size() - (removed + damaged);
    for (std::size_t i = 0; i < damaged; ++i) outcome.damaged.push_back({"a wall-tile set", true});
    if (beyond > 0)
        outcome.damaged.push_back({"wall-tile sets", true,
                                   countOf(beyond, "wall-tile set", "wall-tile sets") + " past the eighth left out"});
}

}  // namespace karvell
