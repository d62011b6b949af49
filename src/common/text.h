#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace karvell {

// 8876 -> "8,876": the reports read the same whatever the locale.
std::string withThousands(std::uint64_t n);
// A core message ("cannot open ...") as a sentence: its first letter
// capitalised, unless it starts with a path ("dup.txt, line 2: ...").
std::string statusSentence(const std::string& message);
// "1 tile", "1,236 tiles".
std::string countOf(std::uint64_t n, const char* singular, const char* plural);

// What to do with a NUL in text another program wrote.
enum class AtNul {
    Stop,  // C strings in level chunks: the text ends there
    Show,  // text files: one more unprintable byte
};

// Bytes that came from another program as a message may show them: every byte
// outside printable ASCII as '?', at most `most` characters of them.
std::string printableText(std::string_view bytes, std::size_t most = std::string_view::npos,
                          AtNul atNul = AtNul::Stop);
std::string printableText(std::span<const std::uint8_t> bytes,
                          std::size_t most = std::string_view::npos, AtNul atNul = AtNul::Stop);

}  // namespace karvell
