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

void putChunk(Bytes& out, const std::string& type, const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < 4; ++i)
        out.push_back(i < type.size() ? static_cast<std::uint8_t>(type[i]) : std::uint8_t{' '});
    put32(out, static_cast<std::uint32_t>(size));
    out.insert(out.end(), data, data + size);
    out.resize(padded(out.size()), 0);
}

void putChunk(Bytes& out, const std::string& type, const Bytes& data) {
    putChunk(out, type, data.data(), data.size());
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

ChunkWalk walkChunks(const std::uint8_t* data, std::size_t size) {
    ChunkWalk walk;
    // Counted first: one allocation for a section of millions of small chunks.
    std::size_t count = 0;
    forEachChunk(data, size, [&](const std::uint8_t*, const std::uint8_t*, std::size_t) { ++count; });
    walk.chunks.reserve(count);
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t left = size - pos;
        if (left < kChunkHeader || le32(data + pos + 4) > left - kChunkHeader) {
            walk.rest.assign(data + pos, data + size);
            break;
        }
        const std::size_t n = le32(data + pos + 4);
        const std::uint8_t* body = data + pos + kChunkHeader;
        walk.chunks.push_back({std::string(reinterpret_cast<const char*>(data + pos), 4), Bytes(body, body + n)});
        // The padding of a last chunk may be missing; nothing past the end is read.
        pos += kChunkHeader + std::min(padded(n), left - kChunkHeader);
    }
    return walk;
}

std::string typeOf(const Bytes& tail) {
    return std::string(reinterpret_cast<const char*>(tail.data()), std::min<std::size_t>(tail.size(), 4));
}

// A region name or chunk type fit for a status line.
constexpr std::size_t kLongestName = 64;

std::string article(const std::string& word) {
    const char first = word.empty() ? ' ' : word[0];
    return std::string("AEIOUaeiou").find(first) != std::string::npos ? "an " : "a ";
}

std::string partName(const std::string& type, int regionNumber, const std::string& regionLabel = {}) {
    if (type == "REGN") return regionName(regionLabel, static_cast<std::size_t>(regionNumber));
    if (type == "TILE") return "a tile chunk";
    if (type == "DCWT") return "a wall-tile set";
    if (type == "DCTT") return "the text tiles";
    if (type == "DCBM") return "the bookmarks";
    const std::string printable = printableText(type, kLongestName);
    return article(printable) + printable + " chunk";
}

// Does this transform change chunks of this type?
bool changes(const std::string& type, bool move, bool translate) {
    if (type == "REGN" || type == "DCBM") return move;
    if (type == "TILE") return move || translate;
    if (type == "DCWT" || type == "DCTT") return translate;
    return false;
}

std::int16_t le16s(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | p[1] << 8); }

// An auto-warp: x, y in this arena move; -1 (the player's own coordinate) and
// 0 (the default) stay and go with their axis. False when damaged.
bool moveWarp(Bytes& data, OrientationFlags flags) {
    if (data.size() != 4 && data.size() != 20) return false;
    // A warp into another arena points into that arena's map, which stays as it is.
    if (data.size() == 20 && data[4] != 0) return true;
    const std::int32_t x = le16s(data.data());
    const std::int32_t y = le16s(data.data() + 2);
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
// A few passes over the map for one region.
constexpr std::uint64_t kMostRowsPerRegion = 4 * RegionTiles::kSize;

class RegionMover {
public:
    // All regions together: some map passes plus a row for every 8 bytes of the section.
    explicit RegionMover(std::uint64_t sectionBytes)
        : rowsLeft_(64 * RegionTiles::kSize + sectionBytes / 8) {}

    enum class Result { Unchanged, Done, Damaged, OverBudget };

    // `out` gets the region's data moved by the flags; Unchanged when nothing moves it.
    Result transform(const Bytes& data, OrientationFlags flags, Bytes& out) {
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
                Bytes warp(body, body + n);
                if (!moveWarp(warp, flags)) damaged = true;
            }
        });
        if (damaged || rest != data.size()) return Result::Damaged;
        if (!flags.any()) return Result::Unchanged;
        if (rows > kMostRowsPerRegion || rows > rowsLeft_) return Result::OverBudget;
        rowsLeft_ -= rows;

        out.clear();
        out.reserve(data.size());
        forEachChunk(data.data(), data.size(), [&](const std::uint8_t* head, const std::uint8_t* body, std::size_t n) {
            const std::string type(reinterpret_cast<const char*>(head), 4);
            if (type == "rTIL") {
                decodeRegionTilesInto(body, n, decoded_);
                moveRegionTilesInto(decoded_, flags, moved_);
                putChunk(out, type, encodeRegionTiles(moved_));
            } else if (type == "rAWP") {
                Bytes warp(body, body + n);
                moveWarp(warp, flags);
                putChunk(out, type, warp);
            } else {
                putChunk(out, type, body, n);
            }
        });
        // The game would refuse it; a coding grown this much is not worth carrying.
        if (out.size() > kLargestChunk) return Result::Damaged;
        return Result::Done;
    }

private:
    std::uint64_t rowsLeft_;
    RegionTiles decoded_, moved_;
};

std::optional<Bytes> transformTiles(const Bytes& data, OrientationFlags flags, const SwapTable& table) {
    if (data.size() % 4 != 0) return std::nullopt;
    Bytes out;
    out.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); i += 4) {
        TileRecord r = decodeRecord({data[i], data[i + 1], data[i + 2], data[i + 3]});
        transformPosition(r.x, r.y, r.code, flags);
        // Like the swap: the extent of the source code, then the table; 0 is left out.
        const std::uint8_t code = table[r.code];
        if (code == 0) continue;
        const RecordBytes b = encodeRecord(r.x, r.y, code);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

std::optional<Bytes> translateWallTiles(const Bytes& data, const SwapTable& table) {
    if (data.size() != 16) return std::nullopt;
    Bytes out = data;
    // 0 is an unset entry; entries keep their places (the neighbour masks).
    for (std::uint8_t& code : out)
        if (code != 0) code = table[code];
    return out;
}

std::uint8_t defaultTextTile(int character) {
    return character >= 'a' && character <= 'z' ? static_cast<std::uint8_t>(character - 'a' + 1) : 0;
}

std::optional<Bytes> translateTextTiles(const Bytes& data, const SwapTable& table) {
    if (data.size() % 2 != 0) return std::nullopt;
    std::array<std::uint8_t, 256> codes{};
    for (int c = 0; c < 256; ++c) codes[c] = defaultTextTile(c);
    for (std::size_t i = 0; i < data.size(); i += 2) codes[data[i]] = data[i + 1];
    Bytes out;
    for (int c = 0; c < 256; ++c) {
        // 0 means no tile for this character, as in the wall-tile sets.
        const std::uint8_t code = codes[c] != 0 ? table[codes[c]] : std::uint8_t{0};
        if (code == defaultTextTile(c)) continue;
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(code);
    }
    return out;
}

std::optional<Bytes> moveBookmarks(const Bytes& data, OrientationFlags flags) {
    if (data.size() % 4 != 0) return std::nullopt;
    Bytes out = data;
    for (std::size_t i = 0; i < out.size(); i += 4) {
        const std::uint32_t word = le32(out.data() + i);
        std::int32_t x = static_cast<std::int32_t>(word & 0xFFF);
        std::int32_t y = static_cast<std::int32_t>(word >> 12 & 0xFFF);
        if (x >= RegionTiles::kSize || y >= RegionTiles::kSize) return std::nullopt;
        transformPosition(x, y, 0, flags);
        const std::uint32_t moved = (word & 0xFF000000u) | static_cast<std::uint32_t>(x) |
                                    static_cast<std::uint32_t>(y) << 12;
        for (int k = 0; k < 4; ++k) out[i + k] = static_cast<std::uint8_t>(moved >> (8 * k));
    }
    return out;
}

std::optional<Bytes> transformChunk(const MetadataChunk& chunk, OrientationFlags flags, const SwapTable& table) {
    if (chunk.type == "TILE") return transformTiles(chunk.data, flags, table);
    if (chunk.type == "DCWT") return translateWallTiles(chunk.data, table);
    if (chunk.type == "DCTT") return translateTextTiles(chunk.data, table);
    if (chunk.type == "DCBM") return moveBookmarks(chunk.data, flags);
    return chunk.data;
}

void countKept(const Metadata& metadata, MetadataOutcome& outcome) {
    outcome.regions = outcome.attributes = outcome.otherChunks = 0;
    const auto count = [&](const std::string& type) {
        if (type == "REGN") ++outcome.regions;
        else if (type == "ATTR") ++outcome.attributes;
        else ++outcome.otherChunks;
    };
    for (const MetadataChunk& c : metadata.chunks) count(c.type);
    if (!metadata.tail.empty()) count(typeOf(metadata.tail));
}

LevelMetadata readSection(std::uint64_t fileSize, std::uint32_t recordsStart,
                          std::uint32_t offsetField, const ReadAt& readAt);

LevelMetadata damagedSection(std::string why) {
    LevelMetadata metadata;
    metadata.outcome.sectionDamage = std::move(why);
    return metadata;
}

}  // namespace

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
    Bytes section(static_cast<std::size_t>(total));
    if (!readAt(offset, section.data(), section.size()))
        return damagedSection("the file ends inside it");
    return parseMetadataSection(section.data(), section.size());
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

LevelMetadata parseMetadataSection(const std::uint8_t* section, std::size_t size) {
    if (size < kSectionHeader || std::memcmp(section, "elvl", 4) != 0)
        return damagedSection("it has no complete header");
    LevelMetadata metadata;
    Metadata& m = metadata.section.emplace();
    ChunkWalk walk = walkChunks(section + kSectionHeader, size - kSectionHeader);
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

std::optional<std::vector<MetadataChunk>> splitChunks(const std::uint8_t* data, std::size_t size) {
    ChunkWalk walk = walkChunks(data, size);
    if (!walk.rest.empty()) return std::nullopt;
    return std::move(walk.chunks);
}

std::vector<std::uint8_t> encodeChunks(const std::vector<MetadataChunk>& chunks) {
    Bytes out;
    for (const MetadataChunk& c : chunks) putChunk(out, c.type, c.data);
    return out;
}

std::vector<std::uint8_t> encodeMetadataSection(const Metadata& metadata) {
    Bytes out{'e', 'l', 'v', 'l'};
    put32(out, 0);
    put32(out, 0);
    for (const MetadataChunk& c : metadata.chunks) putChunk(out, c.type, c.data);
    out.insert(out.end(), metadata.tail.begin(), metadata.tail.end());
    out.resize(padded(out.size()), 0);
    if (out.size() > 0xFFFFFFFFu) throw KarvellError("cannot write the map's metadata: it holds 4 GiB or more");
    const auto total = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(total >> (8 * i));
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
    Metadata& m = out.section.emplace();
    m.chunks.reserve(metadata.section->chunks.size());
    std::uint64_t sectionBytes = metadata.section->tail.size();
    for (const MetadataChunk& chunk : metadata.section->chunks) sectionBytes += kChunkHeader + chunk.data.size();
    RegionMover mover(sectionBytes);
    int regions = 0;
    std::uint64_t unmoved = 0;  // past the most regions moved
    for (MetadataChunk& chunk : metadata.section->chunks) {
        if (chunk.type == "REGN") {
            ++regions;
            if (move && static_cast<std::uint64_t>(regions) > kMostMovedRegions) {
                ++unmoved;
                m.chunks.push_back(std::move(chunk));
                continue;
            }
            Bytes data;
            const RegionMover::Result result = mover.transform(chunk.data, flags, data);
            if (result == RegionMover::Result::Unchanged) {
                m.chunks.push_back(std::move(chunk));
                continue;
            }
            if (result == RegionMover::Result::Done) {
                m.chunks.push_back({chunk.type, std::move(data)});
                continue;
            }
            const std::string name =
                regionName(nameIn(chunk.data.data(), chunk.data.size()), static_cast<std::size_t>(regions));
            if (result == RegionMover::Result::OverBudget) {
                // Too costly to move: the game still reads it where it was.
                outcome.damaged.push_back(
                    {name, false, name + " asks for more work than a few passes over the map and was carried as it is"});
                m.chunks.push_back(std::move(chunk));
                continue;
            }
            // Nothing moves it: carried as it stood, for the game to judge.
            outcome.damaged.push_back({name, move});
            if (!move) m.chunks.push_back(std::move(chunk));
            continue;
        }
        if (!changes(chunk.type, move, translate)) {
            m.chunks.push_back(std::move(chunk));
            continue;
        }
        std::optional<Bytes> data = transformChunk(chunk, flags, table);
        if (data)
            m.chunks.push_back({chunk.type, std::move(*data)});
        else
            outcome.damaged.push_back({partName(chunk.type, regions), true});
    }

    Bytes& tail = metadata.section->tail;
    if (!tail.empty()) {
        const std::string type = typeOf(tail);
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
    for (const DamagedPart& part : outcome.damaged)
        parts.push_back(!part.note.empty() ? part.note
                                           : part.name + " is damaged and was " +
                                                 (part.leftOut ? "left out" : "carried as it is"));

    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : "; ") + p;
    return text;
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
