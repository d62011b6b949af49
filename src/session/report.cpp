#include "session/report.h"

namespace karvell {

std::string withThousands(std::uint64_t n) {
    std::string digits = std::to_string(n);
    for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), 1, ',');
    return digits;
}

std::string statusSentence(const std::string& message) {
    std::string text = message;
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string countOf(std::uint64_t n, const char* singular, const char* plural) {
    return withThousands(n) + " " + (n == 1 ? singular : plural);
}

}  // namespace karvell
