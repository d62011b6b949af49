/*
 * Builds LVZ bytes for the tests without going through encodeLvz, so that counts and sizes can
 * disagree with the data they describe. LvzBuilder takes the declared section count first, appends
 * sections or raw bytes in call order, and bytes() puts the file header in front of them.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lvz/lvz_file.h"
#include "lvz/zlib_codec.h"

namespace karvell::test {

inline const std::vector<std::string>& sampleLvzNames() {
    static const std::vector<std::string> names = {"elim", "zelda", "turretd", "duel", "jabpub", "match"};
    return names;
}

// LVZ bytes built by hand, section by section, as a damaged file needs them.
class LvzBuilder {
public:
    // The count is written as given and never compared with the sections appended, so a test can
    // declare 4 and add 1.
    explicit LvzBuilder(std::uint32_t declared) { put32(declared, head_); }
    // A section whose header says `size` after decompression and holds `stored`.
    LvzBuilder& section(const std::string& name, std::uint32_t time, std::uint32_t size,
                        const std::vector<std::uint8_t>& stored) {
        body_.insert(body_.end(), {'C', 'O', 'N', 'T'});
        put32(size, body_);
        put32(time, body_);
        put32(static_cast<std::uint32_t>(stored.size()), body_);
        body_.insert(body_.end(), name.begin(), name.end());
        // The zero ends the name and is there for an empty name too, which is how the tests write
        // an object section. It is not part of the stored length above.
        body_.push_back(0);
        body_.insert(body_.end(), stored.begin(), stored.end());
        return *this;
    }
    LvzBuilder& compressed(const std::string& name, std::uint32_t time, const std::vector<std::uint8_t>& content) {
        return section(name, time, static_cast<std::uint32_t>(content.size()), deflateZlib(content));
    }
    // Appends bytes with no header, for garbage or for a section whose own header lies.
    LvzBuilder& raw(const std::vector<std::uint8_t>& bytes) {
        body_.insert(body_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out = {'C', 'O', 'N', 'T'};
        out.insert(out.end(), head_.begin(), head_.end());
        out.insert(out.end(), body_.begin(), body_.end());
        return out;
    }

private:
    static void put32(std::uint32_t v, std::vector<std::uint8_t>& out) {
        // Lowest byte first: 1520 (0x5F0) becomes F0 05 00 00.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    std::vector<std::uint8_t> head_, body_;
};

// An object section's bytes: `objects` 10-byte entries claimed as `claimed`.
inline std::vector<std::uint8_t> objectSectionBytes(const LvzObjectList& list, std::uint32_t claimedObjects) {
    std::vector<std::uint8_t> bytes = encodeObjectSection(list);
    // The count follows the 4 bytes of magic. The entries themselves stay as encoded, so just the
    // claim changes.
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(claimedObjects >> (8 * i));
    return bytes;
}

}  // namespace karvell::test
