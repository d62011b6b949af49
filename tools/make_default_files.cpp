// Writes the files a first run needs: "tiles.bmp", a tileset whose every tile
// shows its own code, and "sample.lvl", a small map that uses it.
// Everything is drawn here; nothing is copied from another program.
//
// Usage: make_default_files OUTDIR

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/error.h"
#include "common/path_text.h"
#include "level/level_file.h"
#include "level/tile_record.h"
#include "tileset/bmp.h"
#include "tileset/image.h"
#include "tileset/tile_grid.h"

namespace fs = std::filesystem;
using karvell::Image;
using karvell::Rgb;

namespace {

// Palette layout: entry c is the background of code c (1-190); the rest are
// shared ink and border colours.
constexpr std::uint8_t kLightInk = 191;
constexpr std::uint8_t kDarkInk = 192;
constexpr std::uint8_t kBorder = 193;

// 3 x 5 digits, one row per string, '#' for ink.
constexpr std::array<std::array<const char*, 5>, 10> kDigits = {{
    {"###", "#.#", "#.#", "#.#", "###"},
    {".#.", "##.", ".#.", ".#.", "###"},
    {"###", "..#", "###", "#..", "###"},
    {"###", "..#", ".##", "..#", "###"},
    {"#.#", "#.#", "###", "..#", "..#"},
    {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"},
    {"###", "..#", ".#.", ".#.", ".#."},
    {"###", "#.#", "###", "#.#", "###"},
    {"###", "#.#", "###", "..#", "###"},
}};

Rgb fromHsv(double h, double s, double v) {
    const double c = v * s;
    const double hp = std::fmod(h, 1.0) * 6.0;
    const double x = c * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(hp)) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
    }
    const double m = v - c;
    auto byte = [m](double channel) {
        return static_cast<std::uint8_t>(std::lround((channel + m) * 255.0));
    };
    return {byte(r), byte(g), byte(b)};
}

// Neighbouring codes get far-apart hues (golden-ratio steps), and brightness
// and saturation cycle as well so that no two codes share a colour.
Rgb backgroundOf(int code) {
    const double hue = std::fmod(code * 0.6180339887, 1.0);
    const double saturation = 0.45 + 0.15 * (code % 4);
    const double value = 0.55 + 0.15 * (code % 3);
    return fromHsv(hue, saturation, value);
}

bool isLight(Rgb c) { return 299 * c.r + 587 * c.g + 114 * c.b > 140000; }

Image makeTileset() {
    Image image(karvell::kGridWidth, karvell::kGridHeight, 8);
    image.palette.assign(256, Rgb{0, 0, 0});
    std::set<std::tuple<int, int, int>> seen;
    for (int code = 1; code <= karvell::kTileCount; ++code) {
        Rgb colour = backgroundOf(code);
        // Nudge the rare collision so every code keeps a colour of its own.
        while (!seen.insert({colour.r, colour.g, colour.b}).second) colour.b ^= 8;
        image.palette[code] = colour;
    }
    image.palette[kLightInk] = {250, 250, 250};
    image.palette[kDarkInk] = {16, 16, 16};
    image.palette[kBorder] = {40, 40, 48};
    image.xPelsPerMeter = image.yPelsPerMeter = 2835;

    for (int code = 1; code <= karvell::kTileCount; ++code) {
        const karvell::Rect cell = karvell::TileRect(code);
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x) {
                const bool edge = x == cell.left || y == cell.top || x == cell.right - 1 ||
                                  y == cell.bottom - 1;
                image.setRaw(x, y, edge ? kBorder : code);
            }

        const std::string text = std::to_string(code);
        const int textWidth = static_cast<int>(text.size()) * 4 - 1;
        const int left = cell.left + (karvell::kTileSize - textWidth) / 2;
        const int top = cell.top + (karvell::kTileSize - 5) / 2;
        const std::uint8_t ink = isLight(image.palette[code]) ? kDarkInk : kLightInk;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto& glyph = kDigits[text[i] - '0'];
            for (int gy = 0; gy < 5; ++gy)
                for (int gx = 0; gx < 3; ++gx)
                    if (glyph[gy][gx] == '#')
                        image.setRaw(left + static_cast<int>(i) * 4 + gx, top + gy, ink);
        }
    }
    return image;
}

struct Placed {
    int x, y;
    std::uint8_t code;
};

// A walled arena around the map's centre with a few things inside it, and a
// row of every pictured code below it so each tile can be seen in the editor.
std::vector<Placed> makeSampleMap() {
    std::vector<Placed> map;
    const int left = 488, top = 496, right = 535, bottom = 527;
    for (int x = left + 1; x < right; ++x) {
        map.push_back({x, top, 1});
        map.push_back({x, bottom, 20});
    }
    for (int y = top + 1; y < bottom; ++y) {
        map.push_back({left, y, 39});
        map.push_back({right, y, 58});
    }
    for (auto [x, y] : {std::pair{left, top}, {right, top}, {left, bottom}, {right, bottom}})
        map.push_back({x, y, 77});

    // A gate in the middle: a short wall with a gap, in two more codes.
    for (int y = top + 6; y <= bottom - 6; ++y)
        if (y < 509 || y > 513) map.push_back({511, y, static_cast<std::uint8_t>(y % 2 ? 96 : 115)});

    // Large objects: a 2 x 2 (217), a 6 x 6 station (219) and a 5 x 5 wormhole (220).
    map.push_back({495, 500, 217});
    map.push_back({498, 515, 219});
    map.push_back({522, 503, 220});

    // Scattered codes without a picture (drawn as plain squares).
    for (int i = 0; i < 8; ++i)
        map.push_back({517 + 2 * i, 522, static_cast<std::uint8_t>(191 + 3 * i)});

    for (int code = 1; code <= karvell::kTileCount; ++code)
        map.push_back({417 + code - 1, 540, static_cast<std::uint8_t>(code)});
    return map;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_default_files OUTDIR\n");
        return 2;
    }
    try {
        const fs::path dir = karvell::pathFromUtf8(argv[1]);
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) karvell::throwFileError("cannot create folder", dir, ec.message());

        const Image tileset = makeTileset();
        karvell::saveBmp(tileset, dir / "tiles.bmp");

        karvell::LevelWriter level(dir / "sample.lvl", tileset);
        for (const Placed& p : makeSampleMap()) level.append(karvell::encodeRecord(p.x, p.y, p.code));
        level.commit();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_default_files: %s\n", e.what());
        return 1;
    }
    return 0;
}
