#include "cli/level_metadata.h"

namespace karvell::cli {

namespace {

// Up to the first NUL, unprintable bytes as '?': names and attributes come
// from other programs and may hold anything.
std::string printable(const std::vector<std::uint8_t>& data) {
    std::string text;
    for (std::uint8_t c : data) {
        if (c == 0) break;
        text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    return text;
}

RegionSummary summarizeRegion(const MetadataChunk& chunk) {
    RegionSummary region;
    const auto parts = splitChunks(chunk.data.data(), chunk.data.size());
    if (!parts) {
        region.damaged = true;
        return region;
    }
    for (const MetadataChunk& part : *parts) {
        region.parts.push_back(part.type);
        if (part.type == "rNAM" && region.name.empty()) {
            region.name = printable(part.data);
        } else if (part.type == "rTIL" && !region.tiles) {
            region.tiles = decodeRegionTiles(part.data.data(), part.data.size());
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
    if (!metadata.outcome.sectionDamage.empty()) {
        summary.damage = metadata.outcome.sectionDamage;
        return summary;
    }
    if (!metadata.section) return std::nullopt;
    for (const MetadataChunk& chunk : metadata.section->chunks) {
        if (chunk.type == "REGN")
            summary.regions.push_back(summarizeRegion(chunk));
        else if (chunk.type == "ATTR")
            summary.attributes.push_back(printable(chunk.data));
        else
            ++summary.otherChunks[printable({chunk.type.begin(), chunk.type.end()})];
    }
    const std::vector<std::uint8_t>& tail = metadata.section->tail;
    summary.tailBytes = tail.size();
    if (tail.size() >= 4) ++summary.otherChunks[printable({tail.begin(), tail.begin() + 4})];
    return summary;
}

}  // namespace karvell::cli
