/*
 * Asks the C runtime about descriptor 2, standard error, on Windows or POSIX.
 */
#include "cli/terminal.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace karvell::cli {

bool stderrIsTerminal() {
#ifdef _WIN32
    return _isatty(2) != 0;
#else
    return isatty(2) != 0;
#endif
}

}  // namespace karvell::cli
