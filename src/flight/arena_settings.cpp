/*
 * Reads arena settings text, follows its directives and includes, and turns the collected values
 * into clamped numbers for ships, spawns and general settings. One SettingsReader handles the
 * opened text and, by recursion, its includes, so the section, the defines and the open conditions
 * carry over from file to file in reading order. Values are kept as text under a section and key
 * without regard to case, and a later one replaces an earlier one. They become numbers only in
 * arenaSettings, which starts from the svs defaults. Failing to read the opened file throws; a
 * failing include only adds a warning.
 */
#include "flight/arena_settings.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <set>
#include <system_error>
#include <utility>

#include "common/error.h"
#include "common/file_io.h"
#include "common/text.h"

namespace karvell {

namespace {

constexpr const char* kWhat = "arena settings";
// Settings are a few hundred lines; a larger file is something else.
constexpr std::uint64_t kLargestSettingsFile = 4 * 1024 * 1024;
// asss's own limit, which an include of a file by itself reaches.
constexpr int kDeepestInclude = 50;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Changes ASCII letters only, so keys match the same way in any locale.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// A backslash takes the next character as it is; reading stops at `stop`.
std::string unescaped(std::string_view text, char stop, std::size_t& end) {
    // On return `end` is the index of the unescaped stop character, or the text's size when there
    // is none; callers use it to find the rest. With '=' as stop, "a\=b=c" gives "a=b" and an end
    // of 4. A lone backslash at the very end is dropped.
    std::string out;
    std::size_t i = 0;
    while (i < text.size() && text[i] != stop) {
        if (text[i] == '\\') {
            if (++i < text.size()) out += text[i++];
        } else {
            out += text[i++];
        }
    }
    end = i;
    return out;
}

std::string readWholeFile(const std::filesystem::path& path) {
    BufferedReader reader(path, kWhat);
    // Checked before the buffer is allocated, so a huge file costs no memory.
    if (reader.size() > kLargestSettingsFile)
        throwFileError(std::string("cannot read ") + kWhat, path,
                       "the file holds " + withThousands(reader.size()) +
                           " bytes, more than settings' 4 MiB, so it holds no settings");
    std::string text(static_cast<std::size_t>(reader.size()), '\0');
    const std::size_t got = reader.read(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
    // Cut to what was really read, so no zero bytes trail the text if the read came up short.
    text.resize(got);
    return text;
}

class SettingsReader {
public:
    SettingsReader(std::filesystem::path folder, SettingsRead& out) : folder_(std::move(folder)), out_(out) {}

    // Splits the text into lines, joins continued ones and passes each to handleLine. `depth` is 0
    // for the opened text and one more for each include. The section, conditions and defines are
    // not reset here, so an include goes on in the section of the line that named it, and a
    // section it opens stays in force afterwards.
    void readText(std::string_view text, const std::string& name, int depth) {
        std::size_t lineNumber = 0;
        std::string joined;
        while (!text.empty()) {
            std::size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            ++lineNumber;
            // Taken off before the backslash test, or continued lines in files with CRLF endings
            // would not be recognised.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // A line that ends in a backslash goes on in the next one.
            if (!line.empty() && line.back() == '\\') {
                line.remove_suffix(1);
                joined += line;
                continue;
            }
            if (!joined.empty()) {
                joined += line;
                // lineNumber has reached the last of the joined lines, so warnings name that one.
                handleLine(joined, name, lineNumber, depth);
                joined.clear();
            } else {
                handleLine(std::string(line), name, lineNumber, depth);
            }
        }
        // The text ended on a line with a trailing backslash; what was gathered still counts as a
        // line.
        if (!joined.empty()) handleLine(joined, name, lineNumber, depth);
    }

private:
    bool processing() const {
        // A block lets lines through when exactly one of its two flags is set: the condition holds
        // and #else has not come, or it fails and #else has. All open blocks must agree, so a true
        // #ifdef inside a skipped one stays skipped.
        return std::none_of(ifs_.begin(), ifs_.end(), [](const IfBlock& b) { return b.inElse == b.condition; });
    }

    void handleLine(const std::string& line, const std::string& name, std::size_t number, int depth) {
        // Directives start in the line's first column.
        if (!line.empty() && line[0] == '#') {
            directive(std::string_view(line).substr(1), name, number, depth);
            return;
        }
        std::string_view text = trimmed(line);
        if (text.empty() || text[0] == ';' || text[0] == '/') return;
        // Directives were handled above this test, because #else and #endif must be seen while
        // lines are being skipped.
        if (!processing()) return;
        if (text[0] == '[') {
            while (!text.empty() && (text.front() == '[' || isSpace(text.front()))) text.remove_prefix(1);
            while (!text.empty() && (text.back() == ']' || isSpace(text.back()))) text.remove_suffix(1);
            section_ = std::string(text);
            return;
        }
        std::size_t end = 0;
        // "Key = 5" gives the key "Key" and leaves `end` at the "=". A line without "=" sets its
        // key to an empty value.
        std::string key(trimmed(unescaped(text, '=', end)));
        if (key.empty()) return;
        std::string value;
        if (end < text.size()) {
            std::size_t ignored = 0;
            value = unescaped(trimmed(text.substr(end + 1)), '\0', ignored);
        }
        // A key with a colon names its own section and leaves the current one alone:
        // "Misc:BounceFactor=20" under [Warbird] goes to Misc. Only the first colon splits.
        if (const std::size_t colon = key.find(':'); colon != std::string::npos) {
            out_.values.set(key.substr(0, colon), key.substr(colon + 1), std::move(value));
        } else if (section_) {
            out_.values.set(*section_, key, std::move(value));
        } else {
            out_.warnings.push_back(name + ", line " + std::to_string(number) + ": " + printableText(key, 40) +
                                    " is in no section: a server leaves it out");
        }
    }

    void directive(std::string_view text, const std::string& name, std::size_t number, int depth) {
        // Compares only the beginning of the text, straight after the "#". An unrecognised
        // directive falls through all branches without a warning.
        const auto word = [&](std::string_view w) { return text.substr(0, w.size()) == w; };
        if (word("ifdef") || word("ifndef")) {
            std::string_view rest = text.substr(word("ifdef") ? 5 : 6);
            while (!rest.empty() && (isSpace(rest.front()) || rest.front() == '{' || rest.front() == '('))
                rest.remove_prefix(1);
            while (!rest.empty() && (isSpace(rest.back()) || rest.back() == '}' || rest.back() == ')'))
                rest.remove_suffix(1);
            const bool defined = defines_.count(std::string(rest)) != 0;
            // Pushed even while lines are being skipped, so that the matching #endif closes this
            // block and not an outer one.
            ifs_.push_back({word("ifdef") ? defined : !defined, false});
        } else if (word("else")) {
            // Set, not toggled: a second #else in the same block changes nothing. A stray #else or
            // #endif is ignored.
            if (!ifs_.empty()) ifs_.back().inElse = true;
        } else if (word("endif")) {
            if (!ifs_.empty()) ifs_.pop_back();
        } else if (!processing()) {
            return;
        } else if (word("define")) {
            std::string_view rest = trimmed(text.substr(6));
            // Only the name is kept: "#define FAST 1" defines FAST. Unlike sections and keys,
            // names here are case-sensitive.
            defines_.insert(std::string(rest.substr(0, std::min(rest.size(), rest.find_first_of(" \t")))));
        } else if (word("undef")) {
            defines_.erase(std::string(trimmed(text.substr(5))));
        } else if (word("include")) {
            std::string_view target = text.substr(7);
            while (!target.empty() && (isSpace(target.front()) || target.front() == '"' || target.front() == '<'))
                target.remove_prefix(1);
            while (!target.empty() && (isSpace(target.back()) || target.back() == '"' || target.back() == '>'))
                target.remove_suffix(1);
            include(std::string(target), name, number, depth);
        }
    }

    // Where the server would find what an include names: the opened file's
    // folder stands for its conf folder; a server's own tree has it above.
    std::vector<std::filesystem::path> candidates(std::string target) const {
        std::replace(target.begin(), target.end(), '\\', '/');
        const std::filesystem::path named = pathFromUtf8(target);
        // An absolute path has a single candidate; the folders are not searched for it.
        if (named.is_absolute()) return {named};
        std::vector<std::filesystem::path> places;
        // The order is the order of preference, since include() takes the first that exists. With
        // folder zone/arenas/pub, "conf/a.conf" is looked for as zone/arenas/pub/a.conf, then as
        // conf/a.conf under zone/arenas/pub, zone/arenas and zone, and last as conf/a.conf alone.
        if (target.rfind("conf/", 0) == 0) places.push_back(joined(folder_, target.substr(5)));
        places.push_back(joined(folder_, target));
        std::filesystem::path above = folder_;
        // Ends early at a root or an empty path, which has no folder above it.
        for (int up = 0; up < 3 && above.has_relative_path(); ++up) {
            above = above.parent_path();
            places.push_back(joined(above, target));
        }
        return places;
    }

    // The name after the folder as the user typed it, with "/" between, so
    // that messages read the same on every system.
    static std::filesystem::path joined(const std::filesystem::path& folder, const std::string& name) {
        const std::string text = pathToUtf8(folder);
        // An empty folder, as a bare file name has for its parent, must not add a "/", which would
        // make the name absolute.
        if (text.empty()) return pathFromUtf8(name);
        const bool separated = text.back() == '/' || text.back() == '\\';
        return pathFromUtf8(text + (separated ? "" : "/") + name);
    }

    void include(const std::string& target, const std::string& name, std::size_t number, int depth) {
        const std::string where = name + ", line " + std::to_string(number) + ": ";
        // The opened text has depth 0, so a file at depth 49 is the fiftieth and an include in it
        // is refused. This is what ends a file that includes itself.
        if (depth + 1 >= kDeepestInclude) {
            out_.warnings.push_back(where + "#include " + printableText(target, 80) + " nests more than " +
                                    std::to_string(kDeepestInclude) + " files deep (a file that includes itself?)");
            return;
        }
        const std::vector<std::filesystem::path> places = candidates(target);
        for (const std::filesystem::path& place : places) {
            std::error_code ec;
            // The error code form does not throw, so a place that cannot be examined counts as not
            // there and the next is tried.
            if (!std::filesystem::is_regular_file(place, ec)) continue;
            std::string text;
            try {
                text = readWholeFile(place);
            } catch (const KarvellError& e) {
                out_.warnings.push_back(where + e.what());
                // A file that exists but cannot be read ends the search; later places are not
                // tried in its stead.
                return;
            }
            // Listed before its text is read, so files stand in the order they were opened, and
            // one included twice is listed twice.
            out_.files.push_back(place);
            readText(text, pathToUtf8(place), depth + 1);
            return;
        }
        // Named where the server's conf folder would hold it.
        try {
            // No candidate was a regular file. This read is made for the error it raises, whose
            // text becomes the warning; candidates() always returns at least one place.
            readWholeFile(places.front());
        } catch (const KarvellError& e) {
            out_.warnings.push_back(where + e.what());
        }
    }

    struct IfBlock {
        bool condition;
        bool inElse;
    };

    std::filesystem::path folder_;
    SettingsRead& out_;
    // Empty until the first section header; until then a key without a colon has nowhere to go and
    // is warned about.
    std::optional<std::string> section_;
    std::vector<IfBlock> ifs_;
    std::set<std::string> defines_;
};

int clamped(long long value, int low, int high) {
    return static_cast<int>(std::clamp<long long>(value, low, high));
}

}  // namespace

std::optional<std::string> SettingsValues::get(std::string_view section, std::string_view key) const {
    // Must build the key just as set() does: " Misc" and "BounceFactor" both times become
    // "misc:bouncefactor".
    const auto found = values_.find(lower(trimmed(section)) + ":" + lower(trimmed(key)));
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void SettingsValues::set(std::string_view section, std::string_view key, std::string value) {
    values_[lower(trimmed(section)) + ":" + lower(trimmed(key))] = std::move(value);
}

SettingsRead readSettings(const std::filesystem::path& path) {
    const std::string text = readWholeFile(path);
    SettingsRead read;
    read.files.push_back(path);
    // Includes are looked for from the file's own folder.
    SettingsReader(path.parent_path(), read).readText(text, pathToUtf8(path), 0);
    return read;
}

SettingsRead readSettingsText(std::string_view text, const std::string& name, const std::filesystem::path& folder) {
    SettingsRead read;
    // `folder` serves only to find includes and `name` only to label warnings; the text itself is
    // not entered in read.files.
    SettingsReader(folder, read).readText(text, name, 0);
    return read;
}

// Reads a leading number and ignores what follows: "12abc" is 12, "0x1F" is 31 and "010" is octal,
// so 8. Without digits, text that starts with "y" or "Y" is 1 and anything else 0.
long long settingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    // The prefix counts only with a hex digit after it; a bare "0x" is read as octal and gives 0.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
        base = 16;
        i += 2;
    } else if (i < text.size() && text[i] == '0') {
        base = 8;
    }
    const std::size_t start = i;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit = 0;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else break;
        // Ends the number at a digit too large for the base: "08" is octal and stops after the 0,
        // giving 0.
        if (digit >= base) break;
        // Past the range of any setting: held there, as strtol holds at its limit.
        value = std::min<long long>(value * base + digit, LLONG_MAX / 16);
    }
    if (i == start) return !text.empty() && (text[0] == 'y' || text[0] == 'Y') ? 1 : 0;
    return negative ? -value : value;
}

const char* shipName(int ship) {
    // The names are also the section names that arenaSettings looks up, and their order is the
    // ship index, so 7 is the Shark in svs().
    static constexpr const char* kNames[kShipTypes] = {"Warbird",  "Javelin", "Spider",    "Leviathan",
                                                       "Terrier", "Weasel",  "Lancaster", "Shark"};
    return ship >= 0 && ship < kShipTypes ? kNames[ship] : "ship";
}

ArenaSettings ArenaSettings::svs() {
    ArenaSettings settings;
    // The Shark alone is not pulled by wormholes in svs.
    settings.ships[7].gravity = 0;
    return settings;
}

ArenaSettings arenaSettings(const SettingsValues& values) {
    ArenaSettings settings = ArenaSettings::svs();
    // A key that is absent leaves the field at its default. One that is present always sets it, so
    // text without a number gives 0, and a value out of range is held at the nearer end: a Radius
    // of 300 becomes 255.
    const auto number = [&](std::string_view section, std::string_view key, int& field, int low, int high) {
        if (const std::optional<std::string> text = values.get(section, key))
            field = clamped(settingNumber(*text), low, high);
    };
    for (int i = 0; i < kShipTypes; ++i) {
        ShipSettings& ship = settings.ships[static_cast<std::size_t>(i)];
        const char* section = shipName(i);
        // The client's fields are 16 bits wide, the radius 8.
        number(section, "Radius", ship.radius, 0, 255);
        // A radius of 0 stands for the standard 14, so no ship ends up without a size.
        if (ship.radius == 0) ship.radius = 14;
        number(section, "InitialSpeed", ship.initialSpeed, 0, 65535);
        number(section, "MaximumSpeed", ship.maximumSpeed, 0, 65535);
        number(section, "InitialThrust", ship.initialThrust, 0, 65535);
        number(section, "MaximumThrust", ship.maximumThrust, 0, 65535);
        number(section, "InitialRotation", ship.initialRotation, 0, 65535);
        number(section, "Gravity", ship.gravity, -32768, 32767);
        number(section, "GravityTopSpeed", ship.gravityTopSpeed, 0, 65535);
        number(section, "InitialEnergy", ship.initialEnergy, 0, 65535);
        number(section, "InitialRecharge", ship.initialRecharge, 0, 65535);
        number(section, "AfterburnerEnergy", ship.afterburnerEnergy, 0, 65535);
    }
    number("Misc", "BounceFactor", settings.bounceFactor, 0, 65535);
    number("Misc", "WarpRadiusLimit", settings.warpRadiusLimit, 0, 1024);
    for (int team = 0; team < 4; ++team) {
        const std::string prefix = "Team" + std::to_string(team) + "-";
        // Zero here means not set, and the variables start afresh for each team.
        int x = 0, y = 0, radius = 0;
        number("Spawn", prefix + "X", x, -1024, 1024);
        number("Spawn", prefix + "Y", y, -1024, 1024);
        number("Spawn", prefix + "Radius", radius, 0, 1024);
        // A team with none of the three set gets no spawn entry, so the list may hold fewer than
        // four and each entry carries its team's number.
        if (x == 0 && y == 0 && radius == 0) continue;
        // 0 becomes the middle, 512, and a negative value counts back from 1024: X = -100 with no
        // Y gives the place (924, 512).
        const auto place = [](int v) { return v == 0 ? 512 : v < 0 ? v + 1024 : v; };
        settings.spawns.push_back({team, place(x), place(y), radius});
    }
    return settings;
}

}  // namespace karvell
