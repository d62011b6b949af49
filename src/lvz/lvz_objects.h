#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace karvell {

// A map is 1024 cells of 16 pixels on each side; map objects stand at pixels.
inline constexpr int kMapPixels = 16384;
inline constexpr int kObjectLayers = 8;
inline constexpr int kObjectModes = 6;
// Image indexes are one byte.
inline constexpr std::size_t kMostImages = 256;

// One entry of an object section, field for field as the file holds it.
struct LvzObject {
    bool mapObject = true;
    std::uint16_t id = 0;  // 0-32767
    // A map object: its picture's top-left pixel on the map. A screen object:
    // the stored fields, a reference point in bits 0-3 and a signed offset in
    // pixels in bits 4-15 (screenReference, screenOffset).
    std::int16_t x = 0, y = 0;
    std::uint8_t image = 0;  // index into the section's image definitions
    std::uint8_t layer = 0;  // 0-7: below all ... top most; 0 and 1 lie under the tiles
    std::uint8_t mode = 0;   // 0-15, of which 0-5 have names
    std::uint16_t displayTime = 0;  // 0-4095 tenths of a second; 0 for ever
    friend bool operator==(const LvzObject&, const LvzObject&) = default;
};

inline int screenReference(std::int16_t field) { return static_cast<std::uint16_t>(field) & 0xF; }
inline int screenOffset(std::int16_t field) { return field >> 4; }  // arithmetic: the offset is signed

// An image definition: a picture file (of this or another of the arena's LVZ
// files) shown as framesAcross x framesDown frames.
struct LvzImage {
    std::int16_t framesAcross = 1, framesDown = 1;
    std::int16_t animationTime = 0;  // hundredths of a second for the whole animation
    std::string file;
    friend bool operator==(const LvzImage&, const LvzImage&) = default;
    // At least one frame each way, whatever the file said.
    int across() const { return framesAcross > 0 ? framesAcross : 1; }
    int down() const { return framesDown > 0 ? framesDown : 1; }
};

// The layers under the tiles: below all, after background.
inline bool underTiles(std::uint8_t layer) { return layer < 2; }
// "below all", "after background", ... "top most"; "layer 9" past them.
std::string layerName(std::uint8_t layer);
// "show always", "enter zone", "enter arena", "kill", "death", "server controlled"; "mode 9" past them.
std::string modeName(std::uint8_t mode);
// The reference points' letters: "" (normal: the screen's top left), "C", "B", "S", "G", "F", "E", "T", "R", "O", "W", "V".
std::string referenceName(int reference);

// A decoded object section: CLV1 or CLV2, its objects and image definitions,
// and whatever bytes follow the last definition.
struct LvzObjectList {
    std::array<char, 4> magic = {'C', 'L', 'V', '2'};
    std::vector<LvzObject> objects;
    std::vector<LvzImage> images;
    std::vector<std::uint8_t> tail;
    friend bool operator==(const LvzObjectList&, const LvzObjectList&) = default;
};

// What reading an object section found, with the damage it met named.
struct ObjectSectionRead {
    std::optional<LvzObjectList> list;  // absent: not an object section at all (why in `damage`)
    std::vector<std::string> damage;    // "it claims 1,520 objects but holds 1,400: ..."
};
ObjectSectionRead decodeObjectSection(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encodeObjectSection(const LvzObjectList& list);

// One change of an object list, enough to undo or redo it: an insert has no
// `before`, a removal no `after`.
struct ObjectEdit {
    std::size_t index = 0;
    std::optional<LvzObject> before, after;
};
// Each applies the change and says what it was; the index must be in range
// (an insert's up to the size).
ObjectEdit setObject(LvzObjectList& list, std::size_t index, const LvzObject& object);
ObjectEdit insertObject(LvzObjectList& list, std::size_t index, const LvzObject& object);
ObjectEdit removeObject(LvzObjectList& list, std::size_t index);
void undoEdit(LvzObjectList& list, const ObjectEdit& edit);
void redoEdit(LvzObjectList& list, const ObjectEdit& edit);

}  // namespace karvell
