#include "level/metadata.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/bytes.h"
#include "common/error.h"
#include "common/text.h"
#include "level/region_tiles.h"
#include "level/tile_record.h"

namespace karvell {

namespace {

constexpr std::size_t kBmpFileHeader = 14;
constexpr std::size_t kSectionHeader = 12;
constexpr std::size_t kChunkHeader = 8;

using Bytes = std::vector<std::uint8_t>;

std::size_t padded(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

void putHeader(Bytes& out, std::size_t at, ChunkType type, std::size_t size) {
    std::memcpy(out.data() + at, type.data(), 4);
    for (int i = 0; i < 4; ++i) out[at + 4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
}

// A chunk at `at`, which holds room for it and its padding.
void placeChunk(Bytes& out, std::size_t at, ChunkType type, const std::uint8_t* data, std::size_t size) {
    putHeader(out, at, type, size);
    if (size > 0) std::memcpy(out.data() + at + kChunkHeader, data, size);
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(at + kChunkHeader + size),
              out.begin() + static_cast<std::ptrdiff_t>(at + kChunkHeader + padded(size)), 0);
}

void putChunk(Bytes& out, ChunkType type, const std::uint8_t* data, std::size_t size) {
    const std::size_t at = out.size();
    out.resize(at + kChunkHeader + padded(size));
    placeChunk(out, at, type, data, size);
}

// The bytes chunks take in a file, headers and padding included.
std::uint64_t encodedSize(const std::vector<MetadataChunk>& chunks) {
    std::uint64_t total = 0;
    for (const MetadataChunk& c : chunks) total += kChunkHeader + padded(c.data.size());
    return total;
}

// Chunks back to back over `size` bytes: every one that fits, then the rest
// from the first whose header or data runs past the end.
struct ChunkWalk {
    std::vector<MetadataChunk> chunks;
    Bytes rest;
};

// Calls `visit(type, body, size)` for each whole chunk; returns where the
// rest begins (`size` when there is none).
template <class Visit>
std::size_t forEachChunk(const std::uint8_t* data, std::size_t size, Visit visit) {
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t left = size - pos;
        if (left < kChunkHeader || le32(data + pos + 4) > left - kChunkHeader) return pos;
        const std::size_t n = le32(data + pos + 4);
        visit(data + pos, data + pos + kChunkHeader, n);
        // The padding of a last chunk may be missing; nothing past the end is read.
        pos += kChunkHeader + std::min(padded(n), left - kChunkHeader);
    }
    return size;
}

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

// A region name or chunk type fit for a status line.
constexpr std::size_t kLongestName = 64;

std::string article(const std::string& word) {
    const char first = word.empty() ? ' ' : word[0];
    return std::string("AEIOUaeiou").find(first) != std::string::npos ? "an " : "a ";
}

std::string partName(ChunkType type, int regionNumber, const std::string& regionLabel = {}) {
    if (type == "REGN") return regionName(regionLabel, static_cast<std::size_t>(regionNumber));
    if (type == "TILE") return "a tile chunk";
    if (type == "DCWT") return "a wall-tile set";
    if (type == "DCTT") return "the text tiles";
    if (type == "DCBM") return "the bookmarks";
    const std::string printable = printableText(type.view(), kLongestName);
    return article(printable) + printable + " chunk";
}

// Does this transform change chunks of this type?
bool changes(ChunkType type, bool move, bool translate) {
    if (type == "REGN" || type == "DCBM") return move;
    if (type == "TILE") return move || translate;
    if (type == "DCWT" || type == "DCTT") return translate;
    return false;
}

std::int16_t le16s(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | p[1] << 8); }

// An auto-warp: x, y in this arena move; -1 (the player's own coordinate) and
// 0 (the default) stay and go with their axis. False when damaged.
bool moveWarp(std::uint8_t* data, std::size_t size, OrientationFlags flags) {
    if (size != 4 && size != 20) return false;
    // A warp into another arena points into that arena's map, which stays as it is.
    if (size == 20 && data[4] != 0) return true;
    const std::int32_t x = le16s(data);
    const std::int32_t y = le16s(data + 2);
    const auto inRange = [](std::int32_t v) { return v >= -1 && v < RegionTiles::kSize; };
    if (!inRange(x) || !inRange(y)) return false;
    const auto marker = [](std::int32_t v) { return v == -1 || v == 0; };
    std::int32_t tx = x, ty = y;
    transformPosition(tx, ty, 0, flags);
    // Each new coordinate comes from one old one; a turn exchanges the axes.
    const bool exchange = axisMapOf(flags).exchange;
    const std::int32_t fromX = exchange ? y : x;
    const std::int32_t fromY = exchange ? x : y;
    const std::int32_t nx = marker(fromX) ? fromX : tx;
    const std::int32_t ny = marker(fromY) ? fromY : ty;
    data[0] = static_cast<std::uint8_t>(nx);
    data[1] = static_cast<std::uint8_t>(nx >> 8);
    data[2] = static_cast<std::uint8_t>(ny);
    data[3] = static_cast<std::uint8_t>(ny >> 8);
    return true;
}

// The name a region's first rNAM part gives it, read in place; empty when none.
std::string nameIn(const std::uint8_t* data, std::size_t size) {
    std::string name;
    forEachChunk(data, size, [&](const std::uint8_t* head, const std::uint8_t* body, std::size_t n) {
        if (name.empty() && std::memcmp(head, "rNAM", 4) == 0)
            name = printableText(std::string(reinterpret_cast<const char*>(body), n), kLongestName);
    });
    return name;
}

// Regions are moved through two bitmaps made once for a whole transform, and
// within a budget of rows decoded: past it, or past a count of regions no map
// has, a region is carried as it stands rather than costing minutes.
constexpr std::uint64_t kMostMovedRegions = 65536;

class RegionMover {
public:
    explicit RegionMover(std::uint64_t sectionBytes) : budget_(sectionBytes) {}

    enum class Result { Unchanged, Done, Damaged, OverBudget };

    // Appends the region's data moved by the flags to `out`; Unchanged when
    // nothing moves it. Anything but Done leaves `out` as it was.
    Result transform(const ChunkBytes& data, OrientationFlags flags, Bytes& out) {
        bool damaged = false;
        std::uint64_t rows = 0;
        const std::size_t rest = forEachChunk(data.data(), data.size(),
                                              [&](const std::uint8_t* head, const std::uint8_t* body, std::size_t n) {
            if (damaged) return;
            if (std::memcmp(head, "rTIL", 4) == 0) {
                const std::optional<RegionTilesScan> scan = scanRegionTiles(body, n);
                if (!scan) damaged = true;
                else rows += static_cast<std::uint64_t>(scan->rows());
            } else if (std::memcmp(head, "rAWP", 4) == 0) {
                // Checked on a copy: the region's own bytes are shared, never changed.
                std::uint8_t warp[20];
                if (n > sizeof warp) {
                    damaged = true;
                    return;
                }
                std::memcpy(warp, body, n);
                damaged = !moveWarp(warp, n, flags);
            }
        });
        if (damaged || rest != data.size()) return Result::Damaged;
        if (!flags.any()) return Result::Unchanged;
        if (!budget_.take(rows)) return Result::OverBudget;

        if (!decoded_) {
            decoded_ = std::make_unique<RegionTiles>();
            moved_ = std::make_unique<RegionTiles>();
        }
        const std::size_t start = out.size();
        forEachChunk(data.data(), data.size(), [&](const std::uint8_t* head, const std::uint8_t* body, std::size_t n) {
            const ChunkType type = ChunkType::of(head);
            const std::size_t at = out.size();
            if (type == "rTIL") {
                decodeRegionTilesInto(body, n, *decoded_);
                moveRegionTilesInto(*decoded_, flags, *moved_);
                out.resize(at + kChunkHeader);
                encodeRegionTiles(*moved_, out);
                const std::size_t size = out.size() - at - kChunkHeader;
                putHeader(out, at, type, size);
                out.resize(at + kChunkHeader + padded(size), 0);
            } else {
                putChunk(out, type, body, n);
                if (type == "rAWP") moveWarp(out.data() + at + kChunkHeader, n, flags);
            }
        });
        // The game would refuse it; a coding grown this much is not worth carrying.
        if (out.size() - start > kLargestChunk) {
            out.resize(start);
            return Result::Damaged;
        }
        return Result::Done;
    }

private:
    RegionRowBudget budget_;
    // Made for the first region that moves: 128 KiB each.
    std::unique_ptr<RegionTiles> decoded_, moved_;
};

bool transformTiles(const ChunkBytes& data, OrientationFlags flags, const SwapTable& table, Bytes& out) {
    if (data.size() % 4 != 0) return false;
    for (std::size_t i = 0; i < data.size(); i += 4) {
        TileRecord r = decodeRecord({data[i], data[i + 1], data[i + 2], data[i + 3]});
        transformPosition(r.x, r.y, r.code, flags);
        // Like the swap: the extent of the source code, then the table; 0 is left out.
        const std::uint8_t code = table[r.code];
        if (code == 0) continue;
        const RecordBytes b = encodeRecord(r.x, r.y, code);
        out.insert(out.end(), b.begin(), b.end());
    }
    return true;
}

bool translateWallTiles(const ChunkBytes& data, const SwapTable& table, Bytes& out) {
    if (data.size() != 16) return false;
    // 0 is an unset entry; entries keep their places (the neighbour masks).
    for (const std::uint8_t code : data) out.push_back(code != 0 ? table[code] : std::uint8_t{0});
    return true;
}

std::uint8_t defaultTextTile(int character) {
    return character >= 'a' && character <= 'z' ? static_cast<std::uint8_t>(character - 'a' + 1) : 0;
}

bool translateTextTiles(const ChunkBytes& data, const SwapTable& table, Bytes& out) {
    if (data.size() % 2 != 0) return false;
    std::array<std::uint8_t, 256> codes{};
    for (int c = 0; c < 256; ++c) codes[c] = defaultTextTile(c);
    for (std::size_t i = 0; i < data.size(); i += 2) codes[data[i]] = data[i + 1];
    for (int c = 0; c < 256; ++c) {
        // 0 means no tile for this character, as in the wall-tile sets.
        const std::uint8_t code = codes[c] != 0 ? table[codes[c]] : std::uint8_t{0};
        if (code == defaultTextTile(c)) continue;
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(code);
    }
    return true;
}

bool moveBookmarks(const ChunkBytes& data, OrientationFlags flags, Bytes& out) {
    if (data.size() % 4 != 0) return false;
    for (std::size_t i = 0; i < data.size(); i += 4) {
        const std::uint32_t word = le32(data.data() + i);
        std::int32_t x = static_cast<std::int32_t>(word & 0xFFF);
        std::int32_t y = static_cast<std::int32_t>(word >> 12 & 0xFFF);
        if (x >= RegionTiles::kSize || y >= RegionTiles::kSize) return false;
        transformPosition(x, y, 0, flags);
        const std::uint32_t moved = (word & 0xFF000000u) | static_cast<std::uint32_t>(x) |
                                    static_cast<std::uint32_t>(y) << 12;
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(moved >> (8 * k)));
    }
    return true;
}

// Appends the chunk's new data to `out`; false (and `out` as it was) when damaged.
bool transformChunk(const MetadataChunk& chunk, OrientationFlags flags, const SwapTable& table, Bytes& out) {
    const std::size_t start = out.size();
    bool done = true;
    if (chunk.type == "TILE") done = transformTiles(chunk.data, flags, table, out);
    else if (chunk.type == "DCWT") done = translateWallTiles(chunk.data, table, out);
    else if (chunk.type == "DCTT") done = translateTextTiles(chunk.data, table, out);
    else if (chunk.type == "DCBM") done = moveBookmarks(chunk.data, flags, out);
    else out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    if (!done) out.resize(start);
    return done;
}

void countKept(const Metadata& metadata, MetadataOutcome& outcome) {
    outcome.regions = outcome.attributes = outcome.otherChunks = 0;
    const auto count = [&](ChunkType type) {
        if (type == "REGN") ++outcome.regions;
        else if (type == "ATTR") ++outcome.attributes;
        else ++outcome.otherChunks;
    };
    for (const MetadataChunk& c : metadata.chunks) count(c.type);
    if (!metadata.tail.empty()) count(typeOf(metadata.tail));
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
    int regions = 0;
    for (const MetadataChunk& c : walk.chunks) {
        if (c.type == "REGN") ++regions;
        if (c.data.size() > kLargestChunk) {
            const std::string name = c.type == "REGN" ? nameIn(c.data.data(), c.data.size()) : std::string();
            metadata.outcome.damaged.push_back({partName(c.type, regions, name), true});
        }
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
        at += kChunkHeader + padded(c.data.size());
    }
    return out;
}

std::uint64_t encodedSectionSize(const Metadata& metadata) {
    return padded(kSectionHeader + encodedSize(metadata.chunks) + metadata.tail.size());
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
        put(kZeros, padded(c.data.size()) - c.data.size());
    }
    put(metadata.tail.data(), metadata.tail.size());
    put(kZeros, padded(metadata.tail.size()) - metadata.tail.size());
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
    outcome.attributesUnchanged = metadata.outcome.attributesUnchanged;
    // What an earlier step left out stays told; what it carried is looked at again here.
    for (const DamagedPart& part : metadata.outcome.damaged)
        if (part.leftOut || part.name == kRecordsPart) outcome.damaged.push_back(part);
    if (!metadata.section) return out;

    const bool move = flags.any();
    const bool translate = !(table == SwapTable{});
    // The chunks stay in their own vector: kept ones slide down over those left
    // out, and changed ones get their bytes from one buffer made for them all.
    std::vector<MetadataChunk>& chunks = metadata.section->chunks;
    std::uint64_t sectionBytes = metadata.section->tail.size(), changing = 0;
    for (const MetadataChunk& chunk : chunks) {
        sectionBytes += kChunkHeader + chunk.data.size();
        if (changes(chunk.type, move, translate)) changing += kChunkHeader + chunk.data.size();
    }
    RegionMover mover(sectionBytes);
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
    const auto keepChanged = [&](std::size_t i, std::size_t offset) {
        placed.push_back({kept, offset, changed->size() - offset});
        keep(i);
    };
    int regions = 0;
    std::uint64_t unmoved = 0;  // past the most regions moved
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const MetadataChunk& chunk = chunks[i];
        const std::size_t offset = changed->size();
        if (chunk.type == "REGN") {
            ++regions;
            if (move && static_cast<std::uint64_t>(regions) > kMostMovedRegions) {
                ++unmoved;
                keep(i);
                continue;
            }
            const RegionMover::Result result = mover.transform(chunk.data, flags, *changed);
            if (result == RegionMover::Result::Unchanged) {
                keep(i);
                continue;
            }
            if (result == RegionMover::Result::Done) {
                keepChanged(i, offset);
                continue;
            }
            const std::string name =
                regionName(nameIn(chunk.data.data(), chunk.data.size()), static_cast<std::size_t>(regions));
            if (result == RegionMover::Result::OverBudget) {
                // Too costly to move: the game still reads it where it was.
                outcome.damaged.push_back(
                    {name, false, name + " asks for more work than a few passes over the map and was carried as it is"});
                keep(i);
                continue;
            }
            // Nothing moves it: carried as it stood, for the game to judge.
            outcome.damaged.push_back({name, move});
            if (!move) keep(i);
            continue;
        }
        if (!changes(chunk.type, move, translate)) {
            keep(i);
            continue;
        }
        if (transformChunk(chunk, flags, table, *changed))
            keepChanged(i, offset);
        else
            outcome.damaged.push_back({partName(chunk.type, regions), true});
    }
    chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(kept), chunks.end());
    for (const Placed& p : placed) chunks[p.chunk].data = ChunkBytes(changed, changed->data() + p.offset, p.size);

    Metadata& m = out.section.emplace();
    m.chunks = std::move(chunks);
    Bytes& tail = metadata.section->tail;
    if (!tail.empty()) {
        const ChunkType type = typeOf(tail);
        const bool leaveOut = changes(type, move, translate);
        if (!leaveOut) m.tail = std::move(tail);
        if (leaveOut || type == "REGN") outcome.damaged.push_back({partName(type, regions + 1), leaveOut});
    }
    if (unmoved > 0)
        outcome.damaged.push_back({"regions", false,
                                   countOf(static_cast<std::uint64_t>(regions), "region", "regions") + "; the " +
                                       withThousands(unmoved) + " past the first " +
                                       withThousands(kMostMovedRegions) + " were carried as they are"});
    countKept(m, outcome);
    if (move && outcome.attributes > 0) outcome.attributesUnchanged = true;
    return out;
}

std::string regionName(const std::string& name, std::size_t number, RegionWord word) {
    if (name.empty()) return "region " + std::to_string(number);
    return (word == RegionWord::Always ? "region \"" : "\"") + name + "\"";
}

std::string describeMetadata(const MetadataOutcome& outcome) {
    std::vector<std::string> parts;
    if (!outcome.sectionDamage.empty())
        parts.push_back("metadata left out: its section is damaged (" + outcome.sectionDamage + ")");
    if (outcome.noTargetTileset) parts.push_back("metadata left out: the target tileset is empty");

    std::vector<std::string> kept;
    if (outcome.regions) kept.push_back(countOf(outcome.regions, "region", "regions"));
    if (outcome.attributes) kept.push_back(countOf(outcome.attributes, "attribute", "attributes"));
    if (outcome.otherChunks)
        kept.push_back(kept.empty() ? countOf(outcome.otherChunks, "metadata chunk", "metadata chunks")
                                    : countOf(outcome.otherChunks, "other chunk", "other chunks"));
    if (!kept.empty()) {
        std::string text;
        for (const std::string& k : kept) text += (text.empty() ? "" : ", ") + k;
        parts.push_back(text + " kept");
    }
    if (outcome.attributesUnchanged) parts.push_back("attributes carried unchanged");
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

RegionRowBudget::RegionRowBudget(std::uint64_t sectionBytes)
    : rowsLeft_(64 * RegionTiles::kSize + sectionBytes / 8) {}

bool RegionRowBudget::take(std::uint64_t rows) {
    // A few passes over the map for one region.
    constexpr std::uint64_t kMostRowsPerRegion = 4 * RegionTiles::kSize;
    if (rows > kMostRowsPerRegion || rows > rowsLeft_) return false;
    rowsLeft_ -= rows;
    return true;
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
