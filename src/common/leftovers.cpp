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
#include "common/file_io.h"
#include "common/path_text.h"
#include "common/platform_file.h"

namespace karvell {

namespace fs = std::filesystem;

namespace {

using Native = fs::path::string_type;
using Unit = fs::path::value_type;

constexpr std::string_view kEnding = ".v2kx";
constexpr std::string_view kCopyEnding = ".old.v2kx";
constexpr std::string_view kRecordEnding = ".old-record.v2kx";
constexpr std::string_view kRecordHeading = "karvell kept copy";
// A record is a few lines: anything larger under its name is not one.
constexpr std::uintmax_t kLargestRecord = 64 * 1024;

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

// `target`'s name and then `suffix`, beside it. A name too long for the file
// system keeps its start, cut between characters, and a hash of the whole, so
// that two long names with one start still get names of their own.
fs::path besideTarget(const fs::path& target, std::string_view suffix, std::size_t limit) {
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
};

std::optional<LeftoverName> parseLeftoverName(const Native& name) {
    LeftoverName parsed;
    if (endsWith(name, kRecordEnding) && name.size() > kRecordEnding.size()) {
        parsed.kind = LeftoverName::Kind::Record;
        return parsed;
    }
    if (endsWith(name, kCopyEnding) && name.size() > kCopyEnding.size()) {
        parsed.kind = LeftoverName::Kind::KeptCopy;
        return parsed;
    }
    if (!endsWith(name, kEnding)) return std::nullopt;
    const Native stem = name.substr(0, name.size() - kEnding.size());
    const std::size_t dot = stem.rfind(static_cast<Unit>('.'));
    if (dot == Native::npos || dot == 0) return std::nullopt;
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

// The same name with another of our endings: a record's copy, a copy's record.
fs::path withEnding(const fs::path& path, std::string_view from, std::string_view to) {
    Native name = path.filename().native();
    name.resize(name.size() - from.size());
    fs::path other = path;
    other.replace_filename(name + native(to));
    return other;
}

fs::path copyOfRecord(const fs::path& record) { return withEnding(record, kRecordEnding, kCopyEnding); }
fs::path recordOfCopy(const fs::path& copy) { return withEnding(copy, kCopyEnding, kRecordEnding); }

// The path a leftover is named by: under the folder as it was given.
fs::path inFolder(const fs::path& folder, const fs::path& name) { return folder.empty() ? name : folder / name; }


std::string processText(std::uint32_t writer) { return "process " + std::to_string(writer); }

// Why a kept copy's writer is no longer at it.
std::string endedText(std::uint32_t writer) {
    return writer == kNoWriter ? "its write could not put them back" : processText(writer) + " has ended";
}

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
    return besideTarget(finalPath, "." + temporaryTag() + std::string(kEnding), nameLimit);
}

fs::path oldBytesPathFor(const fs::path& finalPath, std::size_t nameLimit) {
    return besideTarget(finalPath, kCopyEnding, nameLimit);
}

fs::path keptCopyRecordPathFor(const fs::path& finalPath, std::size_t nameLimit) {
    return besideTarget(finalPath, kRecordEnding, nameLimit);
}

std::string encodeKeptCopyRecord(const KeptCopyRecord& record) {
    std::string text(kRecordHeading);
    text += "\nstate ";
    text += record.state == KeptCopyRecord::State::Complete ? "complete" : "copying";
    text += "\nfile " + std::to_string(record.volume) + " " + std::to_string(record.index);
    text += "\nbytes " + std::to_string(record.bytes);
    text += "\nwriter " + std::to_string(record.writer) + " " + record.machine;
    // Last, as a name may hold any character but the end of the text.
    text += "\ntarget " + pathToUtf8(record.target) + "\n";
    return text;
}

std::optional<KeptCopyRecord> decodeKeptCopyRecord(const std::string& text) {
    std::string_view rest = text;
    auto line = [&](std::string_view key) -> std::optional<std::string_view> {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos || !rest.starts_with(key)) return std::nullopt;
        std::string_view value = rest.substr(key.size(), end - key.size());
        rest.remove_prefix(end + 1);
        return value;
    };
    KeptCopyRecord record;
    const auto heading = line(kRecordHeading);
    const auto state = line("state ");
    const auto file = line("file ");
    const auto bytes = line("bytes ");
    const auto writer = line("writer ");
    if (!heading || !heading->empty() || !state || !file || !bytes || !writer) return std::nullopt;
    if (*state == "complete")
        record.state = KeptCopyRecord::State::Complete;
    else if (*state != "copying")
        return std::nullopt;
    const std::size_t fileSpace = file->find(' ');
    const std::size_t writerSpace = writer->find(' ');
    if (fileSpace == std::string_view::npos || writerSpace == std::string_view::npos) return std::nullopt;
    if (!parseNumber(file->substr(0, fileSpace), record.volume) ||
        !parseNumber(file->substr(fileSpace + 1), record.index) || !parseNumber(*bytes, record.bytes) ||
        !parseNumber(writer->substr(0, writerSpace), record.writer))
        return std::nullopt;
    record.machine = std::string(writer->substr(writerSpace + 1));
    if (record.machine.size() != 4 || !isHex(record.machine)) return std::nullopt;
    if (!rest.starts_with("target ") || !rest.ends_with('\n') || rest.size() <= 8) return std::nullopt;
    record.target = pathFromUtf8(std::string(rest.substr(7, rest.size() - 8)));
    return record;
}

std::optional<KeptCopyRecord> readKeptCopyRecord(const fs::path& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > kLargestRecord) return std::nullopt;
    int error = 0;
    bool notRegular = false;
    std::uint64_t bytes = 0;
    std::FILE* file = platform::openForReading(path, error, notRegular, bytes);
    if (!file) return std::nullopt;
    std::string text(static_cast<std::size_t>(std::min<std::uint64_t>(bytes, kLargestRecord)), '\0');
    const std::size_t got = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    text.resize(got);
    return decodeKeptCopyRecord(text);
}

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

namespace {

// Every readable record in `folder`, named under it as it was given.
std::vector<KeptCopy> keptCopiesIn(const fs::path& folder) {
    std::vector<KeptCopy> found;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const Native name = it->path().filename().native();
        if (!endsWith(name, kRecordEnding) || name.size() == kRecordEnding.size()) continue;
        const fs::path record = inFolder(folder, it->path().filename());
        if (const std::optional<KeptCopyRecord> facts = readKeptCopyRecord(record))
            found.push_back({record, copyOfRecord(record), *facts, writerMayBeRunning(facts->writer, facts->machine)});
    }
    return found;
}

// The folders a reader of `path` looks in, when it is a file with several names.
std::optional<std::vector<fs::path>> foldersToSearch(const fs::path& path, platform::FileFacts& facts) {
    if (platform::inspectFile(path, facts) != 0 || !facts.exists || !facts.regular || facts.links < 2)
        return std::nullopt;
    std::vector<fs::path> folders{path.parent_path()};
    fs::path resolved;
    platform::FileFacts reached;
    if (platform::resolveLinks(path, resolved, reached) == 0 && resolved.parent_path() != path.parent_path())
        folders.push_back(resolved.parent_path());
    return folders;
}

std::optional<Warning> warningOf(const KeptCopy& kept) {
    // A copy still being made: the file has not changed yet.
    if (kept.facts.state != KeptCopyRecord::State::Complete) return std::nullopt;
    if (kept.writerRunning)
        return Warning{WarningKind::InterruptedWrite,
                       "another write (" + processText(kept.facts.writer) +
                           ") is putting new bytes into it in place right now, so what was read may be cut: read "
                           "it again once that write is done"};
    return Warning{WarningKind::InterruptedWrite,
                   "a write into it in place was cut short (" + endedText(kept.facts.writer) +
                       "), so it may be cut too: its old bytes are kept in " + quotedPath(kept.copy) +
                       ", and the next write to it puts them back first (or copy them over it yourself)"};
}

}  // namespace

std::vector<KeptCopy> keptCopiesOf(std::uint64_t volume, std::uint64_t index, const std::vector<fs::path>& folders) {
    std::vector<KeptCopy> found;
    std::vector<fs::path> seen;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        const fs::path canonical = fs::weakly_canonical(folder.empty() ? fs::path(".") : folder, ec);
        if (std::find(seen.begin(), seen.end(), canonical) != seen.end()) continue;
        seen.push_back(canonical);
        for (KeptCopy& kept : keptCopiesIn(folder))
            if (kept.facts.volume == volume && kept.facts.index == index) found.push_back(std::move(kept));
    }
    return found;
}

void putBackKeptCopy(const KeptCopy& kept, const fs::path& through) {
    const std::string failed = "cannot put back the old bytes of";
    std::error_code ec;
    const std::uintmax_t held = fs::file_size(kept.copy, ec);
    if (ec) throwFileError(failed, through, "its kept copy " + quotedPath(kept.copy) + ": " + ec.message());
    if (held != kept.facts.bytes)
        throwFileError(failed, through,
                       "its kept copy " + quotedPath(kept.copy) + " holds " + std::to_string(held) + " of its " +
                           std::to_string(kept.facts.bytes) + " bytes");
    std::FILE* in = platform::openExisting(kept.copy, false);
    if (!in) throwFileError(failed, through, platform::lastErrno());
    std::FILE* out = platform::openExisting(through, true);
    if (!out) {
        const int error = platform::lastErrno();
        std::fclose(in);
        throwFileError(failed, through, error);
    }
    std::setvbuf(in, nullptr, _IONBF, 0);
    std::setvbuf(out, nullptr, _IONBF, 0);
    int error = copyWholeFile(in, out);
    if (error == 0) error = platform::setFileSize(out, kept.facts.bytes);
    if (error == 0) error = platform::syncFile(out);
    std::fclose(in);
    if (std::fclose(out) != 0 && error == 0) error = platform::lastErrno();
    if (error != 0) throwFileError(failed, through, error);
    // The copy first: a record without its copy tells a reader nothing is left to put back.
    fs::remove(kept.copy, ec);
    fs::remove(kept.record, ec);
    platform::syncFolder(kept.record.parent_path());
}

std::optional<Warning> interruptedWriteWarning(const fs::path& path) {
    platform::FileFacts facts;
    const std::optional<std::vector<fs::path>> folders = foldersToSearch(path, facts);
    if (!folders) return std::nullopt;
    for (const KeptCopy& kept : keptCopiesOf(facts.volume, facts.index, *folders))
        if (std::optional<Warning> warning = warningOf(kept)) return warning;
    return std::nullopt;
}

std::optional<Warning> KeptCopyFinder::warningFor(const fs::path& path) {
    platform::FileFacts facts;
    const std::optional<std::vector<fs::path>> folders = foldersToSearch(path, facts);
    if (!folders) return std::nullopt;
    const std::lock_guard<std::mutex> guard(lock_);
    for (const fs::path& folder : *folders) {
        auto known = folders_.find(folder);
        if (known == folders_.end()) known = folders_.emplace(folder, keptCopiesIn(folder)).first;
        for (const KeptCopy& kept : known->second)
            if (kept.facts.volume == facts.volume && kept.facts.index == facts.index)
                if (std::optional<Warning> warning = warningOf(kept)) return warning;
    }
    return std::nullopt;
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
    auto removed = [&](const fs::path& path, const std::string& what) {
        std::string why;
        found.push_back({path, removeFile(path, why) ? what + ": removed" : what + ", and could not be removed: " + why});
    };
    const std::string unknownHint = ": kept (--remove-leftovers removes it)";
    // Records first: putting a copy back removes the copy, which is then no
    // longer there to be named on its own.
    for (const Entry& entry : entries) {
        if (entry.name.kind != LeftoverName::Kind::Record) continue;
        const fs::path copy = copyOfRecord(entry.path);
        const std::optional<KeptCopyRecord> facts = readKeptCopyRecord(entry.path);
        if (!facts) {
            if (removeUnknown)
                removed(entry.path, "the record of a kept copy that cannot be read");
            else
                found.push_back({entry.path, "the record of a kept copy that cannot be read" + unknownHint});
            continue;
        }
        const std::string file = quotedPath(facts->target);
        if (writerMayBeRunning(facts->writer, facts->machine)) {
            found.push_back({entry.path, "a write to " + file + " is under way (" + processText(facts->writer) +
                                             (facts->machine == machineTag() ? "" : " on another machine") +
                                             "), which keeps its old bytes beside it meanwhile: kept"});
            continue;
        }
        std::error_code exists;
        const bool copyThere = fs::exists(fs::symlink_status(copy, exists));
        if (facts->state == KeptCopyRecord::State::Copying || !copyThere) {
            // The file had not changed yet, or its write had ended and removed the copy.
            if (copyThere) removed(copy, "old bytes of " + file + " copied by a write cut short before it changed them");
            removed(entry.path, "the record of a write to " + file + " cut short (" + endedText(facts->writer) +
                                    "), which left " + file + " whole");
            continue;
        }
        platform::FileFacts now;
        const bool sameFile = platform::inspectFile(facts->target, now) == 0 && now.exists &&
                              now.volume == facts->volume && now.index == facts->index;
        if (!sameFile) {
            const std::string what = "old bytes of " + file + ", which is no longer the file they were copied from";
            if (removeUnknown) {
                removed(copy, what);
                removed(entry.path, "their record");
            } else {
                found.push_back({copy, what + unknownHint});
            }
            continue;
        }
        try {
            putBackKeptCopy({entry.path, copy, *facts, false}, facts->target);
            found.push_back({copy, "a write into " + file + " in place was cut short (" + endedText(facts->writer) +
                                       "): its old bytes, kept here, are back in it, and this copy "
                                       "is removed"});
        } catch (const KarvellError& e) {
            found.push_back({copy, std::string(e.what()) + ": kept"});
        }
    }
    for (const Entry& entry : entries) {
        std::error_code exists;
        if (entry.name.kind == LeftoverName::Kind::Record || !fs::exists(fs::symlink_status(entry.path, exists)))
            continue;
        if (entry.name.kind == LeftoverName::Kind::KeptCopy) {
            // One with its record was dealt with above, or is a write's that has just begun.
            if (fs::exists(fs::symlink_status(recordOfCopy(entry.path), exists))) continue;
            const std::string what = "old bytes kept by a write to a level with several names, without the "
                                     "record of whose they are";
            if (removeUnknown)
                removed(entry.path, what);
            else
                found.push_back({entry.path, what + ": keep whichever is right and remove it" + unknownHint});
            continue;
        }
        if (!entry.name.writerKnown) {
            const std::string what = "a temporary file left by an earlier write";
            if (removeUnknown)
                removed(entry.path, what);
            else
                found.push_back({entry.path, what + unknownHint});
        } else if (writerMayBeRunning(entry.name.writer, entry.name.machine)) {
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
