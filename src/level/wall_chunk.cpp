/*
 * Translates the codes in DCWT chunks through the transform's table while leaving their order
 * alone, and hands that handling out as one shared object through wallChunks.
 */
#include "level/wall_chunk.h"

#include "level/chunk_kind.h"

namespace karvell {

namespace {

class WallChunks final : public PlainChunkKind {
public:
    WallChunks() : PlainChunkKind("DCWT") {}

    std::string partName(ChunkType, std::span<const std::uint8_t>, std::size_t) const override {
        return "a wall-tile set";
    }
    bool changes(const ChunkTransform& t) const override { return t.translate; }
    bool transform(const ChunkBytes& data, const ChunkTransform& t, std::vector<std::uint8_t>& out) const override {
        // A chunk of another length is turned down before out receives a byte.
        if (data.size() != kWallChunkSize) return false;
        // 0 is an unset entry; entries keep their places (the neighbour masks).
        for (const std::uint8_t code : data) out.push_back(code != 0 ? t.table[code] : std::uint8_t{0});
        return true;
    }
};

}  // namespace

const ChunkKind& wallChunks() {
    static const WallChunks kind;
    return kind;
}

}  // namespace karvell
