/*
 * Converts a SwapTable to text and back, in memory or on disk. Both parseTable and loadTable push
 * their input through one TableParser: feed cuts it into lines, each line sets at most one entry
 * of a table that starts as the identity, and finish takes a last line without a newline and
 * returns the table. The first bad line throws, so a half-read table never reaches a caller.
 * Saving builds the whole text before it opens the output.
 */
#include "level/table_file.h"

#include <array>
#include <cstdint>
#include <vector>

#include "common/error.h"
#include "common/file_io.h"
#include "common/path_text.h"
#include "common/text.h"

namespace karvell {

namespace {

constexpr const char* kWhat = "translation table";
// 256 pairs with generous comments fit many times over; anything larger is not a table.
constexpr std::uint64_t kLargestTableFile = 1024 * 1024;
// A real line is a few characters; a longer one means the file is something else.
constexpr std::size_t kLongestLine = 4096;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Counting '\r' as blank lets CRLF files through: feed cuts at '\n', and the '\r' left at the end
// of the line then separates nothing.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A UTF-16 file starts with its byte order mark, or else has a NUL beside
// its first character, which no UTF-8 table holds.
bool isUtf16(std::string_view firstLine) {
    if (firstLine.starts_with("\xFF\xFE") || firstLine.starts_with("\xFE\xFF")) return true;
    return firstLine.size() >= 2 && (firstLine[0] == '\0') != (firstLine[1] == '\0');
}

// A word as a message shows it: printable, and short enough to read.
std::string shown(std::string_view word) {
    constexpr std::size_t kShown = 24;
    return printableText(word, kShown, AtNul::Show) + (word.size() > kShown ? "..." : "");
}

// Feeds lines one at a time, so that a file never has to be held whole.
class TableParser {
public:
    explicit TableParser(std::string name) : name_(std::move(name)) {}

    // A chunk may end anywhere, even inside a word; its tail waits in pending_ for the next call.
    // Fed "1 2\n3" and then "0 4\n", the parser sees the lines "1 2" and "30 4".
    void feed(std::string_view chunk) {
        while (!chunk.empty()) {
            const std::size_t end = chunk.find('\n');
            if (end == std::string_view::npos) {
                pending_ += chunk;
                // Checked here too, so that input without newlines fails early instead of piling
                // up; line() has not counted this line yet, hence the + 1.
                if (pending_.size() > kLongestLine) fail(lineNumber_ + 1, tooLong());
                return;
            }
            if (pending_.empty()) {
                line(chunk.substr(0, end));
            } else {
                pending_ += chunk.substr(0, end);
                line(pending_);
                pending_.clear();
            }
            chunk.remove_prefix(end + 1);
        }
    }

    // Call it once, after the last feed. Text that ends in a newline leaves pending_ empty, so no
    // extra line is counted.
    SwapTable finish() {
        if (!pending_.empty()) {
            line(pending_);
            pending_.clear();
        }
        return table_;
    }

private:
    static std::string tooLong() {
        return "the line is longer than " + std::to_string(kLongestLine) +
               " characters, so this is not a table file";
    }

    [[noreturn]] void fail(std::uint64_t line, const std::string& reason) const {
        throw KarvellError(name_ + ", line " + std::to_string(line) + ": " + reason);
    }

    // The code a word spells, or a failure naming what is wrong with it.
    int code(std::string_view word, std::uint64_t line) const {
        std::string_view digits = word;
        // The sign comes off only for the digit test, so "-5" is reported as out of range rather
        // than as no number; "+5" reads as 5, and a lone "+" fails.
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
        bool number = !digits.empty();
        for (const char c : digits) number = number && isDigit(c);
        if (!number) fail(line, "\"" + shown(word) + "\" is not a number");
        while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
        if (word[0] == '-' && digits != "0")
            fail(line, shown(word) + " is not a tile code (0-255)");
        // The length is tested first, which keeps std::stoi from overflowing on a long run of
        // digits: "1000" fails by length, "256" by value, and "007" is down to "7" by now.
        if (digits.size() > 3 || std::stoi(std::string(digits)) > 255)
            fail(line, shown(word) + " is not a tile code (0-255)");
        return std::stoi(std::string(digits));
    }

    void line(std::string_view text) {
        const std::uint64_t number = ++lineNumber_;
        if (text.size() > kLongestLine) fail(number, tooLong());
        // Editors on Windows may begin a UTF-8 file with a byte order mark, or save it as UTF-16.
        if (number == 1 && text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
        // This must come before the cut at '#': a little-endian UTF-16 first line that starts with
        // '#' would be cut to nothing and pass as blank.
        if (number == 1 && isUtf16(text))
            throw KarvellError(name_ + ": table files are UTF-8 text; this one is UTF-16");
        if (const std::size_t hash = text.find('#'); hash != std::string_view::npos)
            text = text.substr(0, hash);

        // The third slot only detects a surplus word; scanning stops once it is filled.
        std::array<std::string_view, 3> words;
        std::size_t count = 0;
        std::size_t i = 0;
        while (i < text.size() && count < words.size()) {
            while (i < text.size() && isBlank(text[i])) ++i;
            const std::size_t start = i;
            while (i < text.size() && !isBlank(text[i])) ++i;
            if (i > start) words[count++] = text.substr(start, i - start);
        }
        if (count == 0) return;
        const int source = code(words[0], number);
        if (count == 1) fail(number, shown(words[0]) + " has no target code after it");
        const int target = code(words[1], number);
        if (count == 3)
            fail(number, "\"" + shown(words[2]) +
                             "\" follows the target code; a line holds one source and one target");
        // 0 marks a source not given yet, as line numbers start at 1. A repeat fails even when it
        // names the same target, and a pair such as "7 7" counts as given.
        if (givenOn_[static_cast<std::size_t>(source)] != 0)
            fail(number, "source " + std::to_string(source) + " is already given on line " +
                             std::to_string(givenOn_[static_cast<std::size_t>(source)]));
        givenOn_[static_cast<std::size_t>(source)] = number;
        table_.set(source, target);
    }

    std::string name_;
    std::string pending_;
    std::uint64_t lineNumber_ = 0;
    std::array<std::uint64_t, 256> givenOn_{};
    SwapTable table_;
};

}  // namespace

// Entries left out here come back from the parser's identity start, and the header's '#' makes it
// a comment, so the text parses back to an equal table.
std::string formatTable(const SwapTable& table) {
    std::string text(kTableFileHeader);
    text += '\n';
    for (int source = 0; source < 256; ++source) {
        const int target = table[static_cast<std::uint8_t>(source)];
        if (target != source) text += std::to_string(source) + ' ' + std::to_string(target) + '\n';
    }
    return text;
}

SwapTable parseTable(std::string_view text, const std::string& name) {
    TableParser parser(name);
    parser.feed(text);
    return parser.finish();
}

SwapTable loadTable(const std::filesystem::path& path) {
    BufferedReader reader(path, kWhat);
    if (reader.size() > kLargestTableFile)
        throwFileError("cannot read translation table", path,
                       "the file holds " + withThousands(reader.size()) +
                           " bytes, more than a table file's 1 MiB, so it is not a table file");
    TableParser parser(pathToUtf8(path));
    std::vector<char> block(16 * 1024);
    while (const std::size_t got =
               reader.read(reinterpret_cast<std::uint8_t*>(block.data()), block.size()))
        parser.feed(std::string_view(block.data(), got));
    return parser.finish();
}

void saveTable(const SwapTable& table, const std::filesystem::path& path) {
    const std::string text = formatTable(table);
    AtomicFileWriter out(path, kWhat);
    out.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    out.commit();
}

}  // namespace karvell
