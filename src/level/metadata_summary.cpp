#include "level/metadata_summary.h"

#include <algorithm>
#include <span>

#include "common/bytes.h"
#include "common/text.h"

namespace karvell {

namespace {

RegionSummary summarizeRegion(const MetadataChunk& chunk) {
    RegionSummary region;
    // The parts are views into the region: nothing is copied.
    const auto parts = splitChunks(chunk.data);
    if (!parts) {
        region.damaged = true;
        return region;
    }
    for (const MetadataChunk& part : *parts) {
        region.parts.push_back(part.type);
        if (part.type == "rNAM" && region.name.empty()) {
            // Names and attributes come from other programs and may hold anything.
            region.name = printableText(part.data);
        } else if (part.type == "rTIL" && !region.tiles) {
            const std::optional<RegionTilesScan> scan = scanRegionTiles(part.data.data(), part.data.size());
            if (scan) region.tiles = scan->tiles;
            else region.damaged = true;
        } else if (part.type == "rCOL" && part.data.size() >= 3 && !region.colour) {
            // Stored as a Windows colour: red, green, blue, one spare byte.
            region.colour = std::uint32_t{part.data[0]} << 16 | std::uint32_t{part.data[1]} << 8 | part.data[2];
        }
    }
    if (std::optional<RegionChunk> read = readRegionChunk(chunk.data)) {
        region.properties = std::move(read->properties);
        region.kept = std::move(read->kept);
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
    // Other chunks come in runs of one type: the count of the last one is kept
    // at hand, so millions of them cost no look-up each.
    std::optional<ChunkType> lastType;
    std::uint64_t* lastCount = nullptr;
    for (const MetadataChunk& chunk : metadata.section->chunks) {
        if (chunk.type == "REGN") {
            summary.regions.push_back(summarizeRegion(chunk));
        } else if (chunk.type == "ATTR") {
            summary.attributes.push_back(printableText(chunk.data));
        } else {
            if (chunk.type != lastType) {
                lastType = chunk.type;
                lastCount = &summary.otherChunks[printableText(chunk.type.view())];
            }
            ++*lastCount;
        }
    }
    const std::vector<std::uint8_t>& tail = metadata.section->tail;
    summary.tailBytes = tail.size();
    if (tail.size() >= 4) ++summary.otherChunks[printableText(std::span(tail).first(4))];
    return summary;
}

std::vector<std::span<const std::uint8_t>> regionCodings(const LevelMetadata& metadata) {
    std::vector<std::span<const std::uint8_t>> codings;
    if (!metadata.outcome.sectionDamage.empty() || !metadata.section) return codings;
    for (const MetadataChunk& chunk : metadata.section->chunks) {
        if (chunk.type != "REGN") continue;
        std::span<const std::uint8_t> coding;
        // Read in place: a region's parts are not copied to find its tiles.
        const std::uint8_t* data = chunk.data.data();
        const std::size_t size = chunk.data.size();
        std::size_t pos = 0;
        bool found = false;
        while (pos < size) {
            const std::size_t left = size - pos;
            if (left < 8 || le32(data + pos + 4) > left - 8) {
                found = false;
                coding = {};
                break;
            }
            const std::size_t n = le32(data + pos + 4);
            if (!found && std::equal(data + pos, data + pos + 4, "rTIL")) {
                coding = {data + pos + 8, n};
                found = true;
            }
            pos += 8 + std::min((n + 3) & ~std::size_t{3}, left - 8);
        }
        if (coding.data() && !scanRegionTiles(coding.data(), coding.size())) coding = {};
        codings.push_back(coding);
    }
    return codings;
}

}  // namespace karvell
