#include "session/report.h"

#include "maped/map_grid.h"
#include "maped/map_render.h"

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

std::string cellUnderPointer(int x, int y, const MapGrid& grid, int cellPixels) {
    const std::string where = "x " + std::to_string(x) + ", y " + std::to_string(y);
    const std::string what =
        MapGrid::inMap(x, y) ? "code " + std::to_string(grid.at(x, y)) : "outside the map";
    return where + " \u00B7 " + what + " \u00B7 " + scaleName(cellPixels);
}

}  // namespace karvell
