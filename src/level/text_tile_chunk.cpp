/*
 * Rewrites the character-to-tile pairs of a DCTT chunk when tile codes are translated. The
 * transform lays the pairs over the defaults in a full 256-entry map, translates that, and writes
 * back only the entries that differ from the defaults.
 */
#include "level/text_tile_chunk.h"

#include <array>

#include "level/chunk_kind.h"

namespace karvell {

namespace {

std::uint8_t defaultTextTile(int character) {
    return character >= 'a' && character <= 'z' ? static_cast<std::uint8_t>(character - 'a' + 1) : 0;
}

class TextTileChunks final : public PlainChunkKind {
public:
    TextTileChunks() : PlainChunkKind("DCTT") {}

    std::string partName(ChunkType, std::span<const std::uint8_t>, std::size_t) const override {
        return "the text tiles";
    }
    bool changes(const ChunkTransform& t) const override { return t.translate; }
    bool transform(const ChunkBytes& data, const ChunkTransform& t, std::vector<std::uint8_t>& out) const override {
        if (data.size() % 2 != 0) return false;
        std::array<std::uint8_t, 256> codes{};
        // Defaults go in first because the table can change them too: with 1 sent to 5, an
        // unlisted 'a' gains the pair (97, 5).
        for (int c = 0; c < 256; ++c) codes[c] = defaultTextTile(c);
        for (std::size_t i = 0; i < data.size(); i += 2) codes[data[i]] = data[i + 1];
        for (int c = 0; c < 256; ++c) {
            // 0 means no tile for this character, as in the wall-tile sets.
            const std::uint8_t code = codes[c] != 0 ? t.table[codes[c]] : std::uint8_t{0};
            // A letter whose tile became 0 is still written, since its default is not 0.
            if (code == defaultTextTile(c)) continue;
            out.push_back(static_cast<std::uint8_t>(c));
            out.push_back(code);
        }
        return true;
    }
};

}  // namespace

const ChunkKind& textTileChunks() {
    static const TextTileChunks kind;
    return kind;
}

}  // namespace karvell
