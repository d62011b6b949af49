/*
 * Applies the swap's move and code translation to the four-byte tile records held in a TILE chunk.
 * The transform decodes each record, moves it, looks up its new code and appends the result to the
 * output, so the kept records stay in order.
 */
#include "level/tile_chunk.h"

#include "level/chunk_kind.h"
#include "level/tile_record.h"

namespace karvell {

namespace {

class TileChunks final : public PlainChunkKind {
public:
    TileChunks() : PlainChunkKind("TILE") {}

    std::string partName(ChunkType, std::span<const std::uint8_t>, std::size_t) const override {
        return "a tile chunk";
    }
    bool changes(const ChunkTransform& t) const override { return t.move || t.translate; }
    bool transform(const ChunkBytes& data, const ChunkTransform& t, std::vector<std::uint8_t>& out) const override {
        // A size that is not a whole number of records is turned down before anything is appended.
        if (data.size() % 4 != 0) return false;
        for (std::size_t i = 0; i < data.size(); i += 4) {
            TileRecord r = decodeRecord({data[i], data[i + 1], data[i + 2], data[i + 3]});
            transformPosition(r.x, r.y, r.code, t.flags);
            // Like the swap: the extent of the source code, then the table; 0 is left out.
            const std::uint8_t code = t.table[r.code];
            if (code == 0) continue;
            const RecordBytes b = encodeRecord(r.x, r.y, code);
            out.insert(out.end(), b.begin(), b.end());
        }
        return true;
    }
};

}  // namespace

const ChunkKind& tileChunks() {
    static const TileChunks kind;
    return kind;
}

}  // namespace karvell
