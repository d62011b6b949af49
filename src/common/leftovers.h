#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a write leaves beside its target while it runs, and what is still
// there when it was killed: its temporary file, and for a target with several
// hard links the kept copy of the old bytes with the record of whose it is
// (common/kept_copy.h).
// Every such name ends ".v2kx" and names the process that made it, so that a
// later run can tell a write under way from one that was cut short.
namespace karvell {

// The longest file name most file systems take (bytes on POSIX, UTF-16 units
// on Windows); names beside a target are cut to fit it.
inline constexpr std::size_t kNameLimit = 255;

// A fresh temporary name for a write of `finalPath`: its name, the writing
// process and a random part, then "v2kx", within `nameLimit`.
std::filesystem::path temporaryPathFor(const std::filesystem::path& finalPath, std::size_t nameLimit = kNameLimit);

// `finalPath`'s name and then `suffix`, beside it, within `nameLimit`: a name
// too long keeps its start, cut between characters, and a hash of the whole.
std::filesystem::path nameBeside(const std::filesystem::path& finalPath, std::string_view suffix,
                                 std::size_t nameLimit = kNameLimit);

// This machine's tag in the names and records it leaves: four hex digits.
const std::string& machineTag();

// False only when the writer is known to be gone: it ran on this machine and
// no process with its id runs now. A writer on another machine counts as running.
bool writerMayBeRunning(std::uint32_t writer, const std::string& machine);

// What a run found in a folder it writes into, and what it did about it.
struct Leftover {
    std::filesystem::path path;
    std::string text;  // a sentence: what it is, and kept or removed
};

// Removes a leftover and says so in `found`: "<what>: removed", or why it could not be.
void removeLeftover(const std::filesystem::path& path, const std::string& what, std::vector<Leftover>& found);
// "<what>: kept (--remove-leftovers removes it)".
std::string keptUnlessAsked(const std::string& what);

// The files of earlier writes in `folder`, tidied: a temporary file whose
// writer is gone is removed, and a kept copy whose writer is gone is put back
// into its file (or removed, when its file had not changed yet). Files of a
// writer that may still run (here, or on another machine sharing the folder)
// are only named; so are files whose writer cannot be told (an older
// release's temporary names, a copy without its record), unless
// `removeUnknown`. A name that is not unmistakably one of ours is never touched.
std::vector<Leftover> tidyLeftovers(const std::filesystem::path& folder, bool removeUnknown);

}  // namespace karvell
