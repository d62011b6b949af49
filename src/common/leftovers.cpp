#include "common/leftovers.h"

#include <algorithm>
#include <atomic>
#include <type_traits>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>
#include <system_error>

#include "common/error.h"
#include "common/kept_copy.h"
#include "common/path_text.h"
#include "common/platform_file.h"

namespace karvell {

namespace fs = std::filesystem;

namespace {

using Native = fs::path::string_type;
using Unit = fs::path::value_type;

constexpr std::string_view kEnding = ".v2kx";

Native native(std::string_view ascii) { return Native(ascii.begin(), ascii.end()); }

bool endsWith(const Native& text, std::string_view ending) {
    return text.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [](char a, Unit b) { return static_cast<Unit>(a) == b; });
}

// A cut just before this unit would split a character in two.
bool continuesCharacter(Unit unit) {
    const auto value = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(unit));
    // A UTF-8 continuation byte, or the second half of a UTF-16 surrogate pair.
    return sizeof(Unit) == 1 ? (value & 0xC0) == 0x80 : value >= 0xDC00 && value <= 0xDFFF;
}

template <typename Text>
std::uint32_t fnv1a(const Text& text) {
    std::uint32_t hash = 2166136261u;
    for (const auto unit : text) {
        hash ^= static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<decltype(unit)>>(unit));
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace

// Two long names with one start still get names of their own.
fs::path nameBeside(const fs::path& target, std::string_view suffix, std::size_t limit) {
    fs::path result = target;
    const Native name = target.filename().native();
    const Native tail = native(suffix);
    if (name.empty() || name.size() + tail.size() <= limit) {
        result += tail;
        return result;
    }
    char mark[16];
    std::snprintf(mark, sizeof mark, "~%08x", static_cast<unsigned>(fnv1a(name)));
    const Native hashed = native(mark);
    std::size_t keep = limit > tail.size() + hashed.size() ? limit - tail.size() - hashed.size() : 0;
    keep = std::min(keep, name.size());
    while (keep > 0 && continuesCharacter(name[keep])) --keep;
    result.replace_filename(name.substr(0, keep) + hashed + tail);
    return result;
}

namespace {

// Unique to this write, also among other processes writing into the same
// folder: the process, its machine, and a random part.
std::string temporaryTag() {
    static const std::uint64_t seed = [] {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device() ^
               static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }();
    static std::atomic<std::uint64_t> counter{0};
    // splitmix64: distinct counters give distinct, well-spread values.
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ull * (counter.fetch_add(1) + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    char text[40];
    std::snprintf(text, sizeof text, "%u-%s%08x", static_cast<unsigned>(platform::processId()),
                  machineTag().c_str(), static_cast<unsigned>(z));
    return text;
}

// Lower-case hex digits only, as the names and records are written.
bool isHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

template <typename Number>
bool parseNumber(std::string_view text, Number& out, int base = 10) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return error == std::errc() && end == text.data() + text.size();
}

// What a name ending ".v2kx" is, when it is one of ours.
struct LeftoverName {
    enum class Kind { Temporary, KeptCopy, Record };
    Kind kind = Kind::Temporary;
    bool writerKnown = false;  // an older release's temporary names carry no writer
    std::uint32_t writer = 0;
    std::string machine;
    Native target;  // the name it was made beside (a long one cut, so perhaps no file's)
};

// The path a leftover is named by: under the folder as it was given.
fs::path inFolder(const fs::path& folder, const fs::path& name) { return folder.empty() ? name : folder / name; }

// A write in place holds its target's lock the whole time, whatever process
// ids say (another PID namespace hands out its own).
bool targetLocked(const fs::path& folder, const LeftoverName& name) {
    const fs::path target = inFolder(folder, fs::path(name.target));
    platform::FileFacts facts;
    return platform::inspectFile(target, facts) == 0 && facts.exists && facts.links > 1 &&
           platform::lockState(target, facts.volume, facts.index) == platform::LockState::Held;
}

std::optional<LeftoverName> parseLeftoverName(const Native& name) {
    LeftoverName parsed;
    if (isKeptCopyRecordName(name)) {
        parsed.kind = LeftoverName::Kind::Record;
        return parsed;
    }
    if (isKeptCopyName(name)) {
        parsed.kind = LeftoverName::Kind::KeptCopy;
        return parsed;
    }
    if (!endsWith(name, kEnding)) return std::nullopt;
    const Native stem = name.substr(0, name.size() - kEnding.size());
    const std::size_t dot = stem.rfind(static_cast<Unit>('.'));
    if (dot == Native::npos || dot == 0) return std::nullopt;
    parsed.target = stem.substr(0, dot);
    std::string tag;
    for (std::size_t i = dot + 1; i < stem.size(); ++i) {
        if (static_cast<std::make_unsigned_t<Unit>>(stem[i]) > 0x7F) return std::nullopt;
        tag += static_cast<char>(stem[i]);
    }
    // Before the writer was in the name: eight hex digits.
    if (tag.size() == 8 && isHex(tag)) return parsed;
    const std::size_t dash = tag.find('-');
    if (dash == std::string::npos || dash == 0 || dash > 10 || tag.size() - dash - 1 != 12) return std::nullopt;
    parsed.writerKnown = true;
    const std::string_view hex = std::string_view(tag).substr(dash + 1);
    if (!isHex(hex) || !parseNumber(std::string_view(tag).substr(0, dash), parsed.writer)) return std::nullopt;
    parsed.machine = std::string(hex.substr(0, 4));
    return parsed;
}


std::string processText(std::uint32_t writer) { return "process " + std::to_string(writer); }

bool removeFile(const fs::path& path, std::string& why) {
    std::error_code ec;
    fs::remove(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        why = ec.message();
        return false;
    }
    return true;
}

}  // namespace

fs::path temporaryPathFor(const fs::path& finalPath, std::size_t nameLimit) {
    return nameBeside(finalPath, "." + temporaryTag() + std::string(kEnding), nameLimit);
}

void removeLeftover(const fs::path& path, const std::string& what, std::vector<Leftover>& found) {
    std::string why;
    found.push_back({path, removeFile(path, why) ? what + ": removed" : what + ", and could not be removed: " + why});
}

std::string keptUnlessAsked(const std::string& what) { return what + ": kept (--remove-leftovers removes it)"; }

const std::string& machineTag() {
    static const std::string tag = [] {
        char text[8];
        std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(fnv1a(platform::machineName()) & 0xFFFF));
        return std::string(text);
    }();
    return tag;
}

bool writerMayBeRunning(std::uint32_t writer, const std::string& machine) {
    if (machine != machineTag()) return true;
    return writer != kNoWriter && platform::processMayBeRunning(writer);
}

std::vector<Leftover> tidyLeftovers(const fs::path& folder, bool removeUnknown) {
    struct Entry {
        fs::path path;
        LeftoverName name;
    };
    std::vector<Entry> entries;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path name = it->path().filename();
        const std::optional<LeftoverName> parsed = parseLeftoverName(name.native());
        if (!parsed) continue;
        // A link or a folder under such a name was not made by a write.
        std::error_code kind;
        if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;
        entries.push_back({inFolder(folder, name), *parsed});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });

    std::vector<Leftover> found;
    auto removed = [&](const fs::path& path, const std::string& what) { removeLeftover(path, what, found); };
    // Records first: putting a copy back removes the copy, which is then no
    // longer there to be named on its own.
    for (const Entry& entry : entries)
        if (entry.name.kind == LeftoverName::Kind::Record) tidyKeptCopyRecord(entry.path, removeUnknown, found);
    for (const Entry& entry : entries) {
        std::error_code exists;
        if (entry.name.kind == LeftoverName::Kind::Record || !fs::exists(fs::symlink_status(entry.path, exists)))
            continue;
        if (entry.name.kind == LeftoverName::Kind::KeptCopy) {
            tidyKeptCopyWithoutRecord(entry.path, removeUnknown, found);
            continue;
        }
        if (!entry.name.writerKnown) {
            const std::string what = "a temporary file left by an earlier write";
            if (removeUnknown)
                removed(entry.path, what);
            else
                found.push_back({entry.path, keptUnlessAsked(what)});
        } else if (writerMayBeRunning(entry.name.writer, entry.name.machine) || targetLocked(folder, entry.name)) {
            found.push_back({entry.path, "a temporary file of a write under way (" + processText(entry.name.writer) +
                                             (entry.name.machine == machineTag() ? "" : " on another machine") +
                                             "): kept"});
        } else {
            removed(entry.path, "a temporary file left by a write that was cut short (" +
                                    processText(entry.name.writer) + " has ended)");
        }
    }
    return found;
}

}  // namespace karvell
