#pragma once

#include <cstdint>
#include <string>

namespace karvell {

// What a command did, as the sentence every front end shows for it.
struct Report {
    bool ok = true;
    std::string text;
};

// 8876 -> "8,876": the reports read the same whatever the locale.
std::string withThousands(std::uint64_t n);
// A core message ("cannot open ...") as a sentence: its first letter capitalised.
std::string statusSentence(const std::string& message);
// "1 tile", "1,236 tiles".
std::string countOf(std::uint64_t n, const char* singular, const char* plural);

}  // namespace karvell
