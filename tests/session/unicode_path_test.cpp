// Every front end hands the session its paths as UTF-8 text. On Windows that
// text must reach the system as the same UTF-16 name, never through the ANSI
// code page, and come back unchanged in reports and error messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/path_text.h"
#include "session/session.h"
#include "test_support.h"

namespace karvell {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct PathRow {
    const char* name;
    const char* folder;  // UTF-8, made inside a temporary folder
    const char* file;
    char separator;      // between the temporary folder, `folder` and `file`
};

void PrintTo(const PathRow& row, std::ostream* os) { *os << row.name; }

struct Written {
    Bytes swapped;
    Bytes saved;
};

void expectReportNames(const Report& report, const std::string& path) {
    EXPECT_TRUE(report.ok) << report.text;
    EXPECT_NE(report.text.find(path), std::string::npos) << report.text;
}

// The road of one swap and of one edit, every path given as typed text:
// the source level's tileset, "Swap tiles!" into one target, "Edit Map" and
// the editor's "Save" into another.
Written swapAndSave(const std::string& folder, char sep, const std::string& file) {
    const std::string source = folder + sep + file;
    const std::string swapped = folder + sep + "swapped " + file;
    const std::string saved = folder + sep + "saved " + file;
    Session session;
    expectReportNames(session.acceptSourceLevel(source), source);
    session.translation().setTableEntry(171, 0, false);
    session.translation().toggleRotateRight();
    expectReportNames(session.acceptTargetLevel(swapped), swapped);
    expectReportNames(session.swap(), swapped);
    session.setTargetPath(saved);  // Save writes the target named at Edit Map
    expectReportNames(session.editMap(), source);
    expectReportNames(session.saveMap(), saved);
    return {test::readBytes(pathFromUtf8(swapped)), test::readBytes(pathFromUtf8(saved))};
}

class UnicodePaths : public testing::TestWithParam<PathRow> {
protected:
    std::string folderText() const {
        const PathRow& row = GetParam();
        return pathToUtf8(dir.path()) + row.separator + row.folder;
    }

    test::TempDir dir;
};

TEST_P(UnicodePaths, WriteWhatAnAsciiFolderGetsUnderTheTypedNames) {
    const PathRow& row = GetParam();
    const Bytes level = test::readBytes(test::levelsDir() / "duelpub.lvl");
    fs::create_directory(dir / "plain");
    test::writeBytes(dir / "plain" / "a.lvl", level);
    fs::create_directory(pathFromUtf8(folderText()));
    test::writeBytes(pathFromUtf8(folderText() + row.separator + row.file), level);

    const Written plain = swapAndSave(pathToUtf8(dir / "plain"), '/', "a.lvl");
    const Written named = swapAndSave(folderText(), row.separator, row.file);
    EXPECT_EQ(named.swapped, plain.swapped);
    EXPECT_EQ(named.saved, plain.saved);

    // The names on disk are the typed ones, not a code page's approximation.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(pathFromUtf8(folderText())))
        names.push_back(pathToUtf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    const std::string file = row.file;
    std::vector<std::string> want{file, "saved " + file, "swapped " + file};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names, want);
}

TEST_P(UnicodePaths, AMissingSourceIsNamedAsTyped) {
    const PathRow& row = GetParam();
    fs::create_directory(pathFromUtf8(folderText()));
    const std::string source = folderText() + row.separator + row.file;
    Session session;
    session.setSourcePath(source);
    session.setTargetPath(folderText() + row.separator + "out.lvl");
    const Report report = session.swap();
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.text,
              "Cannot open source level \"" + source + "\": " + std::strerror(ENOENT));
    EXPECT_TRUE(fs::is_empty(pathFromUtf8(folderText())));
}

const PathRow kRows[] = {
    {"Cyrillic", "карты", "дуэль.lvl", '/'},
    {"AccentsAndSpaces", "Mes cartes d'été", "niveau n°1.lvl", '/'},
    {"Japanese", "地図", "マップ.lvl", '/'},
    // Four UTF-8 bytes each: surrogate pairs in a Windows name.
    {"BeyondTheBasicPlane", "🗺 maps", "𝔸rena.lvl", '/'},
#ifdef _WIN32
    {"CyrillicWithBackslashes", "карты", "дуэль.lvl", '\\'},
    {"JapaneseWithBackslashes", "地図", "マップ.lvl", '\\'},
#endif
};

INSTANTIATE_TEST_SUITE_P(
    Names, UnicodePaths, testing::ValuesIn(kRows),
    [](const testing::TestParamInfo<PathRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace karvell
