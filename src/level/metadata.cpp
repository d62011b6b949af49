#include "level/metadata.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/bytes.h"
#include "common/error.h"
#include "common/text.h"
#include "level/chunk_coding.h"
#include "level/chunk_kind.h"

namespace karvell {

namespace {

constexpr std::size_t kBmpFileHeader = 14;
constexpr std::size_t kSectionHeader = 12;

using Bytes = std::vector<std::uint8_t>;

// A chunk at `at`, which holds room for it and its padding.
void placeChunk(Bytes& out, std::size_t at, ChunkType type, const std::uint8_t* data, std::size_t size) {
    putChunkHeader(out, at, type, size);
    if (size > 0) std::memcpy(out.data() + at + kChunkHeader, data, size);
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(at + kChunkHeader + size),
              out.begin() + static_cast<std::ptrdiff_t>(at + kChunkHeader + paddedChunkSize(size)), 0);
}

// The bytes chunks take in a file, headers and padding included.
std::uint64_t encodedSize(const std::vector<MetadataChunk>& chunks) {
    std::uint64_t total = 0;
    for (const MetadataChunk& c : chunks) total += kChunkHeader + paddedChunkSize(c.data.size());
    return total;
}

// Chunks back to back over `size` bytes: every one that fits, then the rest
// from the first whose header or data runs past the end.
struct ChunkWalk {
    std::vector<MetadataChunk> chunks;
    Bytes rest;
};

// Each chunk's bytes made by `view(body, size)`, which shares them rather than copying.
template <class View>
ChunkWalk walkChunks(const std::uint8_t* data, std::size_t size, View view) {
    ChunkWalk walk;
    // Counted first: one allocation for a section of millions of small chunks.
    std::size_t count = 0;
    forEachChunk(data, size, [&](const std::uint8_t*, const std::uint8_t*, std::size_t) { ++count; });
    walk.chunks.reserve(count);
    const std::size_t rest = forEachChunk(data, size, [&](const std::uint8_t* head, const std::uint8_t* body, std::size_t n) {
        walk.chunks.emplace_back(ChunkType::of(head), view(body, n));
    });
    walk.rest.assign(data + rest, data + size);
    return walk;
}

// A walk whose chunks are views into the bytes that `owner` keeps.
ChunkWalk walkChunks(const std::shared_ptr<const void>& owner, const std::uint8_t* data, std::size_t size) {
    return walkChunks(data, size, [&](const std::uint8_t* body, std::size_t n) { return ChunkBytes(owner, body, n); });
}

ChunkType typeOf(const Bytes& tail) {
    return ChunkType(std::string_view(reinterpret_cast<const char*>(tail.data()), std::min<std::size_t>(tail.size(), 4)));
}

// The kinds of chunk (chunk_kind.h), and the kind of each chunk looked up
// once for a run of chunks of one type: sections hold millions of small
// chunks, most often all of one type.
class KindTable {
public:
    KindTable() : kinds_(chunkKinds()), kept_(&keptChunks()) {}

    // Also the index of every type no kind reads.
    std::size_t size() const { return kinds_.size(); }
    const ChunkKind& operator[](std::size_t index) const { return index < kinds_.size() ? *kinds_[index] : *kept_; }
    std::size_t indexOf(ChunkType type) {
        if (known_ && type == last_) return index_;
        last_ = type;
        known_ = true;
        index_ = kinds_.size();
        for (std::size_t i = 0; i < kinds_.size(); ++i)
            if (kinds_[i]->type() == type) {
                index_ = i;
                break;
            }
        return index_;
    }

private:
    std::span<const ChunkKind* const> kinds_;
    const ChunkKind* kept_;
    ChunkType last_;
    std::size_t index_ = 0;
    bool known_ = false;
};

// A value for each kind, and one for every other type after them.
template <class T>
using PerKind = std::array<T, kMostChunkKinds + 1>;

void countKept(const Metadata& metadata, MetadataOutcome& outcome) {
    KindTable kinds;
    PerKind<std::uint64_t> counts{};
    for (const MetadataChunk& c : metadata.chunks) ++counts[kinds.indexOf(c.type)];
    if (!metadata.tail.empty()) ++counts[kinds.indexOf(typeOf(metadata.tail))];
    outcome.kept.clear();
    outcome.otherChunks = counts[kinds.size()];
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        if (!kinds[k].counted()) outcome.otherChunks += counts[k];
        else if (counts[k] > 0) outcome.kept.push_back({kinds[k].type(), counts[k]});
    }
}

LevelMetadata readSection(std::uint64_t fileSize, std::uint32_t recordsStart,
                          std::uint32_t offsetField, const ReadAt& readAt);
LevelMetadata parseSection(const std::shared_ptr<const void>& owner, const std::uint8_t* section, std::size_t size);

LevelMetadata damagedSection(std::string why) {
    LevelMetadata metadata;
    metadata.outcome.sectionDamage = std::move(why);
    return metadata;
}

}  // namespace

ChunkBytes::ChunkBytes(std::vector<std::uint8_t> bytes) {
    if (bytes.empty()) return;
    const auto owned = std::make_shared<const Bytes>(std::move(bytes));
    *this = ChunkBytes(owned, owned->data(), owned->size());
}

LevelMetadata readMetadata(std::uint64_t fileSize, std::uint32_t recordsStart,
                           std::uint32_t offsetField, const ReadAt& readAt) {
    LevelMetadata metadata = readSection(fileSize, recordsStart, offsetField, readAt);
    // Not metadata, but only here do the two fields meet, and a level that
    // comes out empty for this reason should not do so without a word.
    if (recordsStart > fileSize)
        metadata.outcome.damaged.push_back(
            {kRecordsPart, false,
             "its records would start at byte " + withThousands(recordsStart) + ", past the end of the file (" +
                 countOf(fileSize, "byte", "bytes") + "): it has no records"});
    return metadata;
}

namespace {

LevelMetadata readSection(std::uint64_t fileSize, std::uint32_t recordsStart,
                          std::uint32_t offsetField, const ReadAt& readAt) {
    const std::uint64_t offset = offsetField;
    // Bytes 6-9 belong to the image's file header only when the image holds one.
    if (recordsStart < kBmpFileHeader || offset == 0 || offset >= fileSize) return {};
    std::uint8_t header[kSectionHeader];
    const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(kSectionHeader, fileSize - offset));
    // Bytes 6-9 are reserved in a plain BMP: without "elvl" there they mean nothing.
    if (got < 4 || !readAt(offset, header, got) || std::memcmp(header, "elvl", 4) != 0) return {};
    if (got < kSectionHeader) return damagedSection("the file ends inside its header");
    const std::uint64_t total = le32(header + 4);
    if (total < kSectionHeader || total % 4 != 0)
        return damagedSection("its size field holds " + std::to_string(total) + " bytes");
    if (total > kLargestSection)
        return damagedSection("its size field holds " + std::to_string(total) + " bytes, more than any map has");
    if (offset + total > fileSize) return damagedSection("it runs past the end of the file");
    if (offset + total > recordsStart) return damagedSection("it runs into the tile records");
    // Read once into the buffer the chunks will point into; every byte of it is read into.
    const auto size = static_cast<std::size_t>(total);
    const std::shared_ptr<std::uint8_t[]> section = std::make_shared_for_overwrite<std::uint8_t[]>(size);
    if (!readAt(offset, section.get(), size)) return damagedSection("the file ends inside it");
    return parseSection(section, section.get(), size);
}

}  // namespace

LevelMetadata readMetadata(const std::uint8_t* file, std::size_t size) {
    if (size < 10 || file[0] != 'B' || file[1] != 'M') return {};
    return readMetadata(size, le32(file + 2), le32(file + 6),
                        [&](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
                            if (offset > size || n > size - offset) return false;
                            std::memcpy(out, file + offset, n);
                            return true;
                        });
}

namespace {

LevelMetadata parseSection(const std::shared_ptr<const void>& owner, const std::uint8_t* section, std::size_t size) {
    if (size < kSectionHeader || std::memcmp(section, "elvl", 4) != 0)
        return damagedSection("it has no complete header");
    LevelMetadata metadata;
    Metadata& m = metadata.section.emplace();
    ChunkWalk walk = walkChunks(owner, section + kSectionHeader, size - kSectionHeader);
    KindTable kinds;
    PerKind<std::size_t> numbers{};  // each chunk's place among its kind
    for (const MetadataChunk& c : walk.chunks) {
        const std::size_t kind = kinds.indexOf(c.type);
        ++numbers[kind];
        if (c.data.size() > kLargestChunk)
            metadata.outcome.damaged.push_back(
                {kinds[kind].partName(c.type, std::span(c.data.data(), c.data.size()), numbers[kind]), true});
    }
    // Kept in the walk's own vector: no second copy of millions of small chunks.
    std::erase_if(walk.chunks, [](const MetadataChunk& c) { return c.data.size() > kLargestChunk; });
    m.chunks = std::move(walk.chunks);
    m.tail = std::move(walk.rest);
    countKept(m, metadata.outcome);
    return metadata;
}

}  // namespace

LevelMetadata parseMetadataSection(const std::uint8_t* section, std::size_t size) {
    const auto copy = std::make_shared<const Bytes>(section, section + size);
    return parseSection(copy, copy->data(), copy->size());
}

std::optional<std::vector<MetadataChunk>> splitChunks(const std::uint8_t* data, std::size_t size) {
    return splitChunks(ChunkBytes(Bytes(data, data + size)));
}

std::optional<std::vector<MetadataChunk>> splitChunks(const ChunkBytes& data) {
    ChunkWalk walk = walkChunks(data.data(), data.size(), [&](const std::uint8_t* body, std::size_t n) {
        return data.sub(static_cast<std::size_t>(body - data.data()), n);
    });
    if (!walk.rest.empty()) return std::nullopt;
    return std::move(walk.chunks);
}

std::vector<std::uint8_t> encodeChunks(const std::vector<MetadataChunk>& chunks) {
    Bytes out(static_cast<std::size_t>(encodedSize(chunks)));
    std::size_t at = 0;
    for (const MetadataChunk& c : chunks) {
        placeChunk(out, at, c.type, c.data.data(), c.data.size());
        at += kChunkHeader + paddedChunkSize(c.data.size());
    }
    return out;
}

std::uint64_t encodedSectionSize(const Metadata& metadata) {
    return paddedChunkSize(kSectionHeader + encodedSize(metadata.chunks) + metadata.tail.size());
}

void writeMetadataSection(const Metadata& metadata, const std::function<void(const std::uint8_t*, std::size_t)>& write) {
    const std::uint64_t total = encodedSectionSize(metadata);
    if (total > 0xFFFFFFFFu) throw KarvellError("cannot write the map's metadata: it holds 4 GiB or more");
    // Small chunks gather in a buffer, so millions of them cost few writes.
    constexpr std::size_t kBuffer = 64 * 1024;
    Bytes buffer(kBuffer);
    std::size_t used = 0;
    const auto put = [&](const std::uint8_t* data, std::size_t n) {
        if (used + n > kBuffer) {
            write(buffer.data(), used);
            used = 0;
        }
        if (n > kBuffer) {
            write(data, n);
        } else if (n > 0) {
            std::memcpy(buffer.data() + used, data, n);
            used += n;
        }
    };
    std::uint8_t header[kSectionHeader] = {'e', 'l', 'v', 'l'};
    for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<std::uint8_t>(total >> (8 * i));
    put(header, kSectionHeader);
    constexpr std::uint8_t kZeros[4] = {};
    for (const MetadataChunk& c : metadata.chunks) {
        std::uint8_t head[kChunkHeader];
        std::memcpy(head, c.type.data(), 4);
        for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<std::uint8_t>(c.data.size() >> (8 * i));
        put(head, kChunkHeader);
        put(c.data.data(), c.data.size());
        put(kZeros, paddedChunkSize(c.data.size()) - c.data.size());
    }
    put(metadata.tail.data(), metadata.tail.size());
    put(kZeros, paddedChunkSize(metadata.tail.size()) - metadata.tail.size());
    write(buffer.data(), used);
}

std::vector<std::uint8_t> encodeMetadataSection(const Metadata& metadata) {
    Bytes out;
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(encodedSectionSize(metadata), 0xFFFFFFFFu)));
    writeMetadataSection(metadata, [&](const std::uint8_t* data, std::size_t n) { out.insert(out.end(), data, data + n); });
    return out;
}

LevelMetadata transformMetadata(LevelMetadata metadata, OrientationFlags flags,
                                const SwapTable& table) {
    LevelMetadata out;
    MetadataOutcome& outcome = out.outcome;
    outcome.sectionDamage = metadata.outcome.sectionDamage;
    outcome.carriedUnchanged = metadata.outcome.carriedUnchanged;
    // What an earlier step left out stays told; what it carried is looked at again here.
    for (const DamagedPart& part : metadata.outcome.damaged)
        if (part.leftOut || part.name == kRecordsPart) outcome.damaged.push_back(part);
    if (!metadata.section) return out;

    // The chunks stay in their own vector: kept ones slide down over those left
    // out, and changed ones get their bytes from one buffer made for them all.
    std::vector<MetadataChunk>& chunks = metadata.section->chunks;
    KindTable kinds;
    PerKind<std::uint64_t> kindBytes{};
    std::uint64_t sectionBytes = metadata.section->tail.size();
    for (const MetadataChunk& chunk : chunks) {
        sectionBytes += kChunkHeader + chunk.data.size();
        kindBytes[kinds.indexOf(chunk.type)] += kChunkHeader + chunk.data.size();
    }
    const ChunkTransform transform(flags, table, sectionBytes);
    std::uint64_t changing = 0;
    for (std::size_t k = 0; k <= kinds.size(); ++k)
        if (kindBytes[k] > 0 && kinds[k].changes(transform)) changing += kindBytes[k];
    // About what the changed chunks will take: most keep their size.
    const auto changed = std::make_shared<Bytes>();
    changed->reserve(static_cast<std::size_t>(changing));
    struct Placed {
        std::size_t chunk, offset, size;
    };
    std::vector<Placed> placed;
    std::size_t kept = 0;
    const auto keep = [&](std::size_t i) {
        if (kept != i) chunks[kept] = std::move(chunks[i]);
        ++kept;
    };
    // Each kind's work, made for its first chunk.
    PerKind<std::unique_ptr<ChunkMover>> movers{};
    PerKind<bool> made{};
    PerKind<std::size_t> numbers{};
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const MetadataChunk& chunk = chunks[i];
        const std::size_t kind = kinds.indexOf(chunk.type);
        ++numbers[kind];
        if (!made[kind]) {
            movers[kind] = kinds[kind].mover(transform);
            made[kind] = true;
        }
        if (!movers[kind]) {
            keep(i);
            continue;
        }
        const std::size_t offset = changed->size();
        switch (movers[kind]->move(chunk, numbers[kind], *changed, outcome)) {
            case ChunkMover::Result::Kept: keep(i); break;
            case ChunkMover::Result::Changed:
                placed.push_back({kept, offset, changed->size() - offset});
                keep(i);
                break;
            case ChunkMover::Result::LeftOut: break;
        }
    }
    chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(kept), chunks.end());
    for (const Placed& p : placed) chunks[p.chunk].data = ChunkBytes(changed, changed->data() + p.offset, p.size);

    Metadata& m = out.section.emplace();
    m.chunks = std::move(chunks);
    Bytes& tail = metadata.section->tail;
    if (!tail.empty()) {
        // Cut short, it cannot be moved: left out where the transform would change it.
        const ChunkType type = typeOf(tail);
        const std::size_t kind = kinds.indexOf(type);
        const bool leaveOut = kinds[kind].changes(transform);
        if (!leaveOut) m.tail = std::move(tail);
        if (leaveOut || kinds[kind].checkedAlways())
            outcome.damaged.push_back({kinds[kind].partName(type, {}, numbers[kind] + 1), leaveOut});
    }
    for (const std::unique_ptr<ChunkMover>& mover : movers)
        if (mover) mover->finish(outcome);
    countKept(m, outcome);
    if (transform.move)
        for (const KeptChunks& k : outcome.kept)
            if (kinds[kinds.indexOf(k.type)].carriedUnchangedNote() && !outcome.wasCarriedUnchanged(k.type))
                outcome.carriedUnchanged.push_back(k.type);
    return out;
}

std::uint64_t MetadataOutcome::keptOf(ChunkType type) const {
    for (const KeptChunks& k : kept)
        if (k.type == type) return k.count;
    return 0;
}

bool MetadataOutcome::wasCarriedUnchanged(ChunkType type) const {
    return std::find(carriedUnchanged.begin(), carriedUnchanged.end(), type) != carriedUnchanged.end();
}

std::string describeMetadata(const MetadataOutcome& outcome) {
    std::vector<std::string> parts;
    if (!outcome.sectionDamage.empty())
        parts.push_back("metadata left out: its section is damaged (" + outcome.sectionDamage + ")");
    if (outcome.noTargetTileset) parts.push_back("metadata left out: the target tileset is empty");

    std::vector<std::string> kept;
    for (const KeptChunks& k : outcome.kept) {
        const std::optional<CountWords> words = chunkKindOf(k.type).counted();
        if (words && k.count > 0) kept.push_back(countOf(k.count, words->one, words->many));
    }
    if (outcome.otherChunks)
        kept.push_back(kept.empty() ? countOf(outcome.otherChunks, "metadata chunk", "metadata chunks")
                                    : countOf(outcome.otherChunks, "other chunk", "other chunks"));
    if (!kept.empty()) {
        std::string text;
        for (const std::string& k : kept) text += (text.empty() ? "" : ", ") + k;
        parts.push_back(text + " kept");
    }
    for (const ChunkType type : outcome.carriedUnchanged)
        if (const char* note = chunkKindOf(type).carriedUnchangedNote()) parts.push_back(note);
    // Parts told the same way past the first few are told once, with a count:
    // 60,000 regions turned make one line, not megabytes of them.
    constexpr std::size_t kToldOneByOne = 3;
    struct Told {
        std::string first;   // the first part's sentence
        std::string words;   // what follows its name
        std::vector<std::string> names;
    };
    std::vector<Told> told;
    for (const DamagedPart& part : outcome.damaged) {
        const std::string text = !part.note.empty() ? part.note
                                                    : part.name + " is damaged and was " +
                                                          (part.leftOut ? "left out" : "carried as it is");
        const std::string words = text.starts_with(part.name) ? text.substr(part.name.size()) : std::string();
        auto same = std::find_if(told.begin(), told.end(),
                                 [&](const Told& t) { return !words.empty() && t.words == words; });
        if (same == told.end())
            told.push_back({text, words, {part.name}});
        else
            same->names.push_back(part.name);
    }
    for (const Told& t : told) {
        if (t.names.size() <= kToldOneByOne) {
            for (const std::string& name : t.names) parts.push_back(t.words.empty() ? t.first : name + t.words);
            continue;
        }
        std::string others;
        for (std::size_t i = 1; i <= kToldOneByOne; ++i) others += (i > 1 ? ", " : "") + t.names[i];
        if (t.names.size() > kToldOneByOne + 1) others += ", ...";
        parts.push_back(t.first + "; so were " + withThousands(t.names.size() - 1) + " more (" + others + ")");
    }

    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : "; ") + p;
    return text;
}

Warnings noTilesetWarnings(const MetadataOutcome& outcome) {
    if (!outcome.noTargetTileset) return {};
    MetadataOutcome lost;
    lost.noTargetTileset = true;
    return {{WarningKind::Metadata, describeMetadata(lost)}};
}

Warnings metadataWarnings(const MetadataOutcome& outcome) {
    MetadataOutcome troubles;
    troubles.sectionDamage = outcome.sectionDamage;
    troubles.noTargetTileset = outcome.noTargetTileset;
    troubles.damaged = outcome.damaged;
    const std::string text = describeMetadata(troubles);
    if (text.empty()) return {};
    return {{WarningKind::Metadata, text}};
}

}  // namespace karvell
