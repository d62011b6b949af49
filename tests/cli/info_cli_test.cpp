#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <string>

#include "cli_process.h"
#include "level/level_file.h"
#include "test_support.h"
#include "tileset/bmp.h"

namespace karvell::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST(InfoJson, ParsesBackToWhatTheLevelHolds) {
    const std::vector<fs::path> levels = realLevels();
    std::vector<std::string> args = {"info", "--json"};
    for (const fs::path& level : levels) args.push_back(level.string());

    const CliRun run = runCli(args);

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const nlohmann::json all = nlohmann::json::parse(run.out);
    ASSERT_TRUE(all.is_array());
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
            ++counts[r[3]];
            const TileRecord t = decodeRecord(r);
            outside += t.x > 1023 || t.y > 1023;
        }
        EXPECT_EQ(info["records"], records.size());
        EXPECT_EQ(info["outsideMap"], outside);
        std::array<std::uint64_t, 256> listed{};
        int previous = -1;
        for (const auto& entry : info["codes"]) {
            const int code = entry["code"];
            EXPECT_GT(code, previous) << "codes ascend, each once";
            previous = code;
            listed[code] = entry["count"];
            EXPECT_GT(listed[code], 0u);
        }
        EXPECT_EQ(listed, counts);
        ASSERT_EQ(info["largeObjects"].size(), 3u);
        for (const auto& object : info["largeObjects"])
            EXPECT_EQ(object["count"], counts[object["code"].get<int>()]);

        const std::vector<std::uint8_t> bytes = readBytes(level);
        if (bytes[0] != 'B' || bytes[1] != 'M') {
            EXPECT_TRUE(info["tileset"].is_null());
            continue;
        }
        const Image tileset = loadBmp(level);
        EXPECT_EQ(info["tileset"]["width"], tileset.width());
        EXPECT_EQ(info["tileset"]["height"], tileset.height());
        EXPECT_EQ(info["tileset"]["bitsPerPixel"], tileset.bitsPerPixel());
        EXPECT_EQ(info["tileset"]["compression"],
                  level.filename() == "flagging48b.lvl" ? "RLE8" : "none");
    }
}

TEST(InfoText, NamesTheTilesetRecordsCodesAndObjects) {
    const CliRun run = runCli({"info", (levelsDir() / "smallmap.lvl").string(),
                               (levelsDir() / "bbase.lvl").string()});

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("smallmap.lvl\n  size:          4,944 bytes\n"
                                   "  tileset:       none (records from the first byte)\n"
                                   "  records:       1,236\n"));
    EXPECT_THAT(run.out, HasSubstr("bbase.lvl\n"));
    EXPECT_THAT(run.out, HasSubstr("  tileset:       304 x 160 pixels, 8 bits per pixel, compression none\n"));
    EXPECT_THAT(run.out, HasSubstr("  large objects: 783 of 217 (2 x 2 cells), 38 of 220 (5 x 5 cells)\n"));
}

TEST(InfoFailure, AnUnreadableLevelIsNamedAndTheOthersStillShown) {
    TempDir dir;
    writeBytes(dir / "short.lvl", {'B', 'M', 0});
    const CliRun run = runCli({"info", "--json", (dir / "short.lvl").string(),
                               (levelsDir() / "afterburner.lvl").string(), (dir / "missing.lvl").string()});

    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("karvell-cli: Cannot read source level \"" + (dir / "short.lvl").string() +
                                   "\": the file ends inside its header\n"));
    EXPECT_THAT(run.err, HasSubstr("\"" + (dir / "missing.lvl").string() + "\": No such file or directory\n"));
    const nlohmann::json all = nlohmann::json::parse(run.out);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]["records"], 61);
}

}  // namespace
}  // namespace karvell::test
