// Any bytes as a level in memory through the metadata reader, the transforms
// and the writer, and as a region's tile coding through the decoder. Whatever
// decodes must encode to a coding that decodes the same, and a section read
// back from what was written must be the section that was written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "level/metadata.h"
#include "level/region_tiles.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// Every word outside the box that the bitmap keeps is empty: the promise that
// lets clearing, comparing and moving cost the box only.
bool emptyOutsideItsBox(const karvell::RegionTiles& tiles) {
    for (int y = 0; y < karvell::RegionTiles::kSize; ++y) {
        const bool inBand = y >= tiles.top() && y < tiles.bottom();
        for (int w = 0; w < karvell::RegionTiles::kWordsPerRow; ++w)
            if ((!inBand || w < tiles.left() || w >= tiles.right()) && tiles.row(y)[w] != 0) return false;
    }
    return true;
}

// Bitmaps made once and decoded into again and again, as the transforms use
// them: whatever an earlier input left in them must not show in a later one.
// `whole` also looks at every word of them, which is too slow for each of a
// region's thousands of parts.
void roundTripTiles(const std::uint8_t* data, std::size_t size, karvell::OrientationFlags flags, bool whole) {
    static karvell::RegionTiles tiles, again, moved;
    const bool decoded = karvell::decodeRegionTilesInto(data, size, tiles);
    // The bitmap-free scan agrees with the decoder.
    const std::optional<karvell::RegionTilesScan> scan = karvell::scanRegionTiles(data, size);
    check(scan.has_value() == decoded);
    if (!decoded) {
        check(tiles.empty());
        return;
    }
    check(scan->tiles == tiles.count());
    check(scan->tiles == 0 || (scan->top == tiles.top() && scan->bottom == tiles.bottom()));
    const std::vector<std::uint8_t> coding = karvell::encodeRegionTiles(tiles);
    check(karvell::decodeRegionTilesInto(coding.data(), coding.size(), again));
    check(again == tiles);
    check(karvell::encodeRegionTiles(again) == coding);
    karvell::moveRegionTilesInto(tiles, flags, moved);
    check(moved.count() == tiles.count());
    if (whole) check(emptyOutsideItsBox(tiles) && emptyOutsideItsBox(again) && emptyOutsideItsBox(moved));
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
    flags.mirrorTopBottom = size / 3 % 2 == 1;
    flags.mirrorLeftRight = size / 6 % 2 == 1;

    roundTripTiles(data, size, flags, true);

    const karvell::LevelMetadata read = karvell::readMetadata(data, size);
    if (!read.section) return 0;
    std::int64_t rowsLeft = 8 * karvell::RegionTiles::kSize;
    for (const karvell::MetadataChunk& chunk : read.section->chunks) {
        if (chunk.type != "REGN") continue;
        const auto parts = karvell::splitChunks(chunk.data);
        if (!parts) continue;
        for (const karvell::MetadataChunk& part : *parts) {
            if (part.type != "rTIL") continue;
            // Like the transforms, the round trip stops at a few passes over the
            // map; the parts past that are only checked by the scan.
            const auto scan = karvell::scanRegionTiles(part.data.data(), part.data.size());
            const std::int64_t rows = scan ? scan->rows() : 0;
            if (rows > rowsLeft) continue;
            rowsLeft -= rows;
            roundTripTiles(part.data.data(), part.data.size(), flags, false);
        }
    }

    karvell::SwapTable table;
    for (int code = 0; code < 256; ++code) table.set(code, (code * 7 + static_cast<int>(size)) % 256);
    const karvell::LevelMetadata moved = karvell::transformMetadata(read, flags, table);
    roundTripSection(*read.section);
    roundTripSection(*moved.section);
    check(!karvell::describeMetadata(moved.outcome).empty() || moved.section->chunks.empty());
    return 0;
}
