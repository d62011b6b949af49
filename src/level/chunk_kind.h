#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "level/metadata.h"
#include "level/orientation.h"
#include "level/swap_table.h"

namespace karvell {

// What one transform of a level's metadata does: positions moved by the
// flags, codes translated through the table.
struct ChunkTransform {
    ChunkTransform(OrientationFlags flags, const SwapTable& table, std::uint64_t sectionBytes)
        : flags(flags), table(table), move(flags.any()), translate(!(table == SwapTable{})),
          sectionBytes(sectionBytes) {}

    OrientationFlags flags;
    const SwapTable& table;
    bool move;       // a turn or a mirror
    bool translate;  // a table other than the identity
    std::uint64_t sectionBytes;  // the section's chunks with their headers, the tail included
};

// One transform's work on the chunks of one kind, made before its first chunk.
class ChunkMover {
public:
    virtual ~ChunkMover() = default;

    enum class Result { Kept, Changed, LeftOut };
    // Chunk `number` of its kind (from 1): Changed when its new data was
    // appended to `out`, Kept when it stays as it was, LeftOut when it goes.
    // What is damaged is told in `outcome`. Anything but Changed leaves `out`
    // as it was.
    virtual Result move(const MetadataChunk& chunk, std::size_t number, std::vector<std::uint8_t>& out,
                        MetadataOutcome& outcome) = 0;
    // After the last chunk: what the transform says of the kind as a whole.
    virtual void finish(MetadataOutcome& outcome) { (void)outcome; }
};

// How the status line counts the chunks of a kind: "1 region", "4 regions".
struct CountWords {
    const char* one;
    const char* many;
};

// One kind of metadata chunk, with everything the metadata code needs of
// it: how a damaged one is named, what a turn, a mirror and the table do to
// it, and how the status line counts it. Each kind lives in the files of its
// codec (region_chunk, map_attributes, wall_chunk, ...), and chunk_kinds.cpp
// lists them; nothing else asks what type a chunk has.
class ChunkKind {
public:
    // `type`: the chunk type it reads; none for the kind of every other type.
    explicit ChunkKind(ChunkType type = {}) : type_(type) {}
    virtual ~ChunkKind() = default;
    ChunkType type() const { return type_; }

    // One chunk in a message, from its data when at hand (not for a chunk
    // cut short): `region "Goal"`, `a wall-tile set`, `a DCID chunk`.
    // `number` is its place among the chunks of its kind, from 1.
    virtual std::string partName(ChunkType type, std::span<const std::uint8_t> data, std::size_t number) const = 0;
    // Whether this transform may change the bytes of its chunks: a damaged
    // one is then left out, since nothing can move it.
    virtual bool changes(const ChunkTransform& transform) const {
        (void)transform;
        return false;
    }
    // Whether every transform looks at its chunks, so that a damaged one is
    // named even when nothing changes it.
    virtual bool checkedAlways() const { return false; }
    // The transform's work on its chunks; nothing when it keeps them unread.
    virtual std::unique_ptr<ChunkMover> mover(const ChunkTransform& transform) const {
        (void)transform;
        return nullptr;
    }
    // How the status line counts the kind's chunks kept; none: among the
    // other chunks.
    virtual std::optional<CountWords> counted() const { return std::nullopt; }
    // What the status line says when a turn or a mirror carried the kind's
    // chunks unchanged although they may name places on the map
    // ("attributes carried unchanged"); only for a counted kind.
    virtual const char* carriedUnchangedNote() const { return nullptr; }

private:
    ChunkType type_;
};

// A kind whose chunks a transform rewrites one at a time, each on its own.
class PlainChunkKind : public ChunkKind {
public:
    using ChunkKind::ChunkKind;
    // Made only when the transform changes the kind.
    std::unique_ptr<ChunkMover> mover(const ChunkTransform& transform) const override;
    // Appends the chunk's new data to `out`; false when it is damaged (and
    // `out` may hold part of it: the caller cuts it back).
    virtual bool transform(const ChunkBytes& data, const ChunkTransform& transform,
                           std::vector<std::uint8_t>& out) const = 0;
};

// The kinds chunk_kinds.cpp lists, in the order the status line counts them:
// fewer than kMostChunkKinds, so that a walk keeps a counter for each kind
// (and one for the rest) in an array of its own.
inline constexpr std::size_t kMostChunkKinds = 16;
std::span<const ChunkKind* const> chunkKinds();
// What every other type is: kept as it stands, counted among the other chunks.
const ChunkKind& keptChunks();
// The place of a type's kind in chunkKinds(); chunkKinds().size() for a
// type kept as it stands.
std::size_t chunkKindIndex(ChunkType type);
const ChunkKind& chunkKindOf(ChunkType type);

// A chunk named by its type: "a DCID chunk", "an ATTR chunk".
std::string chunkOfType(ChunkType type);

}  // namespace karvell
