#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace karvell {

// An arena's settings as a server reads them: [Section] lines and
// Key=Value lines, Section:Key=Value for one key of another section, and the
// directives of asss's preprocessor (#include, #define, #undef, #ifdef,
// #ifndef, #else, #endif). Sections and keys ignore case; a later value
// wins.
class SettingsValues {
public:
    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    void set(std::string_view section, std::string_view key, std::string value);
    std::size_t size() const { return values_.size(); }

private:
    std::unordered_map<std::string, std::string> values_;  // "section:key" in lower case
};

struct SettingsRead {
    SettingsValues values;
    std::vector<std::filesystem::path> files;  // every file read, the opened one first
    // What a server would log and go on past: an include it cannot read
    // (named with the path looked for), a value outside any section.
    std::vector<std::string> warnings;
};

// Reads a settings file and what it includes. An include names a file as the
// server's conf folder does ("conf/svs/svs.conf", "flags.conf"): it is looked
// for in the opened file's folder, which stands for that conf folder, and
// then as the name says from the folders above it (an arena's folder in a
// server's tree). Throws KarvellError when the opened file cannot be read.
SettingsRead readSettings(const std::filesystem::path& path);
// The same from text, includes looked for from `folder`; `name` names it in warnings.
SettingsRead readSettingsText(std::string_view text, const std::string& name, const std::filesystem::path& folder);

// How a server reads a number: C's strtol with base 0 (so 0x10 is 16 and
// 010 is 8), and a text with no number is 1 when it starts with y or Y, else 0.
long long settingNumber(std::string_view text);

inline constexpr int kShipTypes = 8;
// "Warbird", "Javelin", ... "Shark"; ship 0-7.
const char* shipName(int ship);

// What moves a ship, in the settings' own units.
struct ShipSettings {
    int radius = 14;              // pixels; a setting of 0 means 14
    int initialSpeed = 2010;      // top speed, pixels per 10 seconds
    int maximumSpeed = 3250;      // top speed with the afterburner
    int initialThrust = 15;       // pixels per 10 seconds gained each tick of thrust
    int maximumThrust = 17;       // the same with the afterburner
    int initialRotation = 200;    // 400 = a whole turn a second
    int gravity = 1500;           // a wormhole's pull; 0 = none, below 0 pushes
    int gravityTopSpeed = 100;    // the top speed while a wormhole pulls, when higher
    int initialEnergy = 1000;
    int initialRecharge = 400;    // thousandths of energy regained a tick
    int afterburnerEnergy = 1200; // thousandths of energy a tick of afterburner
    friend bool operator==(const ShipSettings&, const ShipSettings&) = default;
};

// A team's spawn place from [Spawn] TeamN-X, -Y and -Radius, in tiles, as the
// client reads them: an X or Y of 0 means the map's centre (512), below 0
// counts from the far edge.
struct SpawnPlace {
    int team = 0;
    int x = 512, y = 512;
    int radius = 0;  // tiles either side of (x, y); 0: that tile only
    friend bool operator==(const SpawnPlace&, const SpawnPlace&) = default;
};

struct ArenaSettings {
    std::array<ShipSettings, kShipTypes> ships;
    int bounceFactor = 22;     // [Misc] BounceFactor: 16 keeps the speed
    int warpRadiusLimit = 20;  // [Misc] WarpRadiusLimit: tiles from the centre for random places
    std::vector<SpawnPlace> spawns;  // the teams whose spawn place the settings give

    // What svs (the settings servers ship) gives every ship.
    static ArenaSettings svs();
    friend bool operator==(const ArenaSettings&, const ArenaSettings&) = default;
};

// The settings of the flight from what a file says; what it leaves out keeps svs's value.
ArenaSettings arenaSettings(const SettingsValues& values);

}  // namespace karvell
