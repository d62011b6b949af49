#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/warning.h"
#include "lvz/lvz_objects.h"

namespace karvell {

struct FileFaults;

// Larger files are refused: an arena's LVZ files travel to every player.
inline constexpr std::uint64_t kLargestLvz = 64ull << 20;

// A section's bytes with what the file stores for them: a zlib stream, or
// the bytes themselves when the stream is no shorter (equal sizes tell a
// reader the bytes are plain).
struct PackedContent {
    std::vector<std::uint8_t> content, stored;
};
PackedContent packContent(std::vector<std::uint8_t> content);

// One section of an LVZ file: an embedded file, or (no name, time 0) an
// object section. What was read is kept beside what it decoded to, so a
// section left as it is goes back byte for byte, compressed or stored as it
// stood.
class LvzSection {
public:
    std::string name;        // empty with time 0: an object section
    std::uint32_t time = 0;  // the file's time, a time_t

    bool isObjectSection() const { return name.empty() && time == 0; }
    // Whether its bytes could be read: false for a stream that does not
    // inflate (then `damage` says why and the section is kept as it stood).
    bool readable() const { return readable_; }
    const std::string& damage() const { return damage_; }
    // An embedded file's bytes (an object section's as they were read).
    const std::vector<std::uint8_t>& content() const { return content_; }
    // The size its header gives after decompression (the content's, once replaced).
    std::uint32_t size() const { return static_cast<std::uint32_t>(readable_ ? content_.size() : sizeField_); }
    // Stored as the bytes themselves: its two sizes are equal.
    bool storedPlain() const { return stored_.size() == sizeField_; }
    std::size_t storedSize() const { return stored_.size(); }

    // An object section that read as one; absent otherwise.
    std::optional<LvzObjectList> objects;

    // New bytes for an embedded file, compressed here (packContent).
    void replaceContent(std::vector<std::uint8_t> bytes) { replaceContent(packContent(std::move(bytes))); }
    void replaceContent(PackedContent packed);

    // A section as the file held it; `content` for a readable one.
    static LvzSection read(std::string name, std::uint32_t time, std::uint32_t sizeField,
                           std::vector<std::uint8_t> stored, std::vector<std::uint8_t> content, bool readable,
                           std::string damage);
    // A new embedded file.
    static LvzSection file(std::string name, std::uint32_t time, std::vector<std::uint8_t> content) {
        return file(std::move(name), time, packContent(std::move(content)));
    }
    static LvzSection file(std::string name, std::uint32_t time, PackedContent packed);

    // The bytes that follow the section's name in the file, and the header's
    // size field for them.
    struct Encoded {
        std::uint32_t sizeField;
        std::vector<std::uint8_t> bytes;
    };
    Encoded encode() const;

private:
    std::vector<std::uint8_t> content_;
    std::vector<std::uint8_t> stored_;
    std::uint32_t sizeField_ = 0;
    bool readable_ = true;
    std::string damage_;
};

// An LVZ file: its sections in their order, and whatever bytes follow the
// last section that could be read (a section running past the end, bytes that
// start no section), kept and written back after the sections.
struct LvzFile {
    std::vector<LvzSection> sections;
    std::vector<std::uint8_t> tail;
    // The header's section count, and how many of them were read: a write
    // keeps the sections the tail holds counted.
    std::uint32_t declaredSections = 0;
    std::size_t sectionsRead = 0;

    // The first object section, or none.
    LvzSection* objectSection();
    const LvzSection* objectSection() const;
    // The embedded file of that name (letter case aside, as the game's file
    // names go), or none.
    const LvzSection* findFile(const std::string& name) const;
    LvzSection* findFile(const std::string& name);
};

// A file with what was odd about it; nothing of it is left out.
struct LvzRead {
    LvzFile file;
    Warnings warnings;  // damage met, with what was kept of it
};

// Reads an LVZ file from bytes; `what` names it in messages. Throws
// KarvellError only for bytes that are no LVZ file at all (no "CONT" header).
LvzRead decodeLvz(std::span<const std::uint8_t> bytes);
LvzRead readLvz(const std::filesystem::path& path);
// The whole file: sections left as they were read go back as they stood.
std::vector<std::uint8_t> encodeLvz(const LvzFile& file);
// Writes encodeLvz(file) to path, replacing it only when complete.
void saveLvz(const LvzFile& file, const std::filesystem::path& path, const FileFaults* faults = nullptr);

// An embedded file of one of an arena's LVZ files.
struct ArenaFile {
    std::size_t file = 0, section = 0;
    friend auto operator<=>(const ArenaFile&, const ArenaFile&) = default;
};
// The file an image definition of files[owner] names: in that file first,
// then in the others in their order; one with bytes before an empty one of
// the same name (an arena's empty files stand for pictures another holds).
std::optional<ArenaFile> findArenaFile(std::span<const LvzFile* const> files, std::size_t owner, const std::string& name);

// Whether bytes start as an LVZ file does.
bool looksLikeLvz(std::span<const std::uint8_t> head);

}  // namespace karvell
