// Any bytes as arena settings: the reader takes every line a server would
// (includes of files that are not there only warn), and the flight's
// settings made from them stay within what the client's fields hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "flight/arena_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const karvell::SettingsRead read = karvell::readSettingsText(
        std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.conf", "/karvell-fuzz-no-such-folder");
    const karvell::ArenaSettings settings = karvell::arenaSettings(read.values);
    for (const karvell::ShipSettings& ship : settings.ships)
        if (ship.radius < 1 || ship.radius > 255 || ship.initialSpeed < 0 || ship.initialSpeed > 65535 ||
            ship.gravity < -32768 || ship.gravity > 32767)
            std::abort();
    for (const karvell::SpawnPlace& spawn : settings.spawns)
        if (spawn.team < 0 || spawn.team > 3 || spawn.radius < 0) std::abort();
    return 0;
}
