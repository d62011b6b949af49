/*
 * Boils a level's metadata section down to what the info output tells: regions, attributes, counts
 * of other chunk types and leftover bytes. summarizeMetadata walks the section's chunks and hands
 * each REGN to summarizeRegion, which splits its data again, since a region is itself a run of
 * chunks.
 */
#include "cli/level_metadata.h"

#include <span>

#include "common/text.h"

namespace karvell::cli {

namespace {

RegionSummary summarizeRegion(const MetadataChunk& chunk) {
    RegionSummary region;
    const auto parts = splitChunks(chunk.data.data(), chunk.data.size());
    if (!parts) {
        region.damaged = true;
        return region;
    }
    for (const MetadataChunk& part : *parts) {
        // Every part's type is listed, also repeated ones and those not read below. For a repeated
        // name, tile set or colour, the first usable one counts.
        region.parts.push_back(part.type);
        if (part.type == "rNAM" && region.name.empty()) {
            // Names and attributes come from other programs and may hold anything.
            region.name = printableText(part.data);
        } else if (part.type == "rTIL" && !region.tiles) {
            region.tiles = decodeRegionTiles(part.data.data(), part.data.size());
            // The mark stays even if a later rTIL decodes, so a region can have tiles and still be
            // called damaged.
            if (!region.tiles) region.damaged = true;
        } else if (part.type == "rCOL" && part.data.size() >= 3 && !region.colour) {
            // Stored as a Windows colour: red, green, blue, one spare byte.
            region.colour = std::uint32_t{part.data[0]} << 16 | std::uint32_t{part.data[1]} << 8 | part.data[2];
        }
    }
    return region;
}

}  // namespace

std::optional<MetadataSummary> summarizeMetadata(const LevelMetadata& metadata) {
    MetadataSummary summary;
    // Tested before the section, so that damage is reported rather than taken for a level without
    // metadata.
    if (!metadata.outcome.sectionDamage.empty()) {
        summary.damage = metadata.outcome.sectionDamage;
        return summary;
    }
    if (!metadata.section) return std::nullopt;
    for (const MetadataChunk& chunk : metadata.section->chunks) {
        if (chunk.type == "REGN")
            summary.regions.push_back(summarizeRegion(chunk));
        else if (chunk.type == "ATTR")
            summary.attributes.push_back(printableText(chunk.data));
        else
            ++summary.otherChunks[printableText(chunk.type)];
    }
    const std::vector<std::uint8_t>& tail = metadata.section->tail;
    summary.tailBytes = tail.size();
    // Four bytes are enough to hold a chunk type, so a longer tail also counts under its first
    // four; one of 1 to 3 bytes shows only in tailBytes.
    if (tail.size() >= 4) ++summary.otherChunks[printableText(std::span(tail).first(4))];
    return summary;
}

}  // namespace karvell::cli
