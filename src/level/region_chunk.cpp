/*
 * Reads the parts of a region chunk into editable properties, writes edits back into the part
 * list, and moves a region's tiles and auto-warp when the map is turned or mirrored. Editing
 * starts with readRegionChunk, whose part list then goes through withProperties and withTiles;
 * both change only the parts that need it, so the rest keep their bytes. A transform enters
 * through regionChunks: its mover passes each region to a RegionMover, which checks the whole
 * region before it writes anything. The regions of one transform share a row budget and two
 * bitmaps. The mover's finish comes after the last region, as it reports totals.
 */
#include "level/region_chunk.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/bytes.h"
#include "common/text.h"
#include "level/chunk_coding.h"
#include "level/chunk_kind.h"
#include "level/region_tiles.h"

namespace karvell {

namespace {

// The order the map editors write a region's parts in; others have no place of their own.
constexpr const char* kPartOrder[] = {"rNAM", "rTIL", "rAWP", "rBSE", "rNAW", "rNWP",
                                      "rNFL", "rNRA", "rNRW", "rPYC", "rCOL"};

// The index in kPartOrder: rNAM gives 0, rBSE 3. A type not in the list gives -1, below every real
// rank, so insertPart never takes it as a place to insert before.
int rankOf(ChunkType type) {
    for (int i = 0; i < static_cast<int>(std::size(kPartOrder)); ++i)
        if (type == ChunkType(kPartOrder[i])) return i;
    return -1;
}

// Text up to its first NUL, as the servers read a C string.
std::string cString(const std::uint8_t* data, std::size_t size) {
    // Without a NUL the search ends at data + size, and the whole range is taken.
    const auto* end = std::find(data, data + size, std::uint8_t{0});
    return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(end - data));
}

// Two coordinates of 16 bits make 4 bytes, and a 16-byte arena name makes 20. An rAWP of another
// size is no warp here: it is listed among the kept parts, and withProperties neither edits nor
// erases it.
bool isWarp(const MetadataChunk& part) {
    return part.type == "rAWP" && (part.data.size() == 4 || part.data.size() == 20);
}

// Three bytes are enough, since the spare fourth is not read. A shorter rCOL is left alone like
// any part not edited here.
bool isColour(const MetadataChunk& part) { return part.type == "rCOL" && part.data.size() >= 3; }

// The data must have passed isWarp, as the sizes are not checked again. The long form with an
// empty name gives an arena that is set but empty, which sameWarp takes as equal to none.
AutoWarp readWarp(const ChunkBytes& data) {
    AutoWarp warp;
    warp.x = static_cast<std::int16_t>(le16(data.data()));
    warp.y = static_cast<std::int16_t>(le16(data.data() + 2));
    if (data.size() == 20) warp.arena = cString(data.data() + 4, 16);
    return warp;
}

// An empty arena name is this arena, in either form.
bool sameWarp(const AutoWarp& a, const AutoWarp& b) {
    return a.x == b.x && a.y == b.y && a.arena.value_or("") == b.arena.value_or("");
}

// The short form is written unless an arena is named. The name area is zeroed first and at most 15
// bytes are copied, so a NUL always ends it; a longer name is cut.
ChunkBytes warpBytes(const AutoWarp& warp) {
    std::vector<std::uint8_t> out;
    put16(out, static_cast<std::uint16_t>(warp.x));
    put16(out, static_cast<std::uint16_t>(warp.y));
    if (warp.arena && !warp.arena->empty()) {
        out.resize(20, 0);
        std::memcpy(out.data() + 4, warp.arena->data(), std::min<std::size_t>(warp.arena->size(), 15));
    }
    return ChunkBytes(std::move(out));
}

// 0x1E90FF becomes the bytes 1E 90 FF 00.
ChunkBytes colourBytes(std::uint32_t rgb) {
    return ChunkBytes({static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                       static_cast<std::uint8_t>(rgb), 0});
}

// Needs at least three bytes, which isColour makes sure of.
std::uint32_t readColour(const ChunkBytes& data) {
    // Stored as a Windows colour: red, green, blue, one spare byte.
    return std::uint32_t{data[0]} << 16 | std::uint32_t{data[1]} << 8 | data[2];
}

// No NUL is added: the chunk's size alone ends the text.
ChunkBytes textBytes(const std::string& text) {
    return ChunkBytes(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Puts a new part where the editors write its type: before the first part
// that comes after it in their order.
void insertPart(std::vector<MetadataChunk>& parts, MetadataChunk part) {
    // With rNAM, rTIL and rCOL present (ranks 0, 1 and 10), a new rNAW of rank 4 goes before rCOL.
    // When no part ranks higher it goes at the end.
    const int rank = rankOf(part.type);
    auto at = std::find_if(parts.begin(), parts.end(), [&](const MetadataChunk& p) { return rankOf(p.type) > rank; });
    parts.insert(at, std::move(part));
}

// The pointer goes into the vector, so it holds only until a part is inserted or erased.
template <class Match>
MetadataChunk* firstPart(std::vector<MetadataChunk>& parts, Match match) {
    const auto it = std::find_if(parts.begin(), parts.end(), match);
    return it == parts.end() ? nullptr : &*it;
}

}  // namespace

// For name, tiles, warp and colour the first usable part counts, and withProperties and withTiles
// edit that same part. Gives nothing when the data does not split into chunks.
std::optional<RegionChunk> readRegionChunk(const ChunkBytes& data) {
    std::optional<std::vector<MetadataChunk>> parts = splitChunks(data);
    if (!parts) return std::nullopt;
    RegionChunk region;
    RegionProperties& p = region.properties;
    // Noted apart from the values, because an empty rNAM also counts as the name and an empty
    // string could not tell that.
    bool named = false, warped = false, coloured = false;
    for (const MetadataChunk& part : *parts) {
        const ChunkType type = part.type;
        bool edited = true;
        if (type == "rNAM" && !named) {
            p.name = cString(part.data.data(), part.data.size());
            named = true;
        } else if (type == "rTIL" && !region.tiles) {
            region.tiles = part.data;
        } else if (isWarp(part) && !warped) {
            p.autoWarp = readWarp(part.data);
            warped = true;
        } else if (isColour(part) && !coloured) {
            p.colour = readColour(part.data);
            coloured = true;
        } else if (type == "rBSE") {
            p.base = true;
        } else if (type == "rNAW") {
            p.noAntiwarp = true;
        } else if (type == "rNWP") {
            p.noWeapons = true;
        } else if (type == "rNFL") {
            p.noFlagDrops = true;
        } else if (type == "rNRA") {
            p.noReceiveAntiwarp = true;
        } else if (type == "rNRW") {
            p.noReceiveWeapons = true;
        } else {
            // Reached by unknown types, a second name, tiles, warp or colour, and a warp or colour
            // of an unusable size. A repeated flag part does not get here: it just sets its flag
            // again.
            edited = false;
        }
        if (!edited) region.kept.push_back(printableText(type.view()));
    }
    // Moved only now, as the loop above reads the parts by reference.
    region.parts = std::move(*parts);
    return region;
}

// Each value is compared as it would be read, and a part is rewritten only when they differ. So
// bytes that reading ignores, such as those after a name's NUL or a colour's spare byte, survive
// an edit of something else.
std::vector<MetadataChunk> withProperties(std::vector<MetadataChunk> parts, const RegionProperties& properties) {
    // The name.
    if (MetadataChunk* name = firstPart(parts, [](const MetadataChunk& c) { return c.type == "rNAM"; })) {
        // A name made empty leaves an rNAM part without data; the part itself is not removed.
        if (cString(name->data.data(), name->data.size()) != properties.name) name->data = textBytes(properties.name);
    } else if (!properties.name.empty()) {
        insertPart(parts, {"rNAM", textBytes(properties.name)});
    }
    // The flags: there or not.
    for (const RegionFlag flag : kRegionFlags) {
        // A flag is the mere presence of its part, so setting it adds an empty one when there is
        // none, and clearing it erases every copy: one left behind would still read as set.
        const ChunkType type(flagChunk(flag));
        const bool there = std::any_of(parts.begin(), parts.end(), [&](const MetadataChunk& c) { return c.type == type; });
        if (flagOf(properties, flag) && !there) insertPart(parts, {type, ChunkBytes()});
        if (!flagOf(properties, flag) && there) std::erase_if(parts, [&](const MetadataChunk& c) { return c.type == type; });
    }
    // The auto-warp.
    if (properties.autoWarp) {
        // Changing the first warp is enough, since reading stops at it.
        if (MetadataChunk* warp = firstPart(parts, isWarp)) {
            if (!sameWarp(readWarp(warp->data), *properties.autoWarp)) warp->data = warpBytes(*properties.autoWarp);
        } else {
            insertPart(parts, {"rAWP", warpBytes(*properties.autoWarp)});
        }
    } else {
        // All of them go, or the next one would become the warp that is read. An rAWP of another
        // size stays.
        std::erase_if(parts, isWarp);
    }
    // The colour.
    if (properties.colour) {
        // As with the warp: the first colour is the one edited, and all go when there is to be
        // none.
        if (MetadataChunk* colour = firstPart(parts, isColour)) {
            if (readColour(colour->data) != *properties.colour) colour->data = colourBytes(*properties.colour);
        } else {
            insertPart(parts, {"rCOL", colourBytes(*properties.colour)});
        }
    } else {
        std::erase_if(parts, isColour);
    }
    return parts;
}

// Replaces the first rTIL, the one readRegionChunk takes, and leaves later ones. The coding is
// stored as given, without a check.
std::vector<MetadataChunk> withTiles(std::vector<MetadataChunk> parts, ChunkBytes coding) {
    if (MetadataChunk* tiles = firstPart(parts, [](const MetadataChunk& c) { return c.type == "rTIL"; }))
        tiles->data = std::move(coding);
    else
        insertPart(parts, {"rTIL", std::move(coding)});
    return parts;
}

// The parts stand in the order of kPartOrder, as insertPart would have placed them.
ChunkBytes newRegionData(const std::string& name, const ChunkBytes& coding, std::uint32_t colour) {
    return ChunkBytes(encodeChunks({{"rNAM", textBytes(name)}, {"rTIL", coding}, {"rCOL", colourBytes(colour)}}));
}

// Gives a reference, so callers can set the flag through it. The last flag is returned after the
// switch, which leaves no path without a return value.
bool& flagOf(RegionProperties& p, RegionFlag flag) {
    switch (flag) {
        case RegionFlag::Base: return p.base;
        case RegionFlag::NoAntiwarp: return p.noAntiwarp;
        case RegionFlag::NoWeapons: return p.noWeapons;
        case RegionFlag::NoFlagDrops: return p.noFlagDrops;
        case RegionFlag::NoReceiveAntiwarp: return p.noReceiveAntiwarp;
        case RegionFlag::NoReceiveWeapons: break;
    }
    return p.noReceiveWeapons;
}

// The cast only lets both forms share one switch: the flag is read and returned by value, so
// nothing const is written.
bool flagOf(const RegionProperties& p, RegionFlag flag) { return flagOf(const_cast<RegionProperties&>(p), flag); }

const char* flagCaption(RegionFlag flag) {
    switch (flag) {
        case RegionFlag::Base: return "Base";
        case RegionFlag::NoAntiwarp: return "No antiwarp";
        case RegionFlag::NoWeapons: return "No weapons";
        case RegionFlag::NoFlagDrops: return "No flag drops";
        case RegionFlag::NoReceiveAntiwarp: return "Players inside receive no antiwarp";
        case RegionFlag::NoReceiveWeapons: break;
    }
    return "Players inside receive no weapons";
}

// These types must agree with the ones readRegionChunk tests for, since withProperties finds, adds
// and erases flag parts by them.
const char* flagChunk(RegionFlag flag) {
    switch (flag) {
        case RegionFlag::Base: return "rBSE";
        case RegionFlag::NoAntiwarp: return "rNAW";
        case RegionFlag::NoWeapons: return "rNWP";
        case RegionFlag::NoFlagDrops: return "rNFL";
        case RegionFlag::NoReceiveAntiwarp: return "rNRA";
        case RegionFlag::NoReceiveWeapons: break;
    }
    return "rNRW";
}

const char* flagEffect(RegionFlag flag) {
    switch (flag) {
        case RegionFlag::Base: return "Marks a base for flag games; the servers themselves do nothing with it.";
        case RegionFlag::NoAntiwarp: return "Ships inside cannot antiwarp anyone: their antiwarp is switched off.";
        case RegionFlag::NoWeapons: return "Weapons fired inside are removed as they are fired: no one inside can shoot.";
        case RegionFlag::NoFlagDrops: return "Flags are never placed on its tiles.";
        case RegionFlag::NoReceiveAntiwarp: return "Ships inside are not antiwarped by others (asss servers only).";
        case RegionFlag::NoReceiveWeapons: break;
    }
    return "Ships inside are not hit by weapons (asss servers only).";
}

namespace {

// Any negative value reads this way, not just -1.
std::string coordinateText(std::int16_t v) {
    return v < 0 ? std::string("where the ship is") : std::to_string(v);
}

}  // namespace

// x 512 and y -1 give "(512, where the ship is)". An empty arena name is left out, as it means
// this arena.
std::string autoWarpText(const AutoWarp& warp) {
    std::string text = "(" + coordinateText(warp.x) + ", " + coordinateText(warp.y) + ")";
    if (warp.arena && !warp.arena->empty()) text += " in arena " + printableText(*warp.arena);
    return text;
}

// Gives, for example, "base, no weapons", and an empty string when nothing is set. The name and
// the colour are not mentioned.
std::string propertiesInShort(const RegionProperties& p) {
    std::vector<std::string> parts;
    if (p.base) parts.push_back("base");
    if (p.noAntiwarp) parts.push_back("no antiwarp");
    if (p.noWeapons) parts.push_back("no weapons");
    if (p.noFlagDrops) parts.push_back("no flag drops");
    if (p.noReceiveAntiwarp) parts.push_back("receives no antiwarp");
    if (p.noReceiveWeapons) parts.push_back("receives no weapons");
    if (p.autoWarp) parts.push_back("auto-warp to " + autoWarpText(*p.autoWarp));
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

namespace {

// Bytes above 0x7E fail whether char is signed or not: they are either negative, so below 0x20, or
// too large. An empty text passes.
bool printableAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

// The answer is the message to show, empty when the name will do. A name of spaces alone counts as
// none.
std::string regionNameProblem(const std::string& name) {
    if (name.find_first_not_of(' ') == std::string::npos) return "A region needs a name";
    if (!printableAscii(name)) return "A region's name is plain ASCII: letters, digits, spaces and signs";
    return {};
}

// An empty name passes, since it stands for this arena. The length limit keeps warpBytes from
// cutting a name.
std::string arenaNameProblem(const std::string& arena) {
    if (arena.size() > static_cast<std::size_t>(AutoWarp::kLongestArena))
        return "An arena's name has at most 15 characters";
    if (!printableAscii(arena)) return "An arena's name is plain ASCII: letters, digits, spaces and signs";
    return {};
}

// Only A to Z are folded, whatever the locale; other bytes must match exactly.
bool sameRegionName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// An unnamed region 3 is "region 3" in either form. A region named Hut is region "Hut" with
// RegionWord::Always and just "Hut" in quotes otherwise.
std::string regionName(const std::string& name, std::size_t number, RegionWord word) {
    if (name.empty()) return "region " + std::to_string(number);
    return (word == RegionWord::Always ? "region \"" : "\"") + name + "\"";
}

std::uint64_t regionCount(const LevelMetadata& metadata) {
    if (!metadata.section) return 0;
    return static_cast<std::uint64_t>(std::count_if(
        metadata.section->chunks.begin(), metadata.section->chunks.end(),
        [](const MetadataChunk& chunk) { return chunk.type == "REGN"; }));
}

// Enough for 64 full passes over the map, plus one row for every 8 bytes of the section, so a
// large section may cost more in proportion.
RegionRowBudget::RegionRowBudget(std::uint64_t sectionBytes)
    : rowsLeft_(64 * RegionTiles::kSize + sectionBytes / 8) {}

bool RegionRowBudget::take(std::uint64_t rows) {
    // A few passes over the map for one region.
    constexpr std::uint64_t kMostRowsPerRegion = 4 * RegionTiles::kSize;
    // Compared before subtracting, so the unsigned count cannot wrap. A refusal takes nothing, and
    // a smaller region later may still fit.
    if (rows > kMostRowsPerRegion || rows > rowsLeft_) return false;
    rowsLeft_ -= rows;
    return true;
}

namespace {

// A region name fit for a status line.
constexpr std::size_t kLongestName = 64;

using Bytes = std::vector<std::uint8_t>;

// The cast brings the sign back: the bytes FF FF give -1.
std::int16_t le16s(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | p[1] << 8); }

// An auto-warp: x, y in this arena move; -1 (the player's own coordinate) and
// 0 (the default) stay and go with their axis. False when damaged.
bool moveWarp(std::uint8_t* data, std::size_t size, OrientationFlags flags) {
    // Every check comes before the first write, so a false return leaves the data untouched.
    if (size != 4 && size != 20) return false;
    // A warp into another arena points into that arena's map, which stays as it is.
    if (size == 20 && data[4] != 0) return true;
    const std::int32_t x = le16s(data);
    const std::int32_t y = le16s(data + 2);
    const auto inRange = [](std::int32_t v) { return v >= -1 && v < RegionTiles::kSize; };
    if (!inRange(x) || !inRange(y)) return false;
    const auto marker = [](std::int32_t v) { return v == -1 || v == 0; };
    // Both coordinates are moved, markers too, and a marker is put back afterwards. Turned right,
    // (100, -1) first gives (1024, 100); the new x came from the old y, a marker, so the result is
    // (-1, 100).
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
    // Parts are looked at until one gives a name, so an empty rNAM does not stop a later one.
    // Whether the chunks fill the data is not asked here, as the name also serves messages about
    // damaged regions.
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

// Goes over each region twice: once to check it and add up its rows, then to write it. Damage and
// cost are thus known before any output or decoding.
class RegionMover {
public:
    explicit RegionMover(std::uint64_t sectionBytes) : budget_(sectionBytes) {}

    // OverBudget and TooLarge are for regions that passed the checks but cost too much to move or
    // grew too big; only Damaged means the data itself is bad.
    enum class Result { Unchanged, Done, Damaged, OverBudget, TooLarge };

    // Appends the region's data moved by the flags to `out`; Unchanged when
    // nothing moves it. Anything but Done leaves `out` as it was.
    Result transform(const ChunkBytes& data, OrientationFlags flags, Bytes& out) {
        bool damaged = false;
        std::uint64_t rows = 0;
        const std::size_t rest = forEachChunk(data.data(), data.size(),
                                              [&](const std::uint8_t* head, const std::uint8_t* body, std::size_t n) {
            // Needed because the warp branch assigns `damaged`: without this, a good warp after
            // bad tiles would clear it.
            if (damaged) return;
            if (std::memcmp(head, "rTIL", 4) == 0) {
                // The scan tells the rows a decoding would cost without filling a bitmap.
                const std::optional<RegionTilesScan> scan = scanRegionTiles(body, n);
                if (!scan) damaged = true;
                else rows += static_cast<std::uint64_t>(scan->rows());
            } else if (std::memcmp(head, "rAWP", 4) == 0) {
                // Checked on a copy: the region's own bytes are shared, never changed.
                std::uint8_t warp[20];
                // Checked before the copy, which would otherwise run past the 20 bytes. Smaller
                // wrong sizes are refused by moveWarp.
                if (n > sizeof warp) {
                    damaged = true;
                    return;
                }
                std::memcpy(warp, body, n);
                damaged = !moveWarp(warp, n, flags);
            }
        });
        // The order matters: damage is reported even when nothing turns, and rows are taken from
        // the budget only for a region that will really be moved.
        if (damaged || rest != data.size()) return Result::Damaged;
        if (!flags.any()) return Result::Unchanged;
        if (!budget_.take(rows)) return Result::OverBudget;

        if (!decoded_) {
            // Both bitmaps are made together, so testing one is enough. Later regions reuse them.
            decoded_ = std::make_unique<RegionTiles>();
            moved_ = std::make_unique<RegionTiles>();
        }
        const std::size_t start = out.size();
        forEachChunk(data.data(), data.size(), [&](const std::uint8_t* head, const std::uint8_t* body, std::size_t n) {
            const ChunkType type = ChunkType::of(head);
            // An offset and not a pointer, since `out` may reallocate as it grows.
            const std::size_t at = out.size();
            if (type == "rTIL") {
                decodeRegionTilesInto(body, n, *decoded_);
                moveRegionTilesInto(*decoded_, flags, *moved_);
                // Room for the header comes first, because the coding's size is known only once it
                // is written. The header then gets the size without padding, and zeros fill up the
                // padding.
                out.resize(at + kChunkHeader);
                encodeRegionTiles(*moved_, out);
                const std::size_t size = out.size() - at - kChunkHeader;
                putChunkHeader(out, at, type, size);
                out.resize(at + kChunkHeader + paddedChunkSize(size), 0);
            } else {
                // Other parts are copied as they are; a warp is then moved in place within `out`.
                // Its result needs no look, as the first pass accepted the same bytes with the
                // same flags.
                appendChunk(out, type, body, n);
                if (type == "rAWP") moveWarp(out.data() + at + kChunkHeader, n, flags);
            }
        });
        // The game would refuse it; a coding grown this much is not worth carrying.
        if (out.size() - start > kLargestChunk) {
            // Takes back this region alone; those appended before it stay.
            out.resize(start);
            return Result::TooLarge;
        }
        return Result::Done;
    }

private:
    RegionRowBudget budget_;
    // Made for the first region that moves: 128 KiB each.
    std::unique_ptr<RegionTiles> decoded_, moved_;
};

// A transform's work on a level's regions: each one checked, and moved when
// the map turns or mirrors.
class RegionsMover final : public ChunkMover {
public:
    explicit RegionsMover(const ChunkTransform& transform)
        : flags_(transform.flags), move_(transform.move), mover_(transform.sectionBytes) {}

    Result move(const MetadataChunk& chunk, std::size_t number, Bytes& out, MetadataOutcome& outcome) override {
        // Counted before the limit is tested, so that finish can tell the total.
        ++regions_;
        // The limit holds only when the map moves. Regions past it are not checked for damage
        // either, and finish reports them together.
        if (move_ && regions_ > kMostMovedRegions) {
            ++unmoved_;
            return Result::Kept;
        }
        const RegionMover::Result result = mover_.transform(chunk.data, flags_, out);
        if (result == RegionMover::Result::Unchanged) return Result::Kept;
        if (result == RegionMover::Result::Done) return Result::Changed;
        // Made only for a region with something to report, so the usual ones cost no text.
        const std::string name = regionName(nameIn(chunk.data.data(), chunk.data.size()), number);
        if (result == RegionMover::Result::OverBudget) {
            // Too costly to move: the game still reads it where it was.
            outcome.damaged.push_back(
                {name, false, name + " asks for more work than a few passes over the map and was carried as it is"});
            return Result::Kept;
        }
        if (result == RegionMover::Result::TooLarge) {
            // Sound as it stands, but turned it is more than the game reads in one chunk.
            outcome.damaged.push_back({name, true,
                                       name + " would grow past the game's " + withThousands(kLargestChunk / 1024) +
                                           " KiB for a chunk when turned and was left out"});
            return Result::LeftOut;
        }
        // Nothing moves it: carried as it stood, for the game to judge.
        outcome.damaged.push_back({name, move_});
        // The second field of each entry goes with the result: true where the region is left out,
        // false where it is kept. A damaged region is therefore dropped only when the map moves.
        return move_ ? Result::LeftOut : Result::Kept;
    }

    // One entry covers them all: of 70,000 regions, the 4,464 past the first 65,536 are reported
    // in a single line.
    void finish(MetadataOutcome& outcome) override {
        if (unmoved_ == 0) return;
        outcome.damaged.push_back({"regions", false,
                                   countOf(regions_, "region", "regions") + "; the " + withThousands(unmoved_) +
                                       " past the first " + withThousands(kMostMovedRegions) +
                                       " were carried as they are"});
    }

private:
    OrientationFlags flags_;
    bool move_;
    RegionMover mover_;
    // Every region handed in, including damaged ones and those past the limit.
    std::uint64_t regions_ = 0;
    std::uint64_t unmoved_ = 0;  // past the most regions moved
};

class RegionChunks final : public ChunkKind {
public:
    RegionChunks() : ChunkKind(kRegionChunk) {}

    std::string partName(ChunkType, std::span<const std::uint8_t> data, std::size_t number) const override {
        return regionName(nameIn(data.data(), data.size()), number);
    }
    bool changes(const ChunkTransform& t) const override { return t.move; }
    // Regions go through the mover even when the map stays as it is, since that is how their
    // damage is found and reported.
    bool checkedAlways() const override { return true; }
    // A new mover for each transform starts with a full budget and its counts at zero.
    std::unique_ptr<ChunkMover> mover(const ChunkTransform& t) const override {
        return std::make_unique<RegionsMover>(t);
    }
    std::optional<CountWords> counted() const override { return CountWords{"region", "regions"}; }
};

}  // namespace

// Built on the first call and shared by all callers; what changes during a transform lives in the
// mover instead.
const ChunkKind& regionChunks() {
    static const RegionChunks kind;
    return kind;
}

}  // namespace karvell
