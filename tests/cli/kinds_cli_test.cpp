/*
 * Checks what the command line says about kinds of tiles, such as walls, flags and safe zones. The
 * first part swaps one level with small tables and compares the warning for tiles whose kind
 * changes or that are dropped. The second part checks --remap-tiles by making the same level with
 * the core functions and comparing the two files byte for byte. The last part compares the counts
 * info prints with those of countKinds, both in text and in JSON.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_process.h"
#include "level/code_usage.h"
#include "level/level_file.h"
#include "level/orientation.h"
#include "level/swap.h"
#include "level/tile_kind.h"
#include "level/tile_match.h"
#include "test_support.h"
#include "tileset/bmp.h"

namespace karvell::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// tactical2.lvl holds 29 flags (170), 540 safe-zone tiles (171) and walls.
struct KindRow {
    const char* name;
    // The text of a swap table: each line holds a code and the code it becomes, and 0 as the
    // second number drops the tile.
    const char* table;
    std::vector<std::string> extra;  // more arguments
    std::string warning;             // what stderr says of the level; empty: nothing
};

void PrintTo(const KindRow& row, std::ostream* os) { *os << row.name; }

class KindWarning : public ::testing::TestWithParam<KindRow> {};

TEST_P(KindWarning, IsSaidOnStandardErrorAndTheLevelIsStillWritten) {
    const KindRow& row = GetParam();
    TempDir dir;
    // Measured through std::string, so the file ends after the last newline and does not take in
    // the terminating zero of the literal.
    writeBytes(dir / "t.txt", std::vector<std::uint8_t>(row.table, row.table + std::string(row.table).size()));
    std::vector<std::string> args = {"swap", (levelsDir() / "tactical2.lvl").string(), "-o",
                                     (dir / "out.lvl").string(), "--table", (dir / "t.txt").string()};
    args.insert(args.end(), row.extra.begin(), row.extra.end());

    const CliRun run = runCli(args);

    // Nothing is refused: the warning is no failure.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir / "out.lvl"));
    // Built to match the start of standard error exactly. For a row without a warning it stays
    // empty, prefix included.
    const std::string warning =
        row.warning.empty() ? "" : "karvell-cli: warning: " + (dir / "out.lvl").string() + ": " + row.warning + "\n";
    const bool quiet = !row.extra.empty() && row.extra[0] == "--quiet";
    // With an empty warning this compares two empty strings and proves nothing; for such rows it
    // is the check below, that the output starts with the summary, that shows no warning came
    // first.
    EXPECT_EQ(run.err.substr(0, warning.size()), warning);
    if (quiet) {
        // With --quiet the summary is gone but the warning stays, and nothing else may follow it.
        EXPECT_EQ(run.err, warning);
    } else {
        EXPECT_THAT(run.err.substr(warning.size()), ::testing::StartsWith("Swapped 1 level in "));
    }
}

// The pairs cover each outcome: a flag or safe zone that changes kind or vanishes is counted, two
// changes are joined with "; ", and a wall that becomes another wall is silent. A line for code
// 172 says nothing although it drops the tile, as the level has none. The last row shows that a
// turn does not hide the warning.
INSTANTIATE_TEST_SUITE_P(
    Rows, KindWarning,
    ::testing::Values(KindRow{"FlagToWall", "170 12\n", {}, "29 flags become wall tiles"},
                      KindRow{"SafeToNothing", "171 0\n", {}, "540 safe-zone tiles are dropped"},
                      KindRow{"Both", "170 12\n171 0\n", {}, "29 flags become wall tiles; 540 safe-zone tiles are dropped"},
                      KindRow{"WallToWallSaysNothing", "1 2\n4 161\n", {}, ""},
                      KindRow{"UnusedCodesSayNothing", "172 0\n", {}, ""},
                      KindRow{"EvenWhenQuiet", "170 12\n", {"--quiet"}, "29 flags become wall tiles"},
                      KindRow{"TurnedToo", "171 0\n", {"--rotate", "left"}, "540 safe-zone tiles are dropped"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RemapTiles, SendsEachCodeToItsTurnedTwinAndNamesTheOnesWithout) {
    TempDir dir;
    // Miniduel's tileset holds turned twins for all but one of the codes it uses.
    const fs::path level = levelsDir() / "miniduel.lvl";
    const CliRun run = runCli({"swap", level.string(), "-o", (dir / "cli.lvl").string(), "--mirror", "left-right",
                               "--remap-tiles"});
    ASSERT_EQ(run.status, 0) << run.err;

    // The level the core writes with the table remapping makes.
    const OrientationFlags flags{false, false, false, true};
    const Image tileset = loadBmp(level);
    const TurnedTwins twins = turnedTwins(tileset, flags);
    // No table was given on the command line, so a default one is combined with the twins. The
    // fourth flag stands for the left-right mirror used above.
    swapLevel({level.string(), (dir / "core.lvl").string(), tileset, thenTurnedTwins(SwapTable{}, twins), flags});
    EXPECT_EQ(readBytes(dir / "cli.lvl"), readBytes(dir / "core.lvl"));
    // Keeps the comparison above from passing when both ways merely copied the level.
    EXPECT_NE(readBytes(dir / "cli.lvl"), readBytes(level));

    const TwinRemap remap = twinRemapOf(countCodes(level), SwapTable{}, twins);
    // Both checks guard the test's own data: the level must have codes that are remapped and codes
    // that are not, otherwise the warning below could not be tested.
    ASSERT_FALSE(remap.withoutTwin.empty());
    ASSERT_GT(remap.remapped, 0);
    std::string codes;
    for (const std::uint8_t code : remap.withoutTwin) codes += (codes.empty() ? "" : ", ") + std::to_string(code);
    // The message checked next is in the singular, so it fits only when exactly one used code has
    // no twin.
    ASSERT_EQ(remap.withoutTwin.size(), 1u);
    EXPECT_THAT(run.err, ::testing::StartsWith("karvell-cli: warning: " + (dir / "cli.lvl").string() +
                                               ": 1 used code has no turned twin in the tileset and stays as it "
                                               "was: " + codes + "\nSwapped 1 level in "));
}

TEST(RemapTiles, WithoutATurnIsRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    const CliRun run = runCli({"swap", (levelsDir() / "duelpub.lvl").string(), "-o", (dir / "out.lvl").string(),
                               "--remap-tiles"});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("--remap-tiles needs --rotate or --mirror"));
    // The refusal comes before any file is created, so the temporary directory must still be
    // empty.
    EXPECT_TRUE(dir.listing().empty());
}

TEST(InfoKinds, TextAndJsonCountTheTilesOfEachKind) {
    const fs::path level = levelsDir() / "tactical2.lvl";
    const CliRun text = runCli({"info", level.string()});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(text.out, HasSubstr("  kinds:         16,636 wall tiles, 250 vertical doors, 446 horizontal doors,\n"
                                    "                 29 flags, 540 safe-zone tiles, 299 fly-under tiles,\n"
                                    "                 83 small asteroids, 46 big asteroids, 2 space stations\n"));

    const CliRun json = runCli({"info", "--json", level.string()});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json kinds = nlohmann::json::parse(json.out)[0]["kinds"];
    const auto counts = countKinds(countCodes(level));
    // Index into the JSON list, which leaves out kinds with no tiles. It only moves on when a kind
    // has a count, so it falls behind the kind's own number after the first gap.
    std::size_t listed = 0;
    for (int kind = 0; kind < kTileKindCount; ++kind) {
        if (counts[static_cast<std::size_t>(kind)] == 0) continue;
        ASSERT_LT(listed, kinds.size());
        EXPECT_EQ(kinds[listed]["kind"], kindName(static_cast<TileKind>(kind)));
        EXPECT_EQ(kinds[listed]["count"], counts[static_cast<std::size_t>(kind)]);
        ++listed;
    }
    // Catches entries left over at the end, which the loop would not have looked at.
    EXPECT_EQ(listed, kinds.size());
    // Fixed numbers beside the computed ones: after walls, vertical doors and horizontal doors,
    // the flags are the fourth entry.
    EXPECT_EQ(kinds[3]["kind"], "flag");
    EXPECT_EQ(kinds[3]["count"], 29);
}

}  // namespace
}  // namespace karvell::test
