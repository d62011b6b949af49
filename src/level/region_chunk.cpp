/*
 * Turns the bytes of one map region into editable properties and back, and supplies the wording
 * and input checks that go with them. Reading splits the bytes into typed parts, takes properties
 * from the parts it understands and hands the whole list on. Editing works on such a list: a part
 * is rewritten only where its decoded value differs, so bytes with no matching property survive.
 * The same predicates and decoders serve both directions, which keeps reading and editing agreed
 * on which part counts.
 */
#include "level/region_chunk.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/bytes.h"
#include "common/text.h"

namespace karvell {

namespace {

// The order the map editors write a region's parts in; others have no place of their own.
constexpr const char* kPartOrder[] = {"rNAM", "rTIL", "rAWP", "rBSE", "rNAW", "rNWP",
                                      "rNFL", "rNRA", "rNRW", "rPYC", "rCOL"};

// A type outside the list gets -1, below every listed rank, so insertPart never stops in front of
// one.
int rankOf(ChunkType type) {
    for (int i = 0; i < static_cast<int>(std::size(kPartOrder)); ++i)
        if (type == ChunkType(kPartOrder[i])) return i;
    return -1;
}

// Text up to its first NUL, as the servers read a C string.
std::string cString(const std::uint8_t* data, std::size_t size) {
    // With no NUL the search ends at `size`, so a 16-byte arena field filled to the brim yields
    // all 16 characters.
    const auto* end = std::find(data, data + size, std::uint8_t{0});
    return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(end - data));
}

// The size test guards the fixed offsets in readWarp: two 16-bit coordinates, alone or followed by
// a 16-byte arena name. An rAWP of another size is not taken as a warp, so it is listed in `kept`
// and edits leave it where it is.
bool isWarp(const MetadataChunk& part) {
    return part.type == "rAWP" && (part.data.size() == 4 || part.data.size() == 20);
}

bool isColour(const MetadataChunk& part) { return part.type == "rCOL" && part.data.size() >= 3; }

AutoWarp readWarp(const ChunkBytes& data) {
    AutoWarp warp;
    // The cast to signed matters: a stored 0xFFFF becomes -1, and coordinateText words negative
    // values differently.
    warp.x = static_cast<std::int16_t>(le16(data.data()));
    warp.y = static_cast<std::int16_t>(le16(data.data() + 2));
    if (data.size() == 20) warp.arena = cString(data.data() + 4, 16);
    return warp;
}

// An empty arena name is this arena, in either form.
bool sameWarp(const AutoWarp& a, const AutoWarp& b) {
    return a.x == b.x && a.y == b.y && a.arena.value_or("") == b.arena.value_or("");
}

ChunkBytes warpBytes(const AutoWarp& warp) {
    std::vector<std::uint8_t> out;
    put16(out, static_cast<std::uint16_t>(warp.x));
    put16(out, static_cast<std::uint16_t>(warp.y));
    // No arena, or an empty one, gives the short form of coordinates alone. Otherwise the block
    // grows to 20 zeroed bytes and at most 15 characters are copied, so the last byte stays 0 and
    // ends the name.
    if (warp.arena && !warp.arena->empty()) {
        out.resize(20, 0);
        std::memcpy(out.data() + 4, warp.arena->data(), std::min<std::size_t>(warp.arena->size(), 15));
    }
    return ChunkBytes(std::move(out));
}

// 0x12AB34 is stored as 12 AB 34 00, the order readColour takes apart.
ChunkBytes colourBytes(std::uint32_t rgb) {
    return ChunkBytes({static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                       static_cast<std::uint8_t>(rgb), 0});
}

// Needs at least three bytes, which isColour checks. Whatever follows them is ignored.
std::uint32_t readColour(const ChunkBytes& data) {
    // Stored as a Windows colour: red, green, blue, one spare byte.
    return std::uint32_t{data[0]} << 16 | std::uint32_t{data[1]} << 8 | data[2];
}

// No terminating NUL is stored; the chunk's size ends the text, and cString copes with that.
ChunkBytes textBytes(const std::string& text) {
    return ChunkBytes(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Puts a new part where the editors write its type: before the first part
// that comes after it in their order.
void insertPart(std::vector<MetadataChunk>& parts, MetadataChunk part) {
    // With rNAM, rTIL, rCOL present (ranks 0, 1, 10), a new rNWP of rank 5 lands just before rCOL.
    // When nothing ranks higher it goes at the end.
    const int rank = rankOf(part.type);
    auto at = std::find_if(parts.begin(), parts.end(), [&](const MetadataChunk& p) { return rankOf(p.type) > rank; });
    parts.insert(at, std::move(part));
}

// The pointer leads into the vector, so it must be used before anything is inserted or erased.
template <class Match>
MetadataChunk* firstPart(std::vector<MetadataChunk>& parts, Match match) {
    const auto it = std::find_if(parts.begin(), parts.end(), match);
    return it == parts.end() ? nullptr : &*it;
}

}  // namespace

std::optional<RegionChunk> readRegionChunk(const ChunkBytes& data) {
    std::optional<std::vector<MetadataChunk>> parts = splitChunks(data);
    // The parts must fill the data exactly; otherwise the whole region counts as unreadable and
    // nothing partial is returned.
    if (!parts) return std::nullopt;
    RegionChunk region;
    RegionProperties& p = region.properties;
    // The first name, warp and colour win. A separate mark is needed for the name because an empty
    // rNAM also counts as the first one.
    bool named = false, warped = false, coloured = false;
    for (const MetadataChunk& part : *parts) {
        const ChunkType type = part.type;
        bool edited = true;
        if (type == "rNAM" && !named) {
            p.name = cString(part.data.data(), part.data.size());
            named = true;
        } else if (type == "rTIL" && !region.tiles) {
            // Shares the part's buffer rather than copying the coding.
            region.tiles = part.data;
        } else if (isWarp(part) && !warped) {
            p.autoWarp = readWarp(part.data);
            warped = true;
        } else if (isColour(part) && !coloured) {
            p.colour = readColour(part.data);
            coloured = true;
        } else if (type == "rBSE") {
            // A flag is its chunk's mere presence, so its data is not looked at and a repeat
            // changes nothing.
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
            edited = false;
        }
        // Lists types not edited here, including a second name, tile or warp part. These parts
        // also stay in `parts`, so they are not lost on writing.
        if (!edited) region.kept.push_back(printableText(type.view()));
    }
    region.parts = std::move(*parts);
    return region;
}

// Properties that match the parts change nothing, byte for byte. Order among existing parts is
// kept throughout.
std::vector<MetadataChunk> withProperties(std::vector<MetadataChunk> parts, const RegionProperties& properties) {
    // The name.
    if (MetadataChunk* name = firstPart(parts, [](const MetadataChunk& c) { return c.type == "rNAM"; })) {
        // Comparing decoded text first spares any bytes after a NUL in an unchanged name. Clearing
        // the name empties the chunk but leaves it in place.
        if (cString(name->data.data(), name->data.size()) != properties.name) name->data = textBytes(properties.name);
    } else if (!properties.name.empty()) {
        insertPart(parts, {"rNAM", textBytes(properties.name)});
    }
    // The flags: there or not.
    for (const RegionFlag flag : kRegionFlags) {
        const ChunkType type(flagChunk(flag));
        const bool there = std::any_of(parts.begin(), parts.end(), [&](const MetadataChunk& c) { return c.type == type; });
        if (flagOf(properties, flag) && !there) insertPart(parts, {type, ChunkBytes()});
        // Erases every repeat, since a single one left over would switch the flag on again at the
        // next read.
        if (!flagOf(properties, flag) && there) std::erase_if(parts, [&](const MetadataChunk& c) { return c.type == type; });
    }
    // The auto-warp.
    if (properties.autoWarp) {
        if (MetadataChunk* warp = firstPart(parts, isWarp)) {
            // sameWarp treats a blank arena as none, so a 20-byte warp with an empty name is not
            // shrunk to 4 bytes without need.
            if (!sameWarp(readWarp(warp->data), *properties.autoWarp)) warp->data = warpBytes(*properties.autoWarp);
        } else {
            insertPart(parts, {"rAWP", warpBytes(*properties.autoWarp)});
        }
    } else {
        // Removes all readable warps, not just the first, or the next one would take its place on
        // reading.
        std::erase_if(parts, isWarp);
    }
    // The colour.
    if (properties.colour) {
        if (MetadataChunk* colour = firstPart(parts, isColour)) {
            // Only the three colour bytes are compared, so an unchanged colour keeps its spare
            // byte.
            if (readColour(colour->data) != *properties.colour) colour->data = colourBytes(*properties.colour);
        } else {
            insertPart(parts, {"rCOL", colourBytes(*properties.colour)});
        }
    } else {
        std::erase_if(parts, isColour);
    }
    return parts;
}

std::vector<MetadataChunk> withTiles(std::vector<MetadataChunk> parts, ChunkBytes coding) {
    // Replaces the first rTIL, the one readRegionChunk uses; a missing one is put in by rank,
    // after the name.
    if (MetadataChunk* tiles = firstPart(parts, [](const MetadataChunk& c) { return c.type == "rTIL"; }))
        tiles->data = std::move(coding);
    else
        insertPart(parts, {"rTIL", std::move(coding)});
    return parts;
}

ChunkBytes newRegionData(const std::string& name, const ChunkBytes& coding, std::uint32_t colour) {
    // The three parts are listed in kPartOrder's order by hand, as insertPart is not involved.
    return ChunkBytes(encodeChunks({{"rNAM", textBytes(name)}, {"rTIL", coding}, {"rCOL", colourBytes(colour)}}));
}

// Returns a reference so that callers can set the flag too. The last enumerator breaks out to the
// final return, so every path yields a value; a new enumerator needs its own case or it would act
// as NoReceiveWeapons.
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

// Casting const away lets both forms share one switch. The flag is only read and returned by
// value, so the object is not modified.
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

// These types must match those readRegionChunk tests for, because withProperties finds, adds and
// erases flags by them.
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

std::string coordinateText(std::int16_t v) {
    return v < 0 ? std::string("where the ship is") : std::to_string(v);
}

}  // namespace

// Coordinates of -1 and 512 give "(where the ship is, 512)".
std::string autoWarpText(const AutoWarp& warp) {
    std::string text = "(" + coordinateText(warp.x) + ", " + coordinateText(warp.y) + ")";
    if (warp.arena && !warp.arena->empty()) text += " in arena " + printableText(*warp.arena);
    return text;
}

// A base with a warp reads "base, auto-warp to (512, 512)"; with no flag or warp the text is
// empty. Name and colour are not mentioned.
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

bool printableAscii(const std::string& text) {
    // Bytes above 0x7E fail whether char is signed or not: they are either negative or too large.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

std::string regionNameProblem(const std::string& name) {
    // Catches both an empty name and one of spaces alone. An empty result means the name is
    // acceptable.
    if (name.find_first_not_of(' ') == std::string::npos) return "A region needs a name";
    if (!printableAscii(name)) return "A region's name is plain ASCII: letters, digits, spaces and signs";
    return {};
}

std::string arenaNameProblem(const std::string& arena) {
    // The limit leaves room for the NUL in the 16-byte field that warpBytes fills. An empty arena
    // passes.
    if (arena.size() > static_cast<std::size_t>(AutoWarp::kLongestArena))
        return "An arena's name has at most 15 characters";
    if (!printableAscii(arena)) return "An arena's name is plain ASCII: letters, digits, spaces and signs";
    return {};
}

bool sameRegionName(const std::string& a, const std::string& b) {
    // Sizes are compared first because std::equal gets no end for `b` and would run past a shorter
    // one. Only A to Z are folded, whatever the locale: "GOAL" equals "goal", but "Goal " with a
    // space does not.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

}  // namespace karvell
