/*
 * Inspects one level file and tells the result as text or as JSON. inspectLevel does all the
 * reading: one walk over the records fills the counts, then the tileset, the metadata summary and
 * the warnings are gathered into a LevelInfo. infoText and infoJson work from that struct alone
 * and open no file, so a fact both outputs need must be put there first. The steps in inspectLevel
 * depend on their order, since one replaces the warning list, another needs the records read to
 * the end, and the last takes the metadata out of the reader.
 */
#include "level/level_info.h"

#include <cstdio>
#include <exception>
#include <system_error>

#include "common/error.h"
#include "common/kept_copy.h"
#include "common/path_text.h"
#include "common/text.h"
#include "level/level_file.h"
#include "level/metadata.h"
#include "level/orientation.h"
#include "level/swap_table.h"
#include "level/tile_kind.h"
#include "tileset/bmp.h"

namespace karvell {

namespace {

// Codes that both outputs count on their own, each with the side that ObjectExtent gives for it.
// infoText leaves out those with no record; infoJson lists them with a count of 0.
constexpr std::uint8_t kLargeObjects[] = {217, 219, 220};

// The compression field of a BMP header in words. A value outside the list keeps its number, so 9
// becomes "type 9" and is not lost.
std::string compressionName(std::uint32_t value) {
    switch (value) {
        case 0: return "none";
        case 1: return "RLE8";
        case 2: return "RLE4";
        case 3: return "bitfields";
        case 4: return "JPEG";
        case 5: return "PNG";
        case 6: return "alpha bitfields";
        default: return "type " + std::to_string(value);
    }
}

// Turns a tileset that cannot be read into text in `error`, so the rest of the level is still
// reported. `warnings` is assigned, not appended to, so whatever it held before the call is gone.
// When the second reading, for the compression, is the one that fails, the sizes are already set;
// callers therefore have to test `error` before they use another field.
TilesetInfo describeTileset(const std::filesystem::path& path, Warnings& warnings) {
    TilesetInfo info;
    try {
        const BmpRead read = readBmp(path);
        warnings = read.warnings();
        const Image& image = read.image;
        info.width = image.width();
        info.height = image.height();
        info.bitsPerPixel = image.bitsPerPixel();
        // The image keeps no trace of how it was stored; the header does.
        info.compression = compressionName(readBmpHeaders(path).compression);
    } catch (const std::exception& e) {
        info.error = e.what();
    }
    return info;
}

// The buffer holds exactly "#", six digits and the closing zero. The mask drops the top byte,
// which would otherwise add digits and get the text cut: 0x01FF8000 gives "#ff8000".
std::string hexColour(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFFu);
    return text;
}

// The region's chunks other than its name, tiles and colour: what else it does.
std::vector<std::string> extraParts(const RegionSummary& region) {
    std::vector<std::string> extra;
    for (const std::string& part : region.parts)
        if (part != "rNAM" && part != "rTIL" && part != "rCOL") extra.push_back(part);
    return extra;
}

// A line break and 17 spaces, the width of a label such as "  metadata:      ", so that continued
// lines start under the values.
constexpr const char* kIndent = "\n                 ";

// Gives one line when there is no metadata or its section is damaged, and the whole list
// otherwise. Inside the list each new line is begun by its own "\n", so only the return adds the
// closing one.
std::string metadataText(const std::optional<MetadataSummary>& metadata) {
    if (!metadata) return "  metadata:      none\n";
    if (!metadata->damage.empty()) return "  metadata:      unreadable: " + metadata->damage + "\n";
    std::string text = "  regions:       " + withThousands(metadata->regions.size());
    for (std::size_t i = 0; i < metadata->regions.size(); ++i) {
        const RegionSummary& region = metadata->regions[i];
        // Regions are numbered from 1. The "in the game" list below passes the same name and
        // number, so a region is called the same in both.
        text += kIndent + regionName(region.name, i + 1, RegionWord::ForNumberOnly);
        if (region.damaged) {
            text += ": damaged";
            continue;
        }
        // An absent tile count reads "no tiles"; a count that is there goes through countOf even
        // when it is 0.
        text += ": " + (region.tiles ? countOf(*region.tiles, "tile", "tiles") : std::string("no tiles"));
        for (const std::string& part : extraParts(region)) text += ", " + part;
    }
    text += "\n  attributes:    " + withThousands(metadata->attributes.size());
    for (const std::string& attribute : metadata->attributes) text += kIndent + attribute;
    text += "\n  other chunks:  ";
    if (metadata->otherChunks.empty()) text += "none";
    bool first = true;
    for (const auto& [type, count] : metadata->otherChunks) {
        // The count is added only above 1: a type met once stands alone, one met three times is
        // followed by " x 3".
        text += std::string(first ? "" : ", ") + type + (count > 1 ? " x " + withThousands(count) : "");
        first = false;
    }
    if (metadata->tailBytes > 0)
        text += kIndent + std::string("the last chunk runs past the section's end (") +
                countOf(metadata->tailBytes, "byte", "bytes") + " kept as they stand)";
    if (!metadata->regions.empty()) {
        // What the regions do in the game, region by region.
        std::string rules;
        for (std::size_t i = 0; i < metadata->regions.size(); ++i) {
            const RegionSummary& region = metadata->regions[i];
            // A damaged region gets an empty text here, so it is passed over just like one whose
            // properties have nothing to say. It has already been marked as damaged in the list
            // above.
            const std::string does = region.damaged ? std::string() : propertiesInShort(region.properties);
            if (does.empty()) continue;
            rules += (rules.empty() ? "" : kIndent) + regionName(region.name, i + 1, RegionWord::ForNumberOnly) +
                     ": " + does;
        }
        text += "\n  in the game:   " + (rules.empty() ? std::string("nothing but their names") : rules);
    }
    return text + "\n";
}

// Gives null for no metadata, an object with only "damage" for a section that could not be read,
// and the full object otherwise. A consumer has to look for "damage" before it reads "regions".
nlohmann::json metadataJson(const std::optional<MetadataSummary>& metadata) {
    if (!metadata) return nullptr;
    if (!metadata->damage.empty()) return {{"damage", metadata->damage}};
    // Made an array at once: a default json value is null, and a level without regions would then
    // give null instead of [].
    nlohmann::json regions = nlohmann::json::array();
    for (const RegionSummary& region : metadata->regions) {
        nlohmann::json r = {{"name", region.name}, {"damaged", region.damaged}, {"chunks", region.parts}};
        r["tiles"] = region.tiles ? nlohmann::json(*region.tiles) : nlohmann::json(nullptr);
        r["colour"] = region.colour ? nlohmann::json(hexColour(*region.colour)) : nlohmann::json(nullptr);
        // Null rather than a set of false flags, so that what is unknown about a damaged region is
        // not taken for a "no".
        if (region.damaged) {
            r["properties"] = nullptr;
        } else {
            const RegionProperties& p = region.properties;
            nlohmann::json warp = nullptr;
            // "autoWarp" stays null without a warp. Within a warp, an absent arena and an empty
            // one both become null, so a consumer has one case to test.
            if (p.autoWarp)
                warp = {{"x", p.autoWarp->x},
                        {"y", p.autoWarp->y},
                        {"arena", p.autoWarp->arena && !p.autoWarp->arena->empty()
                                      ? nlohmann::json(printableText(*p.autoWarp->arena))
                                      : nlohmann::json(nullptr)}};
            r["properties"] = {{"base", p.base},
                               {"noAntiwarp", p.noAntiwarp},
                               {"noWeapons", p.noWeapons},
                               {"noFlagDrops", p.noFlagDrops},
                               {"noReceiveAntiwarp", p.noReceiveAntiwarp},
                               {"noReceiveWeapons", p.noReceiveWeapons},
                               {"autoWarp", warp}};
        }
        r["kept"] = region.kept;
        regions.push_back(r);
    }
    nlohmann::json others = nlohmann::json::array();
    for (const auto& [type, count] : metadata->otherChunks) others.push_back({{"type", type}, {"count", count}});
    return {{"regions", regions},
            {"attributes", metadata->attributes},
            {"otherChunks", others},
            {"tailBytes", metadata->tailBytes}};
}

// ObjectExtent gives the cells past the first one, hence the 1 added: an extent of 5 reads "6 x
// 6".
std::string sideOf(std::uint8_t code) {
    const std::string side = std::to_string(ObjectExtent(code) + 1);
    return side + " x " + side;
}

}  // namespace

// The reader is made with its default, Tileset::Skip, and jumps past the image, so a damaged
// tileset does not keep the records from being counted. The image is read separately by
// describeTileset, which opens the file again.
LevelInfo inspectLevel(const std::string& path, KeptCopyFinder* keptCopies) {
    LevelInfo info;
    info.path = path;
    // The name as given, never trimmed: " x.lvl" is not x.lvl.
    const std::filesystem::path file = pathFromUtf8(path);
    LevelReader reader(file);
    refuseTooShortLevel(file);
    reader.forEachBlock([&](const RecordBytes* block, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            // Records outside the map are counted under their code too, so the entries of `codes`
            // add up to `records`.
            ++info.codes[decodeRecord(block[i]).code];
            info.outsideMap += outsideMap(block[i]);
        }
        info.records += count;
    });
    std::error_code ec;
    info.bytes = std::filesystem::file_size(file, ec);
    // Has to run before anything else touches info.warnings, because describeTileset replaces the
    // list.
    if (reader.hadTileset()) info.tileset = describeTileset(file, info.warnings);
    // Said first: the rest describes bytes a write may have left cut.
    if (std::optional<Warning> cut = keptCopies ? keptCopies->warningFor(file) : interruptedWriteWarning(file))
        info.warnings.insert(info.warnings.begin(), *cut);
    // Summary and damage notes are taken while the reader still holds the metadata; takeMetadata
    // further down moves it out.
    info.metadata = summarizeMetadata(reader.metadata());
    for (const DamagedPart& part : reader.metadata().outcome.damaged)
        if (part.name == kRecordsPart) info.recordsNote = part.note;
    // Records past the end are named by the note; a tileset without records is then no surprise.
    for (Warning& warning :
         recordWarnings(info.records, info.outsideMap, reader.hadTileset() && info.recordsNote.empty(), false,
                        info.codes[0]))
        info.warnings.push_back(std::move(warning));
    // A tail of 1 to 3 bytes is known only once the records are read to the end, which
    // forEachBlock has done by now.
    for (Warning& warning : reader.strayByteWarnings()) info.warnings.push_back(std::move(warning));
    // What a swap that turns nothing would say of the metadata it cannot carry
    // whole, so that info is not silent where swap --strict fails. Records
    // past the end are the records line's note here.
    MetadataOutcome carried = transformMetadata(reader.takeMetadata(), {}, SwapTable{}).outcome;
    std::erase_if(carried.damaged, [](const DamagedPart& part) { return part.name == kRecordsPart; });
    for (Warning& warning : metadataWarnings(carried)) info.warnings.push_back(std::move(warning));
    return info;
}

std::string infoText(const LevelInfo& info) {
    std::string text = info.path + "\n";
    text += "  size:          " + countOf(info.bytes, "byte", "bytes") + "\n";
    text += "  tileset:       ";
    if (!info.tileset) {
        text += "none (records from the first byte)\n";
    } else if (!info.tileset->error.empty()) {
        text += "unreadable: " + info.tileset->error + "\n";
    } else {
        const TilesetInfo& t = *info.tileset;
        text += std::to_string(t.width) + " x " + std::to_string(t.height) + " pixels, " +
                std::to_string(t.bitsPerPixel) + " bits per pixel, compression " + t.compression + "\n";
    }
    text += "  records:       " + withThousands(info.records);
    if (info.outsideMap > 0) text += " (" + withThousands(info.outsideMap) + " outside the map)";
    if (!info.recordsNote.empty()) text += " (" + info.recordsNote + ")";
    text += "\n";

    // Adds 1 for each code that occurs, so this is the number of different codes and not of
    // records.
    std::uint64_t used = 0;
    for (std::uint64_t count : info.codes) used += count > 0;
    text += "  codes used:    " + withThousands(used);
    // Five "code: count" columns a line keep a full list readable in 80 columns.
    int column = 0;
    for (int code = 0; code < 256; ++code) {
        if (info.codes[code] == 0) continue;
        // `column` counts printed cells, not codes: cells 0, 5, 10 and so on open a new line,
        // whatever gaps lie between the codes.
        text += column % 5 == 0 ? "\n                 " : " ";
        std::string cell = std::to_string(code) + ": " + withThousands(info.codes[code]);
        // Pads a cell to 12 characters, so "5: 120" gains six spaces; the max keeps resize from
        // cutting a longer one. The fifth cell needs no padding. Indent and four padded cells with
        // their spaces take 17 + 4 * 13 = 69 columns, which leaves 11 for it.
        if (column % 5 != 4) cell.resize(std::max<std::size_t>(cell.size(), 12), ' ');
        text += cell;
        ++column;
    }
    text += "\n  kinds:         ";
    const auto kinds = countKinds(info.codes);
    // Characters on the current line after the indent. With 50 there, a part of 10 still fits (50
    // + 10 + 2 = 62) and one of 11 moves to the next line, leaving its comma behind. The first
    // part never wraps, so no line starts out empty.
    std::size_t width = 0;
    bool firstKind = true;
    for (int kind = 0; kind < kTileKindCount; ++kind) {
        if (kinds[static_cast<std::size_t>(kind)] == 0) continue;
        const std::string part = kindCount(static_cast<TileKind>(kind), kinds[static_cast<std::size_t>(kind)]);
        // Wrapped like the codes, inside 80 columns.
        if (!firstKind && width + part.size() + 2 > 62) {
            text += std::string(",") + kIndent;
            width = 0;
        } else if (!firstKind) {
            text += ", ";
            width += 2;
        }
        text += part;
        width += part.size();
        firstKind = false;
    }
    if (firstKind) text += "none";
    text += "\n  large objects: ";
    bool any = false;
    for (std::uint8_t code : kLargeObjects) {
        if (info.codes[code] == 0) continue;
        text += std::string(any ? ", " : "") + withThousands(info.codes[code]) + " of " +
                std::to_string(code) + " (" + sideOf(code) + " cells)";
        any = true;
    }
    text += any ? "\n" : "none\n";
    return text + metadataText(info.metadata);
}

// Says the same as infoText with plain numbers instead of formatted ones. An absent tileset or
// metadata section is null, but "recordsNote" is left out altogether when there is no note.
nlohmann::json infoJson(const LevelInfo& info) {
    nlohmann::json level;
    level["path"] = info.path;
    level["bytes"] = info.bytes;
    if (!info.tileset) {
        level["tileset"] = nullptr;
    } else if (!info.tileset->error.empty()) {
        // Only the error is given: the sizes in TilesetInfo may still be their zero defaults.
        level["tileset"] = {{"error", info.tileset->error}};
    } else {
        const TilesetInfo& t = *info.tileset;
        level["tileset"] = {{"width", t.width},
                            {"height", t.height},
                            {"bitsPerPixel", t.bitsPerPixel},
                            {"compression", t.compression}};
    }
    level["records"] = info.records;
    level["outsideMap"] = info.outsideMap;
    if (!info.recordsNote.empty()) level["recordsNote"] = info.recordsNote;
    nlohmann::json codes = nlohmann::json::array();
    for (int code = 0; code < 256; ++code)
        if (info.codes[code] > 0) codes.push_back({{"code", code}, {"count", info.codes[code]}});
    level["codes"] = codes;
    nlohmann::json kinds = nlohmann::json::array();
    const auto kindCounts = countKinds(info.codes);
    for (int kind = 0; kind < kTileKindCount; ++kind)
        if (kindCounts[static_cast<std::size_t>(kind)] > 0)
            kinds.push_back({{"kind", kindName(static_cast<TileKind>(kind))},
                             {"count", kindCounts[static_cast<std::size_t>(kind)]}});
    level["kinds"] = kinds;
    nlohmann::json objects = nlohmann::json::array();
    for (std::uint8_t code : kLargeObjects)
        objects.push_back({{"code", code},
                           {"cells", ObjectExtent(code) + 1},
                           {"count", info.codes[code]}});
    level["largeObjects"] = objects;
    level["metadata"] = metadataJson(info.metadata);
    nlohmann::json warnings = nlohmann::json::array();
    for (const Warning& warning : info.warnings) warnings.push_back(warning.text);
    level["warnings"] = warnings;
    return level;
}

}  // namespace karvell
