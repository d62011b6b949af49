/*
 * Reads, writes and checks the "KEY=VALUE" attributes kept in a map's ATTR chunks, and describes
 * such chunks as a kind of metadata. An attribute is tied to its chunk by its place:
 * readAttributes hands it out, an edit carries it back, and attributeEditProblem uses it to tell
 * an untouched attribute from a changed one.
 */
#include "level/map_attributes.h"

#include <algorithm>

#include "level/chunk_kind.h"

namespace karvell {

namespace {

// Folds ASCII letters only and ignores the locale, so keys compare alike on every machine.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True for an empty text, which is why a value may be empty. Bytes from 0x80 up fail whether char
// is signed (below 0x20) or not (above 0x7E).
bool printableAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

// "ZONE=a=b" gives the key "ZONE" and the value "a=b"; "=x" gives an empty key and is still an
// attribute.
std::optional<MapAttribute> readAttribute(const ChunkBytes& data) {
    const std::string text(reinterpret_cast<const char*>(data.data()), data.size());
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) return std::nullopt;
    return MapAttribute{text.substr(0, equals), text.substr(equals + 1)};
}

// Undoes readAttribute only for a key without "=": key "A=B" with value "C" would read back as "A"
// and "B=C".
ChunkBytes attributeData(const MapAttribute& attribute) {
    const std::string text = attribute.key + "=" + attribute.value;
    return ChunkBytes(std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<AttributeEntry> readAttributes(const LevelMetadata& metadata) {
    std::vector<AttributeEntry> entries;
    if (!metadata.section) return entries;
    std::size_t place = 0;
    for (const MetadataChunk& chunk : metadata.section->chunks) {
        if (chunk.type != "ATTR") continue;
        if (std::optional<MapAttribute> attribute = readAttribute(chunk.data))
            entries.push_back({place, std::move(*attribute)});
        // Counts chunks without "=" too, so places may have gaps: "A=1", "junk", "B=2" give the
        // places 0 and 2.
        ++place;
    }
    return entries;
}

bool sameAttributeKey(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal takes its length from `a` alone and would
    // read past a shorter `b`.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string attributeKeyProblem(const std::string& key) {
    if (key.empty()) return "An attribute needs a key";
    if (key.size() > 63) return "The key " + key.substr(0, 20) + "... is longer than 63 characters";
    if (!printableAscii(key) || key.find('=') != std::string::npos)
        return "The key " + key + " may hold only printable ASCII characters and no \"=\"";
    return {};
}

std::string attributeValueProblem(const std::string& key, const std::string& value) {
    if (!printableAscii(value) || value.find('=') != std::string::npos)
        return "The value of " + key + " may hold only printable ASCII characters and no \"=\"";
    return {};
}

// Goes through the edits in order and returns the first problem. An attribute without a place
// matches nothing in `read` and is checked in full.
std::string attributeEditProblem(const std::vector<AttributeEdit>& edits, const std::vector<AttributeEntry>& read) {
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const MapAttribute& a = edits[i].attribute;
        const auto was = std::find_if(read.begin(), read.end(), [&](const AttributeEntry& e) {
            return edits[i].place && e.place == *edits[i].place;
        });
        // What the file already holds is written back as it is, whatever it holds.
        const bool unchanged = was != read.end() && was->attribute == a;
        if (!unchanged) {
            if (std::string problem = attributeKeyProblem(a.key); !problem.empty()) return problem;
            if (std::string problem = attributeValueProblem(a.key, a.value); !problem.empty()) return problem;
        }
        // Also done for unchanged attributes, so a file that already holds "Name" and "NAME"
        // cannot be written back with both.
        for (std::size_t j = 0; j < i; ++j)
            if (sameAttributeKey(edits[j].attribute.key, a.key))
                return "The key " + a.key + " is given twice: the servers read one entry a key";
    }
    return {};
}

namespace {

class AttributeChunks final : public ChunkKind {
public:
    AttributeChunks() : ChunkKind(kAttributeChunk) {}

    std::string partName(ChunkType type, std::span<const std::uint8_t>, std::size_t) const override {
        return chunkOfType(type);
    }
    std::optional<CountWords> counted() const override { return CountWords{"attribute", "attributes"}; }
    const char* carriedUnchangedNote() const override { return "attributes carried unchanged"; }
};

}  // namespace

// Built once, on the first call, and alive until the program ends, so callers may keep the
// reference.
const ChunkKind& attributeChunks() {
    static const AttributeChunks kind;
    return kind;
}

}  // namespace karvell
