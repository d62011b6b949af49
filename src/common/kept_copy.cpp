#include "common/kept_copy.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>

#include "common/error.h"
#include "common/path_text.h"
#include "common/platform_file.h"

namespace karvell {

namespace fs = std::filesystem;

namespace {

using Native = fs::path::string_type;
using Unit = fs::path::value_type;

constexpr std::string_view kCopyEnding = ".old.v2kx";
constexpr std::string_view kRecordEnding = ".old-record.v2kx";
constexpr std::string_view kRecordHeading = "karvell kept copy";
// A record is a few lines: anything larger under its name is not one.
constexpr std::uintmax_t kLargestRecord = 64 * 1024;
constexpr std::size_t kCopyBlock = 64 * 1024;
// Tries at a fresh temporary name before giving up: a clash is already one in 4 billion.
constexpr int kTempNameTries = 16;

bool endsWith(const Native& text, std::string_view ending) {
    return text.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [](char a, Unit b) { return static_cast<Unit>(a) == b; });
}

// Lower-case hex digits only, as the records are written.
bool isHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

template <typename Number>
bool parseNumber(std::string_view text, Number& out) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// The same name with another of our endings: a record's copy, a copy's record.
fs::path withEnding(const fs::path& path, std::string_view from, std::string_view to) {
    Native name = path.filename().native();
    name.resize(name.size() - from.size());
    fs::path other = path;
    other.replace_filename(name + Native(to.begin(), to.end()));
    return other;
}

fs::path copyOfRecord(const fs::path& record) { return withEnding(record, kRecordEnding, kCopyEnding); }
fs::path recordOfCopy(const fs::path& copy) { return withEnding(copy, kCopyEnding, kRecordEnding); }

std::string processText(std::uint32_t writer) { return "process " + std::to_string(writer); }

// Why a kept copy's writer is no longer at it.
std::string endedText(std::uint32_t writer) {
    return writer == kNoWriter ? "its write could not put them back" : processText(writer) + " has ended";
}

std::string cutShortCopyReason(const fs::path& copy) {
    return "a write to it was cut short and its old bytes are in " + quotedPath(copy) +
           ": keep whichever is right and remove that copy first";
}

std::string underWayReason(std::optional<std::uint32_t> writer) {
    return "another write to it is under way" + (writer ? " (process " + std::to_string(*writer) + ")" : "") +
           ": nothing was written; try again once it is done";
}

}  // namespace

fs::path oldBytesPathFor(const fs::path& finalPath, std::size_t nameLimit) {
    return nameBeside(finalPath, kCopyEnding, nameLimit);
}

fs::path keptCopyRecordPathFor(const fs::path& finalPath, std::size_t nameLimit) {
    return nameBeside(finalPath, kRecordEnding, nameLimit);
}

bool isKeptCopyName(const Native& name) { return endsWith(name, kCopyEnding) && name.size() > kCopyEnding.size(); }

bool isKeptCopyRecordName(const Native& name) {
    return endsWith(name, kRecordEnding) && name.size() > kRecordEnding.size();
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

int copyWholeFile(std::FILE* in, std::FILE* out) {
    if (const int error = platform::seekTo(in, 0); error != 0) return error;
    if (const int error = platform::seekTo(out, 0); error != 0) return error;
    std::vector<std::uint8_t> block(kCopyBlock);
    for (;;) {
        errno = 0;
        const std::size_t got = std::fread(block.data(), 1, block.size(), in);
        if (got < block.size() && std::ferror(in)) return platform::lastErrno();
        if (got > 0 && std::fwrite(block.data(), 1, got, out) != got) return platform::lastErrno();
        if (got < block.size()) break;
    }
    errno = 0;
    return std::fflush(out) == 0 ? 0 : platform::lastErrno();
}

// ---- The recovery side: finding, putting back, tidying.

bool keptCopyWriterRunning(const KeptCopyRecord& record) {
    if (record.machine != machineTag()) return true;
    switch (platform::lockState(record.target, record.volume, record.index)) {
        case platform::LockState::Held: return true;
        case platform::LockState::Free: return false;
        case platform::LockState::Unknown: break;
    }
    return writerMayBeRunning(record.writer, record.machine);
}

namespace {

// Every readable record in `folder`, named under it as it was given.
std::vector<KeptCopy> keptCopiesIn(const fs::path& folder) {
    std::vector<KeptCopy> found;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (!isKeptCopyRecordName(it->path().filename().native())) continue;
        const fs::path record = folder.empty() ? it->path().filename() : folder / it->path().filename();
        if (const std::optional<KeptCopyRecord> facts = readKeptCopyRecord(record))
            found.push_back({record, copyOfRecord(record), *facts, keptCopyWriterRunning(*facts)});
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
    // Back after a power cut, the record would put these bytes over newer ones.
    if (const int flushed = platform::syncFolder(kept.record.parent_path()); flushed != 0)
        throwFileError(failed, through,
                       std::string(std::strerror(flushed)) + ": they are back, but its folder could not be flushed");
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

void tidyKeptCopyRecord(const fs::path& record, bool removeUnknown, std::vector<Leftover>& found) {
    const fs::path copy = copyOfRecord(record);
    const std::optional<KeptCopyRecord> facts = readKeptCopyRecord(record);
    if (!facts) {
        const std::string what = "the record of a kept copy that cannot be read";
        if (removeUnknown)
            removeLeftover(record, what, found);
        else
            found.push_back({record, keptUnlessAsked(what)});
        return;
    }
    const std::string file = quotedPath(facts->target);
    if (keptCopyWriterRunning(*facts)) {
        found.push_back({record, "a write to " + file + " is under way (" + processText(facts->writer) +
                                     (facts->machine == machineTag() ? "" : " on another machine") +
                                     "), which keeps its old bytes beside it meanwhile: kept"});
        return;
    }
    std::error_code exists;
    const bool copyThere = fs::exists(fs::symlink_status(copy, exists));
    if (facts->state == KeptCopyRecord::State::Copying || !copyThere) {
        // The file had not changed yet, or its write had ended and removed the copy.
        if (copyThere)
            removeLeftover(copy, "old bytes of " + file + " copied by a write cut short before it changed them",
                           found);
        removeLeftover(record,
                       "the record of a write to " + file + " cut short (" + endedText(facts->writer) +
                           "), which left " + file + " whole",
                       found);
        return;
    }
    platform::FileFacts now;
    const bool sameFile = platform::inspectFile(facts->target, now) == 0 && now.exists &&
                          now.volume == facts->volume && now.index == facts->index;
    if (!sameFile) {
        const std::string what = "old bytes of " + file + ", which is no longer the file they were copied from";
        if (removeUnknown) {
            removeLeftover(copy, what, found);
            removeLeftover(record, "their record", found);
        } else {
            found.push_back({copy, keptUnlessAsked(what)});
        }
        return;
    }
    try {
        putBackKeptCopy({record, copy, *facts, false}, facts->target);
        found.push_back({copy, "a write into " + file + " in place was cut short (" + endedText(facts->writer) +
                                   "): its old bytes, kept here, are back in it, and this copy is removed"});
    } catch (const KarvellError& e) {
        found.push_back({copy, std::string(e.what()) + ": kept"});
    }
}

void tidyKeptCopyWithoutRecord(const fs::path& copy, bool removeUnknown, std::vector<Leftover>& found) {
    std::error_code exists;
    // One with its record was dealt with with the record, or is a write's that has just begun.
    if (fs::exists(fs::symlink_status(recordOfCopy(copy), exists))) return;
    const std::string what = "old bytes kept by a write to a level with several names, without the "
                             "record of whose they are";
    if (removeUnknown)
        removeLeftover(copy, what, found);
    else
        found.push_back({copy, what + ": keep whichever is right and remove it" + keptUnlessAsked("")});
}

// ---- The writer's side: record, copy, settle.

InPlaceWrite::InPlaceWrite(std::FILE* target, const fs::path& finalPath, const fs::path& realPath,
                           std::uint64_t volume, std::uint64_t index, const std::string& what)
    : finalPath_(finalPath),
      realPath_(realPath),
      volume_(volume),
      index_(index),
      what_(what),
      failed_("cannot write " + what),
      target_(target) {
    std::setvbuf(target_, nullptr, _IONBF, 0);
    const std::size_t limit = std::min(kNameLimit, platform::nameLimit(realPath_.parent_path()));
    oldBytesPath_ = oldBytesPathFor(realPath_, limit);
    recordPath_ = keptCopyRecordPathFor(realPath_, limit);
    try {
        const int error = platform::lockForWriting(target_);
        if (error == EWOULDBLOCK) {
            // Its record says whose it is, when it lies in a folder looked in here.
            std::optional<std::uint32_t> writer;
            for (const KeptCopy& kept :
                 keptCopiesOf(volume_, index_, {realPath_.parent_path(), finalPath_.parent_path()}))
                writer = kept.facts.writer;
            throwFileError(failed_, finalPath_, underWayReason(writer));
        }
        // A file system without locks leaves the records to tell.
        locked_ = error == 0;
        settle();
    } catch (...) {
        std::fclose(target_);
        throw;
    }
}

InPlaceWrite::~InPlaceWrite() {
    if (target_) std::fclose(target_);
}

bool InPlaceWrite::running(const KeptCopyRecord& record) const {
    // Holding the file's lock, this write knows every other writer of it on this machine is gone.
    if (locked_ && record.volume == volume_ && record.index == index_) return record.machine != machineTag();
    return keptCopyWriterRunning(record);
}

// What earlier writes into this file in place left in its folders (the
// file's and the name's): a writer still at it refuses this write; a copy
// whose writer is gone goes back into the file where the file may have
// changed since, and then goes with its record.
void InPlaceWrite::settle() {
    for (const KeptCopy& kept : keptCopiesOf(volume_, index_, {realPath_.parent_path(), finalPath_.parent_path()})) {
        if (running(kept.facts)) throwFileError(failed_, finalPath_, underWayReason(kept.facts.writer));
        std::error_code ec;
        // A run of karvell-cli has said so already, having looked in the folder first.
        if (kept.facts.state == KeptCopyRecord::State::Complete && fs::exists(kept.copy, ec)) {
            putBackKeptCopy(kept, realPath_);
        } else {
            fs::remove(kept.copy, ec);
            fs::remove(kept.record, ec);
        }
    }
}

// The record of this write's kept copy, written under a temporary name and
// flushed before it gets its own: published (EEXIST when another write has
// one there), or put over the one published before.
int InPlaceWrite::writeRecord(KeptCopyRecord::State state, std::uint64_t oldSize, bool publish,
                              std::uint32_t writer, std::size_t tempNameLimit) {
    std::error_code ec;
    KeptCopyRecord record{state, volume_, index_, oldSize, writer, machineTag(), fs::absolute(realPath_, ec)};
    if (ec) record.target = realPath_;
    const std::string text = encodeKeptCopyRecord(record);
    int error = EEXIST;
    fs::path staging;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < kTempNameTries && !file && error == EEXIST; ++attempt) {
        staging = temporaryPathFor(realPath_, tempNameLimit);
        // Readable by those who may read the file, and no one else.
        file = platform::createNewFile(staging, error, mode_ & 0666);
    }
    if (!file) return error;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0)
        error = platform::lastErrno();
    if (error == 0) error = platform::syncFile(file);
    errno = 0;
    if (std::fclose(file) != 0 && error == 0) error = platform::lastErrno();
    if (error == 0)
        error = publish ? platform::publishFile(staging, recordPath_) : platform::replaceFile(staging, recordPath_);
    if (error != 0) fs::remove(staging, ec);
    return error;
}

// Hard links stay in step: the flushed new bytes are copied over the target
// in place. The old bytes wait in a flushed copy beside it until the new ones
// are on the disk, and go back on any failure, so every name of the level
// ends with either. The copy's record comes first (so another writer meets
// it, and a copy never lies there without it) and says the copy is whole
// only once it is flushed; the copy goes first too, when all is done.
void InPlaceWrite::copyIn(const fs::path& newBytes, std::uint64_t size, std::size_t tempNameLimit,
                          const InPlaceHooks& hooks) {
    bool ownRecord = false;
    auto fail = [&](const std::string& reason, std::FILE* a, std::FILE* b, bool dropCopy) {
        if (a && a != target_) std::fclose(a);
        if (b) std::fclose(b);
        std::error_code ec;
        if (dropCopy) fs::remove(oldBytesPath_, ec);
        if (ownRecord) fs::remove(recordPath_, ec);
        throwFileError(failed_, finalPath_, reason);
    };
    auto reasonOf = [](int error) { return std::string(std::strerror(error)); };
    // The file opened when the write began, whatever its names are now.
    std::FILE* const target = target_;
    std::error_code ec;
    platform::FileFacts facts;
    if (const int error = platform::factsOf(target, facts); error != 0) fail(reasonOf(error), target, nullptr, false);
    std::uint64_t oldSize = facts.size;
    mode_ = facts.mode;
    int error = writeRecord(KeptCopyRecord::State::Copying, oldSize, true, platform::processId(), tempNameLimit);
    if (error == EEXIST) {
        // Another write got there since this one began: one still at it wins;
        // what one that is gone left is settled as the constructor does.
        const std::optional<KeptCopyRecord> other = readKeptCopyRecord(recordPath_);
        if (!other)
            fail("the record " + quotedPath(recordPath_) +
                     " of another write to it cannot be read: remove it once no write to it is under way",
                 target, nullptr, false);
        if (running(*other)) fail(underWayReason(other->writer), target, nullptr, false);
        const bool copyThere = fs::exists(fs::symlink_status(oldBytesPath_, ec));
        const bool ours = other->volume == volume_ && other->index == index_;
        if (copyThere && (!ours || other->state != KeptCopyRecord::State::Complete))
            fail(cutShortCopyReason(oldBytesPath_), target, nullptr, false);
        if (copyThere) {
            try {
                putBackKeptCopy({recordPath_, oldBytesPath_, *other, false}, realPath_);
            } catch (const KarvellError& e) {
                fail(e.what(), target, nullptr, false);
            }
            oldSize = other->bytes;
        } else {
            fs::remove(recordPath_, ec);
        }
        error = writeRecord(KeptCopyRecord::State::Copying, oldSize, true, platform::processId(), tempNameLimit);
        if (error == EEXIST) fail("another write to it has just begun: nothing was written; try again once it is done",
                                  target, nullptr, false);
    }
    if (error != 0) fail(reasonOf(error), target, nullptr, false);
    ownRecord = true;
    // Made for this process alone, then opened to the file's own readers: the
    // old bytes of a private level stay private.
    std::FILE* copy = platform::createNewFile(oldBytesPath_, error, 0600);
    if (!copy) fail(error == EEXIST ? cutShortCopyReason(oldBytesPath_) : reasonOf(error), target, nullptr, false);
    std::setvbuf(copy, nullptr, _IONBF, 0);
    error = platform::shareLike(copy, facts, target);
    if (error == 0) error = copyWholeFile(target, copy);
    if (error == 0) error = platform::syncFile(copy);
    errno = 0;
    if (std::fclose(copy) != 0 && error == 0) error = platform::lastErrno();
    if (error == 0)
        error = writeRecord(KeptCopyRecord::State::Complete, oldSize, false, platform::processId(), tempNameLimit);
    if (error == 0) error = platform::syncFolder(oldBytesPath_.parent_path());
    if (error != 0) fail(reasonOf(error), target, nullptr, true);
    // Room for the new bytes first: running out of space halfway would leave a cut level.
    if (size > oldSize) error = platform::reserveSpace(target, size);
    if (error != 0) fail(reasonOf(error), target, nullptr, true);

    std::FILE* in = platform::openExisting(newBytes, false);
    if (!in) fail(reasonOf(platform::lastErrno()), target, nullptr, true);
    std::setvbuf(in, nullptr, _IONBF, 0);
    error = copyWholeFile(in, target);
    if (error == 0 && hooks.beforeCut) error = hooks.beforeCut();
    if (error == 0) error = platform::setFileSize(target, size);
    if (error == 0) error = platform::syncFile(target);
    std::fclose(in);
    if (error == 0) {
        fs::remove(oldBytesPath_, ec);
        fs::remove(recordPath_, ec);
        fs::remove(newBytes, ec);
        // Before the write counts as done: a record back after a power cut
        // would have the next write put the old bytes over the new ones.
        if (const int flushed = platform::syncFolder(recordPath_.parent_path()); flushed != 0)
            throw KarvellError(unflushedFolderText(what_, finalPath_, flushed));
        return;
    }
    // Put the old bytes back; only if that fails too are the copy and its
    // record left, for the next write to put back.
    int restore = EIO;
    if (std::FILE* back = platform::openExisting(oldBytesPath_, false)) {
        std::setvbuf(back, nullptr, _IONBF, 0);
        restore = copyWholeFile(back, target);
        std::fclose(back);
        if (restore == 0) restore = platform::setFileSize(target, oldSize);
        if (restore == 0) restore = platform::syncFile(target);
    }
    if (restore == 0) fail(reasonOf(error), target, nullptr, true);
    // Left for the next write, which must not take this process, still
    // running, for a write still at it.
    writeRecord(KeptCopyRecord::State::Complete, oldSize, false, kNoWriter, tempNameLimit);
    throwFileError(failed_, finalPath_,
                   reasonOf(error) + "; its old bytes are in " + quotedPath(oldBytesPath_) +
                       ", and the next write to it puts them back first");
}

}  // namespace karvell
