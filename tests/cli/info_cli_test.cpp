/*
 * Checks the info command from the outside: each test runs it through runCli and judges the exit
 * status, what lands on out and err, or the JSON parsed from out. Expected values come from a
 * second reading of the same level through the level library, from numbers written here for
 * particular levels in levelsDir(), or from files made in a TempDir by the crafted helpers or a
 * Session. The closing tests run a table of damaged levels and hold info's warnings against the
 * reason swap --strict gives for refusing the same file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <string>

#include "cli_process.h"
#include "level/crafted_metadata.h"
#include "level/level_file.h"
#include "level/metadata.h"
#include "session/session.h"
#include "test_support.h"
#include "tileset/bmp.h"

namespace karvell::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(InfoJson, ParsesBackToWhatTheLevelHolds) {
    const std::vector<fs::path> levels = realLevels();
    std::vector<std::string> args = {"info", "--json"};
    for (const fs::path& level : levels) args.push_back(level.string());

    // One run takes all the levels, so the test also pins that the array keeps the order of the
    // arguments; the loop below pairs levels[i] with all[i].
    const CliRun run = runCli(args);

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const nlohmann::json all = nlohmann::json::parse(run.out);
    ASSERT_TRUE(all.is_array());
    // Fatal on purpose: the loop indexes a const json array, where an index past the end is
    // undefined behaviour instead of a test failure.
    ASSERT_EQ(all.size(), levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const fs::path& level = levels[i];
        const nlohmann::json& info = all[i];
        SCOPED_TRACE(level.filename().string());
        EXPECT_EQ(info["path"], level.string());
        EXPECT_EQ(info["bytes"], fs::file_size(level));

        const std::vector<RecordBytes> records = readLevelRecords(level);
        std::array<std::uint64_t, 256> counts{};
        std::uint64_t outside = 0;
        for (const RecordBytes& r : records) {
            // The fourth byte of a record is its tile code, so there is one counter for each value
            // a byte can hold.
            ++counts[r[3]];
            const TileRecord t = decodeRecord(r);
            // Coordinates on the map run from 0 to 1023. The condition adds 0 or 1, so a record
            // with both x and y at 1024 still counts once.
            outside += t.x > 1023 || t.y > 1023;
        }
        EXPECT_EQ(info["records"], records.size());
        EXPECT_EQ(info["outsideMap"], outside);
        // Codes the JSON leaves out stay zero here, so comparing the whole arrays finds a missing
        // code as well as a wrong count.
        std::array<std::uint64_t, 256> listed{};
        // Below the lowest code, so that code 0 can pass the strict comparison as the first entry.
        int previous = -1;
        for (const auto& entry : info["codes"]) {
            const int code = entry["code"];
            EXPECT_GT(code, previous) << "codes ascend, each once";
            previous = code;
            listed[code] = entry["count"];
            // A code without records must be left out. The array comparison could not tell, since
            // a listed zero and an absent code leave the same slot.
            EXPECT_GT(listed[code], 0u);
        }
        EXPECT_EQ(listed, counts);
        // The list has three entries even when a level holds none of an object, so the loop below
        // cannot pass by having nothing to visit.
        ASSERT_EQ(info["largeObjects"].size(), 3u);
        for (const auto& object : info["largeObjects"])
            EXPECT_EQ(object["count"], counts[object["code"].get<int>()]);

        const std::vector<std::uint8_t> bytes = readBytes(level);
        // A tileset is a BMP at the very front of the file, so its two signature bytes decide.
        // Without them the records begin at the first byte and loadBmp would have no picture to
        // read.
        if (bytes[0] != 'B' || bytes[1] != 'M') {
            EXPECT_TRUE(info["tileset"].is_null());
            continue;
        }
        const Image tileset = loadBmp(level);
        EXPECT_EQ(info["tileset"]["width"], tileset.width());
        EXPECT_EQ(info["tileset"]["height"], tileset.height());
        EXPECT_EQ(info["tileset"]["bitsPerPixel"], tileset.bitsPerPixel());
        // Among the real levels just this one is expected to have a compressed tileset; adding
        // another such level means changing this line.
        EXPECT_EQ(info["tileset"]["compression"],
                  level.filename() == "flagging48b.lvl" ? "RLE8" : "none");
    }
}

TEST(InfoJson, MetadataRegionsAttributesAndOtherChunks) {
    std::vector<std::string> args = {"info", "--json"};
    // The order matters: the checks below reach these levels as all[0] to all[4].
    for (const char* level : {"hockey.lvl", "smallmape.lvl", "pandora.lvl", "bugbat.lvl", "tactical2.lvl"})
        args.push_back((levelsDir() / level).string());

    const CliRun run = runCli(args);

    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json all = nlohmann::json::parse(run.out);
    ASSERT_EQ(all.size(), 5u);

    const nlohmann::json& hockey = all[0]["metadata"];
    // Names and tile counts in the order info must list them, as the loop compares by position.
    const std::vector<std::pair<std::string, int>> regions = {
        {"freq0goal", 120}, {"freq1goal", 120}, {"freq0cr", 384},      {"freq1cr", 384},
        {"freq0box", 52},   {"freq1box", 52},   {"freq0safe", 2},      {"freq1safe", 2},
        {"focircle", 812},  {"freq0area", 20838}, {"freq1area", 20687}, {"droparea", 16}};
    ASSERT_EQ(hockey["regions"].size(), regions.size());
    for (std::size_t i = 0; i < regions.size(); ++i) {
        EXPECT_EQ(hockey["regions"][i]["name"], regions[i].first);
        EXPECT_EQ(hockey["regions"][i]["tiles"], regions[i].second) << regions[i].first;
        EXPECT_EQ(hockey["regions"][i]["damaged"], false);
    }
    EXPECT_EQ(hockey["regions"][0]["colour"], "#dcebe9");
    EXPECT_EQ(hockey["attributes"],
              nlohmann::json({"freq0boxX=505", "freq0boxY=443", "freq1boxX=518", "freq1boxY=443",
                              "freq0exitX=508", "freq0exitY=449", "freq1exitX=515", "freq1exitY=449"}));
    EXPECT_EQ(hockey["otherChunks"], nlohmann::json::parse(R"([{"type": "DCID", "count": 1}])"));

    const nlohmann::json& warp = all[1]["metadata"]["regions"][0];
    EXPECT_EQ(warp["name"], "Autowarp Region");
    EXPECT_EQ(warp["tiles"], 54);
    // Every part of the region is listed by its type, in this order. The text form shows only rAWP
    // for the same region.
    EXPECT_EQ(warp["chunks"], nlohmann::json({"rAWP", "rCOL", "rNAM", "rTIL"}));

    // The DCLV chunk's size runs past the section: kept as the tail, still named.
    EXPECT_EQ(all[2]["metadata"]["otherChunks"],
              nlohmann::json::parse(R"([{"type": "DCID", "count": 1}, {"type": "DCLV", "count": 1}])"));
    EXPECT_GT(all[2]["metadata"]["tailBytes"], 0);
    // Chunks of one type share an entry: the two DCWT chunks give a count of 2, not two entries.
    EXPECT_EQ(all[3]["metadata"]["otherChunks"],
              nlohmann::json::parse(R"([{"type": "DCID", "count": 1}, {"type": "DCTT", "count": 1},
                                       {"type": "DCWT", "count": 2}])"));
    // Metadata without regions gives an empty array, whereas a level with no metadata at all,
    // checked next, has null in place of the whole object.
    EXPECT_TRUE(all[3]["metadata"]["regions"].empty());
    EXPECT_TRUE(all[4]["metadata"].is_null());
}

TEST(InfoText, NamesTheTilesetRecordsCodesAndObjects) {
    const CliRun run = runCli({"info", (levelsDir() / "smallmap.lvl").string(),
                               (levelsDir() / "bbase.lvl").string()});

    ASSERT_EQ(run.status, 0) << run.err;
    // With no tileset the whole file is records of four bytes each: 4,944 / 4 = 1,236.
    EXPECT_THAT(run.out, HasSubstr("smallmap.lvl\n  size:          4,944 bytes\n"
                                   "  tileset:       none (records from the first byte)\n"
                                   "  records:       1,236\n"));
    EXPECT_THAT(run.out, HasSubstr("bbase.lvl\n"));
    EXPECT_THAT(run.out, HasSubstr("  tileset:       304 x 160 pixels, 8 bits per pixel, compression none\n"));
    // The line break after the second object pins that no third is named, although the JSON form
    // has three entries for a level.
    EXPECT_THAT(run.out, HasSubstr("  large objects: 783 of 217 (2 x 2 cells), 38 of 220 (5 x 5 cells)\n"));
    EXPECT_THAT(run.out, HasSubstr("  metadata:      none\n"));
}

TEST(InfoText, ListsRegionsAttributesAndOtherChunks) {
    const CliRun run = runCli({"info", (levelsDir() / "duelpub.lvl").string(), (levelsDir() / "smallmape.lvl").string()});

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("  regions:       4\n"
                                   "                 \"Box1\": 20,736 tiles\n"
                                   "                 \"Box2\": 20,736 tiles\n"));
    // An attribute with an empty value, such as Zone, is still listed with its equals sign.
    EXPECT_THAT(run.out, HasSubstr("  attributes:    6\n"
                                   "                 Name=duelpub\n"
                                   "                 Version=1.0\n"
                                   "                 Zone=\n"));
    EXPECT_THAT(run.out, HasSubstr("  other chunks:  DCID\n"));
    EXPECT_THAT(run.out, HasSubstr("                 \"Autowarp Region\": 54 tiles, rAWP\n"
                                   "  attributes:    0\n"
                                   "  other chunks:  none\n"));
}

TEST(InfoFailure, AnUnreadableLevelIsNamedAndTheOthersStillShown) {
    TempDir dir;
    // Long enough to carry the BMP signature, too short for the header that must follow it.
    writeBytes(dir / "short.lvl", {'B', 'M', 0});
    // The readable level stands between two failing ones, which shows that a failure neither stops
    // the run nor spoils what follows.
    const CliRun run = runCli({"info", "--json", (dir / "short.lvl").string(),
                               (levelsDir() / "afterburner.lvl").string(), (dir / "missing.lvl").string()});

    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("karvell-cli: Cannot read source level \"" + (dir / "short.lvl").string() +
                                   "\": the file ends inside its header\n"));
    EXPECT_THAT(run.err, HasSubstr("\"" + (dir / "missing.lvl").string() + "\": No such file or directory\n"));
    const nlohmann::json all = nlohmann::json::parse(run.out);
    // A failed level gets no entry, so positions in the array need not match those of the
    // arguments.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]["records"], 61);
}

// Counted region by region, without a bitmap each.
TEST(InfoText, CountsTheTilesOfThousandsOfRegions) {
    TempDir dir;
    writeBytes(dir / "regions.lvl", crafted::level(crafted::manyRegions(5000)));
    // The whole map is 1024 x 1024 = 1,048,576 tiles, which must be counted once however many
    // codings the region repeats.
    writeBytes(dir / "tilings.lvl", crafted::level(crafted::manyTilings(1, crafted::kWholeMap)));

    const CliRun run = runCli({"info", (dir / "regions.lvl").string(), (dir / "tilings.lvl").string()});

    ASSERT_EQ(run.status, 0) << run.err;
    // The total has a thousands separator but a region's number has none, and a single tile is
    // told in the singular.
    EXPECT_THAT(run.out, HasSubstr("  regions:       5,000\n                 region 1: 1 tile\n"));
    EXPECT_THAT(run.out, HasSubstr("\n                 region 5000: 1 tile\n  attributes:    0\n"));
    // The first of its 10,922 codings counts.
    EXPECT_THAT(run.out, HasSubstr("  regions:       1\n                 region 1: 1,048,576 tiles\n"));
}

// A level whose regions and attributes the editor set: info says what each
// region does in the game and lists the attributes, in text and in JSON.
TEST(InfoText, SaysWhatEachRegionDoesInTheGame) {
    TempDir dir;
    Session session;
    session.acceptSourceLevel((levelsDir() / "smallmape.lvl").string());
    session.editMap();
    session.setTargetPath((dir / "edited.lvl").string());
    MapDocument& map = session.map();
    ASSERT_TRUE(map.regions().add("Safe").ok);
    // Region 0 is the one the level came with, so the added region is 1. The right and bottom
    // edges are left out: (510 - 500) x (505 - 500) = 50 tiles, where counting them would give 66.
    ASSERT_TRUE(map.regions().rectangle(1, {500, 500, 510, 505}, true).ok);
    // Changed as a copy and set back whole, so the properties not touched here keep their values.
    RegionProperties safe = map.regions().list()[1].properties;
    safe.noWeapons = true;
    safe.noFlagDrops = true;
    ASSERT_TRUE(map.regions().setProperties(1, safe).ok);
    ASSERT_TRUE(map.regions().add("Away").ok);
    RegionProperties away = map.regions().list()[2].properties;
    away.autoWarp = AutoWarp{AutoWarp::kShipsOwn, 300, std::string("duel")};
    ASSERT_TRUE(map.regions().setProperties(2, away).ok);
    ASSERT_TRUE(map.attributes().set({{std::nullopt, {"NAME", "Small map"}}, {std::nullopt, {"MAPCREATOR", "Me"}}}).ok);
    // info reads the file from disk, so the edits must be saved before either run.
    ASSERT_TRUE(session.saveMap().ok);

    const CliRun text = runCli({"info", (dir / "edited.lvl").string()});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(text.out, HasSubstr("  regions:       3\n"
                                    "                 \"Autowarp Region\": 54 tiles, rAWP\n"
                                    "                 \"Safe\": 50 tiles, rNWP, rNFL\n"
                                    "                 \"Away\": 0 tiles, rAWP\n"
                                    "  attributes:    2\n"
                                    "                 NAME=Small map\n"
                                    "                 MAPCREATOR=Me\n"));
    // Stops at the bracket because the target comes from the source level and is not set by this
    // test.
    EXPECT_THAT(text.out, HasSubstr("  in the game:   \"Autowarp Region\": auto-warp to ("));
    EXPECT_THAT(text.out, HasSubstr("\n                 \"Safe\": no weapons, no flag drops\n"
                                    "                 \"Away\": auto-warp to (where the ship is, 300) in arena duel\n"));

    const CliRun json = runCli({"info", "--json", (dir / "edited.lvl").string()});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json regions = nlohmann::json::parse(json.out)[0]["metadata"]["regions"];
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_EQ(regions[1]["tiles"], 50);
    // The whole object is compared, so flags that are off must appear as false and a missing
    // auto-warp as null.
    EXPECT_EQ(regions[1]["properties"], nlohmann::json::parse(R"({"base": false, "noAntiwarp": false,
        "noWeapons": true, "noFlagDrops": true, "noReceiveAntiwarp": false, "noReceiveWeapons": false,
        "autoWarp": null})"));
    // kShipsOwn comes out as -1 in JSON, while the text form puts it in words.
    EXPECT_EQ(regions[2]["properties"]["autoWarp"], nlohmann::json::parse(R"({"x": -1, "y": 300, "arena": "duel"})"));
    // An explicit empty array, since a default json value is null and would not compare equal.
    EXPECT_EQ(regions[2]["kept"], nlohmann::json::array());
    EXPECT_EQ(nlohmann::json::parse(json.out)[0]["metadata"]["attributes"],
              nlohmann::json({"NAME=Small map", "MAPCREATOR=Me"}));
}

TEST(InfoText, NamesRecordsThatWouldStartPastTheEnd) {
    TempDir dir;
    crafted::Bytes file = crafted::level({});
    // Bytes 2 to 5 become FF FF FF 7F, which read low byte first is 0x7FFFFFFF = 2,147,483,647.
    // That is where the records should start, far beyond this 32-byte file.
    for (int i = 0; i < 4; ++i) file[2 + i] = i == 3 ? 0x7F : 0xFF;
    writeBytes(dir / "far.lvl", file);

    const CliRun run = runCli({"info", (dir / "far.lvl").string()});

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("  records:       0 (its records would start at byte 2,147,483,647, past the "
                                   "end of the file (32 bytes): it has no records)\n"));
}

// Levels whose metadata a swap cannot carry whole, each damaged in its own way.
struct DamagedMetadataRow {
    // Also the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // Called inside the test, so a level is read or built only when its row runs.
    crafted::Bytes (*make)();
};

// GoogleTest finds this through the row's namespace; without it a failure would print the struct
// as raw bytes.
void PrintTo(const DamagedMetadataRow& row, std::ostream* os) { *os << row.name; }

crafted::Bytes attributes(const std::string& text) {
    crafted::Bytes body;
    crafted::putChunk(body, "ATTR", crafted::Bytes(text.begin(), text.end()));
    return body;
}

const DamagedMetadataRow kDamagedMetadataRows[] = {
    {"RegionPartTooLong",
     [] {
         crafted::Bytes level = readBytes(levelsDir() / "smallmape.lvl");
         // Counted from "REGN", bytes 0-3 are the type, 4-7 the chunk's size, 8-11 the first
         // part's type and 12-15 its size, low byte first. Setting bytes 12 and 13 to 0xFF makes
         // that size at least 65,535.
         const std::string bytes(level.begin(), level.end());
         // The region's first part claims more than the region holds.
         level[bytes.find("REGN") + 12] = 0xFF;
         level[bytes.find("REGN") + 13] = 0xFF;
         return level;
     }},
    {"SectionSizeLies",
     [] {
         crafted::Bytes level = crafted::level(attributes("NAME=x"));
         level[20] = 13;  // not a whole number of four-byte words
         return level;
     }},
    {"ChunkTooLarge",
     [] {
         crafted::Bytes body = attributes("NAME=x");
         crafted::putChunk(body, "TSET", crafted::Bytes(kLargestChunk + 4, 0));
         return crafted::level(body);
     }},
    {"RegionCutAtTheEnd",
     [] {
         crafted::Bytes body = attributes("NAME=x");
         crafted::Bytes region = crafted::region("cut", crafted::oneTileCoding(3, 4));
         crafted::putChunk(body, "REGN", region);
         // Cut after putChunk has written the size, so the chunk still promises the full region
         // while the section ends eight bytes early.
         body.resize(body.size() - 8);
         return crafted::level(body);
     }},
};

class InfoDamagedMetadata : public ::testing::TestWithParam<DamagedMetadataRow> {};

// info says what swap --strict fails the level for, in text and in JSON.
TEST_P(InfoDamagedMetadata, WarnsAsTheSwapDoes) {
    TempDir dir;
    // The runs below start in this folder and name the file without a path, so messages hold plain
    // "odd.lvl" and can be compared exactly.
    writeBytes(dir / "odd.lvl", GetParam().make());

    // Another level's tileset: some of these have no picture of their own.
    const CliRun swap = runCli(
        {"swap", "--strict", "odd.lvl", "--tileset", (levelsDir() / "hockey.lvl").string(), "-o", "new.lvl"},
        dir.path());
    const std::string refused = "karvell-cli: Did not swap \"odd.lvl\" (--strict): ";
    ASSERT_EQ(swap.status, 1) << swap.err;
    // Must hold before the cut below, which drops this prefix by its length and keeps the rest up
    // to the first line end.
    ASSERT_THAT(swap.err, StartsWith(refused));
    // The swap's warnings, one of which is about the metadata.
    const std::string warnings = swap.err.substr(refused.size(), swap.err.find('\n') - refused.size());

    const CliRun text = runCli({"info", "odd.lvl"}, dir.path());
    const CliRun json = runCli({"info", "--json", "odd.lvl"}, dir.path());

    // Damage that makes the strict swap exit with 1 is only a warning to info, which still
    // succeeds.
    ASSERT_EQ(text.status, 0) << text.err;
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json levels = nlohmann::json::parse(json.out);
    // One list of warnings rebuilt in two shapes: for A and B, told is "A; B" as swap joins them,
    // and lines holds one prefixed line for each.
    std::string told, lines;
    for (const auto& warning : levels[0]["warnings"]) {
        told += (told.empty() ? "" : "; ") + warning.get<std::string>();
        lines += "karvell-cli: warning: odd.lvl: " + warning.get<std::string>() + "\n";
    }
    EXPECT_EQ(told, warnings);
    EXPECT_EQ(text.err, lines);
    // The JSON run repeats its warnings on err, and exact equality rules out anything else there.
    EXPECT_EQ(json.err, lines);
}

INSTANTIATE_TEST_SUITE_P(Rows, InfoDamagedMetadata, ::testing::ValuesIn(kDamagedMetadataRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace karvell::test
