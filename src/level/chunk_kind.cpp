/*
 * Finds the kind that handles a chunk type and supplies the behaviour kinds share. A type is
 * looked up in chunkKinds(), and one not listed there falls to the kept kind, which makes no
 * mover. For a PlainChunkKind, mover() wraps the kind in a PlainMover, which calls its transform()
 * chunk by chunk.
 */
#include "level/chunk_kind.h"

#include "common/text.h"

namespace karvell {

namespace {

// A chunk type fit for a status line.
constexpr std::size_t kLongestName = 64;

class PlainMover final : public ChunkMover {
public:
    // Both are held by reference, so the kind and the transform must outlive the mover.
    PlainMover(const PlainChunkKind& kind, const ChunkTransform& transform) : kind_(kind), transform_(transform) {}

    Result move(const MetadataChunk& chunk, std::size_t number, std::vector<std::uint8_t>& out,
                MetadataOutcome& outcome) override {
        const std::size_t start = out.size();
        if (kind_.transform(chunk.data, transform_, out)) return Result::Changed;
        // A failed transform may have appended some bytes before it met the damage; cutting back
        // to the old size leaves what was already in the vector intact.
        out.resize(start);
        const std::span<const std::uint8_t> data(chunk.data.data(), chunk.data.size());
        outcome.damaged.push_back({kind_.partName(chunk.type, data, number), true});
        return Result::LeftOut;
    }

private:
    const PlainChunkKind& kind_;
    const ChunkTransform& transform_;
};

// Every type no kind reads (DCID, DCLV, the unknown ones): kept byte for
// byte by every transform, and counted among the other chunks.
class KeptAsTheyStand final : public ChunkKind {
public:
    std::string partName(ChunkType type, std::span<const std::uint8_t>, std::size_t) const override {
        return chunkOfType(type);
    }
};

}  // namespace

std::unique_ptr<ChunkMover> PlainChunkKind::mover(const ChunkTransform& transform) const {
    if (!changes(transform)) return nullptr;
    return std::make_unique<PlainMover>(*this, transform);
}

const ChunkKind& keptChunks() {
    static const KeptAsTheyStand kind;
    return kind;
}

std::size_t chunkKindIndex(ChunkType type) {
    const auto kinds = chunkKinds();
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i]->type() == type) return i;
    return kinds.size();
}

const ChunkKind& chunkKindOf(ChunkType type) {
    const auto kinds = chunkKinds();
    const std::size_t i = chunkKindIndex(type);
    return i < kinds.size() ? *kinds[i] : keptChunks();
}

std::string chunkOfType(ChunkType type) {
    const std::string printable = printableText(type.view(), kLongestName);
    // An empty name has no first letter to read; the space stands in for it and gives "a ".
    const char first = printable.empty() ? ' ' : printable[0];
    return (std::string("AEIOUaeiou").find(first) != std::string::npos ? "an " : "a ") + printable + " chunk";
}

}  // namespace karvell
