#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/arena_choice.h"
#include "editor/draw_ops.h"
#include "flight/flight.h"
#include "flight/flight_script.h"
#include "map/map_regions.h"
#include "map/map_tools.h"
#include "session/report.h"

namespace karvell {

class Session;
class ToolController;

// What a view showed when a flight started: the flight's end puts it back.
struct EditorView {
    int left = 0, top = 0, cellPixels = 16;
    friend bool operator==(const EditorView&, const EditorView&) = default;
};

// The keys of a flight, the same in the window and on the page, named as
// the command table names keys ("Up", "Shift", "1", "D", "Esc").
struct FlightKeyInfo {
    std::string key;
    std::string does;  // "thrust", "the afterburner", ...
};
const std::vector<FlightKeyInfo>& flightKeys();

// What a key did to the flight.
struct FlightKeyOutcome {
    bool taken = false;  // a key of the flight: no other use of it
    // Esc: the flight ended, and this is the view to put back.
    std::optional<EditorView> ended;
    std::optional<Report> report;  // what a change of ship or doors says
};

// Map > "Fly the map": a mode of the editor, not a tool and not an edit. A
// ship flies through the map as Save would write it, with the arena's
// settings, one tick of 1/100 s at a time as the front end's frames give
// them time; the front end follows it with its view and draws it from
// overlay(). While it flies the map cannot be edited (the tools say so and
// the editing commands wait), and nothing of the flight reaches the map or
// its history: it flies over a copy of what the game plays.
class FlightMode {
public:
    FlightMode(Session& session, ToolController& tools);
    ~FlightMode();
    FlightMode(const FlightMode&) = delete;
    FlightMode& operator=(const FlightMode&) = delete;

    bool flying() const { return flight_ != nullptr; }
    // Puts the ship flown last (a Warbird at first) with its centre in the
    // middle of `cell`, pointing up, or at the nearest open place to it;
    // `view` is what the end puts back. Fails, and nothing changes, when the
    // ship fits nowhere on the map.
    Report start(CellPoint cell, const ArenaChoice& arena, EditorView view);
    // Ends the flight: the view to put back; nothing when none was under way.
    std::optional<EditorView> end();

    // A key pressed (`down`) or let go. The arrows and Shift count while held;
    // 1-8 change the ship, D opens or closes the doors and Esc ends, each as it is pressed.
    FlightKeyOutcome key(std::string_view name, bool down);
    // Lets go of every key (the window lost the keyboard).
    void releaseKeys() { held_ = {}; }
    const FlightKeys& held() const { return held_; }

    // A frame of the front end, `milliseconds` after the last one: flies the
    // whole ticks that time makes (FlightClock) with the keys held. Returns
    // the ticks flown.
    int frame(double milliseconds);
    // The view origin that puts the ship in the middle of a view of cols x rows cells.
    CellPoint follow(int cols, int rows) const;
    // The line under the map: "Warbird · x 8200, y 8192 · 201 pixels a second
    // · energy 1,000 · regions: goal, area"; empty when not flying.
    std::string line() const;
    // What the regions entered and the warps said since the last call, in
    // their order ("Enters region "goal": no weapons").
    std::vector<std::string> takeSaid();
    // The ship over the map, for a view at `cellPixels`.
    DrawOps overlay(int cellPixels) const;

    const Flight* flight() const { return flight_.get(); }
    // The ship a new flight starts with (0-7).
    int ship() const { return ship_; }
    // Where the flight started, and what it flew: the keys held tick by
    // tick, and the track and events (up to an hour of them), which
    // karvell-cli fly prints for the same level, start and keys.
    const FlightStart& started() const { return start_; }
    std::vector<KeySpan> keys() const { return keys_; }
    const FlightRecord& record() const { return record_; }
    // The record as karvell-cli fly --json writes it.
    std::string json() const;

private:
    void collectEvents();

    Session& session_;
    ToolController& tools_;
    std::unique_ptr<PlayMap> play_;
    std::unique_ptr<MapRegions> regions_;
    std::unique_ptr<Flight> flight_;
    FlightClock clock_;
    FlightKeys held_;
    FlightStart start_;
    EditorView view_;
    int ship_ = 0;
    std::vector<KeySpan> keys_;
    FlightRecord record_;
    std::vector<std::string> regionNames_;  // the record's events name regions by place
    std::vector<std::string> said_;
};

}  // namespace karvell
