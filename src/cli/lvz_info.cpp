/*
 * Describes LVZ files as text or JSON and tells where their map objects lie on a level. inspectLvz
 * reads a file and tries to decode each picture it names, and lvzInfoText and lvzInfoJson then
 * print from that result alone. The three share one rule: info.pictures has one entry per image,
 * in the order of sections and then images, and both printers step through it with a running
 * index. placeMapObjects works apart from this, on files already read and a loaded grid.
 */
#include "cli/lvz_info.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/error.h"
#include "common/text.h"
#include "lvz/lvz_picture.h"
#include "map/map_grid.h"
#include "map/map_objects.h"

namespace karvell::cli {

namespace {

// "2003-05-02 12:33:02 UTC", worked out by hand so that every system says the same.
std::string utcTime(std::uint32_t time) {
    // Traced for 1051878782: days is 12174 and seconds 45182, which is 12:33:02. Then z is 731642,
    // era 5 and doe 1157. An era is 400 years, or 146097 days, counted from 1 March of year 0. The
    // input is unsigned, so nothing here goes negative and plain division rounds down as needed.
    const std::int64_t days = time / 86400, seconds = time % 86400;
    // Days since 1970-01-01 to a civil date (the proleptic Gregorian calendar).
    const std::int64_t z = days + 719468, era = z / 146097, doe = z - era * 146097;
    // The year within the era, with its leap days taken out: 1157 gives 3.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    // Years start in March here, which puts the leap day last and gives the months before it a
    // regular pattern. In the example doy is 62 and mp 2, March being 0.
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    // 62 - 61 + 1 gives day 2, and mp 2 gives month 5.
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9;
    // January and February end a year that began in March, so they belong to the next calendar
    // year. The example gives 3 + 2000 + 0 = 2003.
    const std::int64_t year = yoe + era * 400 + (month <= 2);
    char text[40];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld UTC", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

// to_string brings its own minus, so only the plus is added; zero becomes "+0".
std::string signedNumber(int value) { return (value >= 0 ? "+" : "") + std::to_string(value); }

// A screen position as the game's reference points name it: "48", "C+48", "B-30".
std::string screenPosition(std::int16_t field) {
    const int reference = screenReference(field), offset = screenOffset(field);
    // Reference 0 is printed as a bare number, without letter or plus.
    if (reference == 0) return std::to_string(offset);
    return referenceName(reference) + signedNumber(offset);
}

// Tenths of a second in whole-number steps, so no rounding: 25 gives "2.5 s".
std::string tenths(std::uint32_t value) {
    return std::to_string(value / 10) + "." + std::to_string(value % 10) + " s";
}

// Starts a new line under the column where the values begin, for entries after a label.
constexpr const char* kIndent = "\n                 ";

}  // namespace

bool isLvzFile(const std::string& path) {
    // The ending settles it without opening the file, so a damaged or missing .lvz still goes to
    // the LVZ reader and is reported as such. Only A to Z are lowered, whatever the locale.
    std::string ending = pathToUtf8(pathFromUtf8(path).extension());
    for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ending == ".lvz") return true;
    std::ifstream in(pathFromUtf8(path), std::ios::binary);
    std::array<std::uint8_t, 8> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    // A file that cannot be opened or is shorter than 8 bytes yields a smaller count and is taken
    // for no LVZ file.
    return in.gcount() == 8 && looksLikeLvz(head);
}

LvzInfo inspectLvz(const std::string& path) {
    LvzInfo info;
    info.path = path;
    const std::filesystem::path file = pathFromUtf8(path);
    LvzRead read = readLvz(file);
    info.file = std::move(read.file);
    info.warnings = std::move(read.warnings);
    std::error_code ec;
    // The error_code form is used so that a failing size query does not throw.
    info.bytes = std::filesystem::file_size(file, ec);
    const std::vector<const LvzFile*> arena = {&info.file};
    for (const LvzSection& section : info.file.sections) {
        if (!section.objects) continue;
        for (const LvzImage& image : section.objects->images) {
            LvzInfo::Picture picture;
            // The search covers this file alone, so a picture that another LVZ file would supply
            // is reported as missing here.
            const std::optional<ArenaFile> where = findArenaFile(arena, 0, image.file);
            if (!where) {
                picture.problem = "not in this file";
            } else if (const LvzSection& held = info.file.sections[where->section]; !held.readable()) {
                // Checked before content() is used: a section that did not inflate has no bytes to
                // decode.
                picture.problem = "it does not inflate";
            } else {
                const LvzPicture decoded = decodePicture(held.content());
                if (decoded.decoded()) {
                    picture.width = decoded.width;
                    picture.height = decoded.height;
                } else {
                    picture.problem = decoded.error;
                }
            }
            // Added on failure too, with problem set and no size. Skipping one would shift every
            // later picture in both printers.
            info.pictures.push_back(std::move(picture));
        }
    }
    return info;
}

std::string lvzInfoText(const LvzInfo& info) {
    std::string text = info.path + "\n";
    text += "  size:          " + countOf(info.bytes, "byte", "bytes") + "\n";
    std::uint64_t files = 0, objectSections = 0;
    // The conditional picks which of the two counters is incremented.
    for (const LvzSection& section : info.file.sections) (section.isObjectSection() ? objectSections : files)++;
    text += "  sections:      " + withThousands(info.file.sections.size()) + " (" + countOf(files, "file", "files") + ", " +
            countOf(objectSections, "object section", "object sections") + ")";
    if (!info.file.tail.empty())
        text += kIndent + countOf(info.file.tail.size(), "byte", "bytes") + " after the last section, kept as they stand";
    text += "\n  files:         ";
    if (files == 0) text += "none";
    bool first = true;
    for (const LvzSection& section : info.file.sections) {
        if (section.isObjectSection()) continue;
        if (!first) text += kIndent;
        first = false;
        text += printableText(section.name, 64) + ": " + countOf(section.size(), "byte", "bytes") + ", " +
                (section.storedPlain() ? "stored" : "compressed") + ", " + utcTime(section.time);
        if (!section.readable()) text += ", damaged";
    }
    text += "\n  pictures:      " + withThousands(info.pictures.size());
    // next runs on through all sections to match info.pictures, while i below restarts in each
    // section and is the number printed.
    std::size_t next = 0;
    std::uint64_t onMap = 0, onScreen = 0;
    // One counter for each value an 8-bit layer can take, so every layer number has a place.
    std::array<std::uint64_t, 256> layers{};
    for (const LvzSection& section : info.file.sections) {
        if (!section.objects) continue;
        for (std::size_t i = 0; i < section.objects->images.size(); ++i, ++next) {
            const LvzImage& image = section.objects->images[i];
            const LvzInfo::Picture& picture = info.pictures[next];
            text += kIndent + std::to_string(i) + ": " + printableText(image.file, 64) + ", " +
                    std::to_string(image.framesAcross) + " x " + std::to_string(image.framesDown) + " frames";
            // A picture of one frame does not move, so its time is left out. The time is in
            // hundredths of a second, and the added zero keeps two decimals: 105 gives "1.05".
            if (image.across() * image.down() > 1)
                text += ", animation " + std::to_string(image.animationTime / 100) + "." +
                        (image.animationTime % 100 < 10 ? "0" : "") + std::to_string(std::abs(image.animationTime % 100)) + " s";
            // Width and height are set together in inspectLvz, so testing the width covers both.
            text += picture.width ? ", " + std::to_string(*picture.width) + " x " + std::to_string(*picture.height) + " pixels"
                                  : ", size unknown (" + picture.problem + ")";
        }
        for (const LvzObject& object : section.objects->objects) {
            (object.mapObject ? onMap : onScreen)++;
            // Screen objects are left out, since this table is printed for map objects only.
            if (object.mapObject) ++layers[object.layer];
        }
    }
    text += "\n  objects:       " + countOf(onMap, "map object", "map objects") + ", " +
            countOf(onScreen, "screen object", "screen objects");
    if (onMap > 0) {
        std::string byLayer;
        for (std::size_t layer = 0; layer < layers.size(); ++layer)
            if (layers[layer] > 0)
                byLayer += (byLayer.empty() ? "" : ", ") + layerName(static_cast<std::uint8_t>(layer)) + " " + withThousands(layers[layer]);
        text += std::string(kIndent) + "map objects by layer: " + byLayer;
    }
    // A second pass, because the totals have to be known before the first object is listed.
    for (const LvzSection& section : info.file.sections) {
        if (!section.objects) continue;
        for (const LvzObject& object : section.objects->objects) {
            // Map objects hold plain pixels; a screen object's fields pack a reference and an
            // offset, which screenPosition takes apart.
            text += kIndent + (object.mapObject ? std::string("map ") : std::string("screen ")) + "id " +
                    std::to_string(object.id) + " at " +
                    (object.mapObject ? std::to_string(object.x) + ", " + std::to_string(object.y)
                                      : screenPosition(object.x) + ", " + screenPosition(object.y)) +
                    ": picture " + std::to_string(object.image) + ", " + layerName(object.layer) + ", " + modeName(object.mode);
            // A display time of 0 is not printed; others are tenths of a second.
            if (object.displayTime > 0) text += ", for " + tenths(object.displayTime);
        }
    }
    return text + "\n";
}

nlohmann::json lvzInfoJson(const LvzInfo& info) {
    nlohmann::json files = nlohmann::json::array(), images = nlohmann::json::array(), objects = nlohmann::json::array();
    for (const LvzSection& section : info.file.sections)
        if (!section.isObjectSection())
            files.push_back({{"name", section.name}, {"size", section.size()}, {"time", section.time},
                             {"compressed", !section.storedPlain()}});
    std::size_t next = 0;
    for (const LvzSection& section : info.file.sections) {
        if (!section.objects) continue;
        for (const LvzImage& image : section.objects->images) {
            // Must advance for every image, decoded or not, to stay in step with info.pictures. A
            // picture without a size gives null for both measures, and the reason is told only in
            // the text form.
            const LvzInfo::Picture& picture = info.pictures[next++];
            images.push_back({{"file", image.file},
                              {"framesAcross", image.framesAcross},
                              {"framesDown", image.framesDown},
                              {"animationTime", image.animationTime},
                              {"width", picture.width ? nlohmann::json(*picture.width) : nlohmann::json(nullptr)},
                              {"height", picture.height ? nlohmann::json(*picture.height) : nlohmann::json(nullptr)}});
        }
        for (const LvzObject& object : section.objects->objects) {
            nlohmann::json o = {{"id", object.id}, {"map", object.mapObject}};
            if (object.mapObject) {
                o["x"] = object.x;
                o["y"] = object.y;
            } else {
                // The packed fields are split into offset and reference, so a script need not know
                // the packing.
                o["x"] = screenOffset(object.x);
                o["y"] = screenOffset(object.y);
                o["xReference"] = screenReference(object.x);
                o["yReference"] = screenReference(object.y);
            }
            o["image"] = object.image;
            o["layer"] = object.layer;
            o["mode"] = object.mode;
            o["time"] = object.displayTime;
            objects.push_back(std::move(o));
        }
    }
    return {{"files", files}, {"images", images}, {"objects", objects}};
}

std::vector<MapObjectPlaces> placeMapObjects(const MapGrid& grid, const std::vector<std::string>& paths,
                                             const std::vector<const LvzFile*>& files) {
    std::vector<MapObjectPlaces> places(files.size());
    // The two lists run side by side: paths must have at least as many entries as files, in the
    // same order.
    for (std::size_t f = 0; f < files.size(); ++f) places[f].path = paths[f];
    const MapObjects objects(files);
    // Each drawn object's area by where it comes from; the others are a pixel.
    std::vector<std::vector<std::vector<Rect>>> areas(files.size());
    for (std::size_t f = 0; f < files.size(); ++f) {
        areas[f].resize(files[f]->sections.size());
        for (std::size_t s = 0; s < files[f]->sections.size(); ++s)
            if (files[f]->sections[s].objects) {
                // Every object gets an entry, screen objects too, so that the third index equals
                // the object's place in its section's list. One pixel is the fallback for objects
                // that MapObjects does not place.
                for (const LvzObject& object : files[f]->sections[s].objects->objects)
                    areas[f][s].push_back({object.x, object.y, object.x + 1, object.y + 1});
            }
    }
    // The source of each placed object leads back to its entry, whose single pixel is replaced by
    // the full area.
    for (const MapObjects::Placed& placed : objects.objects())
        areas[placed.source.file][placed.source.section][placed.source.index] = objects.area(placed);
    for (std::size_t f = 0; f < files.size(); ++f)
        for (std::size_t s = 0; s < files[f]->sections.size(); ++s) {
            if (!files[f]->sections[s].objects) continue;
            const std::vector<LvzObject>& list = files[f]->sections[s].objects->objects;
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (!list[i].mapObject) continue;
                ++places[f].mapObjects;
                const Rect& a = areas[f][s][i];
                // Right and bottom are exclusive, so an object ending exactly at the map's edge is
                // inside. One that sticks out by a single pixel already counts as outside.
                if (a.left < 0 || a.top < 0 || a.right > kMapPixels || a.bottom > kMapPixels) ++places[f].outsideMap;
                bool tile = false;
                // The area is cut to the map, then widened to whole cells of 16 pixels: left 20
                // and right 50 give x0 1 and x1 4, so columns 1 to 3. The cut keeps grid.at within
                // the map.
                const int x0 = std::max(a.left, 0) / 16, x1 = (std::min(a.right, kMapPixels) + 15) / 16;
                const int y0 = std::max(a.top, 0) / 16, y1 = (std::min(a.bottom, kMapPixels) + 15) / 16;
                // One tile under any cell is enough, so both loops stop at the first.
                for (int x = x0; x < x1 && !tile; ++x)
                    for (int y = y0; y < y1 && !tile; ++y) tile = grid.at(x, y) != 0;
                // An object wholly off the map leaves an empty cell range and counts only as
                // outside. One partly outside and over bare cells counts in both.
                if (!tile && x0 < x1 && y0 < y1) ++places[f].overNoTile;
            }
        }
    return places;
}

}  // namespace karvell::cli
