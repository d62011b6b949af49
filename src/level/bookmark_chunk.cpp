/*
 * Moves bookmarks when a turn or a mirror moves the map, through one shared object. Each 4-byte
 * word is unpacked, its position transformed and the word packed again, in the same order.
 */
#include "level/bookmark_chunk.h"

#include "common/bytes.h"
#include "level/chunk_kind.h"

namespace karvell {

namespace {

constexpr std::int32_t kMapSize = 1024;

class BookmarkChunks final : public PlainChunkKind {
public:
    BookmarkChunks() : PlainChunkKind("DCBM") {}

    std::string partName(ChunkType, std::span<const std::uint8_t>, std::size_t) const override {
        return "the bookmarks";
    }
    bool changes(const ChunkTransform& t) const override { return t.move; }
    bool transform(const ChunkBytes& data, const ChunkTransform& t, std::vector<std::uint8_t>& out) const override {
        if (data.size() % 4 != 0) return false;
        for (std::size_t i = 0; i < data.size(); i += 4) {
            const std::uint32_t word = le32(data.data() + i);
            std::int32_t x = static_cast<std::int32_t>(word & 0xFFF);
            std::int32_t y = static_cast<std::int32_t>(word >> 12 & 0xFFF);
            // Twelve bits hold up to 4095, so a position off the map is possible and makes the
            // whole chunk damaged; words already appended are cut off by the caller.
            if (x >= kMapSize || y >= kMapSize) return false;
            transformPosition(x, y, 0, t.flags);
            // The top byte passes through unchanged: 0x05003002 is x 2, y 3 and number 5.
            const std::uint32_t moved = (word & 0xFF000000u) | static_cast<std::uint32_t>(x) |
                                        static_cast<std::uint32_t>(y) << 12;
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(moved >> (8 * k)));
        }
        return true;
    }
};

}  // namespace

const ChunkKind& bookmarkChunks() {
    static const BookmarkChunks kind;
    return kind;
}

}  // namespace karvell
