/*
 * Turns LVZ bytes into sections and back, and looks up embedded files by name. decodeLvz walks the
 * section headers first, then inflates the packed sections, then builds the LvzSection objects and
 * decodes object lists; bytes from the first section it cannot walk become the tail. encodeLvz
 * writes the sections in order with the tail behind them, asking each section's encode for its
 * bytes. A section keeps its stored bytes and size field beside its content, which is what lets an
 * unedited one go back unchanged.
 */
#include "lvz/lvz_file.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/bytes.h"
#include "common/error.h"
#include "common/file_io.h"
#include "common/parallel.h"
#include "common/text.h"
#include "lvz/zlib_codec.h"

namespace karvell {

namespace {

constexpr std::size_t kSectionHead = 16;  // "CONT", size, time, stored size
// A section that claims more than this after decompression is not inflated.
constexpr std::uint64_t kLargestSection = 256ull << 20;
// Sections are inflated and compressed on several threads from this many bytes on.
constexpr std::uint64_t kParallelBytes = 256u << 10;

// Changes only ASCII A to Z, whatever the locale, so bytes above 127 in a name must match exactly.
std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

std::string sectionName(std::size_t index, std::uint32_t declared, const std::string& name, bool objects) {
    std::string text = "section " + withThousands(index + 1) + " of " + withThousands(declared);
    if (objects) return text + " (the objects)";
    if (!name.empty()) text += " (\"" + printableText(name, 64) + "\")";
    return text;
}

// " and the 3 sections after it"
std::string andAfter(std::size_t index, std::uint32_t declared) {
    // With 5 declared, index 1 gives 5 - 1 - 1 = 3 and index 4 gives 0. Comparing first keeps the
    // unsigned subtraction from wrapping.
    const std::uint64_t after = declared > index + 1 ? declared - index - 1 : 0;
    if (after == 0) return "";
    return after == 1 ? " and the section after it" : " and the " + withThousands(after) + " sections after it";
}

}  // namespace

// Takes the header's size field as given instead of working it out from content, so encode can
// return the very pair the file held, even for a stream that did not inflate.
LvzSection LvzSection::read(std::string name, std::uint32_t time, std::uint32_t sizeField,
                            std::vector<std::uint8_t> stored, std::vector<std::uint8_t> content, bool readable,
                            std::string damage) {
    LvzSection section;
    section.name = std::move(name);
    section.time = time;
    section.sizeField_ = sizeField;
    section.stored_ = std::move(stored);
    section.content_ = std::move(content);
    section.readable_ = readable;
    section.damage_ = std::move(damage);
    return section;
}

// The sizes are compared before content is moved away. With 100 bytes whose stream takes 108,
// stored becomes a copy of the 100; a stream of exactly 100 is dropped too, as equal sizes would
// be read as plain.
PackedContent packContent(std::vector<std::uint8_t> content) {
    PackedContent packed;
    packed.stored = deflateZlib(content);
    if (packed.stored.size() >= content.size()) packed.stored = content;
    packed.content = std::move(content);
    return packed;
}

// Leaves sizes, bytes and state to replaceContent. It needs a name or a nonzero time, as a section
// with neither counts as an object section.
LvzSection LvzSection::file(std::string name, std::uint32_t time, PackedContent packed) {
    LvzSection section;
    section.name = std::move(name);
    section.time = time;
    section.replaceContent(std::move(packed));
    return section;
}

// Also makes a damaged section readable, since its old stream is gone. The size is taken from
// content_ after the move, when packed.content no longer holds the bytes.
void LvzSection::replaceContent(PackedContent packed) {
    content_ = std::move(packed.content);
    stored_ = std::move(packed.stored);
    sizeField_ = static_cast<std::uint32_t>(content_.size());
    readable_ = true;
    damage_.clear();
}

LvzSection::Encoded LvzSection::encode() const {
    if (isObjectSection() && objects && readable_) {
        std::vector<std::uint8_t> bytes = encodeObjectSection(*objects);
        // Unchanged while it encodes as what was read did (damaged counts and all).
        const ObjectSectionRead asRead = decodeObjectSection(content_);
        // Both sides are encodings because content_ itself may not match: if it claims 10 objects
        // and holds 8, encoding writes a count of 8, which would look like an edit against
        // content_.
        if (asRead.list && bytes == encodeObjectSection(*asRead.list)) return {sizeField_, stored_};
        // asss inflates every object section, so it is always compressed,
        // and its stored size must differ from its size or readers take it plain.
        std::vector<std::uint8_t> packed = deflateZlib(bytes);
        // zlib's stored blocks add their headers to the bytes: never the same size.
        if (packed.size() == bytes.size()) packed = deflateZlib(bytes, 0);
        return {static_cast<std::uint32_t>(bytes.size()), std::move(packed)};
    }
    // Embedded files, unreadable sections and object sections without a list end here.
    return {sizeField_, stored_};
}

LvzSection* LvzFile::objectSection() {
    for (LvzSection& section : sections)
        if (section.isObjectSection() && section.objects) return &section;
    return nullptr;
}

const LvzSection* LvzFile::objectSection() const { return const_cast<LvzFile*>(this)->objectSection(); }

// On duplicate names the first section wins, even an empty one, unlike in findArenaFile.
LvzSection* LvzFile::findFile(const std::string& name) {
    const std::string wanted = lowered(name);
    for (LvzSection& section : sections)
        if (!section.isObjectSection() && lowered(section.name) == wanted) return &section;
    return nullptr;
}

const LvzSection* LvzFile::findFile(const std::string& name) const { return const_cast<LvzFile*>(this)->findFile(name); }

// Tries the owner at k = 0 and files[k - 1] after that. With 3 files and owner 1 the visits are 1,
// 0, 1 (skipped), 2. The first match with bytes ends the search; the first empty one is remembered
// and returned only when no file holds a match with bytes.
std::optional<ArenaFile> findArenaFile(std::span<const LvzFile* const> files, std::size_t owner, const std::string& name) {
    const std::string wanted = lowered(name);
    std::optional<ArenaFile> empty;
    for (std::size_t k = 0; k <= files.size(); ++k) {
        const std::size_t f = k == 0 ? owner : k - 1;
        if ((k > 0 && f == owner) || f >= files.size()) continue;
        const std::vector<LvzSection>& sections = files[f]->sections;
        for (std::size_t s = 0; s < sections.size(); ++s) {
            if (sections[s].isObjectSection() || lowered(sections[s].name) != wanted) continue;
            // size() gives the header's size for a section that did not inflate, so a damaged file
            // with a nonzero size still beats an empty one.
            if (sections[s].size() > 0) return ArenaFile{f, s};
            if (!empty) empty = ArenaFile{f, s};
        }
    }
    return empty;
}

bool looksLikeLvz(std::span<const std::uint8_t> head) {
    return head.size() >= 8 && std::memcmp(head.data(), "CONT", 4) == 0;
}

LvzRead decodeLvz(std::span<const std::uint8_t> bytes) {
    if (!looksLikeLvz(bytes)) throw KarvellError("it is no LVZ file: it does not start with \"CONT\" and a section count");
    LvzRead read;
    LvzFile& file = read.file;
    file.declaredSections = le32(bytes.data() + 4);
    // The sections' places first; then their bytes inflated, on several
    // threads when there are many; then each decoded in its order.
    struct Place {
        std::string name;
        std::uint32_t time, sizeField;
        std::size_t start, stored;
    };
    std::vector<Place> places;
    // A section takes at least 17 bytes: no more can be there.
    places.reserve(std::min<std::size_t>(file.declaredSections, bytes.size() / (kSectionHead + 1)));
    // Held back until the sections are decoded, so that it follows their warnings in file order.
    std::optional<Warning> ending;
    std::size_t at = 8;
    // Counts from at, which still points to the start of the section that failed; call it before
    // at moves.
    auto keepRest = [&](std::size_t index, const std::string& what) {
        const std::string after = andAfter(index, file.declaredSections);
        ending = Warning{WarningKind::Lvz, what + ": it" + after + (after.empty() ? " is kept as it stands (" : " are kept as they stand (") +
                                               countOf(bytes.size() - at, "byte", "bytes") + "), unread"};
    };
    for (std::size_t i = 0; i < file.declaredSections; ++i) {
        const std::size_t left = bytes.size() - at;
        if (left == 0) {
            ending = Warning{WarningKind::Lvz, "the file ends after " + countOf(i, "section", "sections") + " of the " +
                                                   withThousands(file.declaredSections) + " its header counts"};
            break;
        }
        const std::uint8_t* head = bytes.data() + at;
        if (left < kSectionHead + 1) {
            keepRest(i, sectionName(i, file.declaredSections, "", false) + " is cut short inside its header");
            break;
        }
        if (std::memcmp(head, "CONT", 4) != 0) {
            keepRest(i, sectionName(i, file.declaredSections, "", false) + " does not start with \"CONT\"");
            break;
        }
        const std::uint32_t sizeField = le32(head + 4), time = le32(head + 8), storedSize = le32(head + 12);
        const auto nameStart = bytes.begin() + static_cast<std::ptrdiff_t>(at + kSectionHead);
        const auto nameEnd = std::find(nameStart, bytes.end(), std::uint8_t{0});
        if (nameEnd == bytes.end()) {
            keepRest(i, sectionName(i, file.declaredSections, "", false) + " has a name that runs past the end of the file");
            break;
        }
        std::string name(nameStart, nameEnd);
        const std::size_t dataStart = static_cast<std::size_t>(nameEnd - bytes.begin()) + 1;
        // Compared with what is left rather than as dataStart + storedSize, so a huge stored size
        // cannot overflow the sum. dataStart is at most bytes.size(), as the NUL was found.
        if (storedSize > bytes.size() - dataStart) {
            keepRest(i, sectionName(i, file.declaredSections, name, name.empty() && time == 0) +
                            " runs past the end of the file (" + countOf(storedSize, "stored byte", "stored bytes") + ", " +
                            withThousands(bytes.size() - dataStart) + " left)");
            break;
        }
        places.push_back({std::move(name), time, sizeField, dataStart, storedSize});
        // Moves on only past a section that passed the checks above, so after a break at marks
        // where the tail begins.
        at = dataStart + storedSize;
    }

    // One slot for each place, so the threads write to separate elements and the results keep the
    // file's order.
    std::vector<Inflated> inflated(places.size());
    std::uint64_t packed = 0;
    for (const Place& place : places)
        if (place.sizeField != place.stored) packed += place.sizeField;
    auto inflateOne = [&](std::size_t i) {
        const Place& place = places[i];
        if (place.sizeField == place.stored) return;
        if (place.sizeField > kLargestSection)
            inflated[i].error = "it claims " + countOf(place.sizeField, "byte", "bytes") +
                                " after decompression, more than this program reads";
        else
            inflated[i] = inflateZlib(bytes.subspan(place.start, place.stored), place.sizeField);
    };
    // Threads pay for themselves only on larger files.
    parallelFor(places.size(), inflateOne, packed >= kParallelBytes ? 0 : 1);

    file.sections.reserve(places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        Place& place = places[i];
        // Worked out while the name is still there: LvzSection::read takes it by move below.
        const bool objects = place.name.empty() && place.time == 0;
        std::vector<std::uint8_t> stored(bytes.begin() + static_cast<std::ptrdiff_t>(place.start),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(place.start + place.stored));
        const bool plain = place.sizeField == place.stored;
        std::vector<std::uint8_t> content = plain ? stored : std::move(inflated[i].bytes);
        const std::string damage = plain ? std::string() : inflated[i].error;
        if (!damage.empty())
            read.warnings.push_back({WarningKind::Lvz, sectionName(i, file.declaredSections, place.name, objects) +
                                                           " does not inflate: " + damage +
                                                           "; its stored bytes are kept as they stand"});
        LvzSection section = LvzSection::read(std::move(place.name), place.time, place.sizeField, std::move(stored),
                                              std::move(content), damage.empty(), damage);
        // A list that does not decode stays absent, and encode then returns the stored bytes.
        if (objects && section.readable()) {
            ObjectSectionRead list = decodeObjectSection(section.content());
            for (const std::string& text : list.damage) read.warnings.push_back({WarningKind::Lvz, text});
            section.objects = std::move(list.list);
        }
        file.sections.push_back(std::move(section));
    }
    if (ending) read.warnings.push_back(std::move(*ending));
    // Includes sections that did not inflate, as they are written back from sections and not from
    // the tail.
    file.sectionsRead = file.sections.size();
    file.tail.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    return read;
}

LvzRead readLvz(const std::filesystem::path& path) {
    BufferedReader in(path, "LVZ file");
    if (in.size() > kLargestLvz)
        throwFileError("cannot read LVZ file", path,
                       "it holds " + countOf(in.size(), "byte", "bytes") + ", more than the " +
                           withThousands(kLargestLvz) + " this program reads");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.size()));
    const std::size_t got = in.read(bytes.data(), bytes.size());
    // A read may give fewer bytes than the size announced; the rest would be zeros that the file
    // does not hold.
    bytes.resize(got);
    try {
        return decodeLvz(bytes);
    } catch (const KarvellError& e) {
        throwFileError("cannot read LVZ file", path, e.what());
    }
}

std::vector<std::uint8_t> encodeLvz(const LvzFile& file) {
    std::vector<std::uint8_t> bytes;
    // Sections the header counted but decoding did not reach stay counted. With 5 declared, 3 read
    // and 1 of those removed since, the count written is 2 + 2 = 4. A file built from nothing has
    // both fields 0 and adds none.
    const std::uint64_t unread = file.declaredSections > file.sectionsRead ? file.declaredSections - file.sectionsRead : 0;
    bytes.insert(bytes.end(), {'C', 'O', 'N', 'T'});
    put32(bytes, static_cast<std::uint32_t>(file.sections.size() + unread));
    for (const LvzSection& section : file.sections) {
        const LvzSection::Encoded out = section.encode();
        bytes.insert(bytes.end(), {'C', 'O', 'N', 'T'});
        put32(bytes, out.sizeField);
        put32(bytes, section.time);
        put32(bytes, static_cast<std::uint32_t>(out.bytes.size()));
        // A reader ends the name at its first NUL, so anything after one would be taken as section
        // data.
        bytes.insert(bytes.end(), section.name.begin(), std::find(section.name.begin(), section.name.end(), '\0'));
        bytes.push_back(0);
        bytes.insert(bytes.end(), out.bytes.begin(), out.bytes.end());
    }
    bytes.insert(bytes.end(), file.tail.begin(), file.tail.end());
    return bytes;
}

void saveLvz(const LvzFile& file, const std::filesystem::path& path, const FileFaults* faults) {
    // Encoded before the writer exists, so a failure here comes before the path is touched.
    const std::vector<std::uint8_t> bytes = encodeLvz(file);
    AtomicFileWriter writer(path, "LVZ file", faults);
    writer.write(bytes);
    writer.commit();
}

}  // namespace karvell
