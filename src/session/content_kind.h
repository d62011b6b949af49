#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <tuple>
#include <utility>

#include "common/warning.h"
#include "level/metadata.h"
#include "level/orientation.h"
#include "level/swap_table.h"
#include "map/map_tools.h"

namespace karvell {

// A kind of map content beside the grid (regions, wall sets), as the views
// hear of it: each kind is one object, so a view compares what it shows with
// what changed.
struct ContentKind {
    const char* name;  // "regions", for messages and tests
    friend bool operator==(const ContentKind& a, const ContentKind& b) { return &a == &b; }
};

// A change of one kind of content, over these cells of the map (none for a
// change off the map: a list, a set).
struct ContentChange {
    const ContentKind* kind;
    Rect cells;
};

// Which codes of the table changed: Save writes a loaded code through it.
using CodeSet = std::array<bool, 256>;

// What "Edit Map" read the map from, for each kind to read its part anew:
// the level's metadata, moved by the flags as the grid was, and the level's
// path text, beside which a kind with files of its own would find them
// (empty when the level could not be read). What is odd about it goes into
// `warnings`, which the report of "Edit Map" tells.
struct MapSource {
    const LevelMetadata& metadata;
    const std::string& levelPath;
    OrientationFlags flags;
    Warnings& warnings;
};

// The map document's content of every kind, one part each, listed once in
// content_kinds.h. A part is a value with:
//   static const ContentKind& kind();
//   void read(const MapSource&);  anew, from what "Edit Map" read
//   Kept kept() const; void restore(const Kept&, const LevelMetadata&);
//       what undoing a reload puts back beside the metadata it restores
//   void save(LevelMetadata& saved, const LevelMetadata& held, const SwapTable&) const;
//       its part of what Save writes, into the held metadata already translated
//   bool savedThrough(const CodeSet& codes) const;
//       whether Save writes any of its codes through those entries of the table
template <class... Parts>
class ContentParts {
public:
    using Kept = std::tuple<typename Parts::Kept...>;

    template <class Part>
    Part& get() {
        return std::get<Part>(parts_);
    }
    template <class Part>
    const Part& get() const {
        return std::get<Part>(parts_);
    }
    // Each part in the order of the list.
    template <class Visit>
    void forEach(Visit visit) {
        std::apply([&](Parts&... part) { (visit(part), ...); }, parts_);
    }
    template <class Visit>
    void forEach(Visit visit) const {
        std::apply([&](const Parts&... part) { (visit(part), ...); }, parts_);
    }

    void read(const MapSource& source) {
        forEach([&](auto& part) { part.read(source); });
    }
    Kept kept() const { return Kept{std::get<Parts>(parts_).kept()...}; }
    void restore(const Kept& kept, const LevelMetadata& metadata) {
        restore(kept, metadata, std::index_sequence_for<Parts...>{});
    }
    void save(LevelMetadata& saved, const LevelMetadata& held, const SwapTable& table) const {
        forEach([&](const auto& part) { part.save(saved, held, table); });
    }
    bool savedThrough(const CodeSet& codes) const {
        bool any = false;
        forEach([&](const auto& part) { any = any || part.savedThrough(codes); });
        return any;
    }
    // Every kind, changed over the whole map: a reload.
    template <class Out>
    static void allChanged(Out& out, Rect cells) {
        (out.push_back(ContentChange{&Parts::kind(), cells}), ...);
    }

private:
    template <std::size_t... I>
    void restore(const Kept& kept, const LevelMetadata& metadata, std::index_sequence<I...>) {
        (std::get<I>(parts_).restore(std::get<I>(kept), metadata), ...);
    }

    std::tuple<Parts...> parts_;
};

}  // namespace karvell
