/*
 * Flies a ship over a private copy of the session's map, locking the tools meanwhile. start()
 * builds the map, regions and flight; frame() turns elapsed time into ticks flown with the keys
 * key() has marked as held; follow(), line() and overlay() read the result for display. Events
 * pass from the flight through collectEvents() into the record and the list takeSaid() empties.
 * end() drops the flight and unlocks the tools but keeps the record, so json() still has the last
 * flight to write.
 */
#include "editor/flight_mode.h"

#include <algorithm>
#include <cmath>

#include "common/error.h"
#include "editor/tool_controller.h"
#include "session/session.h"

namespace karvell {

namespace {

constexpr const char* kLocked = "The map cannot be edited while flying: Esc ends the flight";
// A ship drawn smaller than this many screen pixels a side is drawn this large.
constexpr double kSmallestShip = 12;
// Flight positions count thousandths of a map pixel, so this is one cell's side in that unit.
constexpr std::int64_t kCellMillis = PlayMap::kCell * 1000;

std::string pixelsText(std::int64_t x, std::int64_t y) { return "(" + millisText(x) + ", " + millisText(y) + ")"; }

// Rounds towards minus infinity, where C++ division rounds towards zero. With b = 16000, a = -1
// gives q = 0 and a remainder with the other sign, so the result is -1; plain division would put
// that position in cell 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

const std::vector<FlightKeyInfo>& flightKeys() {
    static const std::vector<FlightKeyInfo> keys = {
        {"Up", "thrust"},          {"Down", "thrust backwards"},   {"Left", "turn left"},
        {"Right", "turn right"},   {"Shift", "the afterburner"},   {"1", "Warbird"},
        {"2", "Javelin"},          {"3", "Spider"},                {"4", "Leviathan"},
        {"5", "Terrier"},          {"6", "Weasel"},                {"7", "Lancaster"},
        {"8", "Shark"},            {"D", "open or close the doors"}, {"Esc", "end the flight"},
    };
    return keys;
}

FlightMode::FlightMode(Session& session, ToolController& tools) : session_(session), tools_(tools) {}

FlightMode::~FlightMode() {
    // The tools are only referenced here and can outlive this object, so a lock set by start()
    // must not stay behind on them.
    if (flying()) tools_.setLocked({});
}

Report FlightMode::start(CellPoint cell, const ArenaChoice& arena, EditorView view) {
    // A second start is no failure: it reports the flight under way and leaves its position,
    // record and view alone.
    if (flying()) return {true, flight_->statusLine()};
    return guarded([&] {
        // All three objects are built in locals first, so an exception from any of them leaves the
        // members as they were. Moving the unique_ptrs later does not move the objects, so the
        // addresses given to Flight stay good.
        auto play = std::make_unique<PlayMap>(session_.map().grid(), session_.translation().table());
        // The regions as Save writes them, read again: the document's own stay the document's.
        auto regions = std::make_unique<MapRegions>();
        regions->read(session_.map().metadata());
        FlightStart start;
        start.ship = ship_;
        // The middle of the cell in thousandths of a pixel: with 16-pixel cells, cell 512 gives
        // 512 * 16 + 8 = 8200 pixels, stored as 8200000. The 64-bit cast comes before the
        // multiplication to keep it from overflowing an int.
        start.x = (std::int64_t{cell.x} * PlayMap::kCell + PlayMap::kCell / 2) * 1000;
        start.y = (std::int64_t{cell.y} * PlayMap::kCell + PlayMap::kCell / 2) * 1000;
        start.heading = 0;
        auto flight = std::make_unique<Flight>(*play, regions.get(), arena.settings(), start);
        play_ = std::move(play);
        regions_ = std::move(regions);
        flight_ = std::move(flight);
        start_ = start;
        view_ = view;
        clock_ = FlightClock{};
        held_ = {};
        keys_.clear();
        said_.clear();
        record_ = FlightRecord{};
        record_.ship = flight_->ship();
        record_.radius = flight_->radius();
        record_.startX = flight_->x();
        record_.startY = flight_->y();
        record_.movedAtStart = flight_->movedAtStart();
        // Copied because end() destroys regions_, while json() needs the names afterwards.
        regionNames_.clear();
        for (std::size_t i = 0; i < regions_->size(); ++i) regionNames_.push_back((*regions_)[i].properties.name);
        // An open drag ends as it stands; nothing edits the map until the flight ends.
        tools_.cancelDrag();
        tools_.setLocked(kLocked);
        std::string text = std::string("Flying a ") + shipName(flight_->ship()) + " from " +
                           pixelsText(flight_->x(), flight_->y()) + " with " + arena.described() +
                           ": the arrows fly, Shift is the afterburner, 1-8 change the ship, D opens the doors, Esc ends";
        if (flight_->movedAtStart())
            text += "; it does not fit at " + pixelsText(start.x, start.y) + ", so it starts at the nearest open place";
        return Report{true, text};
    });
}

std::optional<EditorView> FlightMode::end() {
    if (!flying()) return std::nullopt;
    // The flight owns its events, so the last ones must be taken before it goes.
    collectEvents();
    // Destroyed in the reverse order of building: the flight was given pointers to the other two.
    flight_.reset();
    regions_.reset();
    play_.reset();
    held_ = {};
    tools_.setLocked({});
    return view_;
}

FlightKeyOutcome FlightMode::key(std::string_view name, bool down) {
    FlightKeyOutcome outcome;
    if (!flying()) return outcome;
    // Picks the flag of a key that counts while held; null sends the name on to the keys that act
    // once per press.
    bool* held = name == "Up"      ? &held_.up
                 : name == "Down"  ? &held_.down
                 : name == "Left"  ? &held_.left
                 : name == "Right" ? &held_.right
                 : name == "Shift" ? &held_.shift
                                   : nullptr;
    if (held) {
        *held = down;
        outcome.taken = true;
        return outcome;
    }
    // Ship keys are digits counted from '1', ships from 0: "3" becomes ship 2.
    const bool ship = name.size() == 1 && name[0] >= '1' && name[0] < '1' + kShipTypes;
    if (!ship && name != "D" && name != "Esc") return outcome;
    outcome.taken = true;
    // The release is taken as well, so the front end does not put it to another use, but only the
    // press acts.
    if (!down) return outcome;
    if (name == "Esc") {
        // Returns at once, since flight_ is now null and collectEvents() below would dereference
        // it.
        outcome.ended = end();
        return outcome;
    }
    if (ship) {
        flight_->setShip(name[0] - '1');
        // ship_ outlives the flight, so the next start() uses the ship chosen here.
        ship_ = flight_->ship();
        outcome.report = Report{true, std::string("A ") + shipName(ship_) + " (radius " +
                                          std::to_string(flight_->radius()) + ")"};
    } else {
        flight_->setDoorsOpen(!flight_->doorsOpen());
        outcome.report = Report{true, flight_->doorsOpen() ? "Doors open: ships pass them" : "Doors closed"};
    }
    collectEvents();
    return outcome;
}

int FlightMode::frame(double milliseconds) {
    if (!flying()) return 0;
    const int ticks = clock_.advance(milliseconds);
    for (int i = 0; i < ticks; ++i) {
        flight_->tick(held_);
        // A full track stops the recording, not the flight: the remaining ticks are still flown.
        if (record_.track.size() >= kLongestFlight) continue;
        record_.track.push_back(
            {flight_->ticks(), flight_->x(), flight_->y(), flight_->vx(), flight_->vy(), flight_->inSafeZone()});
        // Equal keys on successive ticks share one span: three ticks with Up and two with nothing
        // make spans of 3 and 2. The spans' ticks add up to the length of the track.
        if (!keys_.empty() && keys_.back().keys == held_)
            ++keys_.back().ticks;
        else
            keys_.push_back({1, held_});
    }
    if (ticks > 0) collectEvents();
    return ticks;
}

// Moves the flight's events out, clearing them so that none is taken twice. The record stops
// growing with the track, but entries and warps are still said after that.
void FlightMode::collectEvents() {
    for (const FlightEvent& event : flight_->events()) {
        if (record_.track.size() < kLongestFlight) record_.events.push_back(event);
        if (event.kind == FlightEvent::Kind::Enter || event.kind == FlightEvent::Kind::Warp) said_.push_back(event.text);
    }
    flight_->clearEvents();
}

CellPoint FlightMode::follow(int cols, int rows) const {
    if (!flying()) return {};
    const int x = static_cast<int>(floorDiv(flight_->x(), kCellMillis));
    const int y = static_cast<int>(floorDiv(flight_->y(), kCellMillis));
    return {x - cols / 2, y - rows / 2};
}

std::string FlightMode::line() const { return flying() ? flight_->statusLine() : std::string(); }

std::vector<std::string> FlightMode::takeSaid() {
    std::vector<std::string> said;
    said.swap(said_);
    return said;
}

DrawOps FlightMode::overlay(int cellPixels) const {
    if (!flying()) return {};
    const ShipShape shape = shipShape(*flight_);
    // The ship's side in screen pixels: radius 14 in 16-pixel cells drawn at 4 pixels gives 2 * 14
    // * 4 / 16 = 7.
    const double side = 2 * shape.radius * cellPixels / PlayMap::kCell;
    // A side of 7 grows by 12 / 7, and the arrow's points move away from the centre by the same
    // factor to keep its shape. A side of 0 is left alone, which avoids dividing by it.
    const double grow = side > 0 && side < kSmallestShip ? kSmallestShip / side : 1;
    ShipMark mark;
    mark.centreX = shape.centreX;
    mark.centreY = shape.centreY;
    mark.half = shape.radius * grow;
    for (std::size_t i = 0; i < mark.arrow.size(); ++i)
        mark.arrow[i] = {shape.centreX + (shape.arrow[i][0] - shape.centreX) * grow,
                         shape.centreY + (shape.arrow[i][1] - shape.centreY) * grow};
    return {mark};
}

std::string FlightMode::json() const { return flightJson(record_, regionNames_); }

}  // namespace karvell
