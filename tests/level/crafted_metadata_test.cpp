// Metadata shaped to cost a careless reader minutes or gigabytes: each shape
// is swapped with and without a turn, and every region and chunk comes out
// moved, carried as it stood, or named, as the rules say.
#include "level/crafted_metadata.h"

#include <gtest/gtest.h>

#include <ostream>

#include "level/level_test_util.h"
#include "level/metadata.h"
#include "level/region_tiles.h"

namespace karvell {
namespace {

using crafted::Bytes;
using namespace test::flags;

// Tests pass a temporary file and use the result after its bytes are gone.
LevelMetadata readLevel(const Bytes& file) { return readMetadata(file.data(), file.size()); }

// The pointers lead into the chunks of `metadata`, so it has to outlive them and stay unchanged;
// do not pass a temporary. A level without a section makes value() throw.
std::vector<const MetadataChunk*> regionsOf(const LevelMetadata& metadata) {
    std::vector<const MetadataChunk*> regions;
    for (const MetadataChunk& c : metadata.section.value().chunks)
        if (c.type == "REGN") regions.push_back(&c);
    return regions;
}

TEST(CraftedMetadata, ARegionOfEmptyTilingsTurnsToItselfInFull) {
    const LevelMetadata source = readLevel(crafted::level(crafted::manyTilings(1, crafted::kNoTiles)));
    ASSERT_TRUE(source.outcome.damaged.empty());
    // Without tiles there is nothing to move, so even the turned section has to equal the source
    // byte for byte, with the number of tilings kept.
    for (OrientationFlags flags : {kNoFlags, kRight}) {
        const LevelMetadata out = transformMetadata(source, flags, {});
        EXPECT_EQ(out.section, source.section);
        EXPECT_TRUE(out.outcome.damaged.empty());
        EXPECT_EQ(out.outcome.keptOf("REGN"), 1u);
    }
}

TEST(CraftedMetadata, RegionsOfManyWholeMapTilingsAreCarriedAndNamedWhenTurned) {
    for (int count : {1, 8}) {
        const LevelMetadata source = readLevel(crafted::level(crafted::manyTilings(count, crafted::kWholeMap)));
        // Nothing moves them: copied as they are, without a word.
        const LevelMetadata kept = transformMetadata(source, kNoFlags, {});
        EXPECT_EQ(kept.section, source.section);
        EXPECT_TRUE(kept.outcome.damaged.empty());

        const LevelMetadata turned = transformMetadata(source, kRight, {});
        // Here an equal section means that the regions were not moved, since their cost is over
        // the limit; the note is what tells this apart from a move that changed nothing.
        EXPECT_EQ(turned.section, source.section);
        EXPECT_EQ(turned.outcome.keptOf("REGN"), static_cast<std::uint64_t>(count));
        ASSERT_EQ(turned.outcome.damaged.size(), static_cast<std::size_t>(count));
        // The flag is false for a region that is carried and true, in the tests further down, for
        // a part that is left out.
        EXPECT_EQ(turned.outcome.damaged[0],
                  (DamagedPart{"region 1", false,
                               "region 1 asks for more work than a few passes over the map and was carried as it is"}));
        const std::string words = count == 1 ? "1 region kept; " : std::to_string(count) + " regions kept; ";
        EXPECT_TRUE(describeMetadata(turned.outcome).starts_with(words + "region 1 asks for more work"))
            << describeMetadata(turned.outcome);
        // Told once, with a count, however many regions: not a line a region.
        if (count == 8)
            EXPECT_EQ(describeMetadata(turned.outcome),
                      words + "region 1 asks for more work than a few passes over the map and was carried as it "
                              "is; so were 7 more (region 2, region 3, region 4, ...)");
    }
}

TEST(CraftedMetadata, FiftyThousandSmallRegionsAllTurn) {
    // Below the 65,536 regions that are moved at most, so none may be carried.
    constexpr int kCount = 50000;
    const LevelMetadata source = readLevel(crafted::level(crafted::manyRegions(kCount)));
    const LevelMetadata turned = transformMetadata(source, kRight, {});
    EXPECT_TRUE(turned.outcome.damaged.empty());
    EXPECT_EQ(turned.outcome.keptOf("REGN"), static_cast<std::uint64_t>(kCount));
    const auto regions = regionsOf(turned);
    ASSERT_EQ(regions.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        std::int32_t x = i * 7 % 1024, y = i * 13 % 1024;
        // Changes x and y in place. The expected bytes are then coded afresh for the moved tile,
        // so the turned coding has to match the short form that oneTileCoding writes, not just
        // cover the same cell.
        transformPosition(x, y, 0, kRight);
        ASSERT_EQ(regions[i]->data, crafted::region({}, crafted::oneTileCoding(x, y))) << "region " << i + 1;
    }
    EXPECT_EQ(transformMetadata(source, kNoFlags, {}).section, source.section);
}

TEST(CraftedMetadata, RegionsPastTheMostMovedAreCarriedAndCounted) {
    // 70,000 - 65,536 = 4,464 regions are past the limit. They share one note instead of getting
    // one each.
    constexpr int kCount = 70000;
    const LevelMetadata source = readLevel(crafted::level(crafted::manyRegions(kCount)));
    const LevelMetadata turned = transformMetadata(source, kRight, {});
    EXPECT_EQ(turned.outcome.keptOf("REGN"), static_cast<std::uint64_t>(kCount));
    EXPECT_EQ(turned.outcome.damaged,
              (std::vector<DamagedPart>{
                  {"regions", false, "70,000 regions; the 4,464 past the first 65,536 were carried as they are"}}));
    const auto before = regionsOf(source), after = regionsOf(turned);
    ASSERT_EQ(after.size(), before.size());
    // Index 65535 is the last region moved. Its tile is at (1017, 1011), which a turn takes to
    // another cell, so its bytes have to differ. From index 65536 on they have to be the same.
    EXPECT_NE(after[65535]->data, before[65535]->data);
    for (std::size_t i = 65536; i < after.size(); ++i) ASSERT_EQ(*after[i], *before[i]) << i;
    // The limit is on moving, so without a turn there is no note.
    EXPECT_TRUE(transformMetadata(source, kNoFlags, {}).outcome.damaged.empty());
}

// Half the map's columns in every row: each costs a whole pass to move.
TEST(CraftedMetadata, ManyCostlyRegionsAreMovedUntilTheBudgetAndCarriedAfter) {
    const Bytes half{0x61, 0xFF, 0x21, 0xFF, 0xE3, 0xFE};
    Bytes body;
    for (int i = 0; i < 200; ++i) crafted::putChunk(body, "REGN", crafted::region({}, half, 4));
    const LevelMetadata source = readLevel(crafted::level(body));
    const LevelMetadata turned = transformMetadata(source, kRight, {});
    // Takes the expected bytes from the same decode, move and encode functions that other tests
    // use on single regions, so this test is about which regions move and not about how.
    const Bytes movedHalf = encodeRegionTiles(moveRegionTiles(decodeRegionTiles(half.data(), half.size()).value(), kRight));
    const Bytes moved = crafted::region({}, movedHalf, 4);
    const auto before = regionsOf(source), after = regionsOf(turned);
    ASSERT_EQ(after.size(), before.size());
    // Starts past the end and drops to the first region that is not in its moved form. From there
    // on each one has to equal its source, so no region may be moved after one was carried.
    std::size_t firstCarried = after.size();
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i < firstCarried && after[i]->data != moved) firstCarried = i;
        EXPECT_EQ(after[i]->data, i < firstCarried ? moved : before[i]->data) << i;
    }
    // Both sides have to occur, or the budget was not tested: some regions move before it runs out
    // and some of the 200 are left over. Where it runs out is not fixed here.
    ASSERT_GT(firstCarried, 0u);
    ASSERT_LT(firstCarried, after.size());
    // Unlike the limit on the number of regions, the budget leaves a note for each region carried.
    EXPECT_EQ(turned.outcome.damaged.size(), after.size() - firstCarried);
    EXPECT_EQ(turned.outcome.keptOf("REGN"), after.size());
}

// A comb on its side: a spine down column 0 and a tooth along every other
// row, each longer than the last. Row by row it takes a few KiB; turned, its
// rows become the columns, nearly all different and full of runs, and its
// coding would be far past what the game reads in a region.
TEST(CraftedMetadata, ARegionThatWouldGrowPastTheGamesLimitWhenTurnedIsLeftOutAndNamed) {
    RegionTiles comb;
    // Even rows are y + 1 tiles long, so row 0 has 1 and row 1022 has 1,023. Odd rows have just
    // the tile of the spine.
    for (int y = 0; y < RegionTiles::kSize; ++y) comb.setRun(0, y, y % 2 == 0 ? y + 1 : 1);
    const Bytes coding = encodeRegionTiles(comb);
    // These two make sure that the comb still tests what it is for: small enough to be read, too
    // large once turned.
    ASSERT_LT(coding.size(), 8u * 1024);
    ASSERT_GT(encodeRegionTiles(moveRegionTiles(comb, kRight)).size(), kLargestChunk);
    Bytes body;
    // A small region next to the comb shows that leaving one out does not stop the others from
    // turning.
    crafted::putChunk(body, "REGN", crafted::region("Goal", crafted::oneTileCoding(5, 2)));
    crafted::putChunk(body, "REGN", crafted::region("Comb", coding));
    const LevelMetadata source = readLevel(crafted::level(body));
    ASSERT_TRUE(source.outcome.damaged.empty());

    for (const OrientationFlags flags : {kRight, kLeft}) {
        const LevelMetadata turned = transformMetadata(source, flags, {});
        const auto regions = regionsOf(turned);
        ASSERT_EQ(regions.size(), 1u);
        // Set again for each turn, because transformPosition overwrites them.
        std::int32_t x = 5, y = 2;
        transformPosition(x, y, 0, flags);
        EXPECT_EQ(regions[0]->data, crafted::region("Goal", crafted::oneTileCoding(x, y)));
        const std::string note = "region \"Comb\" would grow past the game's 128 KiB for a chunk when turned and was left out";
        EXPECT_EQ(turned.outcome.damaged, (std::vector<DamagedPart>{{"region \"Comb\"", true, note}}));
        EXPECT_EQ(describeMetadata(turned.outcome), "1 region kept; " + note);
    }
    // A mirror keeps its rows as rows: it moves and stays small.
    const LevelMetadata mirrored = transformMetadata(source, kUpDown, {});
    EXPECT_TRUE(mirrored.outcome.damaged.empty());
    ASSERT_EQ(regionsOf(mirrored).size(), 2u);
    EXPECT_EQ(regionsOf(mirrored)[1]->data, crafted::region("Comb", encodeRegionTiles(moveRegionTiles(comb, kUpDown))));
}

TEST(CraftedMetadata, AMillionEmptyChunksAreCarried) {
    // 1 << 20 is 1,048,576 chunks of 8 bytes each, all header. Their type is unknown, so a turn
    // must leave them and their order alone.
    const LevelMetadata source = readLevel(crafted::level(crafted::emptyChunks(1 << 20)));
    EXPECT_EQ(source.outcome.otherChunks, 1u << 20);
    const LevelMetadata turned = transformMetadata(source, kRight, {});
    EXPECT_EQ(turned.section, source.section);
    EXPECT_EQ(describeMetadata(turned.outcome), "1,048,576 metadata chunks kept");
}

TEST(CraftedMetadata, OversizedChunksAreNamedByTheirNameOrType) {
    Bytes body;
    // Each of the three is just over 131,072 bytes. A tiling takes 12 with header and padding, so
    // 10,922 make 131,064 and fit; the 12 bytes of the name bring this one to 131,076.
    crafted::putChunk(body, "REGN", crafted::region("big", crafted::kWholeMap, crafted::kMostTilings));
    crafted::putChunk(body, "ATTR", Bytes(kLargestChunk + 1, 'a'));
    // One tiling more than fits: 10,923 x 12 = 131,076. Without a name the region is called by its
    // number, which counts regions only, so the ATTR chunk between them does not make it region 3.
    crafted::putChunk(body, "REGN", crafted::region({}, crafted::kNoTiles, crafted::kMostTilings + 1));
    const LevelMetadata source = readLevel(crafted::level(body));
    EXPECT_EQ(source.outcome.damaged, (std::vector<DamagedPart>{{"region \"big\"", true},
                                                                {"an ATTR chunk", true},
                                                                {"region 2", true}}));
}

}  // namespace
}  // namespace karvell
