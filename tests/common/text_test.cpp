/*
 * Runs tables of inputs through two text helpers, one that makes raw bytes printable and one that
 * turns a message into a status line. EXPECT_EQ lets the loop go on after a mismatch. The row's
 * name or message is printed with it, so one run shows every failing row.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text.h"

namespace karvell {
namespace {

using namespace std::string_literals;

// Names from level chunks end at a NUL; words from text files show it.
TEST(PrintableText, ShowsOnlyPrintableAsciiUpToItsLimit) {
    struct Row {
        std::string name, bytes;
        std::size_t most;
        AtNul atNul;
        std::string want;
    };
    // The size limit npos stands for no limit, so these rows end at the string's end or at a NUL.
    const std::size_t all = std::string_view::npos;
    for (const Row& row : {
             Row{"plain", "Goal 1", all, AtNul::Stop, "Goal 1"},
             Row{"empty", "", all, AtNul::Stop, ""},
             Row{"ends at a NUL", "Box\0junk"s, all, AtNul::Stop, "Box"},
             Row{"shows a NUL", "Box\0junk"s, all, AtNul::Show, "Box?junk"},
             Row{"control and high bytes", "a\tb\x7F\xC3\xA9~ ", all, AtNul::Stop, "a?b???~ "},
             Row{"cut at the limit", "abcdef", 4, AtNul::Stop, "abcd"},
             Row{"exactly the limit", "abcd", 4, AtNul::Stop, "abcd"},
             Row{"a NUL past the limit", "abcd\0"s, 4, AtNul::Stop, "abcd"},
         })
        EXPECT_EQ(printableText(row.bytes, row.most, row.atNul), row.want) << row.name;

    // The byte overload is called with its defaults: 0x01 becomes a question mark and the NUL ends
    // the text, so x is lost.
    const std::vector<std::uint8_t> bytes = {'r', 'N', 0x01, 'M', 0, 'x'};
    EXPECT_EQ(printableText(bytes), "rN?M");
}

// A message that starts with a path keeps the path's case.
TEST(StatusSentence, CapitalisesAWordButNeverAPath) {
    // A slash, a dot in the first word, an opening quote or a following line number keeps the
    // first letter as it is.
    for (const auto& [message, want] : std::vector<std::pair<std::string, std::string>>{
             {"cannot open x", "Cannot open x"},
             {"render writes PNG", "Render writes PNG"},
             {"it", "It"},
             {"", ""},
             {"dup.txt, line 2: source 1 is already given", "dup.txt, line 2: source 1 is already given"},
             {"maps/a.lvl has no tileset", "maps/a.lvl has no tileset"},
             {"maps\\a.lvl: x", "maps\\a.lvl: x"},
             {"notes, line 1: x", "notes, line 1: x"},
             {"smallmap.lvl has no tileset", "smallmap.lvl has no tileset"},
             {"\"a.lvl\": x", "\"a.lvl\": x"},
         })
        EXPECT_EQ(statusSentence(message), want) << message;
}

}  // namespace
}  // namespace karvell
