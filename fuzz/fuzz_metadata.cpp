// Any bytes as a level in memory through the metadata reader, the transforms
// and the writer, and as a region's tile coding through the decoder. Whatever
// decodes must encode to a coding that decodes the same, and a section read
// back from what was written must be the section that was written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "level/metadata.h"
#include "level/region_tiles.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void roundTripTiles(const std::uint8_t* data, std::size_t size, karvell::OrientationFlags flags) {
    const std::optional<karvell::RegionTiles> tiles = karvell::decodeRegionTiles(data, size);
    // The bitmap-free scan agrees with the decoder, and a bitmap decoded into
    // again and again (as the transforms do) with a fresh one.
    const std::optional<karvell::RegionTilesScan> scan = karvell::scanRegionTiles(data, size);
    static karvell::RegionTiles reused;
    check(karvell::decodeRegionTilesInto(data, size, reused) == tiles.has_value());
    check(scan.has_value() == tiles.has_value());
    if (!tiles) return;
    check(reused == *tiles);
    check(scan->tiles == tiles->count());
    const std::vector<std::uint8_t> coding = karvell::encodeRegionTiles(*tiles);
    const std::optional<karvell::RegionTiles> again = karvell::decodeRegionTiles(coding.data(), coding.size());
    check(again && *again == *tiles);
    check(karvell::encodeRegionTiles(*again) == coding);
    check(karvell::moveRegionTiles(*tiles, flags).count() == tiles->count());
}

void roundTripSection(const karvell::Metadata& metadata) {
    const std::vector<std::uint8_t> bytes = karvell::encodeMetadataSection(metadata);
    const karvell::LevelMetadata back = karvell::parseMetadataSection(bytes.data(), bytes.size());
    check(back.section && *back.section == metadata);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    karvell::OrientationFlags flags;
    flags.rotateRight = size % 3 == 1;
    flags.rotateLeft = size % 3 == 2;
    flags.mirrorUpDown = size / 3 % 2 == 1;
    flags.mirrorLeftRight = size / 6 % 2 == 1;

    roundTripTiles(data, size, flags);

    const karvell::LevelMetadata read = karvell::readMetadata(data, size);
    if (!read.section) return 0;
    for (const karvell::MetadataChunk& chunk : read.section->chunks) {
        if (chunk.type != "REGN") continue;
        const auto parts = karvell::splitChunks(chunk.data.data(), chunk.data.size());
        if (!parts) continue;
        for (const karvell::MetadataChunk& part : *parts)
            if (part.type == "rTIL") roundTripTiles(part.data.data(), part.data.size(), flags);
    }

    karvell::SwapTable table;
    for (int code = 0; code < 256; ++code) table.set(code, (code * 7 + static_cast<int>(size)) % 256);
    const karvell::LevelMetadata moved = karvell::transformMetadata(read, flags, table);
    roundTripSection(*read.section);
    roundTripSection(*moved.section);
    check(!karvell::describeMetadata(moved.outcome).empty() || moved.section->chunks.empty());
    return 0;
}
