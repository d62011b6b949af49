#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "level/metadata.h"

namespace karvell {

class ChunkKind;

// One ATTR chunk: "KEY=VALUE", split at the first "=" as the servers split it.
struct MapAttribute {
    std::string key, value;
    friend bool operator==(const MapAttribute&, const MapAttribute&) = default;
};

// The standard keys, as the map editors write them today.
inline constexpr std::array<const char*, 6> kKnownAttributeKeys = {"NAME",       "VERSION",        "ZONE",
                                                                   "MAPCREATOR", "TILESETCREATOR", "PROGRAM"};

// Nothing when the chunk holds no "=" (no server reads it as an attribute).
std::optional<MapAttribute> readAttribute(const ChunkBytes& data);
ChunkBytes attributeData(const MapAttribute& attribute);

// An attribute of a map's metadata with its place among the ATTR chunks (from 0).
struct AttributeEntry {
    std::size_t place = 0;
    MapAttribute attribute;
    friend bool operator==(const AttributeEntry&, const AttributeEntry&) = default;
};
// Every readable attribute, in file order.
std::vector<AttributeEntry> readAttributes(const LevelMetadata& metadata);

// What an edit of the attributes asks for: each attribute with the place of
// the ATTR chunk it was read from, or none for a new one. An attribute read
// and not asked for any more is removed; a chunk that holds no "=" is kept.
struct AttributeEdit {
    std::optional<std::size_t> place;
    MapAttribute attribute;
};

// Servers match keys ignoring case.
bool sameAttributeKey(const std::string& a, const std::string& b);
// Why a key or a value cannot be written ("" when it can): a key is 1 to 63
// printable ASCII characters without "="; a value is printable ASCII without
// "=" (some editors cut a value at a second "=").
std::string attributeKeyProblem(const std::string& key);
std::string attributeValueProblem(const std::string& key, const std::string& value);
// Why a whole edit of the attributes `read` cannot be written ("" when it
// can): the first problem of an attribute it adds or changes, or a key given
// twice.
std::string attributeEditProblem(const std::vector<AttributeEdit>& edits, const std::vector<AttributeEntry>& read);

inline constexpr ChunkType kAttributeChunk{"ATTR"};
// ATTR chunks as a kind of metadata (chunk_kind.h): kept as they are by
// every transform, counted on their own, and said to be carried unchanged
// when the map turns (a value may name a place, as hockey.lvl's freq0boxX).
const ChunkKind& attributeChunks();

}  // namespace karvell
