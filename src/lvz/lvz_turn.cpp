/*
 * Turns what an arena's LVZ files show on the map together with the map itself: the pictures, the
 * image definitions that name them and the map objects' positions. ArenaTurn works in passes over
 * all the files at once, since a definition may name a picture held by another file. It notes who
 * uses which picture, turns the pictures on several threads, decides for each picture and frame
 * grid whether the result replaces the original or becomes a copy, points the definitions at the
 * results and moves the objects last. Screen objects keep their positions and their unturned
 * pictures.
 */
#include "lvz/lvz_turn.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "common/parallel.h"
#include "common/text.h"
#include "lvz/lvz_picture.h"

namespace karvell {

namespace {

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// The area [x, x + w) x [y, y + h) of a square of `size` pixels, turned.
void turnArea(std::int64_t& x, std::int64_t& y, std::int64_t w, std::int64_t h, OrientationFlags flags,
              std::int64_t size) {
    const AxisMap axes = axisMapOf(flags);
    const std::int64_t sx = x, sy = y;
    if (axes.exchange) {
        // A reversed axis measures from the far edge, so the area's extent along that axis is
        // taken off too; after an exchange that is h for x. On the 16384-pixel map, a 32 x 16 area
        // at (100, 200) under exchange and reverseX goes to x = 16384 - 200 - 16 = 16168, y = 100.
        x = axes.reverseX ? size - sy - h : sy;
        y = axes.reverseY ? size - sx - w : sx;
    } else {
        x = axes.reverseX ? size - sx - w : sx;
        y = axes.reverseY ? size - sy - h : sy;
    }
}

// Rounds down for negative values too, where plain division rounds towards zero: -3 gives -2, not
// -1.
std::int64_t floorHalf(std::int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

std::string named(const std::string& name) { return "\"" + printableText(name, 64) + "\""; }

// An embedded file of the arena: which file holds it and where.
struct FileRef {
    // Indexes rather than pointers: they stay right when repointDefinitions appends sections and
    // the vector moves.
    std::size_t file = 0, section = 0;
    friend auto operator<=>(const FileRef&, const FileRef&) = default;
};

// An image definition of one object section.
struct DefRef {
    std::size_t file = 0, section = 0, image = 0;
    friend auto operator<=>(const DefRef&, const DefRef&) = default;
};

// How a picture is cut into frames. The same file under another grid needs another turned result:
// a 64 x 32 picture turns differently as 2 x 1 frames than as one.
struct GridKey {
    int across = 1, down = 1;
    friend auto operator<=>(const GridKey&, const GridKey&) = default;
};

// What becomes of one grid of a picture that map objects show.
struct Plan {
    std::optional<std::string> newName;  // a copy under this name; none: turned in place
    bool turned = false;
    int frameWidth = 0, frameHeight = 0;  // before the turn; 0 when unknown
};

// One turn of one arena: run is meant for a single call, as it moves the report out and uses up
// turned_ and copies_. The vector of files is held by reference and must outlive the object.
class ArenaTurn {
public:
    ArenaTurn(const std::vector<LvzFile*>& files, OrientationFlags flags) : files_(files), flags_(flags) {
        report_.warnings.resize(files.size());
        report_.notes.resize(files.size());
        // Names are gathered from all the files, as a picture may be named from another file;
        // unusedName then avoids them.
        for (LvzFile* file : files)
            for (const LvzSection& section : file->sections)
                if (!section.isObjectSection()) takenNames_.insert(lowered(section.name));
    }

    LvzTurnReport run() {
        // Each step reads what the earlier ones stored: plans need the turned pictures,
        // definitions need the plans and renames, and objects need the plan of the definition they
        // finally point to.
        collectUses();
        turnPictures();
        for (auto& [picture, grids] : mapGrids_) planPicture(picture, grids);
        repointDefinitions();
        moveObjects();
        return std::move(report_);
    }

private:
    std::optional<FileRef> resolve(std::size_t owner, const std::string& name) const {
        std::vector<const LvzFile*> files(files_.begin(), files_.end());
        const std::optional<ArenaFile> found = findArenaFile(files, owner, name);
        if (!found) return std::nullopt;
        return FileRef{found->file, found->section};
    }

    void collectUses() {
        for (std::size_t f = 0; f < files_.size(); ++f) {
            LvzFile& file = *files_[f];
            for (std::size_t s = 0; s < file.sections.size(); ++s) {
                const LvzSection& section = file.sections[s];
                if (!section.objects) continue;
                const LvzObjectList& list = *section.objects;
                // Objects come first, since the loop over definitions asks which of them map and
                // screen objects use.
                for (const LvzObject& object : list.objects) {
                    if (object.image >= list.images.size()) continue;
                    const DefRef def{f, s, object.image};
                    (object.mapObject ? mapDefs_ : screenDefs_).insert(def);
                }
                for (std::size_t i = 0; i < list.images.size(); ++i) {
                    const DefRef def{f, s, i};
                    // Unused definitions are resolved too, so that a renamed picture is renamed in
                    // them as well.
                    const std::optional<FileRef> target = resolve(f, list.images[i].file);
                    if (!target) continue;
                    targets_[def] = *target;
                    if (mapDefs_.count(def))
                        mapGrids_[*target].insert({list.images[i].across(), list.images[i].down()});
                    if (screenDefs_.count(def)) screenUsed_.insert(*target);
                }
            }
        }
    }

    // Every picture the map objects show, turned for each of its frame
    // grids: on several threads, as each is a picture's decoding and encoding.
    void turnPictures() {
        std::vector<std::pair<FileRef, GridKey>> tasks;
        for (const auto& [ref, grids] : mapGrids_) {
            const LvzSection& section = files_[ref.file]->sections[ref.section];
            // planPicture passes over the same sections before it looks into turned_, whose at()
            // would throw for a missing entry; the two tests must agree.
            if (!section.readable() || section.content().empty()) continue;
            for (const GridKey& grid : grids) tasks.push_back({ref, grid});
        }
        std::vector<Turned> turned(tasks.size());
        // Each task writes only its own slot of the vector sized beforehand; the map is filled
        // afterwards on one thread.
        parallelFor(tasks.size(), [&](std::size_t i) {
            const LvzSection& section = files_[tasks[i].first.file]->sections[tasks[i].first.section];
            turned[i].picture = turnPicture(section.content(), {tasks[i].second.across, tasks[i].second.down}, flags_);
            if (turned[i].picture.error.empty()) turned[i].packed = packContent(std::move(turned[i].picture.bytes));
        });
        for (std::size_t i = 0; i < tasks.size(); ++i) turned_[tasks[i]] = std::move(turned[i]);
    }

    std::string unusedName(const std::string& name, bool png) {
        const std::size_t dot = name.find_last_of('.');
        const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
        const std::string ending = png ? ".png" : (dot == std::string::npos ? "" : name.substr(dot));
        // "door.bmp" tries "door-turned.bmp", then "door-turned2.bmp" and so on. The insert both
        // tests and reserves the name, so a later call gets another.
        for (int n = 1;; ++n) {
            std::string candidate = stem + "-turned" + (n > 1 ? std::to_string(n) : "") + ending;
            if (takenNames_.insert(lowered(candidate)).second) return candidate;
        }
    }

    void planPicture(const FileRef& ref, const std::set<GridKey>& grids) {
        LvzSection& section = files_[ref.file]->sections[ref.section];
        const std::string name = section.name;
        const bool shared = screenUsed_.count(ref) > 0;
        // Its size from its headers: turnPicture says whether it decodes.
        const PictureSize picture = section.readable() ? pictureSize(section.content()) : PictureSize{};
        const PictureFormat format = pictureFormat(section.content());
        std::string why = !section.readable() ? "it does not inflate (" + section.damage() + ")"
                        : section.content().empty() ? "it is empty"
                                                    : "";
        // The original section can be overwritten for one grid at most, and not at all if screen
        // objects show it. Shown by map objects as 2 x 1 and 4 x 1, the 2 x 1 version replaces it
        // and the 4 x 1 version becomes a copy.
        bool inPlaceTaken = shared;
        for (const GridKey& grid : grids) {
            Plan plan;
            if (picture.width > 0 && picture.height > 0) {
                plan.frameWidth = picture.width / grid.across;
                plan.frameHeight = picture.height / grid.down;
            }
            std::string failure = why;
            Turned turned;
            if (failure.empty()) {
                // Turned from the original bytes in turnPictures, so replacing the section for an
                // earlier grid does not affect this one.
                turned = std::move(turned_.at({ref, grid}));
                failure = turned.picture.error;
            }
            if (!failure.empty()) {
                report_.warnings[ref.file].push_back(
                    {WarningKind::Lvz, "the picture " + named(name) + " could not be turned (" + failure + "): " +
                                           (plan.frameWidth > 0 ? "its map objects keep their centres"
                                                                : "its map objects are moved by their top-left corners")});
                // A failed grid is stored unturned and leaves inPlaceTaken as it was, so the next
                // grid may still take the original's place.
                plans_[{ref, grid}] = plan;
                continue;
            }
            plan.turned = true;
            if (!inPlaceTaken) {
                inPlaceTaken = true;
                if (turned.picture.png) {
                    const std::string renamed = unusedName(name, true);
                    report_.notes[ref.file].push_back(named(name) + " is turned into " + named(renamed) +
                                                      " (PNG): Karvell writes no " + pictureFormatName(format));
                    renames_[ref] = renamed;
                    section.name = renamed;
                }
                section.replaceContent(std::move(turned.packed));
            } else {
                plan.newName = unusedName(name, turned.picture.png);
                report_.notes[ref.file].push_back(
                    named(name) + " is turned into a copy, " + named(*plan.newName) +
                    (shared ? ", for the map objects: screen objects show it too" : ", for the map objects that show it in other frames"));
                // Kept aside until planning is over: `section` refers into the very vector the
                // copy would be appended to.
                copies_.push_back({ref.file, LvzSection::file(*plan.newName, section.time, std::move(turned.packed))});
            }
            plans_[{ref, grid}] = plan;
        }
    }

    // Definitions name the turned pictures: renamed files, and copies for the
    // map objects (a definition screen objects use too is doubled for them).
    void repointDefinitions() {
        // Appended at the end, so the file and section indexes recorded earlier stay right.
        for (auto& [f, section] : copies_) files_[f]->sections.push_back(std::move(section));
        for (std::size_t f = 0; f < files_.size(); ++f) {
            LvzFile& file = *files_[f];
            for (std::size_t s = 0; s < file.sections.size(); ++s) {
                LvzSection& section = file.sections[s];
                if (!section.objects) continue;
                LvzObjectList& list = *section.objects;
                const std::size_t definitions = list.images.size();
                std::map<std::size_t, std::size_t> mapIndex;  // a definition's index for map objects
                for (std::size_t i = 0; i < definitions; ++i) {
                    const DefRef def{f, s, i};
                    const auto target = targets_.find(def);
                    if (target == targets_.end()) continue;
                    LvzImage& image = list.images[i];
                    if (const auto renamed = renames_.find(target->second); renamed != renames_.end())
                        image.file = renamed->second;
                    if (!mapDefs_.count(def)) continue;
                    const auto plan = plans_.find({target->second, {image.across(), image.down()}});
                    if (plan == plans_.end()) continue;
                    defPlans_[def] = plan->second;
                    if (!plan->second.newName) continue;
                    if (!screenDefs_.count(def)) {
                        image.file = *plan->second.newName;
                        continue;
                    }
                    // Objects hold the index in one byte, so 255 is the last usable one and a
                    // 257th definition could not be pointed to.
                    if (list.images.size() >= kMostImages) {
                        report_.warnings[f].push_back(
                            {WarningKind::Lvz, "the map objects that show " + named(image.file) +
                                                   " keep it as it is and their centres: the object section holds " +
                                                   withThousands(kMostImages) + " picture definitions, the most it can"});
                        defPlans_[def].turned = false;
                        continue;
                    }
                    // The copy keeps the frame counts and animation time. In a section of 10
                    // definitions, a doubled definition 3 gets index 10: map objects move to 10,
                    // screen objects stay with 3.
                    LvzImage copy = image;
                    copy.file = *plan->second.newName;
                    list.images.push_back(std::move(copy));
                    mapIndex[i] = list.images.size() - 1;
                    // moveObjects looks plans up by the object's new index, so the added
                    // definition needs an entry too.
                    defPlans_[DefRef{f, s, list.images.size() - 1}] = plan->second;
                }
                for (LvzObject& object : list.objects)
                    if (object.mapObject)
                        if (const auto moved = mapIndex.find(object.image); moved != mapIndex.end())
                            object.image = static_cast<std::uint8_t>(moved->second);
            }
        }
    }

    void moveObjects() {
        for (std::size_t f = 0; f < files_.size(); ++f) {
            LvzFile& file = *files_[f];
            std::set<std::string> unknown;
            std::uint64_t clamped = 0;
            for (std::size_t s = 0; s < file.sections.size(); ++s) {
                LvzSection& section = file.sections[s];
                if (!section.objects) continue;
                LvzObjectList& list = *section.objects;
                for (LvzObject& object : list.objects) {
                    if (!object.mapObject) continue;
                    // A plan left at its defaults has no size, so the corner is turned as a point.
                    Plan plan;
                    if (const auto found = defPlans_.find({f, s, object.image}); found != defPlans_.end())
                        plan = found->second;
                    else if (object.image < list.images.size() && !targets_.count({f, s, object.image}))
                        unknown.insert(list.images[object.image].file);
                    else if (object.image >= list.images.size())
                        unknown.insert("picture definition " + std::to_string(object.image));
                    std::int64_t x = object.x, y = object.y;
                    const std::int64_t w = plan.frameWidth, h = plan.frameHeight;
                    if (plan.turned || w == 0) {
                        turnMapArea(x, y, w, h, flags_);
                    } else {
                        // The picture stays as it is: only its centre can keep its place,
                        // found in half pixels, where the map is twice as wide.
                        std::int64_t cx = 2 * x + w, cy = 2 * y + h;
                        // For a 32 x 16 picture at (100, 200), cx = 232 and cy = 416; exchange and
                        // reverseX give 32768 - 416 = 32352 and 232, so the corner goes to (16160,
                        // 108) and the centre from (116, 208) to (16176, 116).
                        turnArea(cx, cy, 0, 0, flags_, 2 * kMapPixels);
                        x = floorHalf(cx - w);
                        y = floorHalf(cy - h);
                    }
                    // Reversing can push a far-off value past 16 bits: x = -30000 with no width
                    // becomes 46384 and is stored as 32767. x and y are counted apart.
                    const auto fit = [&](std::int64_t v) {
                        const std::int64_t c = std::clamp<std::int64_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                                        std::numeric_limits<std::int16_t>::max());
                        clamped += c != v;
                        return static_cast<std::int16_t>(c);
                    };
                    object.x = fit(x);
                    object.y = fit(y);
                }
            }
            if (!unknown.empty()) {
                std::string names;
                for (const std::string& name : unknown) names += (names.empty() ? "" : ", ") + named(name);
                report_.warnings[f].push_back(
                    {WarningKind::Lvz, "map objects show pictures that none of the LVZ files given holds (" + names +
                                           "): they are moved by their top-left corners"});
            }
            if (clamped > 0)
                report_.warnings[f].push_back(
                    {WarningKind::Lvz, countOf(clamped, "coordinate", "coordinates") +
                                           " of map objects far outside the map would not fit the file and were cut to its range"});
        }
    }

    const std::vector<LvzFile*>& files_;
    OrientationFlags flags_;
    LvzTurnReport report_;
    std::set<std::string> takenNames_;
    std::set<DefRef> mapDefs_, screenDefs_;
    // No entry means that the picture was not found in the files, which moveObjects reports.
    std::map<DefRef, FileRef> targets_;
    std::map<FileRef, std::set<GridKey>> mapGrids_;
    std::set<FileRef> screenUsed_;
    std::map<std::pair<FileRef, GridKey>, Plan> plans_;
    std::map<DefRef, Plan> defPlans_;
    std::map<FileRef, std::string> renames_;
    // A picture turned, and compressed as the file will store it.
    struct Turned {
        TurnedPicture picture;
        PackedContent packed;
    };
    std::map<std::pair<FileRef, GridKey>, Turned> turned_;
    std::vector<std::pair<std::size_t, LvzSection>> copies_;
};

}  // namespace

// x and y become the turned area's top left; w and h are left to the caller, to be swapped when
// the axes are exchanged.
void turnMapArea(std::int64_t& x, std::int64_t& y, std::int64_t w, std::int64_t h, OrientationFlags flags) {
    turnArea(x, y, w, h, flags, kMapPixels);
}

LvzTurnReport turnLvzFiles(const std::vector<LvzFile*>& files, OrientationFlags flags) {
    // With nothing to turn the files stay untouched, and the report still has one list of warnings
    // and one of notes for each file, so it can be indexed by file in either case.
    if (!flags.any()) {
        LvzTurnReport report;
        report.warnings.resize(files.size());
        report.notes.resize(files.size());
        return report;
    }
    return ArenaTurn(files, flags).run();
}

}  // namespace karvell
