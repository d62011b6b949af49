#pragma once

#include <array>
#include <concepts>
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

// One kind's part of the map document's content:
//   kind(): who it is, for the views;
//   read(source): itself anew, from what "Edit Map" read;
//   kept() and restore(kept, metadata): what undoing a reload puts back
//       beside the metadata it restores;
//   save(saved, held, table): its part of what Save writes, into the held
//       metadata already translated;
//   savedThrough(codes): whether Save writes any of its codes through those
//       entries of the table.
template <class Part>
concept ContentPart = requires(Part part, const Part& held, const typename Part::Kept& kept, const MapSource& source,
                               LevelMetadata& saved, const LevelMetadata& metadata, const SwapTable& table,
                               const CodeSet& codes) {
    { Part::kind() } -> std::same_as<const ContentKind&>;
    part.read(source);
    { held.kept() } -> std::same_as<typename Part::Kept>;
    part.restore(kept, metadata);
    held.save(saved, metadata, table);
    { held.savedThrough(codes) } -> std::same_as<bool>;
    { kept == kept } -> std::same_as<bool>;
};

// The map document's content of every kind, one part each, listed once in
// content_kinds.h.
template <ContentPart... Parts>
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
