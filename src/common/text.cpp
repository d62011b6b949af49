/*
 * Turns counts, core messages and foreign bytes into text for reports, without asking the locale.
 */
#include "common/text.h"

#include <algorithm>

namespace karvell {

std::string withThousands(std::uint64_t n) {
    std::string digits = std::to_string(n);
    // Works from the right, so a comma put in does not shift the places still to come: 1234567
    // gets one at 4, then at 1. The index is signed because three digits or fewer start it at zero
    // or below.
    for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), 1, ',');
    return digits;
}

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string statusSentence(const std::string& message) {
    std::string text = message;
    // Only a word is capitalised: a first "word" holding anything else
    // ("dup.txt,", "maps/a.lvl:") is a path, whose case is its own.
    const std::size_t wordEnd = std::min(text.find(' '), text.size());
    // An empty message, or one that starts with a space, has no first word and stays as it is.
    bool word = wordEnd > 0;
    for (std::size_t i = 0; i < wordEnd; ++i) word = word && isLetter(text[i]);
    if (word && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string countOf(std::uint64_t n, const char* singular, const char* plural) {
    return withThousands(n) + " " + (n == 1 ? singular : plural);
}

std::string printableText(std::string_view bytes, std::size_t most, AtNul atNul) {
    std::string text;
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        // The length is tested before a byte is added, so `most` = 0 gives an empty text.
        if ((c == 0 && atNul == AtNul::Stop) || text.size() == most) break;
        text += c >= 0x20 && c < 0x7F ? byte : '?';
    }
    return text;
}

std::string printableText(std::span<const std::uint8_t> bytes, std::size_t most, AtNul atNul) {
    return printableText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), most,
                         atNul);
}

}  // namespace karvell
