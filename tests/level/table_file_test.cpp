/*
 * Checks reading and writing a swap table as text: one "source target" pair of tile codes per
 * line, with comments and blank lines allowed. Tables go out through saveTable and come back
 * through loadTable, while parseTable gets text straight from memory, so rows can hold bytes
 * awkward to keep in files. Failures must arrive as KarvellError, and their wording is compared in
 * full. Tests that touch the disk each work in their own TempDir, so they share no state.
 */
#include "level/table_file.h"

#include <gtest/gtest.h>

#include <string>

#include "common/error.h"
#include "common/text.h"
#include "test_support.h"

namespace karvell {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Goes through raw bytes, so a stray carriage return or byte order mark in a saved file would show
// up in the comparison.
std::string readText(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = test::readBytes(path);
    return {bytes.begin(), bytes.end()};
}

void writeText(const fs::path& path, const std::string& text) {
    test::writeBytes(path, {text.begin(), text.end()});
}

// Codes not listed keep the target a fresh SwapTable gives them, which is the code itself.
SwapTable tableOf(std::initializer_list<std::pair<int, int>> pairs) {
    SwapTable table;
    for (const auto& [source, target] : pairs) table.set(source, target);
    return table;
}

TEST(TableFile, SavesOneLinePerChangedEntryAndLoadsItBack) {
    TempDir dir;
    // 7 to 7 changes nothing and so gets no line, while 5 and 9 trade places and need one line
    // each.
    const SwapTable table = tableOf({{0, 42}, {5, 9}, {9, 5}, {7, 7}, {170, 0}, {255, 1}});
    saveTable(table, dir / "t.txt");
    EXPECT_EQ(readText(dir / "t.txt"),
              std::string(kTableFileHeader) + "\n0 42\n5 9\n9 5\n170 0\n255 1\n");
    EXPECT_EQ(loadTable(dir / "t.txt"), table);
    // Nothing but the table may be left in the folder, so a leftover temporary file would fail
    // here.
    EXPECT_EQ(dir.listing(), std::vector<std::string>{"t.txt"});

    // The identity is the header alone, and saving replaces the file.
    saveTable(SwapTable{}, dir / "t.txt");
    EXPECT_EQ(readText(dir / "t.txt"), std::string(kTableFileHeader) + "\n");
    EXPECT_EQ(loadTable(dir / "t.txt"), SwapTable{});
}

TEST(TableFile, CommentsBlankLinesAndOtherEditorsHabitsAreRead) {
    // "007 +8" reads as 7 to 8 and "-0 200" as 0 to 200: leading zeros and signs are fine as long
    // as the value is in range. The commented "# 13 13" must set nothing.
    const std::string text =
        "\xEF\xBB\xBF# made by hand\r\n"
        "\r\n"
        "   \t\n"
        "5 9   # water becomes ice\r\n"
        "\t12\t\t0\n"
        "# 13 13\n"
        "007 +8\n"
        "-0 200\n"
        "255 3";  // no line end after the last pair
    EXPECT_EQ(parseTable(text, "t.txt"),
              tableOf({{5, 9}, {12, 0}, {7, 8}, {0, 200}, {255, 3}}));
    // The header line is not required: empty text is a valid table that changes nothing.
    EXPECT_EQ(parseTable("", "t.txt"), SwapTable{});
}

TEST(TableFile, LinesAcrossTheReadBlocksLoadLikeTheText) {
    // Long comments push pairs across the 16 KiB blocks the file is read in.
    std::string text;
    // Comment lengths run unevenly from 0 to 399 (source 1 gives 13, source 31 gives 403 % 400 =
    // 3), which scatters the pairs over many offsets. The table reverses 1-190.
    for (int source = 1; source <= 190; ++source)
        text += "# " + std::string(static_cast<std::size_t>(source * 13 % 400), 'x') + "\n" +
                std::to_string(source) + " " + std::to_string(191 - source) + "\n";
    // More than two blocks of text means at least two block borders are crossed; shorter text
    // would let the test pass without trying what it is for.
    ASSERT_GT(text.size(), 2u * 16 * 1024);
    TempDir dir;
    writeText(dir / "long.txt", text);
    const SwapTable table = loadTable(dir / "long.txt");
    EXPECT_EQ(table, parseTable(text, "long.txt"));
    EXPECT_EQ(table[1], 190);
    EXPECT_EQ(table[190], 1);
}

struct BadRow {
    const char* name;
    std::string text;
    std::string message;  // after "t.txt, "
};

// GoogleTest finds this by argument lookup and prints the row's name in failures instead of its
// raw contents.
void PrintTo(const BadRow& row, std::ostream* os) { *os << row.name; }

class BadTableLine : public ::testing::TestWithParam<BadRow> {};

TEST_P(BadTableLine, FailsWithItsLineNumberAndReason) {
    const BadRow& row = GetParam();
    try {
        parseTable(row.text, "t.txt");
        // Reached only when parseTable returns normally. FAIL leaves the test by returning, not by
        // throwing, so the catch below doesn't swallow it.
        FAIL() << "loaded";
    } catch (const KarvellError& e) {
        EXPECT_EQ(std::string(e.what()), "t.txt, " + row.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BadTableLine,
    ::testing::Values(
        BadRow{"targetAbove255", "# t\n1 2\n\n5 300\n", "line 4: 300 is not a tile code (0-255)"},
        BadRow{"sourceAbove255", "256 1\n", "line 1: 256 is not a tile code (0-255)"},
        BadRow{"negative", "5 -1\n", "line 1: -1 is not a tile code (0-255)"},
        BadRow{"huge", "5 99999999999999999999999\n",
               "line 1: 99999999999999999999999 is not a tile code (0-255)"},
        BadRow{"word", "5 nine\n", "line 1: \"nine\" is not a number"},
        BadRow{"decimal", "5.0 9\n", "line 1: \"5.0\" is not a number"},
        BadRow{"arrow", "5 -> 9\n", "line 1: \"->\" is not a number"},
        BadRow{"commaJoined", "5,9\n", "line 1: \"5,9\" is not a number"},
        BadRow{"loneSign", "- 9\n", "line 1: \"-\" is not a number"},
        BadRow{"sourceOnly", "1 2\n5   # nine\n", "line 2: 5 has no target code after it"},
        BadRow{"threeCodes", "5 9 10\n",
               "line 1: \"10\" follows the target code; a line holds one source and one target"},
        BadRow{"sourceTwice", "5 9\n6 6\n5 9\n", "line 3: source 5 is already given on line 1"},
        BadRow{"binary", std::string("BM\x36\x10\x00\x00\x01\x02 3\n", 11),
               "line 1: \"BM6?????\" is not a number"},
        BadRow{"longWordCut", "5 " + std::string(40, 'z') + "\n",
               "line 1: \"" + std::string(24, 'z') + "...\" is not a number"},
        BadRow{"lineTooLong", "1 1\n" + std::string(5000, ' ') + "1 1\n",
               "line 2: the line is longer than 4096 characters, so this is not a table file"},
        BadRow{"lastLineTooLong", "1 1\n" + std::string(5000, '#'),
               "line 2: the line is longer than 4096 characters, so this is not a table file"}),
    [](const auto& info) { return std::string(info.param.name); });

// Windows editors save "Unicode" text as UTF-16, with or without its byte order mark.
TEST(TableFile, Utf16IsNamedAsSuch) {
    using namespace std::string_literals;
    // The s suffix keeps the embedded NULs. The literals are split because "\0" directly followed
    // by a digit would be read as one longer octal escape.
    for (const std::string& text : {"\xFF\xFE" "1\0 \0" "2\0\n\0"s, "\xFE\xFF" "\0" "1\0 \0" "2\0\n"s,
                                    "1\0 \0" "2\0\n\0"s, "#\0 \0t\0\n\0"s}) {
        try {
            parseTable(text, "t.txt");
            FAIL() << "loaded " << printableText(text, std::string::npos, AtNul::Show);
        } catch (const KarvellError& e) {
            EXPECT_EQ(std::string(e.what()), "t.txt: table files are UTF-8 text; this one is UTF-16");
        }
    }
}

TEST(TableFile, FileErrorsNameThePathAndTheReason) {
    TempDir dir;
    // A call that succeeds yields "no error", which then fails the comparison with a readable
    // text. Exceptions other than KarvellError pass through and fail the test.
    auto messageOf = [](auto&& operation) {
        try {
            operation();
        } catch (const KarvellError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    const fs::path missing = dir / "missing.txt";
    EXPECT_EQ(messageOf([&] { loadTable(missing); }),
              "cannot open translation table \"" + missing.string() +
                  "\": No such file or directory");
    // Parse errors from a file carry its full path where parseTable has the name it was given.
    writeText(dir / "bad.txt", "1 2\n3\n");
    EXPECT_EQ(messageOf([&] { loadTable(dir / "bad.txt"); }),
              (dir / "bad.txt").string() + ", line 2: 3 has no target code after it");

    // Saving doesn't create missing parent folders; it reports them.
    const fs::path noFolder = dir / "no" / "t.txt";
    EXPECT_EQ(messageOf([&] { saveTable(tableOf({{1, 2}}), noFolder); }),
              "cannot write translation table \"" + noFolder.string() +
                  "\": No such file or directory");
    EXPECT_EQ(messageOf([&] { saveTable(tableOf({{1, 2}}), dir.path()); }),
              "cannot write translation table \"" + dir.path().string() + "\": it is a folder");
    // Neither failed save may leave a file or the folder "no" behind.
    EXPECT_EQ(dir.listing(), std::vector<std::string>{"bad.txt"});
}

}  // namespace
}  // namespace karvell
