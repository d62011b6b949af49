// Any bytes as a translation table file: the reader either gives a table or
// throws KarvellError, and a table it gives comes back the same through
// writing and reading again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/error.h"
#include "level/table_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    karvell::SwapTable table;
    try {
        table = karvell::parseTable(std::string_view(reinterpret_cast<const char*>(data), size),
                                    "fuzz.txt");
    } catch (const karvell::KarvellError&) {
        return 0;
    }
    if (karvell::parseTable(karvell::formatTable(table), "again.txt") != table) std::abort();
    return 0;
}
