/*
 * Converts the bytes of an object section to an LvzObjectList and back, and edits that list with
 * undo. decodeObjectSection reads a header, then fixed-size objects, then picture definitions with
 * NUL-ended names, and puts whatever remains in the list's tail; encodeObjectSection writes the
 * same parts in the same order. setObject, insertObject and removeObject each change the list and
 * return an ObjectEdit, which undoEdit and redoEdit replay through one shared routine. The naming
 * functions give the texts for layers, modes and references.
 */
#include "lvz/lvz_objects.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "common/bytes.h"
#include "common/text.h"

namespace karvell {

namespace {

// Three 16-bit fields, two single bytes and one more 16-bit field: 6 + 2 + 2.
constexpr std::size_t kObjectBytes = 10;
constexpr std::size_t kHeaderBytes = 12;

void requireIndex(std::size_t index, std::size_t size) {
    if (index >= size) throw std::out_of_range("no object " + std::to_string(index));
}

}  // namespace

std::string layerName(std::uint8_t layer) {
    static const char* const names[] = {"below all",  "after background", "after tiles", "after weapons",
                                        "after ships", "after gauges",     "after chat",  "top most"};
    return layer < kObjectLayers ? names[layer] : "layer " + std::to_string(layer);
}

std::string modeName(std::uint8_t mode) {
    static const char* const names[] = {"show always", "enter zone", "enter arena", "kill", "death", "server controlled"};
    return mode < kObjectModes ? names[mode] : "mode " + std::to_string(mode);
}

std::string referenceName(int reference) {
    static const char* const names[] = {"", "C", "B", "S", "G", "F", "E", "T", "R", "O", "W", "V"};
    return reference >= 0 && reference < 12 ? names[reference] : "reference " + std::to_string(reference);
}

ObjectSectionRead decodeObjectSection(std::span<const std::uint8_t> bytes) {
    ObjectSectionRead read;
    if (bytes.size() < kHeaderBytes) {
        read.damage.push_back("its object section holds " + countOf(bytes.size(), "byte", "bytes") +
                              ", fewer than its header needs");
        return read;
    }
    const std::uint8_t* p = bytes.data();
    if (std::memcmp(p, "CLV1", 4) != 0 && std::memcmp(p, "CLV2", 4) != 0) {
        read.damage.push_back("its object section starts \"" + printableText(bytes.first(4), 4) +
                              "\", not CLV1 or CLV2");
        return read;
    }
    LvzObjectList list;
    std::memcpy(list.magic.data(), p, 4);
    const std::uint32_t objectCount = le32(p + 4), imageCount = le32(p + 8);
    std::size_t at = kHeaderBytes;
    // Counted by division, so a claimed count never reaches resize unchecked. In a section of 35
    // bytes, (35 - 12) / 10 = 2 objects fit; a claim of 5 keeps 2, and the last 3 bytes, too few
    // for a picture definition, end in the tail.
    const std::uint64_t fits = (bytes.size() - at) / kObjectBytes;
    const std::uint64_t objects = std::min<std::uint64_t>(objectCount, fits);
    if (objects < objectCount)
        read.damage.push_back("its object section claims " + withThousands(objectCount) + " objects but holds " +
                              withThousands(objects) + ": those are kept");
    list.objects.resize(static_cast<std::size_t>(objects));
    for (LvzObject& object : list.objects) {
        const std::uint8_t* o = p + at;
        // Bit 0 is the map flag and the other 15 bits the id: 11 gives a map object with id 5.
        const std::uint16_t head = le16(o);
        object.mapObject = head & 1;
        object.id = static_cast<std::uint16_t>(head >> 1);
        object.x = static_cast<std::int16_t>(le16(o + 2));
        object.y = static_cast<std::int16_t>(le16(o + 4));
        object.image = o[6];
        object.layer = o[7];
        // The low 12 bits are the time and the top 4 the mode: 0x3064 gives time 100 and mode 3.
        const std::uint16_t timeMode = le16(o + 8);
        object.displayTime = timeMode & 0x0FFF;
        object.mode = static_cast<std::uint8_t>(timeMode >> 12);
        at += kObjectBytes;
    }
    std::uint32_t images = 0;
    for (; images < imageCount; ++images) {
        // Three 16-bit fields and at least the name's NUL. On a break at has not moved, so the
        // unfinished definition lands in the tail.
        if (bytes.size() - at < 7) break;
        const std::uint8_t* d = p + at;
        const auto end = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(at + 6), bytes.end(), std::uint8_t{0});
        if (end == bytes.end()) break;
        LvzImage image;
        image.framesAcross = static_cast<std::int16_t>(le16(d));
        image.framesDown = static_cast<std::int16_t>(le16(d + 2));
        image.animationTime = static_cast<std::int16_t>(le16(d + 4));
        image.file.assign(reinterpret_cast<const char*>(d + 6),
                          static_cast<std::size_t>(end - (bytes.begin() + static_cast<std::ptrdiff_t>(at + 6))));
        at = static_cast<std::size_t>(end - bytes.begin()) + 1;
        list.images.push_back(std::move(image));
    }
    if (images < imageCount)
        read.damage.push_back("its object section claims " + withThousands(imageCount) +
                              " picture definitions but holds " + withThousands(images) + ": those are kept");
    list.tail.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    read.list = std::move(list);
    return read;
}

// The counts come from the list, not from what was claimed when it was read, so a section that was
// cut short is written with counts that match what was kept.
std::vector<std::uint8_t> encodeObjectSection(const LvzObjectList& list) {
    std::vector<std::uint8_t> out;
    std::size_t names = 0;
    for (const LvzImage& image : list.images) names += image.file.size() + 7;
    out.reserve(kHeaderBytes + list.objects.size() * kObjectBytes + names + list.tail.size());
    out.insert(out.end(), list.magic.begin(), list.magic.end());
    put32(out, static_cast<std::uint32_t>(list.objects.size()));
    put32(out, static_cast<std::uint32_t>(list.images.size()));
    for (const LvzObject& o : list.objects) {
        // Puts the id back above the flag bit: id 5 on the map gives 5 * 2 + 1 = 11.
        put16(out, static_cast<std::uint16_t>((o.id << 1) | (o.mapObject ? 1 : 0)));
        put16(out, static_cast<std::uint16_t>(o.x));
        put16(out, static_cast<std::uint16_t>(o.y));
        out.push_back(o.image);
        out.push_back(o.layer);
        // The masks keep a time above 4095 from running into the mode bits, and hold the mode to 4
        // bits.
        put16(out, static_cast<std::uint16_t>((o.displayTime & 0x0FFF) | (o.mode & 0xF) << 12));
    }
    for (const LvzImage& image : list.images) {
        put16(out, static_cast<std::uint16_t>(image.framesAcross));
        put16(out, static_cast<std::uint16_t>(image.framesDown));
        put16(out, static_cast<std::uint16_t>(image.animationTime));
        // A name ends at its first NUL in the file, so it can hold none.
        out.insert(out.end(), image.file.begin(), std::find(image.file.begin(), image.file.end(), '\0'));
        out.push_back(0);
    }
    out.insert(out.end(), list.tail.begin(), list.tail.end());
    return out;
}

// The old object is copied before it is overwritten, since undo needs it. A bad index throws
// before the list changes.
ObjectEdit setObject(LvzObjectList& list, std::size_t index, const LvzObject& object) {
    requireIndex(index, list.objects.size());
    ObjectEdit edit{index, list.objects[index], object};
    list.objects[index] = object;
    return edit;
}

ObjectEdit insertObject(LvzObjectList& list, std::size_t index, const LvzObject& object) {
    // The + 1 admits an index equal to the size, which appends.
    requireIndex(index, list.objects.size() + 1);
    list.objects.insert(list.objects.begin() + static_cast<std::ptrdiff_t>(index), object);
    return {index, std::nullopt, object};
}

ObjectEdit removeObject(LvzObjectList& list, std::size_t index) {
    requireIndex(index, list.objects.size());
    ObjectEdit edit{index, list.objects[index], std::nullopt};
    list.objects.erase(list.objects.begin() + static_cast<std::ptrdiff_t>(index));
    return edit;
}

namespace {

// Which of from and to is present picks the change: both replace, only to inserts, only from
// erases, neither does nothing. The value in from is not compared with the list.
void apply(LvzObjectList& list, std::size_t index, const std::optional<LvzObject>& from,
           const std::optional<LvzObject>& to) {
    if (from && to) {
        requireIndex(index, list.objects.size());
        list.objects[index] = *to;
    } else if (to) {
        requireIndex(index, list.objects.size() + 1);
        list.objects.insert(list.objects.begin() + static_cast<std::ptrdiff_t>(index), *to);
    } else if (from) {
        requireIndex(index, list.objects.size());
        list.objects.erase(list.objects.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

}  // namespace

// Swapping before and after turns an insert into an erase and back. Edits must be undone newest
// first, or the index may point at another object: after inserts at 0 and then 3, undoing the
// first one first moves the second's object to 2.
void undoEdit(LvzObjectList& list, const ObjectEdit& edit) { apply(list, edit.index, edit.after, edit.before); }
void redoEdit(LvzObjectList& list, const ObjectEdit& edit) { apply(list, edit.index, edit.before, edit.after); }

}  // namespace karvell
