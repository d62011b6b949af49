#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "level/swap_table.h"

namespace karvell {

// The first line of every saved table; it names the format for a reader.
inline constexpr std::string_view kTableFileHeader =
    "# Karvell translation table: one \"source target\" pair of codes 0-255 per line; "
    "codes not listed translate to themselves";

// A table as text: the header, then one "source target" line for each entry
// that differs from the identity, in source order.
std::string formatTable(const SwapTable& table);

// Reads the text of a table file: the identity, then every pair. "#" starts a
// comment and blank lines are ignored. A bad line throws KarvellError with
// "<name>, line <n>: <reason>"; nothing is returned then.
SwapTable parseTable(std::string_view text, const std::string& name);

// The same for a file, read through a fixed buffer.
SwapTable loadTable(const std::filesystem::path& path);
// Writes formatTable(table) under a temporary name and renames it over path.
void saveTable(const SwapTable& table, const std::filesystem::path& path);

}  // namespace karvell
