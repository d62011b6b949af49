#include "lvz/lvz_file.h"

#include <algorithm>
#include <cstring>

#include "common/bytes.h"
#include "common/error.h"
#include "common/file_io.h"
#include "common/text.h"
#include "lvz/zlib_codec.h"

namespace karvell {

namespace {

constexpr std::size_t kSectionHead = 16;  // "CONT", size, time, stored size
// A section that claims more than this after decompression is not inflated.
constexpr std::uint64_t kLargestSection = 256ull << 20;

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
    const std::uint64_t after = declared > index + 1 ? declared - index - 1 : 0;
    if (after == 0) return "";
    return after == 1 ? " and the section after it" : " and the " + withThousands(after) + " sections after it";
}

}  // namespace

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

LvzSection LvzSection::file(std::string name, std::uint32_t time, std::vector<std::uint8_t> content) {
    LvzSection section;
    section.name = std::move(name);
    section.time = time;
    section.content_ = std::move(content);
    section.sizeField_ = static_cast<std::uint32_t>(section.content_.size());
    section.changed_ = true;
    return section;
}

void LvzSection::replaceContent(std::vector<std::uint8_t> bytes) {
    content_ = std::move(bytes);
    readable_ = true;
    damage_.clear();
    changed_ = true;
}

LvzSection::Encoded LvzSection::encode() const {
    if (!readable_) return {sizeField_, stored_};
    if (isObjectSection() && objects) {
        std::vector<std::uint8_t> bytes = encodeObjectSection(*objects);
        if (!changed_ && bytes == objectsAsRead_) return {sizeField_, stored_};
        // asss inflates every object section, so it is always compressed,
        // and its stored size must differ from its size or readers take it plain.
        std::vector<std::uint8_t> packed = deflateZlib(bytes);
        // zlib's stored blocks add their headers to the bytes: never the same size.
        if (packed.size() == bytes.size()) packed = deflateZlib(bytes, 0);
        return {static_cast<std::uint32_t>(bytes.size()), std::move(packed)};
    }
    if (!changed_) return {sizeField_, stored_};
    std::vector<std::uint8_t> packed = deflateZlib(content_);
    // Equal sizes mean plain bytes to every reader.
    if (packed.size() == content_.size()) packed = content_;
    return {static_cast<std::uint32_t>(content_.size()), std::move(packed)};
}

LvzSection* LvzFile::objectSection() {
    for (LvzSection& section : sections)
        if (section.isObjectSection() && section.objects) return &section;
    return nullptr;
}

const LvzSection* LvzFile::objectSection() const { return const_cast<LvzFile*>(this)->objectSection(); }

LvzSection* LvzFile::findFile(const std::string& name) {
    const std::string wanted = lowered(name);
    for (LvzSection& section : sections)
        if (!section.isObjectSection() && lowered(section.name) == wanted) return &section;
    return nullptr;
}

const LvzSection* LvzFile::findFile(const std::string& name) const { return const_cast<LvzFile*>(this)->findFile(name); }

std::optional<ArenaFile> findArenaFile(std::span<const LvzFile* const> files, std::size_t owner, const std::string& name) {
    const std::string wanted = lowered(name);
    std::optional<ArenaFile> empty;
    for (std::size_t k = 0; k <= files.size(); ++k) {
        const std::size_t f = k == 0 ? owner : k - 1;
        if ((k > 0 && f == owner) || f >= files.size()) continue;
        const std::vector<LvzSection>& sections = files[f]->sections;
        for (std::size_t s = 0; s < sections.size(); ++s) {
            if (sections[s].isObjectSection() || lowered(sections[s].name) != wanted) continue;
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
    std::size_t at = 8;
    auto keepRest = [&](std::size_t index, const std::string& what) {
        const std::string after = andAfter(index, file.declaredSections);
        read.warnings.push_back({WarningKind::Lvz, what + ": it" + after + (after.empty() ? " is kept as it stands (" : " are kept as they stand (") +
                                                       countOf(bytes.size() - at, "byte", "bytes") + "), unread"});
    };
    for (std::size_t i = 0; i < file.declaredSections; ++i) {
        const std::size_t left = bytes.size() - at;
        if (left == 0) {
            read.warnings.push_back({WarningKind::Lvz, "the file ends after " + countOf(i, "section", "sections") +
                                                           " of the " + withThousands(file.declaredSections) +
                                                           " its header counts"});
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
        const bool objects = name.empty() && time == 0;
        const std::size_t dataStart = static_cast<std::size_t>(nameEnd - bytes.begin()) + 1;
        if (storedSize > bytes.size() - dataStart) {
            keepRest(i, sectionName(i, file.declaredSections, name, objects) + " runs past the end of the file (" +
                            countOf(storedSize, "stored byte", "stored bytes") + ", " +
                            withThousands(bytes.size() - dataStart) + " left)");
            break;
        }
        std::vector<std::uint8_t> stored(bytes.begin() + static_cast<std::ptrdiff_t>(dataStart),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(dataStart + storedSize));
        std::vector<std::uint8_t> content;
        std::string damage;
        if (sizeField == storedSize) {
            content = stored;
        } else if (sizeField > kLargestSection) {
            damage = "it claims " + countOf(sizeField, "byte", "bytes") + " after decompression, more than this program reads";
        } else {
            Inflated inflated = inflateZlib(stored, sizeField);
            if (inflated.ok())
                content = std::move(inflated.bytes);
            else
                damage = std::move(inflated.error);
        }
        const bool readable = damage.empty();
        if (!readable)
            read.warnings.push_back({WarningKind::Lvz, sectionName(i, file.declaredSections, name, objects) +
                                                           " does not inflate: " + damage +
                                                           "; its stored bytes are kept as they stand"});
        LvzSection section = LvzSection::read(std::move(name), time, sizeField, std::move(stored), std::move(content),
                                              readable, damage);
        if (objects && readable) {
            ObjectSectionRead list = decodeObjectSection(section.content());
            for (const std::string& text : list.damage) read.warnings.push_back({WarningKind::Lvz, text});
            if (list.list) {
                section.objectsAsRead_ = encodeObjectSection(*list.list);
                section.objects = std::move(list.list);
            }
        }
        file.sections.push_back(std::move(section));
        at = dataStart + storedSize;
    }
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
    bytes.resize(got);
    try {
        return decodeLvz(bytes);
    } catch (const KarvellError& e) {
        throwFileError("cannot read LVZ file", path, e.what());
    }
}

std::vector<std::uint8_t> encodeLvz(const LvzFile& file) {
    std::vector<std::uint8_t> out;
    const std::uint64_t unread = file.declaredSections > file.sectionsRead ? file.declaredSections - file.sectionsRead : 0;
    out.insert(out.end(), {'C', 'O', 'N', 'T'});
    put32(out, static_cast<std::uint32_t>(file.sections.size() + unread));
    for (const LvzSection& section : file.sections) {
        const LvzSection::Encoded encoded = section.encode();
        out.insert(out.end(), {'C', 'O', 'N', 'T'});
        put32(out, encoded.sizeField);
        put32(out, section.time);
        put32(out, static_cast<std::uint32_t>(encoded.bytes.size()));
        out.insert(out.end(), section.name.begin(), std::find(section.name.begin(), section.name.end(), '\0'));
        out.push_back(0);
        out.insert(out.end(), encoded.bytes.begin(), encoded.bytes.end());
    }
    out.insert(out.end(), file.tail.begin(), file.tail.end());
    return out;
}

void saveLvz(const LvzFile& file, const std::filesystem::path& path, const FileFaults* faults) {
    const std::vector<std::uint8_t> bytes = encodeLvz(file);
    AtomicFileWriter writer(path, "LVZ file", faults);
    writer.write(bytes);
    writer.commit();
}

}  // namespace karvell
