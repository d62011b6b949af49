#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/warning.h"
#include "level/orientation.h"
#include "level/swap_table.h"

namespace karvell {

// The game's readers refuse a chunk larger than this.
inline constexpr std::uint32_t kLargestChunk = 128 * 1024;
// Far beyond any real section (a few KiB); a larger one is taken as damaged.
inline constexpr std::uint32_t kLargestSection = 64 * 1024 * 1024;

// A chunk's four-character type, as it stands in the file.
class ChunkType {
public:
    constexpr ChunkType() = default;
    // Up to four characters; a shorter type is padded with spaces, as it is written.
    constexpr ChunkType(const char* text) {
        for (std::size_t i = 0; i < 4 && text[i] != 0; ++i) chars_[i] = text[i];
    }
    ChunkType(std::string_view text) {
        for (std::size_t i = 0; i < 4 && i < text.size(); ++i) chars_[i] = text[i];
    }
    ChunkType(const std::string& text) : ChunkType(std::string_view(text)) {}
    // The four bytes of a chunk header.
    static ChunkType of(const std::uint8_t* bytes) {
        ChunkType type;
        for (std::size_t i = 0; i < 4; ++i) type.chars_[i] = static_cast<char>(bytes[i]);
        return type;
    }
    std::string_view view() const { return {chars_.data(), chars_.size()}; }
    operator std::string() const { return std::string(view()); }
    const char* data() const { return chars_.data(); }
    static constexpr std::size_t size() { return 4; }
    // As one word each: types are compared for every chunk, and sections hold millions.
    friend bool operator==(const ChunkType& a, const ChunkType& b) { return a.word() == b.word(); }
    friend bool operator==(const ChunkType& a, const char (&text)[5]) { return a.word() == wordOf(text); }

private:
    static std::uint32_t wordOf(const char* four) {
        std::uint32_t word;
        std::memcpy(&word, four, 4);
        return word;
    }
    std::uint32_t word() const { return wordOf(chars_.data()); }

    std::array<char, 4> chars_{' ', ' ', ' ', ' '};
};

// A chunk's bytes, never changed once made, so copies share them. Mostly a
// view into the section as it was read: a section of millions of small
// chunks costs one buffer and a small record a chunk, not an allocation each.
class ChunkBytes {
public:
    using value_type = std::uint8_t;
    using const_iterator = const std::uint8_t*;
    using iterator = const_iterator;

    ChunkBytes() = default;
    // Bytes of its own.
    ChunkBytes(std::vector<std::uint8_t> bytes);
    ChunkBytes(std::initializer_list<std::uint8_t> bytes) : ChunkBytes(std::vector<std::uint8_t>(bytes)) {}
    // `size` bytes at `data`, which `owner` keeps.
    ChunkBytes(const std::shared_ptr<const void>& owner, const std::uint8_t* data, std::size_t size)
        : data_(size == 0 ? nullptr : owner, size == 0 ? nullptr : data), size_(static_cast<std::uint32_t>(size)) {}

    const std::uint8_t* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const std::uint8_t* begin() const { return data(); }
    const std::uint8_t* end() const { return data() + size_; }
    std::uint8_t operator[](std::size_t i) const { return data()[i]; }
    // `size` bytes from `offset`, sharing these.
    ChunkBytes sub(std::size_t offset, std::size_t size) const { return ChunkBytes(data_, data() + offset, size); }
    explicit operator std::vector<std::uint8_t>() const { return {begin(), end()}; }

    friend bool operator==(const ChunkBytes& a, const ChunkBytes& b) {
        return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data(), b.data(), a.size_) == 0);
    }
    friend bool operator==(const ChunkBytes& a, const std::vector<std::uint8_t>& b) {
        return a.size_ == b.size() && (a.size_ == 0 || std::memcmp(a.data(), b.data(), a.size_) == 0);
    }

private:
    std::shared_ptr<const std::uint8_t> data_;  // shares ownership of the buffer it points into
    std::uint32_t size_ = 0;  // a section holds at most kLargestSection bytes
};

// One chunk of the extended-level section: a four-character type and its
// data, without the zero padding that follows it in a file.
struct MetadataChunk {
    MetadataChunk() = default;
    MetadataChunk(ChunkType type, ChunkBytes data) : data(std::move(data)), type(type) {}
    // The type goes into the padding after the bytes' size: millions of chunks may be read.
    [[no_unique_address]] ChunkBytes data;
    ChunkType type;
    friend bool operator==(const MetadataChunk& a, const MetadataChunk& b) {
        return a.type == b.type && a.data == b.data;
    }
};

// The extended-level section of a level, chunks in file order. `tail` is a
// last chunk whose size runs past the section's end (one editor writes its
// DCLV chunk so), kept from its header to that end exactly as it stood.
struct Metadata {
    std::vector<MetadataChunk> chunks;
    std::vector<std::uint8_t> tail;
    friend bool operator==(const Metadata&, const Metadata&) = default;
};

// A part of the metadata that could not be read: `region "Goal"`, `region 3`,
// `DCWT chunk`. Left out, or carried as it stood when nothing moved it.
struct DamagedPart {
    std::string name;
    bool leftOut = false;
    // When set, what the status line says of it instead of "... is damaged and was ...":
    // a sound part carried as it stood because moving it would cost more than any map
    // needs, or left out because turned it would be more than the game reads.
    std::string note = {};
    friend bool operator==(const DamagedPart&, const DamagedPart&) = default;
};

// The damaged part that notes a level whose records would start past the end
// of its file: not metadata, but told with it.
inline constexpr char kRecordsPart[] = "records";

// How many chunks of one kind a level's metadata kept.
struct KeptChunks {
    ChunkType type;
    std::uint64_t count = 0;
    friend bool operator==(const KeptChunks&, const KeptChunks&) = default;
};

// What became of a level's metadata on its way into a written level.
struct MetadataOutcome {
    // The chunks kept: of each kind the status line counts on its own
    // (regions, attributes), in the order of the kinds (chunk_kind.h), and
    // of all others together.
    std::vector<KeptChunks> kept;
    std::uint64_t otherChunks = 0;
    std::string sectionDamage;        // why the section could not be read; nothing was carried
    bool noTargetTileset = false;     // nothing was written: metadata needs a tileset image
    // The kinds carried unchanged although the map was turned or mirrored (attributes).
    std::vector<ChunkType> carriedUnchanged;
    std::vector<DamagedPart> damaged;
    // The chunks of a counted kind kept; 0 for a kind that is not counted on its own.
    std::uint64_t keptOf(ChunkType type) const;
    bool wasCarriedUnchanged(ChunkType type) const;
    friend bool operator==(const MetadataOutcome&, const MetadataOutcome&) = default;
};

// A level's metadata as read, and as it goes on through the transforms.
struct LevelMetadata {
    std::optional<Metadata> section;  // nothing to write when empty
    MetadataOutcome outcome;
    friend bool operator==(const LevelMetadata&, const LevelMetadata&) = default;
};

// Reads exactly n bytes at an offset inside the file; false when it could not.
using ReadAt = std::function<bool(std::uint64_t offset, std::uint8_t* out, std::size_t n)>;

// The section that bytes 6-9 (`offsetField`) of a level point at. Absent
// when they hold 0 or no "elvl" stands there; damaged when its header or
// total size does not fit the file or runs into the records. Never reads
// outside the file.
LevelMetadata readMetadata(std::uint64_t fileSize, std::uint32_t recordsStart,
                           std::uint32_t offsetField, const ReadAt& readAt);
// The same for a whole level file in memory (a file not starting "BM" has none).
LevelMetadata readMetadata(const std::uint8_t* file, std::size_t size);
// One section from its "elvl" header on; `size` is its total size. A chunk
// larger than the game reads is left out and named in the outcome.
LevelMetadata parseMetadataSection(const std::uint8_t* section, std::size_t size);

// Chunks back to back, as in a region: nullopt unless they fill `size` exactly.
std::optional<std::vector<MetadataChunk>> splitChunks(const std::uint8_t* data, std::size_t size);
// The same, each chunk a view into `data`.
std::optional<std::vector<MetadataChunk>> splitChunks(const ChunkBytes& data);
// Chunks with their sizes and padding, back to back.
std::vector<std::uint8_t> encodeChunks(const std::vector<MetadataChunk>& chunks);

// The section as written: header, chunks with sizes and padding recomputed, tail.
std::vector<std::uint8_t> encodeMetadataSection(const Metadata& metadata);
// Its size in bytes, and the same bytes handed to `write` a piece at a time,
// for a writer that need not hold the whole section. Writing throws past 4 GiB.
std::uint64_t encodedSectionSize(const Metadata& metadata);

void writeMetadataSection(const Metadata& metadata, const std::function<void(const std::uint8_t*, std::size_t)>& write);

// Moves positions by the flags and translates tile codes through the table,
// each chunk as its kind says (chunk_kind.h). With no flags and the identity
// table every byte stays as it was. A damaged part that the transform would
// change is left out. Chunks that it does not change are moved out of
// `metadata`: pass an rvalue to spare a copy.
LevelMetadata transformMetadata(LevelMetadata metadata, OrientationFlags flags,
                                const SwapTable& table);

// A fragment for the status line: "4 regions, 8 attributes kept; attributes
// carried unchanged". Empty when the level had no metadata.
std::string describeMetadata(const MetadataOutcome& outcome);
// What of it a user must hear of (a damaged section or part, metadata left
// out): one warning in describeMetadata's words, or none.
Warnings metadataWarnings(const MetadataOutcome& outcome);
// The metadata left out because the new level has no tileset to hang it on,
// as the warning a sentence says on its own rather than among what was kept;
// none when it was not.
Warnings noTilesetWarnings(const MetadataOutcome& outcome);

}  // namespace karvell
